#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "../support/update_support.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "shell/shut_down.h"
#include "shell/start_up.h"
#include "shell/title_screen.h"
#include "ui/palette.h"
#include "update/update.h"

namespace fs = std::filesystem;

namespace {

struct ExecCall {
    std::string path;
    std::vector<std::string> args;
    std::string program;  // the program file's content when it was started
};
std::vector<ExecCall> g_execs;
int g_starts_that_fail = 0;  // how many exec calls fail before one replaces the process
int g_end_code = -1;

void record_exec(const std::string& path, const std::vector<std::string>& args) {
    g_execs.push_back({path, args, updtest::read_file(path)});
    if (int(g_execs.size()) > g_starts_that_fail) throw std::runtime_error("replaced");
}
void record_end(int code) { g_end_code = code; }

// The exit after an installed update, in a program folder, with the process
// replacement and the end observed instead of taken.
struct Restart : ::testing::Test {
    TempFolder folder;
    ExecProgramHook saved_exec = nullptr;
    EndProcessHook saved_end = nullptr;
    void SetUp() override {
        plat::screen_open(plat::ScreenMode::Headless);
        prog_clear_variables();
        set_palette();
        saved_exec = g_exec_program;
        saved_end = g_end_process;
        g_exec_program = record_exec;
        g_end_process = record_end;
        g_execs.clear();
        g_end_code = -1;
        g_shell.error_pending = 1;  // the quick fade with lines
        g_shell.restart_requested = true;
    }
    void TearDown() override {
        g_exec_program = saved_exec;
        g_end_process = saved_end;
        prog_clear_variables();
    }
    // fade_out, which ends in a started program (an exception here) or the end.
    bool restarted() {
        try {
            fade_out();
        } catch (const std::runtime_error&) {
            return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(Restart, TheNewProgramStarts) {
    updtest::write_file("Quorvane", "new");
    updtest::write_file("Old-Quorvane", "old");
    g_starts_that_fail = 0;
    ASSERT_TRUE(restarted());
    ASSERT_EQ(g_execs.size(), 1u);
    EXPECT_EQ(g_execs[0].path, (fs::current_path() / "Quorvane").string());
    EXPECT_TRUE(g_execs[0].args.empty());
    EXPECT_EQ(updtest::read_file("Old-Quorvane"), "old");
}

// The new program does not start: the earlier one is put back as the program
// file and started with the argument that makes it tell the user.
TEST_F(Restart, AFailedStartPutsTheEarlierVersionBack) {
    updtest::write_file("Quorvane", "new");
    updtest::write_file("Old-Quorvane", "old");
    g_starts_that_fail = 1;
    ASSERT_TRUE(restarted());
    ASSERT_EQ(g_execs.size(), 2u);
    EXPECT_EQ(g_execs[1].path, (fs::current_path() / "Quorvane").string());
    EXPECT_EQ(g_execs[1].args, std::vector<std::string>{"--earlier-version-restored"});
    EXPECT_EQ(g_execs[1].program, "old");
    EXPECT_EQ(updtest::listing("."), (std::map<std::string, std::string>{{"Quorvane", "old"}}));
}

// Nothing can be started again: the process ends with a failure status, not 0.
TEST_F(Restart, NothingStartsEndsWithAFailure) {
    for (const bool backup : {true, false}) {
        updtest::write_file("Quorvane", "new");
        if (backup) updtest::write_file("Old-Quorvane", "old");
        g_execs.clear();
        g_starts_that_fail = 2;
        g_shell.restart_requested = true;
        EXPECT_FALSE(restarted());
        EXPECT_EQ(g_execs.size(), backup ? 2u : 1u);
        EXPECT_EQ(g_end_code, 1);
        EXPECT_EQ(updtest::read_file("Quorvane"), backup ? "old" : "new");
    }
    // Without a restart the end is an ordinary one.
    g_shell.restart_requested = false;
    g_execs.clear();
    EXPECT_FALSE(restarted());
    EXPECT_TRUE(g_execs.empty());
    EXPECT_EQ(g_end_code, 0);
}

// The program started so shows the notice over its title screen until a key.
TEST(RestartNotice, TheRestoredProgramSaysSo) {
    static bool fonts = plat::fonts_load(QV_FONT_PATH);
    ASSERT_TRUE(fonts);
    plat::screen_open(plat::ScreenMode::Headless);
    prog_clear_variables();
    set_palette();
    plat::keys_script({{0.5, plat::Key::ch(' ')}});
    show_earlier_version_restored();
    EXPECT_TRUE(plat::screen_contains("Update failed - the earlier version was restored"));
    EXPECT_FALSE(plat::keys_pending());
}

// Asked for its version, the program answers as the update's check expects,
// with the version its title screen prints, and touches nothing: no display
// is needed and its folder stays as it was.
TEST(PrintVersion, TheProgramAnswersBeforeItTouchesAnything) {
    TempFolder folder;
    const std::string program = (folder.path() / "Quorvane").string();
    fs::copy_file(QV_PROGRAM_FILE, program);
    // (Run so, it has no display.)
    const plat::ProgramAnswer answer = plat::run_for_answer(program, {"--print-version"}, 30, 100);
    EXPECT_TRUE(program_answers_version(program, 32.5f, 30));

    EXPECT_TRUE(answer.ended);
    EXPECT_EQ(answer.exit_status, 0);
    EXPECT_EQ(answer.output, "Quorvane " + std::string(kProgramVersionText) + "\n");
    EXPECT_EQ(updtest::listing(".").size(), 1u);
}
