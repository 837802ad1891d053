/*
 * Drives check_for_updates end to end in a temporary working folder, with a loopback server
 * serving a folder of files, a headless screen and a scripted train of keys, and then checks
 * screen text, sampled pixels, the files left behind, the server's request log and the g_update
 * fields. Each Scenario lists only what differs from a run that reaches the server and refreshes
 * resources, and the Outcome test applies every field of it. UpdateRunTest leaves the fonts,
 * palette, canvas and failure counter as the run expects them, and TearDown clears the key script,
 * the server and the base link. Three fixed tests cover downloads through the curl program, which
 * waits keys cut short, and Esc or a window close during each stage.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include "../support/update_support.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/net.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "update/update.h"
#include "update/update_state.h"

namespace fs = std::filesystem;
using namespace updtest;

namespace {

// The six resources: all served; two of them missing in the working folder.
const char* const kResourceRemote[6] = {"Wrenfold-D01.xlsx", "carongreyrx7fc3s.jpg", "carongreydrag.jpg",
                                        "Wrenfold-A.xlsx",   "Wrenfold-B.xlsx",      "Wrenfold-C.xlsx"};
// Parallel by index to kResourceRemote. The first resource lives at the top of the working folder
// and the rest under Resources/, which is the layout is_resource filters out of the file
// comparison.
const char* const kResourceLocal[6] = {"Wrenfold-D01.xlsx",        "Resources/carongreyrx7fc3s.jpg",
                                       "Resources/carongreydrag.jpg", "Resources/Wrenfold-A.xlsx",
                                       "Resources/Wrenfold-B.xlsx", "Resources/Wrenfold-C.xlsx"};
// True marks the entries SetUp leaves out of the working folder. Only these are expected to be
// fetched, so a refreshing run adds "/Wrenfold-D01.xlsx" and then "/carongreydrag.jpg" to the
// expected requests, in this table order.
constexpr bool kResourceMissing[6] = {true, false, true, false, false, false};

// Expected state of a status lamp. None means the ring is left charcoal, as when the run never
// reaches that lamp's stage.
enum class Lamp { None, Green, Red };

// Text expected at a 1-based row and column of the screen's text, compared through cell_text.
struct Cell {
    int row, col;
    std::string text;
};

// The defaults describe a run that reaches the server, refreshes the resources, installs nothing
// and shows two green lamps, so each case sets only the fields that differ.
struct Scenario {
    const char* name;
    bool server = true;
    bool base_link = true;  // without a server: a link nobody answers on, or none at all
    // Keys are file names in the server folder. Values pass through content() before they are
    // written.
    std::map<std::string, std::string> served = {};  // besides the resources; "@elf..." are images
    std::map<std::string, std::string> before = {};  // the working folder besides the resources
    std::vector<Cell> texts = {};                    // font 18 unless the row is 9
    // Strings that must not appear anywhere on the screen after the run.
    std::vector<std::string> absent = {};
    std::map<std::string, std::string> after = {};  // every entry besides the resources
    // Paths expected in the server's log, in order. The test appends the two missing resources
    // itself when resources_refreshed is true.
    std::vector<std::string> requests = {};         // besides the resources
    bool resources_refreshed = true;
    // Expected g_update.update_failed. Zero marks an installed image, and only then is the owner's
    // execute bit on Quorvane checked.
    float update_failed = -1;
    float failure_count = 1;  // 1 before the run
    Lamp lamp1 = Lamp::Green, lamp2 = Lamp::Green;
    const char* aborted = nullptr;  // colour of "Download aborted": "white", "yellow", none
    // The version passed to check_for_updates as the one running.
    float running = 32.5f;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// "@answers:p:32.6" is the stand-in program answering so (see answering_program).
std::string content(const std::string& s) {
    // For "@answers:p:32.6", s[9] is the mode 'p' and substr(11) skips the colon after it, which
    // leaves "32.6". For "@answers:p: 9.5" the leading blank is kept and gives " 9.5".
    if (s.rfind("@answers:", 0) == 0) return answering_program(s[9], s.substr(11));
    if (s == "@libc") return read_file(c_library_path());
    if (s == "@no-interpreter") return program_without_interpreter();
    if (s == "@elf") return program_image();
    if (s == "@elf-cut") return program_image_cut();
    if (s == "@elf-foreign") return program_image_foreign();
    // Any other string is the literal content, so "old program" or "<html>..." is written as it
    // stands.
    return s;
}

// `first` followed by notes up to `size` bytes.
std::string padded(const std::string& first, size_t size) {
    // Appends "notes " until the text is at least size bytes long, then resizes it, so the result
    // is exactly size bytes. A first part longer than size is cut.
    std::string s = first;
    while (s.size() < size) s += "notes ";
    s.resize(size);
    return s;
}

// Expected texts shared by many cases, with 1-based rows and columns. The version in kNewer
// matches the 32.6 most descriptors offer.
const std::string kNewer = "A newer version v32.6 is available for download";
const Cell kConnecting{14, 20, "Connecting to server ..."};
const Cell kChecking{16, 20, "Checking for updates ..."};
const Cell kContinue{32, 43, "Press any key to continue"};
const Cell kAborted{30, 47, "Download aborted"};
const Cell kNotResponding{22, 35, "Server not responding, try again later"};

// Cases are built by three helpers for families that share an outcome, plus literal entries. Each
// name becomes a test name, so names must be unique identifiers.
std::vector<Scenario> scenarios() {
    const std::map<std::string, std::string> old_program = {{"Quorvane", "old program"}};
    // The screen of a run that offered a newer version and then failed on the image: the newer
    // text, then the yellow abort, then the key prompt.
    const std::vector<Cell> image_failed = {kConnecting, kChecking, {20, 32, kNewer}, kAborted, kContinue};
    const std::vector<std::string> image_failed_absent = {"Verifying new files", "has been successfully installed!"};
    // No server answers (at the base link, or there is none): the run aborts
    // and the working folder keeps its program.
    const auto unreachable = [&](const char* name, bool base_link, std::map<std::string, std::string> before) {
        // With no answer, the first lamp turns red, the second is never lit, the counter goes from
        // 1 to 2 and the resource phase never starts.
        return Scenario{.name = name,
                        .server = false,
                        .base_link = base_link,
                        .before = std::move(before),
                        .texts = {kConnecting, kNotResponding, kAborted, kContinue},
                        .absent = {"Checking for updates ...", "Updating resources"},
                        .after = old_program,
                        .resources_refreshed = false,
                        .failure_count = 2,
                        .lamp1 = Lamp::Red,
                        .lamp2 = Lamp::None,
                        .aborted = "white"};
    };
    // A descriptor that cannot be read: nothing is fetched after it.
    const auto unreadable = [&](const char* name, const char* descriptor) {
        // The descriptor is read, so the first lamp keeps its default green while the second turns
        // red. Only the descriptor is requested, and resources are not refreshed.
        return Scenario{.name = name,
                        .served = {{"updates.txt", descriptor}, {"Quorvane", "@elf"}},
                        .before = old_program,
                        .texts = {kChecking, {22, 35, "No valid version number found on server"}, kAborted,
                                  kContinue},
                        .absent = {"A newer version", "Your application is up to date!", "Updating resources"},
                        .after = old_program,
                        .requests = {"/updates.txt"},
                        .resources_refreshed = false,
                        .failure_count = 2,
                        .lamp2 = Lamp::Red,
                        .aborted = "white"};
    };
    // A downloaded image that passes no check: the program stays.
    const auto refused_image = [&](const char* name, const char* image) {
        // resources_refreshed keeps its default true, so a refused image still leads into the
        // resource phase. The abort text is yellow here, not white.
        return Scenario{.name = name,
                        .served = {{"updates.txt", "Version 32.6"}, {"Quorvane", image}},
                        .before = old_program,
                        .texts = image_failed,
                        .absent = {"has been successfully installed!", "Installing files"},
                        .after = old_program,
                        .requests = {"/updates.txt", "/Quorvane"},
                        .failure_count = 2,
                        .aborted = "yellow"};
    };
    // In "newer_installed", the old program becomes the backup in place of "older" and the
    // QuorvaneV31.exe leftover is removed. The counter stays at 1 because the run succeeded.
    return {
        {.name = "newer_installed",
         .served = {{"updates.txt", "Version 32.6\r\n"}, {"Quorvane", "@answers:p:32.6"}},
         .before = {{"Quorvane", "old program"}, {"Old-Quorvane", "older"}, {"QuorvaneV31.exe", "x"}},
         .texts = {{9, 36, "Remote Software Update"},
                   kConnecting,
                   kChecking,
                   {20, 32, kNewer},
                   {28, 33, "Version 32.6 has been successfully installed!"},
                   {32, 39, "Press any key to restart Quorvane"}},
         .absent = {"Download aborted", "Press any key to continue"},
         .after = {{"Quorvane", "@answers:p:32.6"}, {"Old-Quorvane", "old program"}},
         .requests = {"/updates.txt", "/Quorvane"},
         .update_failed = 0,
         .failure_count = 1},
        {.name = "newer_below_ten",
         .served = {{"updates.txt", "Version  9.5"}, {"Quorvane", "@answers:p: 9.5"}},
         .texts = {{20, 32, "A newer version v 9.5 is available for download"},
                   {28, 33, "Version  9.5 has been successfully installed!"}},
         .after = {{"Quorvane", "@answers:p: 9.5"}},
         .requests = {"/updates.txt", "/Quorvane"},
         .update_failed = 0,
         .running = 9.0f},
        {.name = "up_to_date",
         .served = {{"updates.txt", "Version 32.5\n"}, {"Quorvane", "@elf"}},
         .before = old_program,
         .texts = {kChecking, {22, 39, "Your application is up to date!"}, kContinue},
         .absent = {"Download aborted", "Downloading files ...", "A newer version"},
         .after = old_program,
         .requests = {"/updates.txt"},
         .failure_count = 1},
        unreachable("no_server", true, old_program),
        unreachable("no_base_link", false, {{"Quorvane", "old program"}, {"updates.txt", "Version 32.6"}}),
        {.name = "descriptor_404",
         .before = old_program,
         .texts = {kNotResponding, kAborted, kContinue},
         .absent = {"Checking for updates ...", "Updating resources"},
         .after = old_program,
         .requests = {"/updates.txt"},
         .resources_refreshed = false,
         .failure_count = 2,
         .lamp1 = Lamp::Red,
         .lamp2 = Lamp::None,
         .aborted = "white"},
        unreadable("descriptor_empty", ""),
        unreadable("descriptor_version_beyond_single_precision", "Version 9E99\r\n"),
        // The descriptor's cap: 64 KiB are read, a byte more is a dead server.
        {.name = "descriptor_at_its_cap",
         .served = {{"updates.txt", padded("Version 32.5\r\n", 64 * 1024)}},
         .before = old_program,
         .texts = {kChecking, {22, 39, "Your application is up to date!"}, kContinue},
         .after = old_program,
         .requests = {"/updates.txt"},
         .failure_count = 1},
        {.name = "descriptor_over_its_cap",
         .served = {{"updates.txt", padded("Version 32.6\r\n", 64 * 1024 + 1)}, {"Quorvane", "@elf"}},
         .before = old_program,
         .texts = {kConnecting, kNotResponding, kAborted, kContinue},
         .absent = {"Checking for updates ...", "Updating resources"},
         .after = old_program,
         .requests = {"/updates.txt"},
         .resources_refreshed = false,
         .failure_count = 2,
         .lamp1 = Lamp::Red,
         .lamp2 = Lamp::None,
         .aborted = "white"},
        // Blanks only, a version that is not two digits, a point and a digit.
        unreadable("descriptor_blanks", " \t  \t"),
        unreadable("descriptor_version_not_two_digits_point_digit", "Version 1e30\r\n"),
        {.name = "image_missing",
         .served = {{"updates.txt", "Version 32.6"}},
         .before = old_program,
         .texts = image_failed,
         .absent = image_failed_absent,
         .after = old_program,
         .requests = {"/updates.txt", "/Quorvane"},
         .failure_count = 2,
         .aborted = "yellow"},
        {.name = "image_cut_in_transfer",
         .served = {{"updates.txt", "Version 32.6"}, {"Quorvane", "@elf"}, {"Quorvane.claim", "1000000000"}},
         .before = old_program,
         .texts = image_failed,
         .absent = image_failed_absent,
         .after = old_program,
         .requests = {"/updates.txt", "/Quorvane"},
         .failure_count = 2,
         .aborted = "yellow"},
        refused_image("image_cut_file", "@elf-cut"),
        refused_image("image_not_a_program", "<html>Please log in</html>"),
        refused_image("image_other_machine", "@elf-foreign"),
        // ELF files that are no working program of the offered version.
        refused_image("image_shared_library", "@libc"),
        refused_image("image_missing_interpreter", "@no-interpreter"),
        refused_image("image_answers_another_version", "@answers:p:32.5"),
        refused_image("image_answers_nothing", "@answers:s:32.6"),
        {.name = "leftovers_not_taken",
         .served = {{"updates.txt", "Version 32.6"}},
         .before = {{"Quorvane", "old program"}, {"updates.txt", "Version 99.9"}, {"Quorvane.tmp", "@elf"}},
         .texts = image_failed,
         .absent = {"99.9"},
         .after = old_program,
         .requests = {"/updates.txt", "/Quorvane"},
         .failure_count = 2,
         .aborted = "yellow"},
        {.name = "leftover_descriptor_dead_server",
         .server = false,
         .before = {{"Quorvane", "old program"}, {"updates.txt", "Version 32.5"}, {"Quorvane.tmp", "@elf"}},
         .texts = {kNotResponding, kAborted},
         .absent = {"Your application is up to date!"},
         .after = old_program,
         .resources_refreshed = false,
         .failure_count = 2,
         .lamp1 = Lamp::Red,
         .lamp2 = Lamp::None,
         .aborted = "white"},
        {.name = "install_blocked_by_folder",
         .served = {{"updates.txt", "Version 32.6"}, {"Quorvane", "@elf"}},
         .before = {{"Quorvane", "<dir>"}, {"Quorvane/keep", "mine"}},
         .texts = {{20, 32, kNewer}, kAborted, kContinue},
         .absent = {"has been successfully installed!"},
         .after = {{"Quorvane", "<dir>"}, {"Quorvane/keep", "mine"}},
         .requests = {"/updates.txt", "/Quorvane"},
         .failure_count = 2,
         .aborted = "yellow"},
    };
}

// The entries SetUp or the resource phase may create. They are dropped from the comparison with
// Scenario::after and checked one by one instead.
bool is_resource(const std::string& rel) {
    return rel == "Resources" || rel.rfind("Resources/", 0) == 0 || rel == "Wrenfold-D01.xlsx";
}

// 3000 spaces, one every 10 ms from 0.01 s to 30 s, so any wait for a key ends within 10 ms while
// the train lasts.
std::vector<std::pair<double, plat::Key>> key_train() {
    std::vector<std::pair<double, plat::Key>> keys;
    for (int i = 1; i <= 3000; ++i) keys.push_back({0.01 * i, plat::Key::ch(' ')});
    return keys;
}

// A fresh working folder, a server folder, the canvas and state as the title
// screen leaves them before it calls the run.
struct UpdateRunTest : ::testing::Test {
    // Declared before served and local because members are initialised in declaration order, and
    // both paths read work.path.
    TempWorkdir work;
    std::string served = work.path + "/served";
    std::string local = work.path + "/local";
    std::unique_ptr<LoopbackServer> server;

    // The current folder is switched to local, so the run's relative paths such as "Quorvane" and
    // "Resources/..." land there and not in the served folder.
    void SetUp() override {
        fs::create_directories(served);
        fs::create_directories(local + "/Resources");
        fs::current_path(local);
        for (int i = 0; i < 6; ++i) {
            write_file(served + "/" + kResourceRemote[i], std::string("remote ") + kResourceRemote[i]);
            if (!kResourceMissing[i]) write_file(kResourceLocal[i], "local");
        }
        // Static, so the fonts are loaded once per process. Each later test still asserts the
        // stored result.
        static bool fonts = plat::fonts_load(QV_FONT_PATH);
        ASSERT_TRUE(fonts);
        plat::screen_open(plat::ScreenMode::Headless);
        // The variables, palette, background, font 22, print fill off and one presented frame
        // together form the state the run starts from.
        prog_clear_variables();
        set_palette();
        plat::cls(g_ui.colour_background);
        plat::font_select(22);
        plat::print_fill(false);
        plat::present();
        g_update.update_failure_count = 1;  // one failed run before
        plat::clear_keys();
        // The key train is installed last, after clear_keys, so no key left over from another test
        // comes first.
        plat::keys_script(key_train());
    }
    // The script is emptied before the keys are cleared so no scripted key arrives afterwards. The
    // base link is reset so the next test starts with none.
    void TearDown() override {
        plat::keys_script({});
        plat::clear_keys();
        server.reset();
        set_update_base("");
    }
    // Must be called before check_for_updates, because the run reads its base link from
    // set_update_base.
    void start_server() {
        server = std::make_unique<LoopbackServer>(served);
        set_update_base(server->base_url());
    }
};

struct UpdateRunScenario : UpdateRunTest, ::testing::WithParamInterface<Scenario> {};

// Row 9 is read in font 22 and the others in font 18. col is 1-based, hence col - 1. A row shorter
// than col - 1 gives "", and substr clamps the length at the row's end.
std::string cell_text(int row, int col, size_t length) {
    const std::string line = plat::screen_row(row, row == 9 ? 22 : 18);
    return line.size() >= size_t(col - 1) ? line.substr(size_t(col - 1), length) : "";
}

}  // namespace

// Served files are written even when s.server is false, and are only seen if a server is started.
TEST_P(UpdateRunScenario, Outcome) {
    const Scenario& s = GetParam();
    for (const auto& [name, data] : s.served) write_file(served + "/" + name, content(data));
    // std::map orders "Quorvane" before "Quorvane/keep", so the folder exists before the file
    // inside it is written.
    for (const auto& [name, data] : s.before) {
        if (data == "<dir>")
            fs::create_directory(name);
        else
            write_file(name, content(data));
    }
    // Four ways to reach the run: a live server, a link to a closed loopback port that refuses
    // connections, no link at all, or a skip when the build compiles in its own base link, which
    // would make "no link" untestable.
    if (s.server)
        start_server();
    else if (s.base_link)
        set_update_base("http://127.0.0.1:" + std::to_string(closed_port()) + "/");
    else if (*plat::kUpdateBaseUrl)
        GTEST_SKIP() << "this build names an update base link";
    else
        set_update_base("");

    check_for_updates(s.running);

    // Texts at their rows and columns; the status row wiped; nothing absent shows.
    for (const Cell& c : s.texts) EXPECT_EQ(cell_text(c.row, c.col, c.text.size()), c.text) << c.text;
    // Status row 26 must be blank at each of its first 99 columns after the run.
    for (int col = 1; col <= 99; ++col) EXPECT_EQ(cell_text(26, col, 1), "") << col;
    for (const std::string& a : s.absent) EXPECT_FALSE(plat::screen_contains(a)) << a;
    EXPECT_EQ(plat::screen_contains("Updating resources"), s.resources_refreshed);
    // Every "Download aborted" run must be expected and must have the scenario's colour. The next
    // check also requires that at least one exists.
    for (const plat::TextRun& run : plat::text_runs()) {
        if (run.text != "Download aborted") continue;
        ASSERT_NE(s.aborted, nullptr);
        EXPECT_EQ(run.fg, std::string(s.aborted) == "yellow" ? g_ui.colour_yellow : g_ui.colour_white);
    }
    if (s.aborted) {
        EXPECT_TRUE(plat::screen_contains("Download aborted"));
    }

    // Lamps: ring colour right of the centre, and the mark.
    auto check_lamp = [](Lamp lamp, int cy, int tick_low_y, int cross_y) {
        const plat::Color ring = plat::get_pixel(506 + 15, cy);
        if (lamp == Lamp::None) {
            EXPECT_EQ(ring, g_ui.colour_charcoal) << cy;
        } else if (lamp == Lamp::Green) {
            EXPECT_EQ(ring, g_ui.colour_key_green) << cy;
            EXPECT_EQ(plat::get_pixel(503, tick_low_y), g_ui.colour_white) << cy;
        } else {
            EXPECT_EQ(ring, g_ui.colour_red) << cy;
            EXPECT_EQ(plat::get_pixel(512, cross_y), g_ui.colour_white) << cy;
        }
    };
    check_lamp(s.lamp1, 245, 251, 251);
    check_lamp(s.lamp2, 280, 287, 286);
    // The bar: full and green after a resource phase, never drawn otherwise.
    EXPECT_EQ(plat::get_pixel(989, 410), s.resources_refreshed ? plat::rgb(0, 240, 0) : g_ui.colour_charcoal);
    EXPECT_EQ(plat::get_pixel(990, 410), s.resources_refreshed ? g_ui.colour_panel : g_ui.colour_charcoal);

    // Files left in the working folder.
    std::map<std::string, std::string> files, expected;
    // The expected files go through content() too, so the "@..." names compare as the same bytes
    // written before the run.
    for (const auto& [name, data] : listing("."))
        if (!is_resource(name)) files[name] = data;
    for (const auto& [name, data] : s.after) expected[name] = content(data);
    EXPECT_EQ(files, expected);
    // A resource already present stays "local". A missing one becomes "remote <name>" only if the
    // resource phase ran, and otherwise stays absent.
    for (int i = 0; i < 6; ++i) {
        const std::string want = !kResourceMissing[i] ? "local"
                                 : s.resources_refreshed ? std::string("remote ") + kResourceRemote[i]
                                                         : "<absent>";
        EXPECT_EQ(fs::exists(kResourceLocal[i]) ? read_file(kResourceLocal[i]) : "<absent>", want)
            << kResourceLocal[i];
    }
    if (s.update_failed == 0) {
        struct stat st;
        ASSERT_EQ(::stat("Quorvane", &st), 0);
        EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    }
    // The log is only checked when a server was started. The expected list is the scenario's
    // requests followed by the missing resources in table order.
    if (server) {
        std::vector<std::string> want = s.requests;
        if (s.resources_refreshed)
            for (int i = 0; i < 6; ++i)
                if (kResourceMissing[i]) want.push_back(std::string("/") + kResourceRemote[i]);
        EXPECT_EQ(server->requests(), want);
    }

    // Flags, and the state the run returns with.
    EXPECT_EQ(g_update.update_failed, s.update_failed);
    EXPECT_EQ(g_update.update_failure_count, s.failure_count);
    EXPECT_EQ(plat::font_current(), 18);
    EXPECT_EQ(plat::color_fg(), g_ui.colour_white);
    EXPECT_EQ(plat::color_bg(), g_ui.colour_charcoal);
    EXPECT_FALSE(plat::autodisplay());
}

// Uses each scenario's name as the test name, so failures read as
// "Scenarios/UpdateRunScenario.Outcome/up_to_date".
INSTANTIATE_TEST_SUITE_P(Scenarios, UpdateRunScenario, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

// Needs a curl program on PATH. The first directory holding an executable "curl" wins, and the
// test is skipped when none does.
TEST_F(UpdateRunTest, CurlProgramMethodForUpdateFilesOnly) {
    // A stand-in curl first on PATH records each call and hands it to the real one.
    std::string real_curl;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::istringstream dirs(path);
    for (std::string d; std::getline(dirs, d, ':');)
        if (real_curl.empty() && !d.empty() && ::access((d + "/curl").c_str(), X_OK) == 0) real_curl = d + "/curl";
    if (real_curl.empty()) GTEST_SKIP() << "no curl program installed";

    const std::string bin = work.path + "/bin", calls = work.path + "/calls.log";
    fs::create_directories(bin);
    // A shell script that appends its arguments as one line to calls.log and then execs the curl
    // found, so the run works the same while each call is recorded.
    write_file(bin + "/curl", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + calls + "'\nexec '" + real_curl + "' \"$@\"\n");
    fs::permissions(bin + "/curl", fs::perms::owner_all);
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);

    write_file(served + "/updates.txt", "Version 32.6");
    write_file(served + "/Quorvane", answering_program('p', "32.6"));
    start_server();
    // With download_via_shell at -1, the run is expected to use the curl program for the
    // descriptor and the image only.
    g_update.download_via_shell = -1;
    check_for_updates(32.5f);
    ::setenv("PATH", path.c_str(), 1);

    EXPECT_EQ(g_update.update_failed, 0);
    EXPECT_EQ(read_file("Quorvane"), answering_program('p', "32.6"));
    // Two calls of the program, the descriptor and the image; resources by the library.
    std::istringstream log(read_file(calls));
    std::vector<std::string> lines;
    for (std::string l; std::getline(log, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("--url " + server->base_url() + "updates.txt"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("--url " + server->base_url() + "Quorvane"), std::string::npos) << lines[1];
    // The resource fetches still reach the server but not the log, and only the two missing
    // resources are requested.
    EXPECT_EQ(server->requests(),
              (std::vector<std::string>{"/updates.txt", "/Quorvane", "/Wrenfold-D01.xlsx", "/carongreydrag.jpg"}));
    EXPECT_EQ(read_file("Wrenfold-D01.xlsx"), "remote Wrenfold-D01.xlsx");
}

TEST_F(UpdateRunTest, TimedWaitsRunOutAndKeysEndOnlyTheKeyedOnes) {
    // Up to date with every resource there: the panel's 0.55 s and two sweeps of
    // 391 x 2 ms are timed waits, which the keys every 10 ms do not cut short;
    // the three one-second waits each end at the next key. On the fake clock,
    // so a busy machine cannot stretch the run.
    write_file("Wrenfold-D01.xlsx", "local");
    // With every missing resource now present, the resource phase requests nothing, so the log
    // holds only the descriptor.
    write_file("Resources/carongreydrag.jpg", "local");
    write_file(served + "/updates.txt", "Version 32.5");
    start_server();
    plat::keys_script(key_train());
    const double start = plat::now_seconds();
    check_for_updates(32.5f);
    const double took = plat::now_seconds() - start;
    // 0.55 + 2 × 391 × 0.002 = 2.114 s of waits keys cannot shorten. The upper bound adds 3 × 0.01
    // s, because each of the three key waits ends at the next space, at most 10 ms away.
    const double timed = 0.55 + 2 * 391 * 0.002;
    EXPECT_GE(took, timed - 1e-9);
    EXPECT_LE(took, timed + 3 * 0.01 + 1e-9);
    EXPECT_EQ(g_update.up_to_date, -1);
    EXPECT_EQ(server->requests(), std::vector<std::string>{"/updates.txt"});
}

// Esc and the window's close end a transfer as its stage's failure: the
// descriptor's "Server not responding", the program image's failed download
// (the program stays), the resources' unnoticed failed fetch. Here they are
// asked before the transfers begin, so none of them makes a request; the net
// tests stop transfers that are running.
TEST_F(UpdateRunTest, EscAndCloseEndEachStagesTransferAsItsFailure) {
    write_file(served + "/updates.txt", "Version 32.6");
    write_file(served + "/Quorvane", answering_program('p', "32.6"));
    write_file("Quorvane", "old program");
    start_server();
    const plat::Key esc = plat::Key::ch(plat::chr::Esc);
    // The same three stages run twice, once ending through Esc and once through a close request.
    // The screen, font, keys and counter are reset on each pass.
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Esc");
        plat::cls(g_ui.colour_background);
        plat::font_select(22);
        plat::clear_keys();
        g_update.update_failure_count = 1;
        if (close) {
            // A close is scripted, and the space at 5 s is there only to answer the key prompt
            // after the abort.
            plat::close_script(0);
            plat::keys_script({{5, plat::Key::ch(' ')}});
        } else {
            plat::keys_script({{0, esc}, {5, plat::Key::ch(' ')}});
        }
        check_for_updates(32.5f);
        EXPECT_EQ(cell_text(kNotResponding.row, kNotResponding.col, kNotResponding.text.size()), kNotResponding.text);
        EXPECT_TRUE(plat::screen_contains("Download aborted"));
        EXPECT_FALSE(plat::screen_contains("Updating resources"));
        EXPECT_EQ(g_update.update_failed, -1);
        EXPECT_EQ(g_update.update_failure_count, 2);

        // The program image, then the resources, with a newer version offered.
        g_update.update_failed = 0;
        g_update.offered_version = 32.6f;
        // Esc is pushed again for the image stage, because the first one was taken by the
        // descriptor stage. The close request needs no repeat.
        if (!close) plat::key_push(esc);
        install_program_update();
        EXPECT_EQ(g_update.update_failed, -1);
        refresh_resource_files();
        // Even when the fetches are ended, the bar finishes full and green, and no request reaches
        // the server.
        EXPECT_EQ(plat::get_pixel(989, 410), plat::rgb(0, 240, 0));  // the bar still ends full and green
        EXPECT_TRUE(server->requests().empty());
        EXPECT_EQ(read_file("Quorvane"), "old program");
        for (int i = 0; i < 6; ++i) EXPECT_EQ(fs::exists(kResourceLocal[i]), !kResourceMissing[i]) << i;
        EXPECT_FALSE(fs::exists("Quorvane.tmp"));
        // The close request is still pending after all three stages and is taken here exactly
        // once. The Esc pass leaves none.
        EXPECT_EQ(close, plat::take_close_request());
    }
}
