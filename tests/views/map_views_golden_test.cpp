/*
 * Golden-picture tests of the IGL page drawn as a table, a 2D graph, a 3D graph and the map
 * explorer. The fixture opens a canvas, selects page 1, marks a finding at (6, 12), turns graph
 * markers on and computes the IGL ranges. Each test then draws its view and compares a screen
 * rectangle with a stored picture in kFolder, along with some of the texts drawn.
 */
#include <gtest/gtest.h>

#include "../support/golden.h"
#include "../support/views_fixture.h"
#include "platform/text.h"
#include "ui/ui_state.h"
#include "views/map_clipboard.h"
#include "views/map_editor.h"
#include "views/map_ranges.h"
#include "views/map_views.h"
#include "views/views_state.h"

namespace {

constexpr const char* kFolder = "tests/views/golden";

class MapViewsGolden : public ViewsFixture {
protected:
    // update_igl_range must run here, because igl_range and igl_heights read the graph minimum and
    // maximum it sets.
    void SetUp() override {
        ViewsFixture::SetUp();
        open_canvas();
        pass.current_page = 1;
        mark_finding(1, 6, 12);
        g_views.graph_markers = true;
        update_igl_range();
    }
    // Packs the g_views IGL fields in GraphRange order: bottom, top, y scale, x step.
    GraphRange igl_range() const {
        const ViewsState& v = g_views;
        return {v.igl_graph_min, v.igl_graph_max, v.igl_graph_y_scale, v.igl_graph_x_step};
    }
    // Scales each cell to 0..1 of the graph range; with -5..40, a value of 17.5 gives 0.5.
    static HeightGrid igl_heights() {
        const ViewsState& v = g_views;
        HeightGrid heights{};
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                heights[size_t(i)][size_t(j)] =
                    (igl_value(i, j) - v.igl_graph_min) / (v.igl_graph_max - v.igl_graph_min);
        return heights;
    }
};

TEST_F(MapViewsGolden, IglTableWithFinding) {
    g_views.map_view_mode = ViewTable;
    draw_map_table({igl_value, g_views.igl_min, g_views.igl_max, "IGL Timing Map"}, pass);
    // Besides the pixels, the grid's header row must show the N01 N02 column labels.
    EXPECT_NE(plat::screen_row(g_ui.grid_row_origin).find("N01 N02"), std::string::npos);
    EXPECT_TRUE(golden::matches_in(kFolder, "igl_table", 251, 94, 692, 643));
}

TEST_F(MapViewsGolden, Igl2DGraphWithDashedRowAndFinding) {
    g_views.map_view_mode = ViewGraph2D;
    draw_map_key_panel(pass);
    Graph2DLayout layout;
    layout.value = igl_value;
    layout.range = igl_range();
    layout.grid_step = 5;
    layout.label_suffix = std::string(1, char(248));
    layout.title = "IGL Timing Graphs";
    draw_map_graph_2d(layout, pass);
    draw_graph_legend();
    EXPECT_EQ(g_views.overboost_line_style, kDashedLine) << "row 19 lies above the fuel cut";
    EXPECT_TRUE(golden::matches_in(kFolder, "igl_graph2d", 15, 94, 1171, 643));
}

TEST_F(MapViewsGolden, Igl3DGraphAndColourCodeLegend) {
    g_views.map_view_mode = ViewGraph3D;
    draw_map_key_panel(pass);
    const HeightGrid heights = igl_heights();
    // The drawing code's heights must equal this independent normalisation, so the load lines and
    // the mark are checked against known values.
    EXPECT_EQ(graph3d_heights(igl_value, g_views.igl_graph_min, g_views.igl_graph_max), heights);
    draw_graph3d_captions(true);
    draw_graph3d_load_lines(heights, pass);
    draw_graph3d_mark(heights, pass.finding_n, pass.finding_p, finding_colour(pass));
    draw_colour_code_legend(pass);
    EXPECT_TRUE(golden::matches_in(kFolder, "igl_graph3d", 15, 94, 844, 643));
    EXPECT_TRUE(golden::matches_in(kFolder, "colour_code_legend", 873, 94, 313, 643));
    EXPECT_EQ(colour_code_heading(pass), "IGL Advance Angle       Color code");
    // Legend row 19 shows the graph top and row 0 the graph bottom.
    EXPECT_EQ(colour_code_value_text(pass, 19), " 40\xF8");
    EXPECT_EQ(colour_code_value_text(pass, 0), " -5\xF8");
}

TEST_F(MapViewsGolden, ExplorerWithCursorAndChangedCells) {
    g_views.map_view_mode = ViewGraph2D;
    g_views.map_editor_on = true;
    g_views.map_cursor_n = 5;
    g_views.map_cursor_p = 7;
    pass.tweak_allowed = false;
    // Both cells now differ from their loaded values, so the explorer draws them as changed cells.
    g_datafile.igl_map(5, 7) += 2;
    g_datafile.igl_map(9, 2) -= 1;
    draw_graph_legend();
    draw_map_explorer(pass);
    EXPECT_TRUE(golden::matches_in(kFolder, "explorer", 873, 471, 313, 266));
    EXPECT_EQ(panel_value_text(1, g_datafile.igl_map(5, 7)), " +17");
    // The change text is the current value minus the loaded value at (5, 7), shown as a signed
    // two-digit number.
    EXPECT_EQ(panel_change_text(1, g_datafile.igl_map(5, 7), g_datafile.igl_map_loaded(5, 7)), "+02");
}

}  // namespace
