#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "platform/canvas.h"
#include "platform/chooser.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Everything printed in each frame the chooser drew, one text per frame.
std::vector<std::string> g_frames;
bool g_timer_ran = false;
bool g_timer_ran_while_open = false;

void record_frame() {
    std::string all;
    for (const TextRun& r : text_runs()) all += r.text + "\n";
    g_frames.push_back(all);
    if (g_timer_ran) g_timer_ran_while_open = true;
}

const std::string kOddName = "we ird $(touch pwned); 'q\" `x`.dat";

constexpr Key kEnter = Key::ch(13), kEsc = Key::ch(27), kBack = Key::ch(8);
constexpr Key kUp = Key::ext(scan::Up), kDown = Key::ext(scan::Down), kPgDn = Key::ext(scan::PgDn),
              kHome = Key::ext(scan::Home), kEnd = Key::ext(scan::End);

void touch(const fs::path& p) {
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    std::fclose(f);
}

void push_text(const std::string& s) {
    for (char c : s) key_push(Key::ch(uint8_t(c)));
}

class Chooser : public ::testing::Test {
protected:
    std::optional<TempFolder> folder_;
    fs::path old_cwd, dir;
    ChooserStyle style;

    void SetUp() override {
        screen_open(ScreenMode::Headless);
        ASSERT_TRUE(fonts_load(QV_FONT_PATH));
        font_select(14);
        clear_keys();
        keys_script({});
        // The files lie beside the working folder, which the chooser must not change.
        folder_.emplace(TempFolder::Enter::No);
        old_cwd = folder_->previous();
        dir = folder_->path();
        for (const char* n : {"A.dat", "b.DAT", "c.Dat", "notes.txt", "readme", "dat"}) touch(dir / n);
        touch(dir / kOddName);
        fs::create_directory(dir / "sub");
        touch(dir / "sub" / "inner.dat");
        fs::create_directory(dir / "folder.dat");  // a folder is listed as a folder whatever its name
        g_frames.clear();
        g_timer_ran = g_timer_ran_while_open = false;
        chooser_set_frame_hook(record_frame);
        style.body = rgb(33, 33, 33);
        style.border = rgb(0, 0, 0);
        style.outline = rgb(28, 183, 227);
        style.text = style.field_fg = rgb(255, 255, 255);
        style.field_bg = rgb(0, 0, 0);
        style.select_bg = rgb(28, 183, 227);
    }
    void TearDown() override {
        chooser_set_frame_hook(nullptr);
        clear_keys();
        timer_off();
        folder_.reset();
    }

    ChooserRequest open_request() const {
        ChooserRequest r;
        r.form = ChooserForm::Open;
        r.title = "Test opener";
        r.filter_description = "PFC files (*.dat)";
        r.filter_pattern = "*.dat";
        r.start_folder = dir.string();
        return r;
    }
    ChooserRequest save_request(const std::string& proposed = "A.dat") const {
        ChooserRequest r = open_request();
        r.form = ChooserForm::Save;
        r.title = "Test saver";
        r.proposed_name = proposed;
        r.default_extension = "dat";
        return r;
    }
    std::string in_dir(const std::string& rel) const { return (dir / rel).string(); }
};

TEST_F(Chooser, OpenFormListsFilterMatchesAnyCaseAndFoldersAndRestoresEverything) {
    // The caller's screen before the chooser.
    cls(rgb(10, 20, 30));
    color(rgb(1, 2, 3), rgb(4, 5, 6));
    locate(3, 7);
    print("caller text");
    set_autodisplay(true);
    const std::vector<uint32_t> pixels = canvas().pixels;
    const size_t runs = text_runs().size();
    timer_create(0.0, [] { g_timer_ran = true; });
    timer_on();

    key_push(kEsc);
    EXPECT_EQ(choose_file(open_request(), style), "");

    ASSERT_EQ(g_frames.size(), 1u);
    const std::string& f = g_frames[0];
    for (const char* shown : {"Test opener", "PFC files (*.dat)", "A.dat", "b.DAT", "c.Dat", "sub/",
                              "folder.dat/", ".. (parent folder)"})
        EXPECT_NE(f.find(shown), std::string::npos) << shown;
    EXPECT_NE(f.find(kOddName), std::string::npos);
    for (const char* hidden : {"notes.txt", "readme", "\ndat\n", "inner.dat"})
        EXPECT_EQ(f.find(hidden), std::string::npos) << hidden;
    EXPECT_NE(f.find(dir.string()), std::string::npos);  // the folder shown

    EXPECT_FALSE(g_timer_ran_while_open);
    EXPECT_TRUE(canvas().pixels == pixels);
    EXPECT_EQ(text_runs().size(), runs);
    EXPECT_FALSE(screen_contains("Test opener"));
    EXPECT_EQ(color_fg(), rgb(1, 2, 3));
    EXPECT_EQ(color_bg(), rgb(4, 5, 6));
    EXPECT_EQ(cursor_row(), 3);
    EXPECT_EQ(cursor_col(), 18);
    EXPECT_TRUE(autodisplay());
    EXPECT_EQ(fs::current_path(), old_cwd);
    EXPECT_TRUE(timer_poll());  // held back only while the chooser was open
    EXPECT_TRUE(g_timer_ran);
}

TEST_F(Chooser, OpenFormKeys) {
    // Entries: "..", "folder.dat", "sub", "A.dat", "b.DAT", "c.Dat", the odd name.
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::string expected;  // relative to the folder, "" for a cancel
    };
    const std::vector<Case> cases = {
        {"DownToFirstFile", {kDown, kDown, kDown, kEnter}, "A.dat"},
        {"UpStopsAtTop", {kUp, kUp, kDown, kDown, kDown, kDown, kEnter}, "b.DAT"},
        {"EndIsOddNameExactly", {kEnd, kEnter}, kOddName},
        {"PgDnStopsAtLast", {kPgDn, kEnter}, kOddName},
        {"HomeAfterEnd", {kEnd, kHome, kDown, kDown, kDown, kEnter}, "A.dat"},
        {"EnterOpensFolder", {kDown, kDown, kEnter, kDown, kEnter}, "sub/inner.dat"},
        {"BackspaceReturnsToFolderEntry", {kDown, kDown, kEnter, kBack, kDown, kEnter}, "A.dat"},
        {"ParentEntryGoesUp", {kDown, kDown, kEnter, kEnter, kDown, kDown, kEnter}, "b.DAT"},
        {"EscAfterMoving", {kDown, kDown, kDown, kEsc}, ""},
        {"TypingDoesNothingInOpenForm", {Key::ch('x'), kEsc}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_keys();
        for (Key k : c.keys) key_push(k);
        const std::string got = choose_file(open_request(), style);
        EXPECT_EQ(got, c.expected.empty() ? "" : in_dir(c.expected));
        EXPECT_FALSE(keys_pending());
    }
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(old_cwd / "pwned"));
}

TEST_F(Chooser, LongListScrollsByPages) {
    fs::create_directory(dir / "many");
    for (int i = 0; i < 60; ++i) {
        char n[16];
        std::snprintf(n, sizeof n, "f%02d.dat", i);
        touch(dir / "many" / n);
    }
    ChooserRequest r = open_request();
    r.start_folder = (dir / "many").string();
    // ".." then f00..f59; a page is 23 entries.
    for (Key k : {kPgDn, kPgDn, kEnter}) key_push(k);
    EXPECT_EQ(choose_file(r, style), in_dir("many/f45.dat"));
    ASSERT_FALSE(g_frames.empty());
    EXPECT_EQ(g_frames.front().find("f30.dat"), std::string::npos);  // below the first page
    EXPECT_NE(g_frames.back().find("f45.dat"), std::string::npos);
    EXPECT_EQ(g_frames.back().find("f00.dat"), std::string::npos);   // scrolled off
}

TEST_F(Chooser, PathLongerThanTheCallerTakesIsACancel) {
    ChooserRequest r = open_request();
    r.max_path = in_dir("A.dat").size() - 1;
    for (Key k : {kDown, kDown, kDown, kEnter}) key_push(k);
    EXPECT_EQ(choose_file(r, style), "");
    r.max_path = in_dir("A.dat").size();
    for (Key k : {kDown, kDown, kDown, kEnter}) key_push(k);
    EXPECT_EQ(choose_file(r, style), in_dir("A.dat"));
}

TEST_F(Chooser, NoKeyWithoutAWindowCancels) {
    EXPECT_EQ(choose_file(open_request(), style), "");
}

TEST_F(Chooser, SaveFormKeys) {
    const std::string erase(5, '\b');  // the proposed "A.dat"
    struct Case {
        const char* name;
        std::string typed;  // keys as characters (\b Backspace, \r Enter, \x1b Esc)
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"NewNameGetsDefaultExtension", erase + "newmap\r", "newmap.dat"},
        {"OwnExtensionKept", erase + "newmap.bin\r", "newmap.bin"},
        {"OddNameExactly", erase + "my map $(x); 'q\"\r", "my map $(x); 'q\".dat"},
        {"ExistingReplacedOnY", "\ry", "A.dat"},
        {"ExistingAnyCaseY", "\rY", "A.dat"},
        {"ExistingNReturnsToChooser", "\rn" + erase + "other\r", "other.dat"},
        // The file layer replaces a file whatever the case of its name: the
        // chooser asks, and names the file by its real spelling.
        {"ExistingInOtherCaseAsksAndNamesIt", erase + "a.DAT\ry", "A.dat"},
        {"ExistingInOtherCaseWithoutExtension", erase + "C\rY", "c.Dat"},
        {"ExistingInOtherCaseN", erase + "B.dat\rn\x1b", ""},
        {"ExistingEscReturnsToChooser", "\r\x1b\x1b", ""},
        {"OtherKeysIgnoredAtQuestion", "\rqz\ry", "A.dat"},
        {"FolderNameOpensFolder", erase + "sub\rfresh\r", "sub/fresh.dat"},
        {"MissingFolderRefused", erase + "nope/x\r\x1b", ""},
        {"EmptyNameRefused", erase + "\r\x1b", ""},
        // A held Backspace erases the name and then does nothing: the folder stays.
        {"HeldBackspaceStaysInTheFolder", std::string(30, '\b') + "q\r", "q.dat"},
        {"Cancel", "\x1b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_keys();
        push_text(c.typed);
        EXPECT_EQ(choose_file(save_request(), style), c.expected.empty() ? "" : in_dir(c.expected));
        EXPECT_FALSE(keys_pending());
        EXPECT_EQ(fs::current_path(), old_cwd);
    }
    EXPECT_FALSE(fs::exists(dir / "newmap.dat"));  // the chooser only names the file
}

TEST_F(Chooser, SaveFormListNavigation) {
    // Picking a file puts its name in the field; Enter then asks before replacing.
    // The field has the keys first; Down goes to "..", "folder.dat", "sub", "A.dat", "b.DAT".
    for (Key k : {kDown, kDown, kDown, kDown, kDown, kEnter, Key::ch('y')}) key_push(k);
    EXPECT_EQ(choose_file(save_request("new.dat"), style), in_dir("b.DAT"));
    ASSERT_GE(g_frames.size(), 2u);
    EXPECT_NE(g_frames.front().find("new.dat_"), std::string::npos);  // the proposed name
    EXPECT_NE(g_frames.back().find("b.DAT already exists. Replace it? (Y/N)"), std::string::npos);

    // A folder in the list opens on Enter; Backspace on an empty name line stays.
    clear_keys();
    for (Key k : {kDown, kDown, kEnter}) key_push(k);
    push_text("x\b\bq\r");
    EXPECT_EQ(choose_file(save_request(""), style), in_dir("folder.dat/q.dat"));

    // Backspace with the cursor on the list goes to the parent folder, as the
    // hint line says; the name line then has the keys again.
    clear_keys();
    g_frames.clear();
    for (Key k : {kDown, kDown, kDown, kEnter, kDown, kBack}) key_push(k);  // into "sub", onto "..", up
    push_text("q\r");
    EXPECT_EQ(choose_file(save_request(""), style), in_dir("q.dat"));
    ASSERT_FALSE(g_frames.empty());
    EXPECT_NE(g_frames.back().find("Backspace: erase (in the list: parent folder)   Esc: cancel"), std::string::npos);
}

}  // namespace
