/*
 * Tests the start-up path: the screen mode and window place chosen from the desktop size, the
 * start sound chosen by build number, and the rebuilding of a session's state and resources by
 * restart_point and restart_program_state. One test runs in the program's own folder so that its
 * fonts, picture and texts load, another in a temporary folder whose Resources folder is empty, to
 * see the fallbacks. The last one drives the message timer through a fake clock, so the arming
 * order matters there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/temp_folder.h"
#include "autotune/autotune_state.h"
#include "datafile/datafile_state.h"
#include "datalog/datalog_state.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/screen_choice.h"
#include "shell/shell_state.h"
#include "shell/start_up.h"
#include "shell/title_screen.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace fs = std::filesystem;

TEST(ShellScreenMode, WindowOrFullScreenByDesktopSize) {
    using M = plat::ScreenMode;
    // Each case is a desktop size and the mode, size and window place it should give. For example
    // 1920 x 1080 gives a 1200 x 768 window centred at (1920 - 1200) / 2 = 360 and (1080 - 768) /
    // 2 = 156. For 1201 x 801 the halves 0.5 and 16.5 round to 0 and 16. A window needs both sides
    // above 1200 x 800, and a width under 1200 gives the stretched full screen.
    struct Case { int w, h; M mode; int cw, ch, x, y; } cases[] = {
        {1920, 1080, M::Window, 1200, 768, 360, 156},
        {1201, 801, M::Window, 1200, 768, 0, 16},              // 0.5 rounds to even
        {1200, 800, M::FullScreenSquare, 1200, 800, 0, 0},     // 1200 is not above 1200
        {1280, 800, M::FullScreenSquare, 1200, 800, 0, 0},     // 800 is not above 800
        {1024, 768, M::FullScreenStretched, 1200, 768, 0, 0},
        {1199, 900, M::FullScreenStretched, 1200, 768, 0, 0},
        {1366, 768, M::FullScreenSquare, 1200, 768, 0, 0},
    };
    for (const Case& c : cases) {
        const ScreenChoice s = choose_screen_mode(c.w, c.h);
        // Names the desktop size in any failure below, since one loop covers every case.
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.width, c.cw);
        EXPECT_EQ(s.height, c.ch);
        EXPECT_EQ(s.window_x, c.x);
        EXPECT_EQ(s.window_y, c.y);
    }
    // No build number here: the start sound's file never exists.
    EXPECT_EQ(start_sound_path_for(0), "C:\\Windows\\Media\\Windows Print complete.wav");
    // Each build number given here maps to its own sound file; only these three are checked.
    EXPECT_EQ(start_sound_path_for(2600), "C:\\Windows\\Media\\Windows XP Print complete.wav");
    EXPECT_EQ(start_sound_path_for(9200), "C:\\Windows\\Media\\Windows Logon.wav");
}

// The "Q" path from a session's state: everything freed and rebuilt, in the
// program's own folder with its resources.
TEST(ShellRestart, QuitAndReloadRestoresDefaultsAndResources) {
    // The working folder is saved so it can be put back after the test moves into the program
    // folder.
    const fs::path old = fs::current_path();
    fs::current_path(QV_APP_DIR);
    plat::screen_open(plat::ScreenMode::Headless);
    // A first restart_point loads the fonts and defaults, so the values set below are changes the
    // reset must undo.
    restart_point();
    ASSERT_TRUE(plat::fonts_loaded());
    // One value away from its default in each state group, plus a running timer, gives every part
    // of the reset something to undo.
    g_autotune.autotune_limit = 8;
    g_findings.finding_total = 12;
    g_findings.findings[12].fault_text = "Rich";
    g_main.unsaved_tweaks = true;
    g_views.clipboard_label = "IGL";
    g_datafile.data_file_name = "~Old.dat";
    g_shell.restart_requested = true;
    g_ui.colour_white = 1;
    plat::timer_on();

    // The timer must stop, every value must return to its default, and restart_requested must
    // clear. The fonts, background picture and fault texts must be in place again afterwards.
    restart_program_state();

    EXPECT_FALSE(plat::timer_is_on());
    EXPECT_EQ(g_autotune.autotune_limit, 5);
    EXPECT_EQ(g_findings.finding_total, 0);
    EXPECT_EQ(g_findings.findings[12].fault_text, "");
    EXPECT_FALSE(g_main.unsaved_tweaks);
    EXPECT_EQ(g_views.clipboard_label, "");
    EXPECT_EQ(g_datafile.data_file_name, "");
    EXPECT_FALSE(g_shell.restart_requested);
    EXPECT_EQ(g_ui.colour_white, 0xFFFFFFFFu);
    EXPECT_EQ(g_ui.grid_column_origin, 4);
    EXPECT_EQ(g_autotune.default_rpm_axis[19], 8000);
    EXPECT_TRUE(g_ui.background_image_open);
    EXPECT_TRUE(plat::fonts_loaded());
    EXPECT_EQ(g_datalog.datalog_fault_messages[1], "   Missing Wideband data");
    fs::current_path(old);
}

// A program folder without the background picture and the font: the plain
// background, and the first selection of the working font raises 258.
TEST(ShellRestart, MissingPictureGivesPlainBackgroundMissingFontRaises258) {
    TempFolder folder;
    fs::create_directory("Resources");
    plat::screen_open(plat::ScreenMode::Headless);
    // The fonts are freed so that an earlier test's loaded fonts cannot hide the missing font
    // file.
    plat::fonts_free();
    restart_point();

    EXPECT_FALSE(g_ui.background_image_open);
    // The same plain colour at the centre and near the bottom left shows that no picture was drawn
    // anywhere.
    EXPECT_EQ(plat::get_pixel(600, 400), 0xFF1E1E1Eu);
    EXPECT_EQ(plat::get_pixel(5, 760), 0xFF1E1E1Eu);
    // A missing sound file leaves its handle at 0.
    EXPECT_EQ(g_ui.alert_sound, 0);
    EXPECT_EQ(g_ui.success_sound, 0);
    // The font is only needed once the title screen selects it, so the error is checked here.
    // ADD_FAILURE is reached only if the call returns.
    try {
        show_title_screen();
        ADD_FAILURE() << "the title screen ran without its font";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.code, 258);
        EXPECT_EQ(e.location, kLocStartScreen);
    }
}

// A message shown twice within 5 seconds goes 5 seconds after the second one.
TEST(ShellRestart, MessageTimerCountsFromTheLastMessage) {
    double now = 100;
    // Time comes only from `now` until the fake clock is removed at the end.
    plat::clock_use_fake(&now);
    restart_point_reset();
    g_ui.message_text = "First";
    // Turning the timer off and on re-arms it at the current time. The second arming at 103 moves
    // the deadline to 108, not 105.
    plat::timer_off();
    plat::timer_on();
    now = 103;
    g_ui.message_text = "Second";
    plat::timer_off();
    plat::timer_on();
    now = 107;
    // At 107 only 4 seconds have passed since the second arming, so the second message stays.
    EXPECT_FALSE(plat::timer_poll());
    EXPECT_EQ(g_ui.message_text, "Second");
    now = 108;
    // At 108 the timer fires, clears the message and sets timer_key to the single byte 255.
    EXPECT_TRUE(plat::timer_poll());
    EXPECT_EQ(g_ui.message_text, "");
    EXPECT_EQ(g_ui.timer_key, std::string(1, char(255)));
    now = 120;
    // A fired timer does not fire again without a new arming.
    EXPECT_FALSE(plat::timer_poll());  // once per arming
    plat::clock_use_fake(nullptr);
}
