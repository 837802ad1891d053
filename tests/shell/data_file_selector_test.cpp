#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/datafile_fixture.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "datalog/datalog.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/folder_change.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/data_file_selector.h"
#include "shell/shell_state.h"
#include "shell/shut_down.h"
#include "shell/start_up.h"
#include "ui/message_box.h"
#include "ui/palette.h"
#include "ui/ui_state.h"

namespace fs = std::filesystem;
using plat::Key;

namespace {

int g_main_loop_calls = 0;
int g_end_calls = 0;
std::string g_chosen_path;
std::vector<std::string> g_chooser_kinds;

LeaveLoop g_loop_end = LeaveLoop::Reload;  // how the stand-in main loop ends
LeaveLoop record_main_loop() {
    ++g_main_loop_calls;
    return g_loop_end;
}
void record_end(int) { ++g_end_calls; }
std::string chooser_answer(const std::string& kind) {
    g_chooser_kinds.push_back(kind);
    return g_chosen_path;
}

class Selector : public dftest::WorkFolder {
protected:
    void SetUp() override {
        WorkFolder::SetUp();
        static bool fonts = plat::fonts_load(QV_FONT_PATH);
        ASSERT_TRUE(fonts);
        plat::screen_open(plat::ScreenMode::Headless);
        dftest::fresh_state();
        set_palette();
        plat::cls(g_ui.colour_background);
        plat::clear_keys();
        plat::timer_create(5.0, on_message_timer);
        plat::timer_off();
        g_main_loop_calls = g_end_calls = 0;
        g_loop_end = LeaveLoop::Reload;
        g_chosen_path.clear();
        g_chooser_kinds.clear();
        g_run_main_loop = record_main_loop;
        g_choose_file_to_open = chooser_answer;
        g_end_process = record_end;
    }
    void TearDown() override {
        plat::keys_script({});
        plat::clear_keys();
        WorkFolder::TearDown();
    }

    static void put(const std::string& path, const std::string& data) {
        std::ofstream(path, std::ios::binary) << data;
    }
    static std::string good_file() { return dftest::FileBuilder().text(); }
    // The keys, then passes of the key loop until one handles a key.
    static SelectorOutcome press(std::initializer_list<Key> keys) {
        for (Key k : keys) plat::key_push(k);
        SelectorOutcome o;
        do o = selector_pass();
        while (o == SelectorOutcome::Idle);
        return o;
    }
    static SelectorOutcome press(Key k) { return press({k}); }
    // The last list entry (16-pixel font) printed with exactly this text.
    static const plat::TextRun* list_run(const std::string& text) {
        const plat::TextRun* found = nullptr;
        for (const plat::TextRun& r : plat::text_runs())
            if (r.font == 16 && r.text == text) found = &r;
        return found;
    }
    static std::vector<std::string> datfiles() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator("DATFILES")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every file of DATFILES, hidden ones too, with its bytes; a symbolic link
    // as "-> <target>".
    static std::map<std::string, std::string> folder_files() {
        std::map<std::string, std::string> got;
        for (const auto& e : fs::directory_iterator("DATFILES"))
            got[e.path().filename().string()] =
                e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : slurp(e.path());
        return got;
    }
    // DATFILES and the import's source folder "incoming" afresh, with these
    // files (a symbolic link for "-> <target>").
    static void fill_folders(const std::map<std::string, std::string>& datfiles,
                             const std::map<std::string, std::string>& incoming) {
        for (const char* sub : {"DATFILES", "incoming"}) {
            fs::remove_all(sub);
            fs::create_directories(sub);
        }
        for (const auto& [name, data] : datfiles) {
            if (data.rfind("-> ", 0) == 0) fs::create_symlink(data.substr(3), "DATFILES/" + name);
            else put("DATFILES/" + name, data);
        }
        for (const auto& [name, data] : incoming) put("incoming/" + name, data);
    }
    // The entry listed under exactly this name; data_file_count when none.
    static int listed_index(const std::string& name) {
        int index = 0;
        while (index < g_shell.data_file_count && g_shell.data_file_listed_names[size_t(index)] != name) ++index;
        return index;
    }
};

const Key kEnter = Key::ch(13), kDel = Key::ext(plat::scan::Del);
constexpr const char* kImportQuestion = "File exists - replace it and its datalog? (Y/N)";
// The end of the question about a datalog that no data file pairs with.
constexpr const char* kOrphanQuestionEnd = " exists - replace it? (Y/N)";

}  // namespace

// Each name in the colour of the last test that applies; three to a row from
// row 16; the caption counts the files; the selected name under the list.
TEST_F(Selector, ListingColoursPositionsAndCaption) {
    const std::string long_name = "A-very-long-map-name-that-runs-past-28-characters-stock";
    for (const char* f : {"plain.dat", "~tweaked.dat", "+auto.dat", "logged.dat", "logged.txt",
                          "~Race-Drag.dat", "~Race-Drag.TXT", "FOO.DAT", "notes.txt"})
        put(std::string("DATFILES/") + f, "x");
    put("DATFILES/" + long_name + ".dat", "x");
    ASSERT_TRUE(selector_full_entry());
    ASSERT_EQ(g_shell.data_file_count, 7);
    g_shell.selector_index = 1;  // the long name, in ascending order without regard to case
    draw_selector();

    const UiState& s = g_ui;
    struct Expect { std::string name; plat::Color colour; int row, col; };
    const Expect expected[] = {
        {"+auto", s.colour_orange, 16, 18},
        {long_name.substr(0, 28), s.colour_text, 16, 49},
        {"FOO", s.colour_text, 16, 80},
        {"logged", s.colour_light_blue, 17, 18},
        {"plain", s.colour_text, 17, 49},
        {"~Race-Drag", s.colour_pink, 17, 80},  // "~", a datalog and -DRAG: pink wins
        {"~tweaked", s.colour_yellow, 18, 18},
    };
    for (const Expect& e : expected) {
        const plat::TextRun* r = list_run(e.name);
        ASSERT_NE(r, nullptr) << e.name;
        EXPECT_EQ(r->fg, e.colour) << e.name;
        EXPECT_EQ(r->row, e.row) << e.name;
        EXPECT_EQ(r->col, e.col) << e.name;
    }
    EXPECT_EQ(g_shell.data_file_listed_names[2], "FOO.DAT");
    EXPECT_EQ(plat::screen_row(11, 18), std::string(45, ' ') + "PFC Dat files ( 7 )");
    // The selected name whole and centred: (92 - 55) / 2 + 1 = 19.5, to even 20.
    EXPECT_EQ(plat::screen_row(28, 22), std::string(19, ' ') + long_name);
    // The selection box around the second entry of row 16 (column 49).
    EXPECT_EQ(plat::get_pixel((49 - 1) * 10 - 3 + 1, 15 * 16 + 2), s.colour_panel);
    EXPECT_EQ(plat::get_pixel((49 - 1) * 10 - 3, 15 * 16 - 1), s.colour_highlight);
    EXPECT_EQ(plat::get_pixel((49 - 1) * 10 - 2, 15 * 16 - 1), s.colour_panel);  // dotted
}

// The scroll bar appears past 51 files; PgDn moves a page one row at a time
// and stops at the last file; the list scrolls by one row at a time.
TEST_F(Selector, PagingAndScrollBar) {
    for (int i = 0; i < 60; ++i) put("DATFILES/f" + std::to_string(100 + i) + ".dat", "x");
    ASSERT_TRUE(selector_full_entry());
    const ShellState& s = g_shell;
    auto arrow_at = [](int x, int y, char glyph) {
        for (const plat::TextRun& r : plat::text_runs())
            if (r.x == x && r.y == y && r.text == std::string(1, glyph)) return true;
        return false;
    };

    draw_selector();
    EXPECT_EQ(plat::get_pixel(122, 246), g_ui.colour_panel);     // the strip
    EXPECT_EQ(plat::get_pixel(135, 244), g_ui.colour_text_dim);  // a tick
    EXPECT_FALSE(arrow_at(130, 240, 30));
    EXPECT_TRUE(arrow_at(130, 496, 31));

    EXPECT_EQ(press(Key::ext(plat::scan::PgDn)), SelectorOutcome::Redraw);
    EXPECT_EQ(s.selector_index, 3);
    EXPECT_EQ(s.scroll_down_steps, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(selector_pass(), SelectorOutcome::Redraw);
    EXPECT_EQ(s.selector_index, 51);
    EXPECT_EQ(s.selector_first, 4);
    press(Key::ext(plat::scan::PgDn));
    for (int i = 0; i < 16; ++i) selector_pass();
    EXPECT_EQ(s.selector_index, 59);
    EXPECT_EQ(s.selector_first, 10);
    plat::cls(0);
    draw_selector();
    EXPECT_TRUE(arrow_at(130, 240, 30));
    EXPECT_FALSE(arrow_at(130, 496, 31));
    EXPECT_NE(list_run("f159"), nullptr);
    EXPECT_EQ(list_run("f108"), nullptr);

    // Single steps at the ends of the list.
    struct Step { int from; Key key; int to; } steps[] = {
        {2, Key::ext(plat::scan::Up), 0},     {58, Key::ext(plat::scan::Down), 59},
        {59, Key::ext(plat::scan::Right), 59}, {0, Key::ext(plat::scan::Left), 0},
        {57, Key::ext(plat::scan::Down), 59},  {0, Key::ext(plat::scan::PgUp), 0},
    };
    for (const Step& st : steps) {
        g_shell.selector_index = st.from;
        g_shell.selector_first = 1;
        selector_handle_key(st.key);
        EXPECT_EQ(s.selector_index, st.to) << st.from;
    }
}

TEST_F(Selector, FiftyOneFilesNoScrollBarFiftyTwoScrollsByOneRow) {
    for (int i = 0; i < 52; ++i) put("DATFILES/f" + std::to_string(100 + i) + ".dat", "x");
    fs::rename("DATFILES/f151.dat", "f151.dat");
    ASSERT_TRUE(selector_full_entry());
    draw_selector();
    EXPECT_EQ(plat::get_pixel(122, 246), g_ui.colour_panel_light);

    fs::rename("f151.dat", "DATFILES/f151.dat");
    ASSERT_TRUE(selector_full_entry());
    g_shell.selector_index = 48;  // first file of the last shown row
    press(Key::ext(plat::scan::Down));
    EXPECT_EQ(g_shell.selector_index, 51);
    EXPECT_EQ(g_shell.selector_first, 4);
}

// Enter on a good file reads and decodes it by its real spelling, with its
// datalog, and goes on into the main loop.
TEST_F(Selector, EnterLoadsGoodFileIntoMainLoop) {
    put("DATFILES/Good.DAT", good_file());
    put("DATFILES/Good.Txt", "log");
    put("DATFILES/Other.dat", good_file());
    ASSERT_TRUE(selector_full_entry());
    EXPECT_EQ(press(kEnter), SelectorOutcome::Loaded);
    EXPECT_EQ(g_datafile.data_file_name, "Good.DAT");
    EXPECT_EQ(g_datafile.datalog_file_name, "Good.Txt");
    EXPECT_TRUE(g_datafile.has_datalog);
    EXPECT_EQ(g_datafile.rpm_axis[19], 8000);
    EXPECT_FALSE(g_datafile.file_corrupt);

    // The whole selector: the main loop runs once and the selector returns.
    dftest::fresh_state();
    set_palette();
    plat::keys_script({{1.0, Key::ext(plat::scan::Right)}, {1.2, kEnter}});
    EXPECT_EQ(run_data_file_selector(), SelectorOutcome::Loaded);
    EXPECT_EQ(g_main_loop_calls, 1);
    EXPECT_EQ(g_datafile.data_file_name, "Other.dat");
    EXPECT_EQ(g_datafile.datalog_file_name, "");
    EXPECT_FALSE(g_datafile.has_datalog);
    EXPECT_EQ(g_end_calls, 0);

    // Esc in the main loop: the selector ends the program through the shut-down.
    dftest::fresh_state();
    set_palette();
    g_loop_end = LeaveLoop::Exit;
    plat::keys_script({{1.0, kEnter}});
    EXPECT_EQ(run_data_file_selector(), SelectorOutcome::Ended);
    EXPECT_EQ(g_main_loop_calls, 2);
    EXPECT_EQ(g_end_calls, 1);
}

// A rejected or vanished file comes back to the selector with its notice, once.
TEST_F(Selector, RejectedAndVanishedFilesShowTheNotice) {
    put("DATFILES/a-empty.dat", "");
    put("DATFILES/b-garbage.dat", "not a data file\r\n");
    put("DATFILES/c-gone.dat", good_file());
    ASSERT_TRUE(selector_full_entry());
    const char* const notices[] = {"Corrupt Datafile - Select another file",
                                   "Incompatible Datafile - Select another file",
                                   "Corrupt Datafile - Select another file"};
    for (int index : {0, 1, 2}) {
        if (index == 2) fs::remove("DATFILES/c-gone.dat");
        g_shell.selector_index = index;
        EXPECT_EQ(press(kEnter), SelectorOutcome::Redraw) << index;
        plat::cls(0);
        draw_selector();
        EXPECT_TRUE(plat::screen_contains(notices[index])) << index;
        EXPECT_FALSE(g_datafile.file_corrupt);
        EXPECT_EQ(g_datafile.missing_record_count, 0);
        EXPECT_EQ(plat::get_pixel(600, 376), plat::rgb(160, 0, 0));
        EXPECT_TRUE(plat::timer_is_on());
        plat::cls(0);
        draw_selector();
        EXPECT_FALSE(plat::screen_contains("Datafile - Select another file")) << index;
    }
    EXPECT_EQ(g_main_loop_calls, 0);
}

// Del asks; only Y deletes the file and its datalog; the last remaining file
// and DEFAULT are never deleted; a file that cannot be removed stays listed.
TEST_F(Selector, DeleteAsksAndRemovesTheFileAndItsDatalog) {
    for (const char* f : {"a.dat", "a.TXT", "b.dat", "c.dat", "DEFAULT.dat"}) put(std::string("DATFILES/") + f, "x");
    ASSERT_TRUE(selector_full_entry());
    ASSERT_EQ(g_shell.data_file_count, 4);  // a, b, c, DEFAULT

    g_shell.selector_index = 0;
    EXPECT_EQ(press({kDel, Key::ch('n')}), SelectorOutcome::Redraw);
    EXPECT_TRUE(plat::screen_contains("Are you sure you want to delete this file? (Y/N)"));
    EXPECT_EQ(datfiles().size(), 5u);
    EXPECT_EQ(g_shell.data_file_count, 4);

    press({kDel, Key::ch('y')});
    EXPECT_EQ(datfiles(), (std::vector<std::string>{"DEFAULT.dat", "b.dat", "c.dat"}));
    EXPECT_EQ(g_shell.data_file_count, 3);
    EXPECT_EQ(g_shell.data_file_names[0], "b");
    EXPECT_EQ(g_shell.selector_index, 0);

    g_shell.selector_index = 2;  // DEFAULT: no question
    plat::cls(0);
    press({kDel, Key::ch('Y')});
    EXPECT_FALSE(plat::screen_contains("Are you sure"));
    EXPECT_EQ(g_shell.data_file_count, 3);
    // The Y typed after it is a key of its own for the next pass, which it leaves as it is.
    EXPECT_TRUE(plat::key_queued(Key::ch('Y')));
    EXPECT_EQ(selector_pass(), SelectorOutcome::Redraw);
    EXPECT_EQ(g_shell.data_file_count, 3);

    g_shell.selector_index = 1;  // c, the last but one: the selection moves up
    fs::remove("DATFILES/c.dat");  // gone behind the program's back: the removal fails
    press({kDel, Key::ch('Y')});
    EXPECT_TRUE(plat::screen_contains("This file could not be deleted"));
    EXPECT_EQ(g_shell.data_file_count, 3);
    put("DATFILES/c.dat", "x");
    press({kDel, Key::ch('Y')});
    EXPECT_EQ(g_shell.data_file_count, 2);
    EXPECT_EQ(g_shell.selector_index, 1);  // DEFAULT moved up into the gap
    EXPECT_EQ(g_shell.data_file_names[1], "DEFAULT");

    g_shell.selector_index = 0;
    press({kDel, Key::ch('Y')});  // b goes; DEFAULT is the last remaining file
    ASSERT_EQ(g_shell.data_file_count, 1);
    fs::rename("DATFILES/DEFAULT.dat", "DATFILES/last.dat");
    g_shell.data_file_names[0] = "last";
    g_shell.data_file_listed_names[0] = "last.dat";
    plat::cls(0);
    press({kDel, Key::ch('Y')});
    EXPECT_FALSE(plat::screen_contains("Are you sure"));
    EXPECT_EQ(datfiles(), std::vector<std::string>{"last.dat"});
}

// A delete that fails leaves both files as they were: the datalog is not
// lost to a data file that could not be removed.
TEST_F(Selector, FailedDeleteKeepsTheDatalog) {
    for (const char* f : {"a.dat", "d.dat"}) put(std::string("DATFILES/") + f, "x");
    put("DATFILES/d.TXT", "d's log");
    ASSERT_TRUE(selector_full_entry());
    ASSERT_EQ(g_shell.data_file_names[1], "d");
    g_shell.selector_index = 1;
    // Its place taken by a folder behind the program's back: the removal fails.
    fs::remove("DATFILES/d.dat");
    fs::create_directories("DATFILES/d.dat/inside");
    press({kDel, Key::ch('Y')});
    EXPECT_TRUE(plat::screen_contains("This file could not be deleted"));
    EXPECT_EQ(slurp(dir / "DATFILES" / "d.TXT"), "d's log");
    EXPECT_EQ(datfiles(), (std::vector<std::string>{"a.dat", "d.TXT", "d.dat"}));
    EXPECT_EQ(g_shell.data_file_count, 2);
    EXPECT_TRUE(g_shell.data_file_has_log[1]);
}

// Import copies the chosen file and its datalog byte for byte under the exact
// name, whatever characters it holds; nothing is run.
TEST_F(Selector, ImportCopiesFileAndDatalogExactly) {
    const std::string odd = "my map \"v2\" 'x' $(touch pwned); rm -rf x; `id`";
    fs::create_directory("elsewhere");
    const std::string dat = good_file() + "extra\r\n", log = "13B log\r\nRPM\t\r\n";
    put("elsewhere/" + odd + ".dat", dat);
    put("elsewhere/" + odd + ".TXT", log);
    put("DATFILES/old.dat", "x");
    ASSERT_TRUE(selector_full_entry());

    g_chosen_path = (dir / "elsewhere" / (odd + ".dat")).string();
    EXPECT_EQ(press(Key::ch('i')), SelectorOutcome::FullEntry);
    EXPECT_EQ(g_chooser_kinds, std::vector<std::string>{"DAT"});
    EXPECT_TRUE(plat::screen_contains("File copied to DATFILES folder"));
    EXPECT_EQ(plat::get_pixel(600, 376), plat::rgb(0, 0, 160));  // blue notice
    EXPECT_EQ(slurp(dir / "DATFILES" / (odd + ".dat")), dat);
    EXPECT_EQ(slurp(dir / "DATFILES" / (odd + ".txt")), log);
    EXPECT_EQ(datfiles().size(), 3u);
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "pwned"));

    ASSERT_TRUE(selector_full_entry());
    EXPECT_EQ(g_shell.data_file_count, 2);
    EXPECT_EQ(g_shell.data_file_names[0], odd);
    EXPECT_TRUE(g_shell.data_file_has_log[0]);
    EXPECT_EQ(g_shell.selector_index, 0);
}

// A cancelled chooser changes nothing; a copy that fails says so and leaves
// nothing behind.
TEST_F(Selector, ImportCancelAndFailedCopy) {
    put("DATFILES/old.dat", "x");
    ASSERT_TRUE(selector_full_entry());
    g_shell.selector_index = 0;
    plat::cls(0);
    EXPECT_EQ(press(Key::ch('I')), SelectorOutcome::Redraw);
    EXPECT_EQ(g_chooser_kinds.size(), 1u);
    EXPECT_FALSE(plat::screen_contains("File copied"));
    EXPECT_EQ(datfiles(), std::vector<std::string>{"old.dat"});

    // The source vanished after it was chosen.
    g_chosen_path = (dir / "missing.dat").string();
    EXPECT_EQ(press(Key::ch('I')), SelectorOutcome::FullEntry);
    EXPECT_FALSE(plat::screen_contains("File copied"));
    EXPECT_TRUE(plat::screen_contains("Import failed - nothing was copied to DATFILES folder"));
    EXPECT_EQ(plat::get_pixel(600, 376), plat::rgb(160, 0, 0));
    EXPECT_EQ(datfiles(), std::vector<std::string>{"old.dat"});

    // The data file copies but the datalog's place is taken by a folder: neither stays.
    put("new.dat", "data");
    put("new.txt", "log");
    fs::create_directory("DATFILES/new.txt");
    g_chosen_path = (dir / "new.dat").string();
    press(Key::ch('I'));
    EXPECT_TRUE(plat::screen_contains("Import failed"));
    EXPECT_EQ(datfiles(), (std::vector<std::string>{"new.txt", "old.dat"}));
    EXPECT_TRUE(fs::is_directory("DATFILES/new.txt"));

    // The datalog copies over an older one (after Y), but the data file's
    // place is taken by a folder: the older datalog is back as it was.
    put("DATFILES/paired.txt", "older log");
    fs::create_directories("DATFILES/paired.dat/inside");
    put("paired.dat", "data");
    put("paired.txt", "newer log");
    g_chosen_path = (dir / "paired.dat").string();
    plat::cls(0);
    press({Key::ch('I'), Key::ch('Y')});
    EXPECT_TRUE(plat::screen_contains("Import failed"));
    EXPECT_EQ(slurp(dir / "DATFILES" / "paired.txt"), "older log");
    EXPECT_EQ(datfiles(), (std::vector<std::string>{"new.txt", "old.dat", "paired.dat", "paired.txt"}));
}

// An import of a file too large to be a data file (over 1 MiB), or one whose
// datalog is too large to be read (over 256 MiB), is refused before anything
// is asked or copied: no question about the file it would replace, no record,
// no temporary file. The sources are sparse files that take no disk.
TEST_F(Selector, ImportOfTooLargeFilesIsRefused) {
    struct Case {
        const char* name;
        uint64_t dat_size, log_size;
        const char* notice;
    };
    const Case cases[] = {
        {"data file", kMaxDataFileBytes + 1, 0, "File too large for a data file - nothing was copied to DATFILES folder"},
        {"datalog", 6000, kMaxLogFileBytes + 1, "Datalog too large to be read - nothing was copied to DATFILES folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_folders({{"Car.dat", "old"}, {"Car.txt", "old log"}}, {{"Car.dat", ""}});
        fs::resize_file("incoming/Car.dat", c.dat_size);
        if (c.log_size > 0) {
            put("incoming/Car.txt", "");
            fs::resize_file("incoming/Car.txt", c.log_size);
        }
        const auto before = folder_files();
        ASSERT_TRUE(selector_full_entry());
        g_chosen_path = (dir / "incoming" / "Car.dat").string();
        plat::cls(0);
        // A Y typed ahead would answer the question, were there one.
        EXPECT_EQ(press({Key::ch('I'), Key::ch('Y')}), SelectorOutcome::Redraw);
        EXPECT_TRUE(plat::screen_contains(c.notice));
        EXPECT_FALSE(plat::screen_contains(kImportQuestion));
        EXPECT_EQ(folder_files(), before);
    }
    // At the caps the import goes on to its question.
    fill_folders({{"Car.dat", "old"}}, {{"Car.dat", ""}, {"Car.txt", ""}});
    fs::resize_file("incoming/Car.dat", kMaxDataFileBytes);
    fs::resize_file("incoming/Car.txt", kMaxLogFileBytes);
    ASSERT_TRUE(selector_full_entry());
    g_chosen_path = (dir / "incoming" / "Car.dat").string();
    plat::cls(0);
    EXPECT_EQ(press({Key::ch('I'), Key::ch('N')}), SelectorOutcome::Redraw);
    EXPECT_TRUE(plat::screen_contains(kImportQuestion));
    EXPECT_FALSE(plat::screen_contains("too large"));
}

// One rule pairs a datalog with its data file: the listing's light blue, Load,
// Delete and Import all follow it. Where two data files differ only in case,
// each pairs only with the datalog of exactly its own spelling. Import asks
// before it replaces a data file of the same name in any case, or a datalog
// that no data file pairs with; only Y writes, under the existing spelling,
// together with the datalog. A file parked by a running process stays
// whatever the import or delete does.
TEST_F(Selector, PairingRuleAndImportQuestion) {
    using Files = std::map<std::string, std::string>;
    enum class Act { Load, Delete, Import };
    struct Row {
        const char* what;
        Files folder;    // DATFILES before
        Act act;
        std::string target;  // the listed data file, or the imported file in "incoming/"
        Files incoming;
        char answer;         // to the question
        std::vector<std::string> blue;  // listed in light blue before the action
        Files after;         // DATFILES after
        std::string log = {};  // Load: the datalog taken, "" when none
        bool asked = false;  // Import: the replace question was shown
        bool refused = false;  // Import: refused for several case twins
        std::string orphan = {};  // Import: the datalog without a data file the question names
    };
    const std::string other = ".qv-park-1-1-Other.txt";  // parked by a running process
    const Row rows[] = {
        {"a datalog of another case pairs with a file without a twin",
         {{"Car.dat", "d"}, {"CAR.TXT", "L"}}, Act::Load, "Car.dat", {}, 0, {"Car"}, {}, "CAR.TXT"},
        {"the exact spelling wins over another case",
         {{"a.dat", "d"}, {"A.txt", "1"}, {"a.txt", "2"}}, Act::Load, "a.dat", {}, 0, {"a"}, {}, "a.txt"},
        {"twins: each only with its exact spelling",
         {{"Car.dat", "d"}, {"car.dat", "d"}, {"Car.txt", "L"}}, Act::Load, "car.dat", {}, 0, {"Car"}, {}, ""},
        {"twins: a datalog of a third spelling belongs to neither",
         {{"Car.dat", "d"}, {"car.dat", "d"}, {"CAR.txt", "L"}}, Act::Load, "Car.dat", {}, 0, {}, {}, ""},
        {"twins: deleting one leaves the other's datalog",
         {{"Car.dat", "d"}, {"car.dat", "d"}, {"Car.txt", "L"}, {other, "p"}}, Act::Delete, "car.dat", {}, 'Y',
         {"Car"}, {{"Car.dat", "d"}, {"Car.txt", "L"}, {other, "p"}}},
        {"twins: deleting the other takes its own datalog along",
         {{"Car.dat", "d"}, {"car.dat", "d"}, {"Car.txt", "L"}, {"car.TXT", "l"}}, Act::Delete, "Car.dat", {}, 'y',
         {"Car", "car"}, {{"car.dat", "d"}, {"car.TXT", "l"}}},
        {"endings that differ in case share a datalog, which stays while one of them does",
         {{"x.dat", "d"}, {"x.DAT", "d"}, {"x.txt", "L"}}, Act::Delete, "x.DAT", {}, 'Y', {"x", "x"},
         {{"x.dat", "d"}, {"x.txt", "L"}}},
        {"a new name is copied without a question",
         {{"old.dat", "d"}}, Act::Import, "new.dat", {{"new.dat", "N"}, {"new.txt", "n"}}, 0, {},
         {{"old.dat", "d"}, {"new.dat", "N"}, {"new.txt", "n"}}},
        {"N keeps the file and its datalog",
         {{"Map.dat", "old"}, {"Map.txt", "old log"}}, Act::Import, "Map.dat",
         {{"Map.dat", "new"}, {"Map.txt", "new log"}}, 'N', {"Map"},
         {{"Map.dat", "old"}, {"Map.txt", "old log"}}, "", true},
        {"Y with a datalog replaces both",
         {{"Map.dat", "old"}, {"Map.txt", "old log"}, {other, "p"}}, Act::Import, "Map.dat",
         {{"Map.dat", "new"}, {"Map.txt", "new log"}}, 'y', {"Map"},
         {{"Map.dat", "new"}, {"Map.txt", "new log"}, {other, "p"}}, "", true},
        {"Y without a datalog removes the old one with its file",
         {{"Map.dat", "old"}, {"Map.txt", "old log"}}, Act::Import, "Map.dat", {{"Map.dat", "new"}}, 'Y',
         {"Map"}, {{"Map.dat", "new"}}, "", true},
        {"a case-only match is asked about and keeps its spelling",
         {{"Car.dat", "old"}, {"CAR.TXT", "old log"}}, Act::Import, "car.dat",
         {{"car.dat", "new"}, {"car.txt", "new log"}}, 'Y', {"Car"},
         {{"Car.dat", "new"}, {"CAR.TXT", "new log"}}, "", true},
        {"a case-only match answered N stays as it was",
         {{"Car.dat", "old"}}, Act::Import, "CAR.DAT", {{"CAR.DAT", "new"}}, 'n', {},
         {{"Car.dat", "old"}}, "", true},
        {"twins: Y replaces the exact spelling and its datalog only",
         {{"Car.dat", "D"}, {"Car.txt", "L"}, {"car.dat", "d"}, {"car.txt", "l"}}, Act::Import, "car.dat",
         {{"car.dat", "new"}}, 'Y', {"Car", "car"}, {{"Car.dat", "D"}, {"Car.txt", "L"}, {"car.dat", "new"}}, "",
         true},
        {"twins: an imported datalog takes its own spelling beside the other's",
         {{"Car.dat", "D"}, {"Car.txt", "L"}, {"car.dat", "d"}}, Act::Import, "car.dat",
         {{"car.dat", "new"}, {"car.txt", "new log"}}, 'Y', {"Car"},
         {{"Car.dat", "D"}, {"Car.txt", "L"}, {"car.dat", "new"}, {"car.txt", "new log"}}, "", true},
        {"several spellings of the ending and none exact: refused, nothing changes",
         {{"Car.dat", "D"}, {"Car.DAT", "d"}, {"Car.txt", "L"}}, Act::Import, "car.dat",
         {{"car.dat", "new"}, {"car.txt", "new log"}}, 0, {"Car", "Car"},
         {{"Car.dat", "D"}, {"Car.DAT", "d"}, {"Car.txt", "L"}}, "", false, true},
        {"a shared datalog stays, and the imported one does not replace it",
         {{"Car.dat", "D"}, {"Car.DAT", "d"}, {"Car.txt", "L"}}, Act::Import, "Car.dat",
         {{"Car.dat", "new"}, {"Car.txt", "new log"}}, 'Y', {"Car", "Car"},
         {{"Car.dat", "new"}, {"Car.DAT", "d"}, {"Car.txt", "L"}}, "", true},
        {"a shared datalog stays when the import brings none",
         {{"Car.dat", "D"}, {"Car.DAT", "d"}, {"Car.txt", "L"}}, Act::Import, "Car.DAT", {{"Car.DAT", "new"}}, 'Y',
         {"Car", "Car"}, {{"Car.dat", "D"}, {"Car.DAT", "new"}, {"Car.txt", "L"}}, "", true},
        {"a datalog without a data file is named in the question, and N keeps it",
         {{"old.dat", "o"}, {"Car.txt", "orphan log"}}, Act::Import, "Car.dat", {{"Car.dat", "new"}, {"Car.txt", "new log"}},
         'N', {}, {{"old.dat", "o"}, {"Car.txt", "orphan log"}}, "", false, false, "Car.txt"},
        {"a datalog without a data file is replaced after Y",
         {{"old.dat", "o"}, {"Car.txt", "orphan log"}}, Act::Import, "Car.dat", {{"Car.dat", "new"}, {"Car.txt", "new log"}},
         'Y', {}, {{"old.dat", "o"}, {"Car.dat", "new"}, {"Car.txt", "new log"}}, "", false, false, "Car.txt"},
        {"from a folder with twins only the imported file's own datalog comes",
         {{"old.dat", "o"}}, Act::Import, "car.dat",
         {{"Car.dat", "other"}, {"car.dat", "new"}, {"Car.txt", "other's log"}}, 0, {},
         {{"old.dat", "o"}, {"car.dat", "new"}}},
        {"from a folder with twins the other file brings its exact datalog",
         {{"old.dat", "o"}}, Act::Import, "Car.dat",
         {{"Car.dat", "new"}, {"car.dat", "other"}, {"Car.txt", "new log"}, {"CAR.txt", "third"}}, 0, {},
         {{"old.dat", "o"}, {"Car.dat", "new"}, {"Car.txt", "new log"}}},
    };

    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fill_folders(r.folder, r.incoming);
        ASSERT_TRUE(selector_full_entry());
        std::vector<std::string> blue;
        for (int i = 0; i < g_shell.data_file_count; ++i)
            if (g_shell.data_file_has_log[size_t(i)]) blue.push_back(g_shell.data_file_names[size_t(i)]);
        EXPECT_EQ(blue, r.blue);

        const int index = listed_index(r.target);
        g_shell.selector_index = index;
        plat::cls(0);
        g_datafile.datalog_file_name = "?";
        if (r.act == Act::Load) {
            ASSERT_LT(index, g_shell.data_file_count);
            selector_load();
            EXPECT_EQ(g_datafile.datalog_file_name, r.log);
            EXPECT_EQ(g_datafile.has_datalog, !r.log.empty());
            continue;
        }
        ASSERT_TRUE(r.act == Act::Import || index < g_shell.data_file_count);
        g_chosen_path = (dir / "incoming" / r.target).string();
        const Key first = r.act == Act::Import ? Key::ch('I') : kDel;
        // The questions, when asked, are on presented frames.
        static bool import_asked, orphan_asked, orphan_named;
        static std::string orphan_question;
        import_asked = orphan_asked = orphan_named = false;
        orphan_question = r.orphan + kOrphanQuestionEnd;
        plat::present_set_hook([] {
            import_asked = import_asked || plat::screen_contains(kImportQuestion);
            orphan_asked = orphan_asked || plat::screen_contains(kOrphanQuestionEnd);
            orphan_named = orphan_named || plat::screen_contains(orphan_question);
        });
        const SelectorOutcome o = r.answer ? press({first, Key::ch(r.answer)}) : press(first);
        plat::present_set_hook(nullptr);
        if (r.act == Act::Import) {
            EXPECT_EQ(import_asked, r.asked);
            EXPECT_EQ(orphan_asked, !r.orphan.empty());
            if (!r.orphan.empty()) {
                EXPECT_TRUE(orphan_named);
            }
            EXPECT_EQ(plat::screen_contains("Several files differ from this name only in case - rename it first"),
                      r.refused);
            const bool asked = r.asked || !r.orphan.empty();
            const bool copies = !r.refused && (!asked || r.answer == 'Y' || r.answer == 'y');
            EXPECT_EQ(plat::screen_contains("File copied to DATFILES folder"), copies);
            // The notice after a Y takes the question's place.
            EXPECT_EQ(plat::screen_contains(kImportQuestion), r.asked && !copies);
            EXPECT_EQ(plat::screen_contains(kOrphanQuestionEnd), !r.orphan.empty() && !copies);
            EXPECT_EQ(o, copies ? SelectorOutcome::FullEntry : SelectorOutcome::Redraw);
        }
        EXPECT_EQ(folder_files(), r.after);
    }
}

namespace {
int g_kill_after = 0;
struct Killed {};
void kill_after_step(int step) {
    if (step == g_kill_after) throw Killed{};
}
}  // namespace

// An import or a delete killed after any of its steps: the next start shows
// the old pair or the new pair and nothing else, no file under a hidden name.
// A name too long to carry a prefix can be parked too, and a pair of links to
// files outside the folder, which stay as they are.
TEST_F(Selector, KilledImportOrDeleteLeavesOneWholePair) {
    using Files = std::map<std::string, std::string>;
    const std::string lng(240, 'L');
    const Files links = {
        {"Car.dat", "-> ../outside/Car.dat"}, {"Car.txt", "-> ../outside/Car.txt"}, {"Other.dat", "o"}};
    fs::create_directories("outside");
    put("outside/Car.dat", "outside car");
    put("outside/Car.txt", "outside log");
    struct Scenario {
        const char* what;
        Files folder;        // DATFILES before
        std::string target;  // the imported file in "incoming/", or the data file deleted
        Files incoming;      // empty for a delete
        Files after;         // DATFILES once done
        int made_at;         // the step after which the change is made
    };
    const Scenario scenarios[] = {
        {"import with a datalog", {{"Car.dat", "old"}, {"Car.txt", "old log"}, {"Other.dat", "o"}}, "car.dat",
         {{"car.dat", "new"}, {"car.txt", "new log"}}, {{"Car.dat", "new"}, {"Car.txt", "new log"}, {"Other.dat", "o"}},
         9},
        {"import without a datalog", {{"Car.dat", "old"}, {"Car.txt", "old log"}, {"Other.dat", "o"}}, "Car.dat",
         {{"Car.dat", "new"}}, {{"Car.dat", "new"}, {"Other.dat", "o"}}, 7},
        {"delete of a long name", {{lng + ".dat", "d"}, {lng + ".txt", "log"}, {"Other.dat", "o"}}, lng + ".dat", {},
         {{"Other.dat", "o"}}, 5},
        {"import with a datalog over two links", links, "car.dat", {{"car.dat", "new"}, {"car.txt", "new log"}},
         {{"Car.dat", "new"}, {"Car.txt", "new log"}, {"Other.dat", "o"}}, 9},
        {"delete of two links", links, "Car.dat", {}, {{"Other.dat", "o"}}, 5},
    };
    struct Unhook {
        ~Unhook() { plat::set_folder_change_hook(nullptr); }
    } unhook;
    plat::set_folder_change_hook(kill_after_step);
    for (const Scenario& sc : scenarios) {
        for (int k = 1; k < 20; ++k) {
            SCOPED_TRACE(std::string(sc.what) + ", killed after step " + std::to_string(k));
            fill_folders(sc.folder, sc.incoming);
            ASSERT_TRUE(selector_full_entry());
            const bool import = !sc.incoming.empty();
            g_chosen_path = (dir / "incoming" / sc.target).string();
            g_shell.selector_index = import ? 0 : listed_index(sc.target);
            ASSERT_LT(g_shell.selector_index, g_shell.data_file_count);

            g_kill_after = k;
            bool killed = false;
            try {
                press({import ? Key::ch('I') : kDel, Key::ch('Y')});
            } catch (const Killed&) {
                killed = true;
            }
            plat::clear_keys();
            g_kill_after = 0;
            clean_up_leftovers();  // the next start
            EXPECT_EQ(folder_files(), k >= sc.made_at ? sc.after : sc.folder);
            EXPECT_EQ(slurp("outside/Car.dat") + slurp("outside/Car.txt"), "outside caroutside log");
            if (!killed) break;
        }
    }
}

// Esc leaves through the program's exit.
TEST_F(Selector, EscEndsTheProgram) {
    put("DATFILES/a.dat", "x");
    ASSERT_TRUE(selector_full_entry());
    EXPECT_EQ(press(Key::ch(27)), SelectorOutcome::Ended);
    EXPECT_EQ(g_end_calls, 1);
    EXPECT_EQ(g_main_loop_calls, 0);
}

// An empty folder: the notice, any key, and the end without the main loop.
TEST_F(Selector, EmptyFolderEndsAfterAKey) {
    plat::key_push(Key::ch('x'));
    plat::keys_script({{0.8, Key::ch('x')}});
    EXPECT_EQ(run_data_file_selector(), SelectorOutcome::Ended);
    EXPECT_TRUE(plat::screen_contains("No Data files found - Press any key to exit"));
    EXPECT_EQ(g_end_calls, 1);
    EXPECT_EQ(g_main_loop_calls, 0);
}
