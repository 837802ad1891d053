/*
 * Checks the shared screen helpers on a headless screen: the title bar's text, colours, truncation
 * and stripe, the wide progress bar, the clipboard badge, the swap icon and the two sounds. Each
 * test draws and then reads back text runs or single pixels. The fixture gives every test the same
 * fonts, palette, state colours and 14-point font, and several tests check that a helper leaves
 * the font or foreground colour as it found it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/canvas.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/palette.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"

namespace {

class ScreenHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        plat::screen_open(plat::ScreenMode::Headless);
        // Every text check depends on the fonts loaded from QV_FONT_PATH, so the test stops here
        // if they fail to load.
        ASSERT_TRUE(plat::fonts_load(QV_FONT_PATH));
        prog_clear_variables();
        set_palette();
        set_state_colours();
        plat::font_select(14);
    }
    // Foreground colour of the run that printed exactly `text`, 0 when none did.
    static plat::Color colour_of(const std::string& text) {
        // When several runs print the same text, the first one wins.
        for (const plat::TextRun& r : plat::text_runs())
            if (r.text == text) return r.fg;
        return 0;
    }
};

TEST_F(ScreenHelpers, TitleBarMarkNameColourAndLength) {
    const plat::Color white = 0xFFFFFFFF, yellow = 0xFFFFFF32;
    struct Case {
        std::string file, car_config;
        int unsaved, edits;
        std::string row, name;
        plat::Color name_colour;
    } cases[] = {
        {"MyTune.dat", "", 0, 0, "   Dat file: MyTune", "MyTune", white},
        {"~MyTune.dat", "", -1, 0, "   Dat file*: ~MyTune", "~MyTune", yellow},
        {"Stock.dat", "AB~00", 0, -1, "   Dat file*: Stock", "Stock", yellow},
        {"Stock.dat", "AB~0/", 0, 0, "   Dat file: Stock", "Stock", white},  // "/" is 47
        {"Stock.dat", "AB~", 0, 0, "   Dat file: Stock", "Stock", white},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.dat", "", 0, 0, "   Dat file: ABCDEFGHIJKLMNOPQRSTUVWX",
         "ABCDEFGHIJKLMNOPQRSTUVWX", white},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.dat", "", -1, 0, "   Dat file*: ABCDEFGHIJKLMNOPQRSTUVW",
         "ABCDEFGHIJKLMNOPQRSTUVW", white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " / " + c.car_config);
        TitleBar bar;
        bar.data_file_name = c.file;
        bar.car_config_text = c.car_config;
        // A value of −1 in either column marks unsaved changes.
        bar.unsaved_changes = c.unsaved == -1 || c.edits == -1;
        draw_title_bar(bar);
        EXPECT_EQ(plat::screen_row(2), c.row);
        EXPECT_EQ(colour_of(c.name), c.name_colour);
        if (c.unsaved == -1 || c.edits == -1) {
            // The unsaved mark is drawn as its own run, in its own colour.
            EXPECT_EQ(colour_of("*"), 0xFF00FF00u);
        }
        // Drawing the title bar must leave the foreground colour at white.
        EXPECT_EQ(plat::color_fg(), white);
    }
}

TEST_F(ScreenHelpers, TitleBarStripeOnlyForFindingsInTheTweakView) {
    struct Case { int findings, tweak_view; plat::Color want; } cases[] = {
        {3, -1, 0xFF505050}, {0, -1, 0xFF282828}, {3, 0, 0xFF282828}};
    for (const Case& c : cases) {
        TitleBar bar;
        // −1 counts as true here, so only the first case asks for the stripe.
        bar.findings_stripe = c.findings > 0 && c.tweak_view;
        draw_title_bar(bar);
        EXPECT_EQ(plat::get_pixel(700, 50), c.want) << c.findings << " " << c.tweak_view;
    }
    // These pixels are the same for all three cases, so they are checked once, after the last
    // draw.
    EXPECT_EQ(plat::get_pixel(200, 50), 0xFF505050u);   // the left stripe always
    EXPECT_EQ(plat::get_pixel(1150, 20), 0xFF0064FFu);  // the blue box
    EXPECT_EQ(plat::get_pixel(600, 400), 0xFF1E1E1Eu);  // no picture: plain background
}

TEST_F(ScreenHelpers, WideProgressBarAtNoneHalfAndFull) {
    // The fill's last column is 95 + fraction × 1084: for 0.5 that is 95 + 542 = 637. Even at
    // zero, columns 92 to 95 are green.
    struct Case { float fraction; int last_x; } cases[] = {{0, 95}, {0.5f, 637}, {1, 1179}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        plat::cls(g_ui.colour_background);
        draw_wide_progress_bar(c.fraction);
        for (int i = 0; i <= 4; ++i) {
            // Each of the five rows has its own green, stepping down by 30 per row from 240.
            const plat::Color green = plat::rgb(0, 240 - 30 * i, 0);
            EXPECT_EQ(plat::get_pixel(92, 80 + i), green);
            EXPECT_EQ(plat::get_pixel(c.last_x, 80 + i), green);
            // Past the fill the track colour shows; at full, column 1180 is the black edge
            // instead.
            EXPECT_EQ(plat::get_pixel(c.last_x + 1, 80 + i),
                      c.last_x < 1179 ? 0xFF505050u : 0xFF000000u);
        }
        EXPECT_EQ(plat::get_pixel(91, 82), 0xFF000000u);
        EXPECT_EQ(plat::get_pixel(15, 74), 0xFF1CB7E3u);
        EXPECT_TRUE(plat::screen_contains("Progress:"));
        // The font stays at 14 after the bar is drawn.
        EXPECT_EQ(plat::font_current(), 14);
    }
}

TEST_F(ScreenHelpers, ClipboardBadgeOnlyOutsideTheTweakView) {
    plat::cls(g_ui.colour_background);
    // With the second argument true, the badge draws no text at all.
    draw_clipboard_badge("IGL", true);
    EXPECT_FALSE(plat::screen_contains("Clipboard"));
    draw_clipboard_badge("IGL", false);
    EXPECT_TRUE(plat::screen_contains("Clipboard"));
    EXPECT_EQ(colour_of("IGL"), 0xFFDCDCDCu);
    EXPECT_EQ(plat::get_pixel(1114, 50), 0xFF00B700u);
    EXPECT_EQ(plat::font_current(), 14);
    plat::cls(g_ui.colour_background);
    draw_clipboard_badge("", false);
    // An empty name draws no text, not even the label.
    EXPECT_TRUE(plat::text_runs().empty());
}

TEST_F(ScreenHelpers, SwapIconArrowsAndSilentMissingSounds) {
    draw_swap_icon(300, 100);
    // Each probe lies inside one part of the icon drawn at (300, 100).
    EXPECT_EQ(plat::get_pixel(300, 100), 0xFF505050u);  // frame
    EXPECT_EQ(plat::get_pixel(310, 120), 0xFF2E2E2Eu);  // ground
    EXPECT_EQ(plat::get_pixel(315, 120), 0xFF3285FFu);  // blue arrow down the left
    EXPECT_EQ(plat::get_pixel(325, 120), 0xFFFF0000u);  // red arrow up the right
    play_alert_sound();  // handles 0: nothing plays, nothing fails
    play_success_sound();
}

}  // namespace
