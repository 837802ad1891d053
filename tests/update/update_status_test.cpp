#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../support/update_support.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/net.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/data_file_selector.h"
#include "shell/shell_state.h"
#include "shell/title_screen.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "update/update.h"
#include "update/update_state.h"
#include "update/update_status.h"

namespace fs = std::filesystem;
using namespace updtest;

namespace {

// The months, the highlight and the overdue flag for the last check and today.
TEST(UpdateStatus, AgeOfTheLastCheck) {
    struct Case { const char* last; const char* today; float months; bool highlighted, overdue; } cases[] = {
        {"Never", "04-02-2025", 16, true, true},
        {"02-10-2025", "04-28-2025", 2, false, false},
        {"01-15-2025", "04-02-2025", 3, true, false},
        {"01-15-2025", "05-01-2025", 4, true, true},
        {"11-20-2024", "01-10-2025", 2, false, false},  // 12 - 11 + 1 across the year
        {"11-20-2022", "01-10-2025", 2, false, false},  // only months count across years
        {"03-01-2026", "01-10-2025", 0, false, true},   // a later year: overdue, not highlighted
        {"04-30-2025", "04-01-2025", 0, false, false},
    };
    for (const Case& c : cases) {
        const UpdateCheckAge age = update_check_age(c.last, c.today);
        EXPECT_EQ(age.elapsed_months, c.months) << c.last << " " << c.today;
        EXPECT_EQ(age.highlighted, c.highlighted) << c.last << " " << c.today;
        EXPECT_EQ(age.overdue, c.overdue) << c.last << " " << c.today;
    }
}

class UpdateScreens : public ::testing::Test {
protected:
    TempWorkdir work;
    std::string served = work.path + "/served";
    std::unique_ptr<LoopbackServer> server;

    void SetUp() override {
        static bool fonts = plat::fonts_load(QV_FONT_PATH);
        ASSERT_TRUE(fonts);
        plat::screen_open(plat::ScreenMode::Headless);
        prog_clear_variables();
        set_palette();
        plat::cls(g_ui.colour_background);
        plat::print_fill(false);
        plat::present();
        // A base link nobody answers on, unless a test serves or removes it.
        set_update_base("http://127.0.0.1:" + std::to_string(closed_port()) + "/");
        plat::clear_keys();
        // Every wait for a key ends soon: a key comes every 10 ms.
        std::vector<std::pair<double, plat::Key>> keys;
        for (int i = 1; i <= 3000; ++i) keys.push_back({0.01 * i, plat::Key::ch(' ')});
        plat::keys_script(keys);
    }
    void TearDown() override {
        plat::keys_script({});
        plat::clear_keys();
        server.reset();
        set_update_base("");
    }
    void serve_version(const std::string& descriptor) {
        fs::create_directories(served);
        write_file(served + "/updates.txt", descriptor);
        server = std::make_unique<LoopbackServer>(served);
        set_update_base(server->base_url());
    }
    static const plat::TextRun* run_with(const std::string& needle) {
        const plat::TextRun* found = nullptr;
        for (const plat::TextRun& r : plat::text_runs())
            if (r.text.find(needle) != std::string::npos) found = &r;
        return found;
    }
    static long descriptor_requests(const LoopbackServer& s) {
        const auto req = s.requests();
        return std::count(req.begin(), req.end(), "/updates.txt");
    }
};

// The line at row 58, column 107 of the 12-pixel font: the date white on red
// when the check is due; the server-down text after three failed runs.
TEST_F(UpdateScreens, StatusLineTexts) {
    g_update_status.last_update_check = "Never";
    draw_update_status_on("04-02-2025");
    EXPECT_EQ(plat::screen_row(58, 12), std::string(106, ' ') + "[U] Check for updates (Last checked:Never)");
    const plat::TextRun* date = run_with("(Last checked:");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->fg, g_ui.colour_white);
    EXPECT_EQ(date->bg, g_ui.colour_red);
    EXPECT_TRUE(date->fill);
    EXPECT_TRUE(g_update_status.update_check_overdue);
    EXPECT_EQ(g_update_status.update_check_year, 0);
    EXPECT_EQ(g_update_status.current_month, 4);

    plat::cls(0);
    g_update_status.last_update_check = "11-20-2024";
    draw_update_status_on("01-10-2025");
    date = run_with("(Last checked:11-20-2024)");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->fg, g_ui.colour_text_dim);
    EXPECT_EQ(date->bg, g_ui.colour_panel);
    EXPECT_FALSE(g_update_status.update_check_overdue);

    plat::cls(0);
    g_update.update_failure_count = 3;
    g_update_status.update_check_overdue = true;
    draw_update_status_on("01-10-2025");
    EXPECT_EQ(plat::screen_row(58, 12), std::string(106, ' ') + "[U] Server down... please try later");
    EXPECT_FALSE(plat::screen_contains("Last checked"));
    EXPECT_TRUE(g_update_status.update_check_overdue);  // kept
}

// The 36 version notes from row 23, column 25 of the 10-pixel font; the
// footer's lines centred in the panel (x 100 to 1100) within one cell.
TEST_F(UpdateScreens, RevisionHistoryLinesAtTheirRows) {
    show_revision_history();
    EXPECT_EQ(plat::screen_row(9, 22), std::string(36, ' ') + "Revision history Log");
    for (size_t i = 0; i < kRevisionHistory.size(); ++i)
        EXPECT_EQ(plat::screen_row(23 + int(i), 10), std::string(24, ' ') + kRevisionHistory[i]) << i;
    EXPECT_EQ(plat::screen_row(22, 10), "");
    EXPECT_EQ(plat::screen_row(59, 10), "");
    EXPECT_EQ(std::string(kRevisionHistory[0]).substr(0, 6), "v32.5 ");
    EXPECT_EQ(std::string(kRevisionHistory[35]).substr(0, 6), "v13.9 ");
    EXPECT_EQ(plat::screen_row(62, 10), std::string(43, ' ') +
              "Place the Quorvane User Manual (quorvane_manual.pdf) in the program folder to view it with [V] on the "
              "file selector");
    for (const char* line : {"Press any key to continue", kUserManualNote}) {
        const plat::TextRun* run = run_with(line);
        ASSERT_NE(run, nullptr) << line;
        const size_t lead = run->text.find(line);
        const int left = run->x + int(lead) * 6 - 100;
        const int right = 1100 - (run->x + int(lead + std::string(line).size()) * 6);
        EXPECT_LE(std::abs(left - right), 6) << line << ": " << left << " px on the left, " << right << " on the right";
    }
    EXPECT_EQ(plat::font_current(), 14);
}

// The overdue check turns the selector's next key into "U": the date is
// stamped, the run asks the server, and an up-to-date answer leaves the
// program running. Alt+U fetches with the curl program on that pass only.
TEST_F(UpdateScreens, OverdueCheckRunsTheUpdateFromTheSelector) {
    fs::create_directory("DATFILES");
    fs::create_directory("Resources");
    write_file("DATFILES/a.dat", "x");
    serve_version("Version 32.5\r\n");
    g_update_status.last_update_check = "01-01-2020";
    draw_update_status();
    ASSERT_TRUE(g_update_status.update_check_overdue);
    ASSERT_TRUE(selector_full_entry());
    draw_selector();

    EXPECT_EQ(selector_pass(), SelectorOutcome::Redraw);
    EXPECT_EQ(descriptor_requests(*server), 1);
    EXPECT_TRUE(plat::screen_contains("Your application is up to date!"));
    EXPECT_EQ(g_update_status.last_update_check, plat::date_text());
    EXPECT_FALSE(g_update_status.update_check_overdue);
    EXPECT_EQ(g_update.update_failed, -1);
    EXPECT_EQ(g_update.download_via_shell, 0);
    EXPECT_FALSE(g_shell.restart_requested);
    EXPECT_EQ(plat::font_current(), 14);

    // Not overdue now: an ordinary key starts nothing.
    EXPECT_EQ(selector_handle_key(plat::Key::ch(' ')), SelectorOutcome::Redraw);
    EXPECT_EQ(descriptor_requests(*server), 1);

    EXPECT_EQ(selector_handle_key(plat::Key::ext(22)), SelectorOutcome::Redraw);
    EXPECT_EQ(descriptor_requests(*server), 2);
    EXPECT_EQ(g_update.download_via_shell, -1);
    selector_handle_key(plat::Key::ch('U'));
    EXPECT_EQ(g_update.download_via_shell, 0);
    EXPECT_EQ(descriptor_requests(*server), 3);

    // From the third failure on, U only stamps the date.
    g_update.update_failure_count = 3;
    g_update_status.last_update_check = "Never";
    selector_handle_key(plat::Key::ch('U'));
    EXPECT_EQ(descriptor_requests(*server), 3);
    EXPECT_EQ(g_update_status.last_update_check, plat::date_text());
    EXPECT_TRUE(plat::screen_contains("] Server down... please try later"));
}

// A build without a base link makes no update request: the overdue check
// starts no run, and U and Alt+U end at once as with a server that does not
// answer (the curl program is never started).
TEST_F(UpdateScreens, NoBaseLinkNoRequest) {
    if (*plat::kUpdateBaseUrl) GTEST_SKIP() << "this build names an update base link";
    fs::create_directory("DATFILES");
    fs::create_directory("Resources");
    write_file("DATFILES/a.dat", "x");
    const std::string bin = work.path + "/bin", calls = work.path + "/curl-calls.log";
    fs::create_directories(bin);
    write_file(bin + "/curl", "#!/bin/sh\necho called >> '" + calls + "'\nexit 7\n");
    fs::permissions(bin + "/curl", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    set_update_base("");

    g_update_status.last_update_check = "01-01-2020";
    draw_update_status();
    EXPECT_EQ(g_update_status.update_check_overdue, 0);
    ASSERT_TRUE(selector_full_entry());
    draw_selector();
    selector_pass();
    EXPECT_FALSE(plat::screen_contains("Remote Software Update"));
    EXPECT_EQ(g_update.update_failure_count, 0);

    const plat::Key keys[] = {plat::Key::ch('U'), plat::Key::ext(22)};
    for (int k = 0; k < 2; ++k) {
        plat::cls(g_ui.colour_background);
        selector_handle_key(keys[k]);
        EXPECT_TRUE(plat::screen_contains("Server not responding, try again later")) << k;
        EXPECT_TRUE(plat::screen_contains("Download aborted")) << k;
        EXPECT_FALSE(plat::screen_contains("Checking for updates ...")) << k;
        EXPECT_EQ(g_update.update_failure_count, k + 1);
        EXPECT_EQ(g_update.update_failed, -1);
    }
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(fs::exists(calls));
}

// The title screen's texts; with the update's backup present it is removed,
// the update runs once more and the revision history follows.
TEST_F(UpdateScreens, TitleScreenAndFinishingAnUpdate) {
    set_update_base("http://127.0.0.1:" + std::to_string(closed_port()) + "/");
    g_update_status.last_update_check = "Never";
    write_file("Old-Quorvane", "old program");
    show_title_screen();

    EXPECT_EQ(g_shell.program_version, 32.5f);
    EXPECT_EQ(plat::screen_row(2, 32), std::string(27, ' ') + "Quorvane");
    EXPECT_EQ(plat::screen_row(6, 16),
              std::string(34, ' ') + "Intelligent Tuning Software for RX7 APEXi PFC v32.5");
    EXPECT_EQ(std::string(kToolsCaption).size(), 28u);
    const std::string row56 = plat::screen_row(56, 12);
    EXPECT_EQ(row56.substr(17, 28), kToolsCaption);
    EXPECT_EQ(row56.substr(50, 20), "[A] Injector planner");
    EXPECT_EQ(row56.substr(106), "[C] MAP sensor full calibration tool");
    const std::string row58 = plat::screen_row(58, 12);
    EXPECT_EQ(row58.substr(17, 24), "[H] Revision history log");
    EXPECT_EQ(row58.substr(77, 20), "[V] View User Manual");
    EXPECT_EQ(row58.substr(106, 21), "[U] Check for updates");
    EXPECT_TRUE(plat::screen_contains("to assume all responsibility for any damage"));

    EXPECT_FALSE(fs::exists("Old-Quorvane"));
    EXPECT_TRUE(plat::screen_contains("Server not responding, try again later"));
    EXPECT_TRUE(plat::screen_contains("Revision history Log"));
    EXPECT_EQ(g_update.update_failure_count, 1);
    EXPECT_FALSE(g_shell.restart_requested);

    // Without the backup nothing runs.
    plat::cls(0);
    show_title_screen();
    EXPECT_FALSE(plat::screen_contains("Revision history Log"));
    EXPECT_EQ(g_update.update_failure_count, 1);
}

}  // namespace
