/*
 * Draws settings page 3, the injector correction map, as a table, a 2D AFR graph or a 3D AFR
 * graph, and raises the page's O2 feedback findings. show_injector_correction_page runs each pass
 * in a fixed order: settle_keys applies any tweak or undo first, then the view is drawn, then the
 * checks run on working_check_data(). The tweak writes g_datafile.special_function_on[3] (the O2
 * feedback flag) and g_pages.recalc_on_export, and the badges and fault marks of the same pass
 * read them back. Cell fault colouring comes from o2_fault_cell, which shows only while
 * pass.tweak_allowed is set.
 */
#include "pages/injector_correction_page.h"

#include <string>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "pages/page_table.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "pages/settle.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "views/map_editor.h"
#include "views/map_ranges.h"
#include "views/map_views.h"

namespace {

// The page number stamped on every finding raised here and passed to settle_keys.
constexpr int kPage = 3;

// The O2 feedback badge, or in its place the recalc state once a scan finished.
void draw_badges(const MapPass& pass, bool graph_view) {
    // Both badges share one place, column 25 past grid_column_origin on the top row, so only one
    // is ever shown.
    const UiState& s = g_ui;
    plat::locate(s.grid_top_row, s.grid_column_origin + 25);
    // O2 feedback takes precedence. The recalc badge appears only while O2 feedback is off, a scan
    // has finished and the loaded map is not recalced.
    if (o2_feedback_on()) {
        // In a graph view a small white ring at (210, 119) is flood-filled navy before the badge
        // text is printed.
        if (graph_view) {
            plat::circle(210, 119, 3, s.colour_white);
            plat::paint(210, 119, s.colour_navy, s.colour_white);
        }
        // White text on the graphs and green on the table, both on navy.
        print_on(" O2-FB ", graph_view ? s.colour_white : s.colour_green, s.colour_navy);
    } else if (pass.scan_finished && !g_datafile.map_recalced) {
        // recalc_on_export is set by a tweak of a page-3 finding, so the badge then shows status
        // colour 1 instead of colour 0.
        if (g_pages.recalc_on_export)
            print_on(" Map Recalc enabled ", s.colour_white, s.finding_status_colours[1]);
        else
            print_on(" Not Recalced ", s.colour_white, s.finding_status_colours[0]);
    }
}

// The correction factor as text in the chosen unit. Lambda is its reciprocal, so 1.25 prints as
// 0.800. A factor of 0 or below prints 0.000 instead of dividing.
std::string cell_text(float factor, InjectorMapUnit unit) {
    switch (unit) {
        case InjectorMapUnit::Lambda: return plat::format_picture("#.###", factor > 0 ? 1.0 / factor : 0.0);
        case InjectorMapUnit::AirFuelRatio: return plat::format_picture("##.##", afr_of_correction(factor));
        default: return plat::format_picture("#.###", factor);
    }
}

void draw_unit_selector() {
    // The entry at index int(injector_map_unit) is drawn as chosen, so this order stands for the
    // unit enum's values.
    static const Choice kUnits[3] = {{" ", "C", "]orrection"}, {"   ", "L", "]ambda"}, {"  ", "R", "]atio A/F"}};
    draw_choices(kUnits, 3, g_ui.grid_column_origin + 55, 469, int(g_views.injector_map_unit));
}

void draw_correction_table(const MapPass& pass) {
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    const DataFileState& d = g_datafile;
    draw_map_panel(15, 94, 1185, 736);
    plat::color(s.colour_white);
    plat::locate(s.grid_top_row, s.grid_column_origin);
    plat::print("Injector correction map");
    draw_unit_selector();
    draw_view_hint(s.grid_column_origin + 119);
    draw_table_column_heads(3, 7);
    draw_table_row_heads(s.grid_column_origin);
    const bool o2 = o2_feedback_on();
    // Outer loop over load rows p, inner loop over RPM columns n. Each cell is 7 characters wide
    // and rows sit two apart; for example n = 3, p = 1 lands at row grid_row_origin + 4, column
    // 30.
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            const float c = d.injector_correction_map(n, p);
            plat::locate(s.grid_row_origin + 2 + 2 * p, 7 * n + 9);
            const std::string text = cell_text(c, v.injector_map_unit);
            // Colour precedence: a fault cell (only when tweaking is allowed) is white on red.
            // Otherwise a window cell while O2 feedback is on is green. Every other cell takes its
            // colour from where it falls between injector_correction_min and max.
            if (o2_fault_cell(c, p, pass.tweak_allowed))
                print_on(text, s.colour_white, s.colour_fault_red);
            else if (o2 && in_o2_feedback_window(c))
                print_on(text, s.colour_green, s.colour_navy);
            else {
                plat::color(value_colour(c, v.injector_correction_min, v.injector_correction_max));
                plat::print(text);
            }
        }
    // The foreground is reset to white before the badge, which is drawn in its table form (no
    // ring).
    plat::color(s.colour_white);
    draw_badges(pass, false);
}

// The marks of a window point: a white ring filled dark blue, and over it the
// colour of the finding under the cursor where the window is a fault.
void mark_window_point(double x, double y, float factor, int p, const MapPass& pass) {
    const UiState& s = g_ui;
    // Each window point is first filled navy at size 3, and a fault adds a ring and a size-5 fill
    // in the finding's colour on top.
    draw_filled_mark(x, y, s.colour_navy, 3);
    if (o2_fault_cell(factor, p, pass.tweak_allowed)) {
        const plat::Color c = finding_colour(pass);
        plat::circle(x, y, 3, c);
        draw_filled_mark(x, y, c, 5);
    }
}

// The O2 feedback lines (14.7 and the window's edge) and the window marks.
void draw_o2_marks(const GraphRange& r, const MapPass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    // Draws a horizontal yellow line across the plot at an AFR value, plus a short marker from a
    // plat::draw command string. It returns false, drawing nothing, when the value lies outside
    // the graph's range; the negated test also rejects NaN.
    auto mark_ratio = [&](double ratio) {
        if (!(ratio >= r.bottom && ratio <= r.top)) return false;
        const double y = graph2d_y(float(ratio), r);
        plat::line(62, y, 830, y, s.colour_yellow);
        plat::pset(66, y, s.colour_yellow);
        plat::draw("H4D8E4", s.colour_yellow);
        return true;
    };
    // The 14.7 line is drawn first and on its own. The edge line at 14.7 / limit (limit 1.05 gives
    // 14.0) is tried whenever the limit is positive. The label needs both lines on the graph.
    const double limit = d.o2_feedback_limit;
    const bool stoichiometric = mark_ratio(14.7);
    // A limit of 0 or below has no window edge to mark.
    if (limit > 0 && mark_ratio(14.7 / limit) && stoichiometric) {
        plat::font_select(10);
        plat::color(s.colour_yellow);
        // The label's height is 29.4 / (limit + 1), which is 14.7 over the mean of 1 and the
        // limit. With limit 1.05 that gives about 14.34, between the two lines.
        plat::print_at(s.grid_column_origin * 8,
                       safe_coord(700 - (29.4 / (limit + 1) - r.bottom) * r.y_scale), "O2-FB");
        plat::font_select(14);
    }
    // Every cell inside the window gets a mark, placed at its RPM column and its AFR value.
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            const float c = d.injector_correction_map(n, p);
            if (in_o2_feedback_window(c))
                mark_window_point(graph2d_x(n, r), graph2d_y(afr_value(n, p), r), c, p, pass);
        }
}

// Drawn over the 2D graph's curves: the O2 feedback lines and window marks,
// and the inner ring of the editor cursor.
void draw_o2_overlay(const GraphRange& r, const MapPass& pass) {
    // Passed as layout.overlay, so draw_map_graph_2d calls it with the graph's range after its
    // curves.
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    if (o2_feedback_on()) draw_o2_marks(r, pass);
    if (v.map_editor_on) {
        // The editor cursor's inner ring; the graph then draws its mark around it.
        const int n = v.map_cursor_n, p = v.map_cursor_p;
        plat::circle(graph2d_x(n, r), graph2d_y(afr_value(n, p), r), 3, s.colour_violet_alt);
    }
    // Leaves white selected for the drawing that follows.
    plat::color(s.colour_white);
}

// The 2D view lays out afr_value over the AFR range, with major grid lines every 1 unit and minor
// ones every 0.1, then draws the badges and the legend over it.
void draw_correction_graph_2d(const MapPass& pass, const GraphRange& range) {
    const UiState& s = g_ui;
    Graph2DLayout layout;
    layout.value = afr_value;
    layout.range = range;
    layout.grid_step = 1;
    layout.minor_grid_step = 0.1f;
    layout.minor_grid_colour = s.colour_panel_light;
    layout.title = "AFR Target Graphs";
    layout.overlay = draw_o2_overlay;
    draw_map_graph_2d(layout, pass);
    draw_badges(pass, true);
    draw_graph_legend();
}

// The 3D view scales each cell's AFR into a 0..1 height over the graph range and draws the load
// lines, then the window marks and the editor cursor at the matching nodes.
void draw_correction_graph_3d(const MapPass& pass, const GraphRange& range) {
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    const DataFileState& d = g_datafile;
    plat::color(s.colour_white);
    plat::locate(s.grid_top_row, s.grid_column_origin);
    plat::print("3D AFR Graph");
    draw_badges(pass, true);
    plat::color(s.colour_text);
    plat::locate(s.grid_row_origin, 4);
    plat::print("AFR");
    draw_graph3d_captions(true);
    // Lines run from RPM cell 19 at the back to 0 at the front.
    const double span = double(range.top) - range.bottom;
    HeightGrid heights{};
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j)
            heights[size_t(i)][size_t(j)] = span > 0 ? float((afr_value(19 - i, j) - range.bottom) / span) : 0.0f;
    draw_graph3d_load_lines(heights, pass);
    if (o2_feedback_on())
        for (int p = 0; p < 20; ++p)
            for (int n = 0; n < 20; ++n) {
                const float c = d.injector_correction_map(n, p);
                if (!in_o2_feedback_window(c)) continue;
                double x = 0, y = 0;
                // The same 19 - n reversal as the heights is needed here, or marks would land on
                // the mirrored RPM cell.
                graph3d_node(heights, 19 - n, p, x, y);
                mark_window_point(x, y, c, p, pass);
            }
    if (v.map_editor_on) {
        double x = 0, y = 0;
        graph3d_node(heights, 19 - v.map_cursor_n, v.map_cursor_p, x, y);
        plat::circle(x, y, 3, s.colour_violet_alt);
        draw_filled_mark(x, y, s.colour_violet_alt, 5);
    }
    draw_graph3d_legend(pass);
}

}  // namespace

// Special function 3 of the loaded data file is the O2 feedback switch that this page reads and
// tweaks.
bool o2_feedback_on() { return g_datafile.special_function_on[3]; }

// The window is closed at both ends. A factor of 1.000 is inside and 0.999 is outside; with a
// limit of 1.05 the top is float(1.052).
bool in_o2_feedback_window(float factor) {
    // The limit + 0.002 is a single, as the decoder compares it.
    return factor >= 1 && factor <= float(double(g_datafile.o2_feedback_limit) + 0.002);
}

bool o2_fault_cell(float factor, int p, bool tweak_allowed) {
    const DataFileState& d = g_datafile;
    // Nothing is marked outside the findings view or for cells outside the window.
    if (!tweak_allowed || !o2_feedback_on() || !in_o2_feedback_window(factor)) return false;
    // Load rows 10..19 are faults whenever they are in the window. Any row is a fault while a
    // fuel-map recalc is asked for and the unit does not flag O2 feedback in boost; this matches
    // the conditions of checks 3 and 4.
    return p > 9 || (g_config.session_toggles.recalc_fuel_map && !d.o2_feedback_in_boost);
}

TweakResult injector_correction_change(PagePass&, const FindingKey& k) {
    const int kind = k.finding->tweak_kind;
    // Only the page's two tweak kinds change anything; any other kind gets an empty result.
    if (kind != RecalcAndO2Off && kind != RecalcOnly) return {};
    // Tweaking RecalcAndO2Off turns O2 feedback off, and undo (tweaking false) turns it back on.
    // Both kinds set or clear the recalc request the same way.
    if (kind == RecalcAndO2Off) g_datafile.special_function_on[3] = !k.tweaking;
    g_pages.recalc_on_export = k.tweaking;
    // A cell the recalc cannot fold keeps its correction: the map would still
    // not be recalced after the export.
    return tweak_applied(kind == RecalcOnly ? "Not possible - a cell would pass the longest base pulse" : "");
}

// Reads the snapshot in `in` rather than the globals.
void injector_correction_checks(const CheckData& in, PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    const bool o2 = d.special_function_on[3], recalced = d.map_recalced, in_boost = d.o2_feedback_in_boost;
    const bool recalc_asked = in.config.session_toggles.recalc_fuel_map;
    // The findings name no cell.
    if (!o2 && !recalced)
        append_finding(pass.sink,
                       {.page = kPage,
                        .item = -1,
                        .second_index = -1,
                        .check = 1,
                        .weight_kind = Weight::Performance,
                        .weight = 6,
                        .fault_text = "Recalc map on export",
                        .tweak_text = "Recalced map since O2FB is not enabled",
                        .detail_text = "You can safely recalc map since O2FB is disabled. Reduces ECU processor load.",
                        .tweak_kind = RecalcOnly});
    if (o2 && recalced)
        append_finding(pass.sink, {.page = kPage,
                                   .item = -1,
                                   .second_index = -1,
                                   .check = 2,
                                   .weight_kind = Weight::Performance,
                                   .weight = 2,
                                   .fault_text = "O2 Feedback to be disabled on Recalc",
                                   .tweak_text = "Disabled O2 feedback since map has been recalced",
                                   .detail_text = "You cannot have O2 feedback control active on a recalced map",
                                   .tweak_kind = RecalcAndO2Off});
    // The only safety finding of the page, weighted 10.
    if (o2 && in_boost && !recalced)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = -1,
             .second_index = -1,
             .check = 3,
             .weight_kind = Weight::Safety,
             .weight = 10,
             .fault_text = "O2 Feedback active in boost area!",
             .tweak_text = "Disabled O2 feedback since it was active in boost area!",
             .detail_text = "O2 feedback control must be turned off since it's being activated in the boost area!",
             .tweak_kind = RecalcAndO2Off});
    if (o2 && recalc_asked && !in_boost && !recalced)
        append_finding(pass.sink, {.page = kPage,
                                   .item = -1,
                                   .second_index = -1,
                                   .check = 4,
                                   .weight_kind = Weight::Performance,
                                   .weight = 6,
                                   .fault_text = "O2 FB must be turned off for recalc",
                                   .tweak_text = "Disabled O2 feedback to perform recalc.",
                                   .detail_text = "O2 feedback control must be turned off to create a recalced map",
                                   .tweak_kind = RecalcAndO2Off});
}

void draw_injector_correction_page(const MapPass& pass) {
    const ViewsState& v = g_views;
    // The AFR range is refreshed before it is copied into the GraphRange that both graphs use.
    update_afr_range();
    const GraphRange range{v.afr_graph_min, v.afr_graph_max, v.afr_graph_y_scale, v.afr_graph_x_step};
    // The table view returns early: it draws no key panel and no map explorer.
    if (v.map_view_mode == ViewTable) {
        draw_correction_table(pass);
        return;
    }
    draw_map_key_panel(pass);
    if (v.map_view_mode == ViewGraph2D)
        draw_correction_graph_2d(pass, range);
    else
        draw_correction_graph_3d(pass, range);
    // The map explorer is drawn only in the graph views while the editor is on.
    if (v.map_editor_on) draw_map_explorer(pass);
    plat::color(g_ui.colour_white);
}

void show_injector_correction_page(PagePass& pass) {
    // Keys are settled before drawing, so a tweak or undo shows in this same pass. The checks run
    // last, against the working data.
    settle_keys(pass, kPage);
    draw_injector_correction_page(pass.map);
    injector_correction_checks(working_check_data(), pass);
}
