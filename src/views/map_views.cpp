/*
 * Draws the shared views of the map pages on the platform canvas: the 20 x 20 value table, the 2D
 * graph with one curve per load row, the 3D wireframe and the two legends beside it. The table and
 * 2D graph read cells through the CellValueFn in the page's layout, while the 3D graph draws a
 * HeightGrid built by graph3d_heights. Axis pressures come from g_datafile, and view mode,
 * markers, colour-code flag and editor cursor from g_views. Each view draws panel or grid first,
 * then cells or curves, then the page's overlay, and the finding and editor cursor marks last so
 * they sit on top.
 */
#include "views/map_views.h"

#include <cmath>

#include "datafile/datafile_state.h"
#include "platform/canvas.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/key_hint.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

void draw_map_panel(double x1, double y1, double x2, double y2) {
    const UiState& s = g_ui;
    // The head band and the body each filled once (the same pixels as the
    // whole box in colour_panel with the body over it).
    if (y2 >= y1 + 50) {
        // A panel under 50 pixels tall gets its head colour over the whole box.
        plat::box(x1, y1, x2, y1 + 49, s.colour_panel, true);
    } else {
        plat::box(x1, y1, x2, y2, s.colour_panel, true);
    }
    plat::box(x1, y1 + 50, x2, y2, s.colour_panel_light, true);
    // The highlight frame comes last so neither fill covers it.
    plat::box(x1, y1, x2, y2, s.colour_highlight);
}

void draw_filled_mark(double x, double y, plat::Color fill, double radius) {
    // Both coordinates go through safe_coord first, so a NaN point lands at 0 instead of reaching
    // the canvas.
    x = safe_coord(x);
    y = safe_coord(y);
    // The white circle must come before paint, because the flood fill runs from the centre until
    // it meets the white border colour.
    plat::circle(x, y, radius, g_ui.colour_white);
    plat::paint(x, y, fill, g_ui.colour_white);
}

// "0#" below 10, "##" from 10: a two-digit cell number.
std::string two_digits(int i) { return plat::format_picture(i < 10 ? "0#" : "##", i); }

bool finding_marked_on_page(const MapPass& pass) {
    // All three must hold: tweaking allowed, a finding under the cursor, and that finding on the
    // page being drawn, so a finding on another page never marks this page's cells.
    return pass.tweak_allowed && pass.finding_under_cursor && pass.finding_page == pass.current_page;
}

plat::Color finding_colour(const MapPass& pass) {
    const int st = pass.finding_status;
    // A status outside 0..2 falls back to entry 0, the open colour, so the index stays within the
    // three statuses.
    return g_ui.finding_status_colours[size_t(st >= 0 && st <= 2 ? st : 0)];
}

// Head i sits at column first_col + col_step * i; draw_map_table passes 34 and 4, so N01 lands at
// 38 and N20 at 114, the columns of cells n = 0 and 19 (38 + 4n).
void draw_table_column_heads(int first_col, int col_step) {
    plat::color(g_ui.colour_white);
    for (int i = 1; i <= 20; ++i) {
        plat::locate(g_ui.grid_row_origin, first_col + col_step * i);
        plat::print("N" + two_digits(i));
    }
}

// Head i sits at row grid_row_origin + 2i, the row of load row p = i - 1 in draw_map_table
// (grid_row_origin + 2 + 2p).
void draw_table_row_heads(int col) {
    plat::color(g_ui.colour_white);
    for (int i = 1; i <= 20; ++i) {
        plat::locate(g_ui.grid_row_origin + 2 * i, col);
        plat::print("P" + two_digits(i));
    }
}

void draw_view_hint(int col) {
    plat::locate(g_ui.grid_top_row, col);
    print_key_hint("Space", "] Table/ Graph");
    plat::print("/ 3D");
}

void print_table_cell(int n, int p, double row, double col, const std::string& text,
                      plat::Color colour, const MapPass& pass) {
    plat::locate(row, col);
    // The page check inside finding_marked_on_page means the same (N, P) on another page prints
    // normally; the early return skips the plain print.
    if (finding_marked_on_page(pass) && pass.finding_n == n && pass.finding_p == p) {
        print_on(text, g_ui.colour_white, finding_colour(pass));
        return;
    }
    plat::color(colour);
    plat::print(text);
}

void draw_map_table(const MapTableLayout& layout, const MapPass& pass) {
    const UiState& s = g_ui;
    draw_map_panel(251, 94, 942, 736);
    plat::color(s.colour_white);
    plat::locate(s.grid_top_row, s.grid_column_origin + 30);
    plat::print(layout.title);
    draw_view_hint(s.grid_column_origin + 89);
    draw_table_column_heads(34, 4);
    draw_table_row_heads(s.grid_column_origin + 30);
    // Load row outer, RPM cell inner; each cell is coloured over layout.lowest..highest, so that
    // range must come from the same quantity as layout.value.
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            const float v = layout.value(n, p);
            print_table_cell(n, p, s.grid_row_origin + 2 + 2 * p, 38 + 4 * n,
                             plat::number_text(v) + " ", value_colour(v, layout.lowest, layout.highest),
                             pass);
        }
    // Colour reset so text after the table isn't printed in the last cell's colour.
    plat::color(s.colour_white);
}

// N01 is at x 69; with the default x_step of 761 / 19, N20 lands at 69 + 761 = 830, the right end
// of the grid lines.
double graph2d_x(int n, const GraphRange& r) { return 69 + double(r.x_step) * n; }
// The range's bottom sits at y 705 and values rise y_scale pixels per unit: bottom 10, y_scale 20,
// value 15 gives 705 - 100 = 605.
double graph2d_y(float value, const GraphRange& r) {
    return safe_coord(705 - (double(value) - r.bottom) * r.y_scale);
}

uint16_t overboost_style(int p, const MapPass& pass) {
    // Rows outside 0..19 are solid, which keeps draw_graph3d's look one row behind the last (p =
    // 20) within pim_axis.
    if (p < 0 || p > 19) return kSolidLine;
    // Dashed only when the row's PIM is above the fuel cut and boost_limiter is off.
    return (g_datafile.pim_axis[size_t(p)] > pass.fuel_cut_pressure && !pass.boost_limiter)
               ? kDashedLine
               : kSolidLine;
}

void draw_map_graph_2d(const Graph2DLayout& layout, const MapPass& pass) {
    const UiState& s = g_ui;
    ViewsState& v = g_views;
    const GraphRange& r = layout.range;
    // A grid_colour of 0 selects colour_key_box.
    const plat::Color grid = layout.grid_colour ? layout.grid_colour : s.colour_key_box;

    plat::color(s.colour_white);
    plat::locate(s.grid_top_row, s.grid_column_origin);
    plat::print(layout.title);
    for (int i = 1; i <= 20; ++i) {
        plat::locate(s.grid_row_origin, 5 * i + 3);
        plat::print("N" + two_digits(i));
    }

    // Horizontal grid with its value labels; a step that would never reach the
    // top (or would draw thousands of lines) is bounded.
    if (layout.minor_grid_step > 0) {
        const double minor = layout.minor_grid_step;
        // The 1e-6 keeps a span that is a whole number of steps from losing its top line to
        // rounding: 0..40 by 5 gives count 8, lines k = 0..8.
        const int count = int(std::floor((double(r.top) - r.bottom) / minor + 1e-6));
        for (int k = 0; k <= count && k <= 2000; ++k) {
            const double y = safe_coord(705 - r.y_scale * minor * k);
            plat::line(69, y, 830, y, layout.minor_grid_colour);
        }
    }
    // A step not above 0 falls back to 1 so the line count stays finite; the loop draws at most
    // 201 lines.
    const double step = layout.grid_step > 0 ? layout.grid_step : 1;
    const int lines = int(std::floor((double(r.top) - r.bottom) / step + 1e-6));
    for (int k = 0; k <= lines && k <= 200; ++k) {
        const double val = r.bottom + step * k;
        const double y = safe_coord(705 - r.y_scale * (val - r.bottom));
        plat::line(62, y, 830, y, grid);
        const std::string label = plat::number_text(val);
        plat::color(s.colour_white);
        // Labels end at text column grid_column_origin + 2 (8 pixels per character) and sit 5
        // pixels above their line.
        plat::print_at((s.grid_column_origin + 2 - int(label.size())) * 8,
                       safe_coord(700 - (val - r.bottom) * r.y_scale), label + layout.label_suffix);
    }
    // One vertical line per RPM cell, at the x of graph2d_x, from 190 down to the base at 705.
    for (int c = 0; c < 20; ++c)
        plat::line(69 + r.x_step * c, 190, 69 + r.x_step * c, 705, grid);
    // The underlay sees the finished grid and is then covered by the curves.
    if (layout.underlay) layout.underlay(r);

    for (int p = 0; p < 20; ++p) {
        // The row's style goes into g_views before its segments, so a row above the fuel cut is
        // dashed along all 19 segments joining cell n to n - 1.
        v.overboost_line_style = overboost_style(p, pass);
        for (int n = 1; n < 20; ++n)
            plat::line(graph2d_x(n, r), graph2d_y(layout.value(n, p), r), graph2d_x(n - 1, r),
                       graph2d_y(layout.value(n - 1, p), r), s.series_colours[size_t(p)],
                       v.overboost_line_style);
    }
    // Each marker is a charcoal dot and radius-1 ring inside a radius-2 ring in the row's series
    // colour.
    if (v.graph_markers)
        for (int p = 0; p < 20; ++p)
            for (int n = 0; n < 20; ++n) {
                const double x = graph2d_x(n, r), y = graph2d_y(layout.value(n, p), r);
                plat::pset(x, y, s.colour_charcoal);
                plat::circle(x, y, 1, s.colour_charcoal);
                plat::circle(x, y, 2, s.series_colours[size_t(p)]);
            }
    if (layout.overlay) layout.overlay(r, pass);
    if (finding_marked_on_page(pass)) {
        const int n = pass.finding_n, p = pass.finding_p;
        // A finding cell outside 0..19, such as -1, draws no mark.
        if (n >= 0 && n < 20 && p >= 0 && p < 20)
            draw_filled_mark(graph2d_x(n, r), graph2d_y(layout.value(n, p), r), finding_colour(pass));
    }
    // The editor's cursor mark comes last so it covers the finding mark when both share a cell.
    if (v.map_editor_on) {
        const int n = v.map_cursor_n, p = v.map_cursor_p;
        draw_filled_mark(graph2d_x(n, r), graph2d_y(layout.value(n, p), r), s.colour_violet_alt);
    }
    plat::color(s.colour_white);
}

void draw_graph_legend() {
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    draw_map_panel(873, 94, 1185, 736);
    plat::color(s.colour_white);
    plat::locate(s.grid_top_row, s.grid_column_origin + 108);
    plat::print("Graph Legend");
    if (v.map_view_mode == ViewGraph3D) {
        plat::locate(s.grid_top_row, s.grid_column_origin + 128);
        print_key_hint("C", "] Color code");
    } else {
        plat::locate(s.grid_top_row, s.grid_column_origin + 129);
        print_key_hint("O", "] Markers ");
        plat::color(v.graph_markers ? s.colour_green : s.colour_grey_80);
        plat::print(std::string(1, kLamp));
    }
    plat::color(s.colour_white);
    plat::locate(s.grid_row_origin, s.grid_column_origin + 108);
    plat::print("P(x)   PIM    Boost     Color code");
    // With the editor on, rows are one text row apart (k = 1), else two; row p's sample line sits
    // at y 187 + 14kp, e.g. p = 3, k = 2 gives 271.
    const int k = v.map_editor_on ? 1 : 2;
    for (int p = 0; p < 20; ++p) {
        const double row = s.grid_row_origin + 2 + k * p;
        const float pim = g_datafile.pim_axis[size_t(p)];
        plat::locate(row, s.grid_column_origin + 108);
        plat::print("P" + two_digits(p + 1));
        plat::locate(row, s.grid_column_origin + 114);
        plat::print(plat::format_picture("#####", pim));
        plat::locate(row, s.grid_column_origin + 122);
        // Boost is PIM less 10332.3, over 10000: a PIM of 20332.3 prints +1.00.
        plat::print(plat::format_picture("+##.##", (double(pim) - 10332.3) / 10000));
        const double y = 187 + 14 * k * p;
        plat::line(1080, y, 1164, y, s.series_colours[size_t(p)]);
        // The marker sample matches the 2D curves' markers, so it is drawn only outside the 3D
        // view.
        if (v.map_view_mode != ViewGraph3D && v.graph_markers) {
            plat::pset(1122, y, s.colour_panel_light);
            plat::circle(1122, y, 1, s.colour_panel_light);
            plat::circle(1122, y, 2, s.series_colours[size_t(p)]);
        }
    }
}

// --- 3D ---------------------------------------------------------------------

namespace {

double node_x(double x) { return safe_coord(60 + 23 * x); }
double node_y(double y) { return safe_coord(680 - 10 * y); }

// A non-finite height, which graph3d_heights gives when top equals bottom, is drawn at 0.
float height_at(const HeightGrid& heights, int i, int j) {
    const float h = heights[size_t(i)][size_t(j)];
    return std::isfinite(h) ? h : 0.0f;
}

void draw_graph3d(const HeightGrid& heights, bool load_lines, const MapPass& pass) {
    const UiState& s = g_ui;
    ViewsState& v = g_views;
    const bool series = v.graph3d_colour_code;
    // Screen points of the row being drawn (entries 1..20; 0 repeats 1) and of
    // the node one row behind.
    std::array<float, 21> point_x{}, point_y{};
    float prev_x = 0, prev_y = 0;
    plat::Color line_colour = 0;

    // The vertical axis and its arrow come first in the key-box colour; the small font stays
    // selected for the axis labels until the end.
    plat::line(59, 681, 59, 180, s.colour_key_box);
    plat::draw("BU5F5H5G5R10l5bu2", s.colour_key_box);
    plat::paint(plat::canvas().cursor_x, plat::canvas().cursor_y, s.colour_grey_80, s.colour_key_box);
    plat::font_select(8);

    // Rows run from i = 19 back to 0, so each row can link to the row drawn just before it, one
    // step further back.
    for (int i = 19; i >= 0; --i) {
        const uint16_t line_style = overboost_style(i, pass);
        const uint16_t behind_style = overboost_style(i + 1, pass);
        for (int j = 0; j <= 19; ++j) {
            // Before its entry is overwritten it still holds node j of row i + 1, the node behind;
            // on the first row it is the zero start value, which the i < 19 guards never draw.
            prev_x = point_x[size_t(j) + 1];
            prev_y = point_y[size_t(j) + 1];
            const float h = height_at(heights, i, j);
            // Each row shifts 0.7 right and up: node i = 10, j = 5, h = 0.5 gives (12, 26), on
            // screen (336, 420).
            point_x[size_t(j) + 1] = float(i * 0.7 + j);
            point_y[size_t(j) + 1] = float(h * 38 + i * 0.7);
            if (j == 0) {
                // Entry 0 repeats entry 1, so the segment at j = 0 is a single point and the row
                // starts at its first node.
                point_x[0] = point_x[1];
                point_y[0] = point_y[1];
            }
            // Whichever index is the load row sets the overboost style and series colour: j for
            // load lines, i for RPM lines; without the colour code the colour follows the height
            // ramp.
            v.overboost_line_style = load_lines ? overboost_style(j, pass) : line_style;
            if (series)
                line_colour = s.series_colours[size_t(load_lines ? j : i)];
            else
                line_colour = load_lines ? load_lines_colour(h) : rpm_lines_colour(h);

            const double x0 = node_x(point_x[size_t(j)]), y0 = node_y(point_y[size_t(j)]);
            const double x1 = node_x(point_x[size_t(j) + 1]),
                         y1 = node_y(point_y[size_t(j) + 1]);
            plat::line(x0, y0, x1, y1, line_colour, v.overboost_line_style);

            // Front row (i = 0): dotted drops to the base at y 681, the base edge between nodes,
            // ticks and labels 1..20, or 20..1 for page 2's RPM lines.
            if (i == 0) {
                plat::line(x1, 681, x1, y1, s.colour_key_box, kDottedLine);
                if (j > 0) plat::line(x0, 681, x1, 681, s.colour_key_box);
                plat::pset(x1 + 2, 681, s.colour_blue);
                plat::draw("ta-156r20ta0", s.colour_blue);
                int label = j + 1;
                if (!load_lines && pass.current_page == 2) label = 20 - j;
                plat::color(s.colour_text);
                plat::print_at(x1 - 24, 693, plat::number_text(label));
            }
            // At the right end each row behind gets a dotted drop to its base, 7 pixels higher per
            // row, a slanted base edge and a label i + 2, or 20 - (i + 1) on page 3's load lines,
            // so with the front row's label they run 1..20 or 20..1.
            if (j == 19) {
                const bool countdown = load_lines && pass.current_page == 3;
                if (i < 19) {
                    const double px = node_x(prev_x), py = node_y(prev_y);
                    const double base_behind = 681 - 7 * (i + 1);
                    plat::line(px, py, px, base_behind, s.colour_key_box, kDottedLine);
                    plat::line(px, base_behind, x1, 681 - 7 * i, s.colour_key_box);
                    plat::pset(60 + 2 + 23 * double(prev_x), base_behind, s.colour_blue);
                    plat::draw("r20", s.colour_blue);
                    plat::color(s.colour_text);
                    plat::print_at(77 + 23 * double(prev_x), 684 - 7 * (i + 1),
                                   plat::number_text(countdown ? 20 - (i + 1) : i + 2));
                }
                if (i == 0) {
                    plat::pset(x1 + 2, 681, s.colour_blue);
                    plat::draw("r20", s.colour_blue);
                    plat::color(s.colour_text);
                    plat::print_at(x1 + 17, 684, plat::number_text(countdown ? 20 : 1));
                }
            }
            if (i < 19) {
                // Link to the node behind: load lines keep the segment's style and colour; RPM
                // lines take row i + 1's style and, with the colour code, row i's series colour.
                uint16_t style = v.overboost_line_style;
                plat::Color c = line_colour;
                if (!load_lines) {
                    style = behind_style;
                    if (series) c = s.series_colours[size_t(i)];
                }
                plat::line(x1, y1, node_x(prev_x), node_y(prev_y), c, style);
            }
        }
    }
    // Font and colour are restored for the text drawn after the graph.
    plat::font_select(14);
    plat::color(s.colour_white);
}

}  // namespace

void draw_graph3d_load_lines(const HeightGrid& heights, const MapPass& pass) { draw_graph3d(heights, true, pass); }
void draw_graph3d_rpm_lines(const HeightGrid& heights, const MapPass& pass) { draw_graph3d(heights, false, pass); }

HeightGrid graph3d_heights(CellValueFn value, float bottom, float top) {
    HeightGrid heights{};
    // Height is (value - bottom) / (top - bottom): bottom 10, top 50, value 30 gives 0.5; only
    // [0..19][0..19] are filled and index 20 stays 0.
    const float span = top - bottom;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) heights[size_t(n)][size_t(p)] = (value(n, p) - bottom) / span;
    return heights;
}

void draw_map_graph_3d(const HeightGrid& heights, bool rpm_lines, const MapPass& pass) {
    // RPM goes on the slant for load lines; the wireframe follows, then the marks, then the
    // legend.
    draw_graph3d_captions(!rpm_lines);
    if (rpm_lines) draw_graph3d_rpm_lines(heights, pass);
    else draw_graph3d_load_lines(heights, pass);
    // The nodes of the RPM lines run [P][19 - N].
    auto mark = [&](int n, int p, plat::Color fill) {
        if (rpm_lines) draw_graph3d_mark(heights, p, 19 - n, fill);
        else draw_graph3d_mark(heights, n, p, fill);
    };
    if (finding_marked_on_page(pass)) mark(pass.finding_n, pass.finding_p, finding_colour(pass));
    if (g_views.map_editor_on) mark(g_views.map_cursor_n, g_views.map_cursor_p, g_ui.colour_violet_alt);
    draw_graph3d_legend(pass);
}

void draw_graph3d_captions(bool rpm_on_slant) {
    const ViewsState& v = g_views;
    const std::string& slant = rpm_on_slant ? v.graph3d_rpm_caption : v.graph3d_pim_caption;
    const std::string& bottom = rpm_on_slant ? v.graph3d_pim_caption : v.graph3d_rpm_caption;
    // Captions print one character at a time; the slanted one steps 10 pixels right and 4.5 up per
    // character.
    for (size_t c = 1; c <= slant.size(); ++c)
        plat::print_at(630 + 10.0 * c, 655 - 4.5 * c, slant.substr(c - 1, 1));
    for (size_t c = 1; c <= bottom.size(); ++c)
        plat::print_at(210 + 10.0 * c, 710, bottom.substr(c - 1, 1));
}

void graph3d_node(const HeightGrid& heights, int i, int j, double& x, double& y) {
    const bool inside = i >= 0 && i <= 19 && j >= 0 && j <= 19;
    // A node outside 0..19 gets height 0 but still a position on the projection.
    const double gx = i * 0.7 + j, gy = (inside ? height_at(heights, i, j) : 0.0f) * 38 + i * 0.7;
    x = node_x(gx);
    y = node_y(gy);
}

void draw_graph3d_mark(const HeightGrid& heights, int i, int j, plat::Color fill) {
    // Cells outside the grid, such as a finding's -1, draw nothing.
    if (i < 0 || i > 19 || j < 0 || j > 19) return;
    double x = 0, y = 0;
    graph3d_node(heights, i, j, x, y);
    draw_filled_mark(x, y, fill);
}

ColourCodeRange colour_code_range(const MapPass& pass) {
    const ViewsState& v = g_views;
    switch (pass.current_page) {
        case 1: return {v.igl_graph_min, v.igl_graph_max};
        case 2: return v.igt_split_view ? ColourCodeRange{v.split_graph_min, v.split_graph_max}
                                              : ColourCodeRange{v.igt_graph_min, v.igt_graph_max};
        case 3: return {v.afr_graph_min, v.afr_graph_max};
        // Wheel power's range starts at 0; any page outside 1..4 gives the empty 0..0 range.
        case 4: return v.fuel_table_mode == FuelTableMode::WheelPower ? ColourCodeRange{0, v.power_graph_max}
                                              : ColourCodeRange{v.fuel_graph_min, v.fuel_graph_max};
        default: return {};
    }
}

std::string colour_code_heading(const MapPass& pass) {
    switch (pass.current_page) {
        case 1: return "IGL Advance Angle       Color code";
        case 2: return g_views.igt_split_view ? "IGT Split Angle         Color code"
                                                    : "IGT Advance Angle       Color code";
        case 3: return "   AFR Target           Color code";
        case 4: return g_views.fuel_table_mode == FuelTableMode::WheelPower ? "Wheel Horsepower (HP)   Color code"
                                                    : "Fuel Injection (ms)     Color code";
        default: return "";
    }
}

std::string colour_code_value_text(const MapPass& pass, int i) {
    const ColourCodeRange r = colour_code_range(pass);
    // Value i steps evenly from bottom (i = 0) to top (i = 19): a range of 0..38 gives 2 per step.
    const double val = double(r.bottom) + (double(r.top) - r.bottom) * i / 19;
    switch (pass.current_page) {
        case 1:
        case 2: return plat::format_picture("###", val) + std::string(1, kDegree);
        case 3: return plat::format_picture("##.#", val);
        case 4: return plat::format_picture(g_views.fuel_table_mode == FuelTableMode::WheelPower ? "###" : "##.##", val);
        default: return "";
    }
}

plat::Color colour_code_sample(int i) {
    // The ramp runs from green (0, 250, 0) at i = 0 to red (255, 0, 0) at i = 19,
    // load_lines_colour at h = i / 19.
    return plat::rgb(255.0 * i / 19, 250 - 250.0 * i / 19, 0);
}

void draw_colour_code_legend(const MapPass& pass) {
    const UiState& s = g_ui;
    draw_map_panel(873, 94, 1185, 736);
    plat::color(s.colour_white);
    plat::locate(s.grid_top_row, s.grid_column_origin + 108);
    plat::print("Graph Legend");
    plat::locate(s.grid_top_row, s.grid_column_origin + 128);
    print_key_hint("C", "] Color code");
    plat::locate(s.grid_row_origin, s.grid_column_origin + 108);
    plat::print(colour_code_heading(pass));
    const int k = g_views.map_editor_on ? 1 : 2;
    for (int i = 0; i < 20; ++i) {
        // Row 19 - i puts i = 0, the bottom value, at the foot of the legend and the top value at
        // its head.
        plat::locate(s.grid_row_origin + 2 + k * (19 - i), s.grid_column_origin + 114);
        plat::print(colour_code_value_text(pass, i));
        const double y = 187 + 14 * k * (19 - i);
        plat::line(1080, y, 1164, y, colour_code_sample(i));
    }
}

void draw_graph3d_legend(const MapPass& pass) {
    // With the colour code set the 3D lines use the series colours, so the load-row legend
    // applies; otherwise the value ramp's legend.
    if (g_views.graph3d_colour_code)
        draw_graph_legend();
    else
        draw_colour_code_legend(pass);
}
