/*
 * Checks the fixed values that palette set-up writes into the shared UI state: named colours, 20
 * series colours, the status tables and the grid origin. It also checks that a background picture
 * which fails to decode leaves the UI state just as a missing file would. State is cleared with
 * `prog_clear_variables` before each set-up, so values from earlier tests cannot leak in.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "../support/temp_folder.h"
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "shell/shell_state.h"
#include "ui/palette.h"
#include "ui/ui_state.h"

TEST(Palette, ColoursCopiesAndStateTables) {
    prog_clear_variables();
    set_palette();
    set_series_colours();
    set_state_colours();
    const UiState& s = g_ui;

    // The page marker's expected value is another palette field, so it is compared by reference to
    // that field, not by a constant.
    struct Case { const char* name; plat::Color got, want; } cases[] = {
        {"charcoal", s.colour_charcoal, 0xFF212121},     {"black", s.colour_black, 0xFF000000},
        {"highlight", s.colour_highlight, 0xFF1CB7E3},   {"fault_red", s.colour_fault_red, 0xFFAC0000},
        {"background", s.colour_background, 0xFF1E1E1E}, {"light_blue", s.colour_light_blue, 0xFF3285FF},
        {"orange", s.colour_orange, 0xFFFF9B43},         {"olive", s.colour_olive, 0xFF404000},
        {"blue_alt", s.colour_blue_alt, 0xFF0064FF},     {"violet_alt", s.colour_violet_alt, 0xFF520791},
        {"series 0", s.series_colours[0], 0xFF00CC80},   {"series 11", s.series_colours[11], 0xFFFF0000},
        {"series 19", s.series_colours[19], 0xFFFFCC00},
        {"current page marker", s.current_page_marker_colour, 0xFF0B596F},
        {"page marker", s.page_marker_colour, s.colour_panel},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    // The alt colours must equal their base colours exactly.
    EXPECT_EQ(s.colour_blue_alt, s.colour_blue);
    EXPECT_EQ(s.colour_violet_alt, s.colour_violet);

    // Page states and finding states share one three-entry table, indexed in the order of the
    // names below.
    const std::array<plat::Color, 3> states = {0xFFAC0000, 0xFF007800, 0xFF005000};
    EXPECT_EQ(s.page_state_colours, states);
    EXPECT_EQ(s.finding_status_colours, states);
    EXPECT_EQ(s.finding_status_names[0], "Fault");
    EXPECT_EQ(s.finding_status_names[1], "Ready");
    EXPECT_EQ(s.finding_status_names[2], "Masked");
    // Grid origins are set by the same calls as the colours, with no separate set-up.
    EXPECT_EQ(s.grid_top_row, 9);
    EXPECT_EQ(s.grid_row_origin, 12);
    EXPECT_EQ(s.grid_column_origin, 4);
}

// A background picture that does not decode (here the program's own picture
// with impossible Huffman table counts) is left out as a missing one is.
TEST(Palette, BackgroundThatDoesNotDecodeCountsAsMissing) {
    // QV_APP_DIR comes from the build, so the test reads the real shipped picture.
    std::string own = plat::read_file(QV_APP_DIR "/Resources/carongrey93b.jpg");
    const size_t dht = own.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    std::string hostile = own;
    // Skipping the two-byte marker, the two-byte segment length and the table class byte leaves
    // the 16 code-length counts, and all of them are overwritten.
    hostile.replace(dht + 5, 16, std::string(16, '\xFF'));

    TempFolder folder;
    std::filesystem::create_directory("Resources");
    plat::screen_open(plat::ScreenMode::Headless);
    // The intact picture runs first, so the test shows the same path does load a picture that
    // decodes.
    for (const bool sound : {true, false}) {
        std::ofstream(folder.path() / "Resources/backscreen.jpg", std::ios::binary | std::ios::trunc)
            << (sound ? own : hostile);
        // Without this, a picture decoded on the previous pass could be served from the cache
        // instead of the file just written.
        plat::image_cache_clear();
        prog_clear_variables();
        set_palette();
        load_background_picture();
        EXPECT_EQ(g_ui.background_image_open, sound);
        EXPECT_EQ(g_ui.background_image.valid(), sound);
        if (!sound) {
            // With no picture, the middle of the canvas shows the plain background colour.
            EXPECT_EQ(plat::get_pixel(600, 400), g_ui.colour_background);
        }
    }
    plat::image_cache_clear();
}
