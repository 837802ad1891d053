// An autotune run on the sample as the zone keys start it, and what the map
// views' key panel then shows of it: the tuned cell count and the tuning levels
// as they stand.
#include <string>

#include <gtest/gtest.h>

#include "../support/datafile_fixture.h"
#include "sample_screen.h"
#include "autotune/autotune.h"
#include "datalog/datalog_state.h"
#include "mainloop/main_loop.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/ui_state.h"
#include "views/map_editor.h"

namespace {

// Each test starts from the sample screen with autotune active and the map editor on, in the 2D
// graph view on page 4, which is the state the key panel is drawn in here.
class AutotuneDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        autotest::open_sample_screen();
        // Stops before the flags are set when opening the sample screen has already failed the
        // test.
        if (HasFatalFailure()) return;
        g_autotune.autotune_active = true;
        g_views.map_editor_on = true;
        g_views.map_view_mode = ViewGraph2D;
        g_main.current_page = 4;
    }
    // Text printed at pixel (x, y), "" when none.
    static std::string text_at(int x, int y) {
        // Keeps the last run printed at exactly (x, y), so a later print at the same point wins; a
        // run that merely overlaps the point does not count.
        std::string found;
        for (const plat::TextRun& r : plat::text_runs())
            if (r.x == x && r.y == y) found = r.text;
        return found;
    }
    static void draw_panel() {
        // Clears the screen in black before each draw of the key panel for the current map pass.
        plat::cls(g_ui.colour_black);
        draw_map_key_panel(current_map_pass());
    }
};

TEST_F(AutotuneDisplay, ARunSetsItsResultsAndTheKeyPanelShowsThem) {
    // Three boost cells logged 10 % lean of the loaded pulse, one cruise cell.
    const DataFileState& d = g_datafile;
    // Logs a cell as its loaded base pulse times its loaded correction times ratio, so 1.1 is 10 %
    // above the loaded effective pulse.
    auto log_cell = [&](int n, int p, double ratio) {
        g_datalog.measured_fuel_map(n, p) =
            float(double(d.base_fuel_map_loaded(n, p)) * d.injector_correction_map_loaded(n, p) * ratio);
    };
    // Three boost cells on row 14 at 10 % lean, plus one cruise cell at 2 % lean, give the four
    // tuned cells counted below.
    for (int n = 10; n <= 12; ++n) log_cell(n, 14, 1.1);
    log_cell(8, 7, 1.02);
    // Full map, no smoothing and a fixed limit, so the 10 % lean cells are held to loaded × 1.05,
    // as the check below expects.
    g_autotune.autotune_zone = AutotuneZone::FullMap;
    g_autotune.autotune_smoothing = false;
    g_autotune.autotune_limit_auto = false;
    autotune_fuel_map();

    const AutotuneState& a = g_autotune;
    EXPECT_TRUE(a.map_autotuned);
    EXPECT_TRUE(g_views.map_edits_pending);
    EXPECT_EQ(g_ui.message_text, "Auto Tune successfully tuned your maps & ready to export");
    EXPECT_EQ(a.autotuned_cell_count, 4);
    EXPECT_FLOAT_EQ(d.base_fuel_map(10, 14), float(d.base_fuel_map_loaded(10, 14) * 1.05));
    EXPECT_EQ(a.autotuned_base_map[10][14], d.base_fuel_map(10, 14));
    // The mean over the four cells of 100 minus 7.407 per percent of deviation, taking 8.5 for
    // each boost cell and 0.5 for the cruise cell.
    EXPECT_NEAR(a.afr_tune_score, (3 * (100 - 8.5 * 7.407) + (100 - 0.5 * 7.407)) / 4, 1e-3);

    // These session options set the three levels that the panel prints on y 715.
    SessionOptions& o = g_config.session_options;
    o.idle_tune_emissions = true;
    o.cruise_tune_performance = false;
    o.boost_tune_level = 1;
    draw_panel();
    EXPECT_TRUE(plat::screen_row(9).find("  4 autotuned cells ") != std::string::npos) << plat::screen_row(9);
    EXPECT_EQ(text_at(232, 715), "Emissions");
    EXPECT_EQ(text_at(493, 715), "Economy");
    EXPECT_EQ(text_at(747, 715), "Moderate");

    // A count of 1 checks the singular "cell", and the Idle zone shows N/A for the cruise and
    // boost levels.
    g_autotune.autotuned_cell_count = 1;
    g_autotune.autotune_zone = AutotuneZone::Idle;
    draw_panel();
    EXPECT_TRUE(plat::screen_row(9).find("  1 autotuned cell") != std::string::npos);
    EXPECT_EQ(text_at(232, 715), "Emissions");
    EXPECT_EQ(text_at(493, 715), "N/A");
    EXPECT_EQ(text_at(747, 715), "N/A");

    // An imported target map replaces the levels with one sentence starting at x 310, so nothing
    // is printed at 232 any more.
    g_autotune.target_map_override = true;
    draw_panel();
    EXPECT_EQ(text_at(310, 715), "Map tuned to an imported user defined AFR target map.");
    EXPECT_EQ(text_at(232, 715), "");
}

}  // namespace
