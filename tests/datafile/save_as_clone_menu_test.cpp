/*
 * Drives the save-as chooser and the clone menu headlessly by queuing or scripting keys, then
 * reading back what was drawn, the returned path or flag, and the global datafile state. The
 * save-as test installs a frame hook that copies what each chooser frame shows into two globals,
 * and clears the hook before it ends. The clone-menu fixture loads a built datafile, opens a
 * headless screen with a font and the palette, and empties both the key queue and the key script
 * around each test so no key reaches the next one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../support/datafile_fixture.h"
#include "datafile/clone_menu.h"
#include "datafile/datafile_state.h"
#include "datafile/save_as.h"
#include "platform/chooser.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/palette.h"
#include "ui/ui_state.h"

using dftest::FileBuilder;

namespace {

// Written by look() on every chooser frame, so after the chooser returns they describe the last
// frame drawn.
bool g_title_shown = false;
std::string g_field;

// Frame hook for the chooser: g_field becomes "mymap.dat" only when the label and the name
// followed by an underscore are both on screen, and empty otherwise.
void look() {
    g_title_shown = plat::screen_contains("Quorvane PFC file cloner");
    g_field = plat::screen_contains("File name: ") && plat::screen_contains("mymap.dat_") ? "mymap.dat" : "";
}

// The test checks that the working folder is still `dir` after the chooser returns, and builds
// every expected path inside `dir`.
class SaveAs : public dftest::WorkFolder {};

TEST_F(SaveAs, ClonerStartsInWorkingFolderWithTheNameProposed) {
    plat::screen_open(plat::ScreenMode::Headless);
    set_palette();
    // The hook has to be in place before choose_save_path runs, and is removed again at the end of
    // the test so no later chooser calls look().
    plat::chooser_set_frame_hook(look);
    const std::string name = "mymap.dat";

    plat::clear_keys();
    // Key 13 is a carriage return.
    plat::key_push(plat::Key::ch(13));  // accept the proposed name: a new file
    EXPECT_EQ(choose_save_path(name), (dir / "mymap.dat").string());
    EXPECT_TRUE(g_title_shown);
    EXPECT_EQ(g_field, "mymap.dat");
    // The proposed name passed in is left as it was.
    EXPECT_EQ(name, "mymap.dat");
    EXPECT_EQ(std::filesystem::current_path(), dir);

    // An existing file is replaced only after Y; a typed name without extension gets ".dat".
    std::fclose(std::fopen("mymap.dat", "wb"));
    // Carriage return accepts "mymap.dat", which now exists, so 'n' refuses the replacement; nine
    // backspaces clear the nine characters of "mymap.dat", then "copy" and a carriage return give
    // "copy.dat" in `dir`.
    for (char c : std::string("\rn\b\b\b\b\b\b\b\b\bcopy\r")) plat::key_push(plat::Key::ch(uint8_t(c)));
    EXPECT_EQ(choose_save_path(name), (dir / "copy.dat").string());
    // Key 27 (escape) cancels the chooser, which then returns an empty path.
    plat::key_push(plat::Key::ch(27));
    EXPECT_EQ(choose_save_path(name), "");
    plat::chooser_set_frame_hook(nullptr);
}

class CloneMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // Each ASSERT in SetUp stops the test before it runs if the datafile or the font cannot be
        // loaded.
        ASSERT_TRUE(dftest::load(FileBuilder().text()));
        plat::screen_open(plat::ScreenMode::Headless);
        ASSERT_TRUE(plat::fonts_load(QV_FONT_PATH));
        plat::font_select(14);
        set_palette();
        plat::clear_keys();
    }
    void TearDown() override {
        // Empties the script so a key still pending from press() cannot fire inside a later test.
        plat::keys_script({});
        plat::clear_keys();
    }
    // Runs the menu with `key` pressed a moment after it is shown.
    bool press(plat::Key key) {
        plat::keys_script({{0.02, key}});
        // The result is true only when the menu exported, as the Keys cases show.
        return run_clone_menu();
    }
};

TEST_F(CloneMenu, PanelAndLines) {
    // Escape closes the menu, but the panel it drew stays on the screen to be read.
    press(plat::Key::ch(27));
    const std::string caption = "Select your PFC version number to generate clone file";
    EXPECT_EQ(plat::screen_row(26).substr(48), caption);
    EXPECT_EQ(plat::screen_row(28).substr(52), "(0) Export same as import: v5.07  13B-REW");
    EXPECT_EQ(plat::screen_row(31).substr(52), "(3) Export clone as v6.07 13B-REW file");
    EXPECT_EQ(plat::screen_row(32).substr(52), "(4) Export clone as v7.07 13B-REW file");
    // A one-pixel black line at x = 352, with the highlight colour on either side of it.
    EXPECT_EQ(plat::get_pixel(352, 400), g_ui.colour_black);
    EXPECT_EQ(plat::get_pixel(351, 400), g_ui.colour_highlight);
    EXPECT_EQ(plat::get_pixel(353, 400), g_ui.colour_highlight);
    EXPECT_EQ(plat::get_pixel(360, 335), plat::rgb(0, 0, 44));  // gradient row y = 335
    // Row 470 is the highlight edge and row 469 is the last row of the gradient.
    EXPECT_EQ(plat::get_pixel(360, 470), g_ui.colour_highlight);
    EXPECT_EQ(plat::get_pixel(360, 469), plat::rgb(0, 0, 178));
}

TEST_F(CloneMenu, Keys) {
    struct Case {
        const char* name;
        plat::Key key;
        bool exports;
        const char* version;
        const char* model;
    };
    const Case cases[] = {
        {"Same", plat::Key::ch('0'), true, "5.07 ", "13B-REW "},
        {"V607", plat::Key::ch('3'), true, "6.07 ", "13B-REW "},
        {"V707", plat::Key::ch('4'), true, "7.07 ", "13B-REW "},
        {"Esc", plat::Key::ch(27), false, "5.07 ", "13B-REW "},
        {"Five", plat::Key::ch('5'), false, "5.07 ", "13B-REW "},
        {"AltX", plat::Key::ext(45), false, "5.07 ", "13B-REW "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both texts are reset before each case, because the exporting keys overwrite them in the
        // global datafile.
        g_datafile.ecu_version_text = "5.07 ";
        g_datafile.ecu_model_text = "13B-REW ";
        // Only 0, 3 and 4 export; escape, '5' and the extended key return false and leave both
        // texts unchanged.
        EXPECT_EQ(press(c.key), c.exports);
        EXPECT_EQ(g_datafile.ecu_version_text, c.version);
        EXPECT_EQ(g_datafile.ecu_model_text, c.model);
    }
}

TEST_F(CloneMenu, KeyQueuedBeforeTheMenuIsIgnored) {
    // A key already in the queue before the menu opens is not taken by it, so only the scripted
    // escape counts.
    plat::key_push(plat::Key::ch('2'));
    EXPECT_FALSE(press(plat::Key::ch(27)));
    EXPECT_EQ(g_datafile.ecu_version_text, "5.07 ");
}

}  // namespace
