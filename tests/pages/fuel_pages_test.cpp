// The fuel pages' views: every view's titles, page 3's O2 feedback marks and
// badges, page 4's legends, staging panels and autotune panels (with the
// autotune state set by hand), and golden images of page 3's table and page
// 4's 3D power view with its requirements panel.
#include <gtest/gtest.h>

#include <cstring>

#include "../support/golden.h"
#include "config/config_state.h"
#include "fuel_fixture.h"
#include "pages/pages_state.h"
#include "platform/numbers.h"
#include "autotune/autotune_state.h"
#include "datalog/datalog_state.h"
#include "views/map_ranges.h"
#include "views/map_views.h"

namespace fueltest {
namespace {

constexpr const char* kGoldenFolder = "tests/pages/golden";

class FuelPages : public igntest::PageTest {
protected:
    // The text runs printed in a font, containing `text`.
    static int runs_with(const std::string& text, int font = 14) {
        int count = 0;
        for (const plat::TextRun& r : plat::text_runs())
            if (r.font == font && r.text.find(text) != std::string::npos) ++count;
        return count;
    }
    static const plat::TextRun* run_of(const std::string& text) {
        for (const plat::TextRun& r : plat::text_runs())
            if (r.text == text) return &r;
        return nullptr;
    }
};

TEST_F(FuelPages, EveryViewDrawsItsTitles) {
    EXPECT_EQ(page_routine(3), show_injector_correction_page);
    EXPECT_EQ(page_routine(4), show_base_fuel_page);
    ASSERT_TRUE(load_fuel_file(fuel_file()));
    struct View {
        int page;
        MapViewMode mode;
        int quantity;
        const char* title;
        const char* word;  // the quantity word of the 3D view at row grid_row_origin
        const char* cell;  // the first table cell, N 1 P 1
    };
    const View views[] = {
        {3, ViewTable, 0, "Injector correction map", "", "1.000"},
        {3, ViewTable, 1, "Injector correction map", "", "1.000"},
        {3, ViewTable, 2, "Injector correction map", "", "14.70"},
        {3, ViewGraph2D, 0, "AFR Target Graphs", "", ""},
        {3, ViewGraph3D, 0, "3D AFR Graph", "AFR", ""},
        {4, ViewTable, 0, "Fuel Base Map", "", " 1.000"},
        {4, ViewTable, 1, "Fuel Base Map", "", " 1.000"},
        {4, ViewTable, 2, "Fuel Base Map", "", " 0.262"},
        {4, ViewTable, 3, "Fuel Base Map", "", " 1.000"},
        {4, ViewTable, 4, "Fuel Base Map", "", " 0.923"},
        {4, ViewGraph2D, 1, "2D Fuel Map", "", ""},
        {4, ViewGraph2D, 4, "2D Power Map", "", ""},
        {4, ViewGraph3D, 0, "3D Fuel Map", "Fuel Injection", ""},
        {4, ViewGraph3D, 4, "3D Power map", "WHP", ""},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.title + std::string(" ") + std::to_string(int(v.mode)) + "/" + std::to_string(v.quantity));
        g_views.map_view_mode = v.mode;
        g_views.injector_map_unit = InjectorMapUnit(v.page == 3 ? v.quantity : 0);
        g_views.fuel_table_mode = FuelTableMode(v.page == 4 ? v.quantity : 0);
        draw_page(v.page);
        const std::string top = plat::screen_row(g_ui.grid_top_row);
        EXPECT_EQ(top.substr(3, strlen(v.title)), v.title) << top;
        igntest::expect_3d_word(v.word);
        if (*v.cell) {
            const std::string row = plat::screen_row(g_ui.grid_row_origin + 2);
            EXPECT_EQ(row.substr(v.page == 3 ? 8 : 7, strlen(v.cell)), v.cell) << row;
        }
    }
}

// O2 feedback on: the badge, the window cells in green on dark blue, and in
// the findings view the window cells of the boost rows in white on red. The
// graph marks 14.7 and the window's edge 14.7 / limit, and labels the band
// between them; a limit of 0 has no edge, so neither its line nor the label.
TEST_F(FuelPages, O2FeedbackWindowAndLines) {
    FuelSetup setup;
    setup.o2_on = true;
    setup.o2_limit_byte2 = 1;
    setup.o2_limit_byte1 = 8;  // limit 1.031: AFR 14.7 .. 14.26
    ASSERT_TRUE(load_fuel_file(fuel_file({{'C', 0, 19, 0, 19, 126}, {'C', 0, 19, 8, 11, 132}}, setup)));
    scan_pages_of({3});
    ASSERT_EQ(g_findings.finding_total, 1);
    ASSERT_EQ(g_findings.findings[0].fault_text, "O2 Feedback active in boost area!");

    g_views.map_view_mode = ViewTable;
    g_views.injector_map_unit = InjectorMapUnit::AirFuelRatio;
    g_main.tweak_allowed = false;
    draw_page(3);
    const plat::TextRun* badge = run_of(" O2-FB ");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->fg, g_ui.colour_green);
    EXPECT_EQ(badge->bg, g_ui.colour_navy);
    struct Cell {
        int p;
        plat::Color fg, bg;
        bool fill;
    };
    auto cell_run = [](int n, int p) -> const plat::TextRun* {
        for (const plat::TextRun& r : plat::text_runs())
            if (r.row == g_ui.grid_row_origin + 2 + 2 * p && r.col == 7 * n + 9) return &r;
        return nullptr;
    };
    for (bool findings_view : {false, true}) {
        SCOPED_TRACE(findings_view ? "findings view" : "page view");
        g_main.tweak_allowed = findings_view;
        g_findings.finding_cursor = 0;
        draw_page(3);
        const plat::Color red = g_ui.colour_fault_red;
        for (const Cell& c : {Cell{7, value_colour(126.0f / 256 + 0.5f, 0.9921875f, 1.015625f), 0, false},
                              Cell{9, g_ui.colour_green, g_ui.colour_navy, true},
                              Cell{10, findings_view ? g_ui.colour_white : g_ui.colour_green,
                                   findings_view ? red : g_ui.colour_navy, true},
                              Cell{12, value_colour(126.0f / 256 + 0.5f, 0.9921875f, 1.015625f), 0, false}}) {
            SCOPED_TRACE(c.p);
            const plat::TextRun* r = cell_run(4, c.p);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->fg, c.fg);
            EXPECT_EQ(r->fill, c.fill);
            if (c.fill) {
                EXPECT_EQ(r->bg, c.bg);
            }
        }
    }

    g_views.map_view_mode = ViewGraph2D;
    g_main.tweak_allowed = false;
    draw_page(3);
    EXPECT_EQ(runs_with("O2-FB", 10), 1);
    const GraphRange r{g_views.afr_graph_min, g_views.afr_graph_max, g_views.afr_graph_y_scale, kGraphXStep};
    const int edge_y = int(std::lround(graph2d_y(float(14.7 / g_datafile.o2_feedback_limit), r)));
    EXPECT_EQ(plat::get_pixel(400, edge_y), g_ui.colour_yellow);

    g_datafile.o2_feedback_limit = 0;
    draw_page(3);
    EXPECT_EQ(runs_with("O2-FB", 10), 0);
    EXPECT_NE(plat::get_pixel(400, edge_y), g_ui.colour_yellow);
    EXPECT_EQ(plat::get_pixel(400, int(std::lround(graph2d_y(14.7f, r)))), g_ui.colour_yellow);
}

// O2 feedback off: once a scan finished the table says whether the export
// will recalc the map.
TEST_F(FuelPages, RecalcBadge) {
    ASSERT_TRUE(load_fuel_file(fuel_file({{'C', 0, 0, 0, 0, 130}})));
    g_views.map_view_mode = ViewTable;
    draw_page(3);
    EXPECT_EQ(run_of(" Not Recalced "), nullptr);
    scan_pages_of({3});
    draw_page(3);
    const plat::TextRun* badge = run_of(" Not Recalced ");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->bg, g_ui.finding_status_colours[0]);
    igntest::press_on_finding(0, 'T');
    badge = run_of(" Map Recalc enabled ");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->bg, g_ui.finding_status_colours[1]);
}

// The table's legends: each shows while a cell of its kind was drawn, and none
// is left over for a map without such cells.
TEST_F(FuelPages, TableLegends) {
    // 20 ms at 8000 rpm is beyond 100 % duty; 0.6 ms in row 2 is below the
    // shortest stable pulse; with the transition at 10 % the secondaries of
    // N 20 P 1 would get 0.69 ms.
    ASSERT_TRUE(load_fuel_file(fuel_file({{'B', 19, 19, 19, 19, 20}, {'B', 3, 3, 1, 1, 0.6}})));
    g_datafile.injector_data[8] = 100;
    g_views.map_view_mode = ViewTable;
    struct Case {
        int quantity;
        const char* legend;
        int col;
        plat::Color fg, bg;
    };
    const UiState& s = g_ui;
    for (const Case& c : {Case{2, " Excessive duty ", 24, s.colour_white, s.colour_purple},
                          Case{3, " Unstable cell ", 25, s.colour_green, s.colour_purple},
                          Case{4, " Static injection ", 22, s.colour_white, s.colour_purple}}) {
        SCOPED_TRACE(c.legend);
        g_views.fuel_table_mode = FuelTableMode(c.quantity);
        draw_page(4);
        const plat::TextRun* r = run_of(c.legend);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->row, s.grid_top_row);
        EXPECT_EQ(r->col, c.col);
        EXPECT_EQ(r->fg, c.fg);
        EXPECT_EQ(r->bg, c.bg);
    }
    // The real pulse: both unstable cells in green on purple (S for the secondaries).
    g_views.fuel_table_mode = FuelTableMode::RealPulse;
    draw_page(4);
    bool secondary_seen = false, low_seen = false;
    for (const plat::TextRun& r : plat::text_runs()) {
        if (r.row == s.grid_row_origin + 2 && r.col == s.grid_column_origin + 4 + 7 * 19) {
            EXPECT_EQ(r.text, plat::format_picture("##.###", 1.76 * 550 / 1400.1));
            EXPECT_EQ(r.bg, s.colour_purple);
            secondary_seen = true;
        }
        if (r.row == s.grid_row_origin + 4 && r.col == s.grid_column_origin + 4 + 7 * 3) {
            EXPECT_EQ(r.text, " 0.600");
            EXPECT_EQ(r.bg, s.colour_purple);
            low_seen = true;
        }
    }
    EXPECT_TRUE(secondary_seen);
    EXPECT_TRUE(low_seen);

    ASSERT_TRUE(load_fuel_file(fuel_file()));
    for (int quantity : {2, 3, 4}) {
        g_views.fuel_table_mode = FuelTableMode(quantity);
        draw_page(4);
        for (const char* legend : {" Excessive duty ", " Unstable cell ", " Static injection "})
            EXPECT_EQ(run_of(legend), nullptr) << quantity << legend;
    }
    g_views.fuel_table_mode = FuelTableMode::InjectorDuty;
    draw_page(4);
    EXPECT_NE(run_of(" Primary mode "), nullptr);
    EXPECT_EQ(run_of(" Excessive duty "), nullptr);
}

// The graphs' staging panels show in a tweaking session with the editor off:
// the unstable marks with their legend and the transition verdict.
TEST_F(FuelPages, StagingPanelsOfTheGraphs) {
    ASSERT_TRUE(load_fuel_file(fuel_file({{'B', 3, 3, 1, 1, 0.6}})));
    // The page drawn with a staging margin of -0.25 ms.
    const auto draw_page = [](int page) {
        plat::cls(g_ui.colour_black);
        g_main.current_page = page;
        PagePass pass = current_page_pass();
        pass.transition_stability = -0.25f;
        run_page_routine(page, pass);
    };
    g_views.fuel_table_mode = FuelTableMode::EffectivePulse;
    for (MapViewMode mode : {ViewGraph2D, ViewGraph3D}) {
        SCOPED_TRACE(int(mode));
        g_views.map_view_mode = mode;
        g_main.scan_finished = false;
        draw_page(4);
        EXPECT_EQ(run_of(" Unstable Cell "), nullptr);
        EXPECT_EQ(run_of("Transition Stability"), nullptr);
        g_main.scan_finished = true;
        draw_page(4);
        EXPECT_NE(run_of(" Unstable Cell "), nullptr);
        ASSERT_NE(run_of("      Very bad"), nullptr);
        EXPECT_EQ(run_of("      Very bad")->fg, g_ui.colour_red);
        g_views.map_editor_on = true;
        draw_page(4);
        EXPECT_EQ(run_of(" Unstable Cell "), nullptr);
        EXPECT_EQ(run_of("Transition Stability"), nullptr);
        g_views.map_editor_on = false;
    }
    // No legend is left over for a map without unstable cells.
    ASSERT_TRUE(load_fuel_file(fuel_file()));
    g_main.scan_finished = true;
    for (MapViewMode mode : {ViewGraph2D, ViewGraph3D}) {
        g_views.map_view_mode = mode;
        draw_page(4);
        EXPECT_EQ(run_of(" Unstable Cell "), nullptr) << int(mode);
        EXPECT_NE(run_of("Transition Stability"), nullptr) << int(mode);
    }
}

// The autotune panels of the graph views, with the autotune state set by hand:
// the progress bar at 3/4 before and in full after the autotune, the loaded
// map in grey under the tuned curves, and the result at the editor cursor.
TEST_F(FuelPages, AutotunePanels) {
    ASSERT_TRUE(load_fuel_file(fuel_file()));
    AutotuneState& a = g_autotune;
    g_views.map_view_mode = ViewGraph2D;
    g_views.fuel_table_mode = FuelTableMode::EffectivePulse;
    a.autotune_active = true;
    g_autotune.map_autotuned = false;
    draw_page(4);
    EXPECT_EQ(plat::get_pixel(900, 80), plat::rgb(0, 240, 0));
    EXPECT_EQ(plat::get_pixel(1000, 80), g_ui.colour_grey_80);

    // The tune moved row 10 up by 10 %; the loaded curve stays in grey.
    for (int n = 0; n < 20; ++n) g_datafile.base_fuel_map(n, 10) *= 1.1f;
    g_autotune.map_autotuned = true;
    g_views.map_editor_on = true;
    g_views.map_cursor_n = 4;
    g_views.map_cursor_p = 6;
    a.target_afr_map[4][6] = 12.5f;
    a.autotune_cell_marks[4][6] = 4.5f;
    g_datalog.measured_fuel_map(4, 6) = 4.16f * 1.2f;
    g_autotune.afr_tune_score = 88;
    draw_page(4);
    EXPECT_EQ(plat::get_pixel(1000, 80), plat::rgb(0, 240, 0));
    const GraphRange r{g_views.fuel_graph_min, g_views.fuel_graph_max, g_views.fuel_graph_y_scale, kGraphXStep};
    EXPECT_EQ(plat::get_pixel(int(std::lround(graph2d_x(12, r))),
                              int(std::lround(graph2d_y(effective_pulse_loaded_value(12, 10), r)))),
              g_ui.colour_grey_100);
    EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 5).substr(26, 5), "12.50");
    EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 7).substr(26, 5), "15.00");
    EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 9).substr(27, 4), " 88%");
    EXPECT_NE(run_of("AFR Target:"), nullptr);
    EXPECT_NE(run_of("New map ready for export"), nullptr);
    EXPECT_EQ(plat::get_pixel(100, 277), plat::rgb(0, 0, 128));  // a score from 85: blue
    a.autotune_cell_marks[4][6] = 0;
    draw_page(4);
    EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 7).substr(26, 5), "--.--");
}

// The power graphs keep a scale of their own, so the pulse graphs never draw
// with it; a map without any power still spans one grid step of 10 WHP.
TEST_F(FuelPages, PowerScaleOfItsOwn) {
    ASSERT_TRUE(load_fuel_file(fuel_file()));
    g_views.map_view_mode = ViewGraph2D;
    g_views.fuel_table_mode = FuelTableMode::WheelPower;
    draw_page(4);
    const ViewsState& v = g_views;
    EXPECT_FLOAT_EQ(v.fuel_graph_y_scale, 504.0f / (v.fuel_graph_max - v.fuel_graph_min));
    EXPECT_FLOAT_EQ(v.power_graph_y_scale, 504.0f / v.power_graph_max);
    EXPECT_NE(v.fuel_graph_y_scale, v.power_graph_y_scale);

    g_datafile.injector_data[6] = 0;  // no primary flow: no power anywhere
    for (MapViewMode mode : {ViewGraph2D, ViewGraph3D}) {
        g_views.map_view_mode = mode;
        draw_page(4);
        EXPECT_EQ(v.max_power, 0);
        EXPECT_EQ(v.power_graph_max, 10);
        EXPECT_FLOAT_EQ(v.power_graph_y_scale, 50.4f);
    }
}

// Page 3's table in air-fuel ratios with the O2 window coloured, its boost
// rows marked as the finding under the cursor.
TEST_F(FuelPages, GoldenCorrectionTableWithFinding) {
    FuelSetup setup;
    setup.o2_on = true;
    setup.o2_limit_byte1 = 8;
    ASSERT_TRUE(load_fuel_file(fuel_file(
        {{'C', 0, 19, 0, 6, 126}, {'C', 0, 9, 12, 19, 134}, {'C', 5, 14, 3, 9, 129}, {'C', 15, 19, 14, 19, 140}},
        setup)));
    scan_pages_of({3});
    ASSERT_EQ(g_findings.finding_total, 1);
    g_views.map_view_mode = ViewTable;
    g_views.injector_map_unit = InjectorMapUnit::AirFuelRatio;
    g_main.tweak_allowed = true;
    g_findings.finding_cursor = 0;
    draw_page(3);
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "correction_table_o2_finding", 15, 94, 1171, 643));
}

// Page 4's 3D power view with the fuel system's requirements panel: a boost
// map rich enough to ask for more than the stock pump, static injection at the
// boost cut and a target duty above 91 %.
TEST_F(FuelPages, GoldenPower3dWithRequirements) {
    ASSERT_TRUE(load_fuel_file(fuel_file({{'S', 0, 19, 10, 19, 2.0}})));
    g_views.map_view_mode = ViewGraph3D;
    g_views.fuel_table_mode = FuelTableMode::WheelPower;
    draw_page(4);
    const RequirementsPanel panel = requirements_panel(
        base_fuel_stats(current_map_pass().fuel_cut_pressure, false), current_map_pass().fuel_cut_pressure, false);
    EXPECT_NE(panel.rows[1].value, "Stock");
    EXPECT_TRUE(panel.rows[5].alarm && panel.rows[7].alarm);
    for (int i = 0; i < panel.count; ++i) {
        const PanelRow& r = panel.rows[size_t(i)];
        std::string text = r.label + r.value;
        text.erase(text.find_last_not_of(' ') + 1);  // the screen's rows are read right-trimmed
        EXPECT_EQ(plat::screen_row(r.row, 12).substr(12), text);
    }
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "base_fuel_power_3d_panel", 15, 94, 844, 643));
}

}  // namespace
}  // namespace fueltest
