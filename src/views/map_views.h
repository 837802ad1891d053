// The shared views of the four map pages: the table, the 2D graph with one curve
// per load row, the 3D wireframe, and the legends beside them. A page finds its
// range (views/map_ranges.h), then calls these with its own quantity.
#pragma once
#include <functional>
#include <string>

#include "views/map_ranges.h"
#include "views/views_state.h"

// The ignition pages' table: panel, title, view hint, heads and cells.
struct MapTableLayout {
    CellValueFn value = nullptr;
    float lowest = 0, highest = 0;  // colour range (the page's lowest and highest cell)
    std::string title;              // at row grid_top_row, column grid_column_origin + 30
};
void draw_map_table(const MapTableLayout& layout, const MapPass& pass);

// Pieces of the tables that the fuel pages lay out on their own.
// A panel: filled box in colour_panel, its body from 50 pixels below the top in
// colour_panel_light, framed in colour_highlight.
void draw_map_panel(double x1, double y1, double x2, double y2);
// Column heads N01..N20 at row grid_row_origin, column first_col + col_step * i (i = 1..20).
void draw_table_column_heads(int first_col, int col_step);
// Row heads P01..P20 at rows grid_row_origin + 2i, column col.
void draw_table_row_heads(int col);
// The view hint "[Space] Table/ Graph/ 3D" at row grid_top_row, column col.
void draw_view_hint(int col);
// Print one table cell at (row, col) in its value colour, or white on the status
// colour of the finding under the cursor when the cell is that finding's.
void print_table_cell(int n, int p, double row, double col, const std::string& text,
                      plat::Color colour, const MapPass& pass);

// True when the finding under the cursor belongs to the page and is to be shown.
bool finding_marked_on_page(const MapPass& pass);
// The status colour of the finding under the cursor (its cell: pass.finding_n, pass.finding_p).
plat::Color finding_colour(const MapPass& pass);

// The 2D graph of a page's quantity (after draw_map_key_panel).
struct Graph2DLayout {
    CellValueFn value = nullptr;
    GraphRange range;
    float grid_step = 5;             // value step of the horizontal grid and labels
    std::string label_suffix;        // printed after each value label (degree sign ...)
    plat::Color grid_colour = 0;     // 0: colour_key_box
    std::string title;               // at row grid_top_row, column grid_column_origin
    // A finer grid drawn first, from x 69 to 830, without labels (0: none).
    float minor_grid_step = 0;
    plat::Color minor_grid_colour = 0;
    // What the page draws under the curves (after the grid), and over them
    // (after the markers, before the finding and editor cursor marks).
    std::function<void(const GraphRange& range)> underlay;
    std::function<void(const GraphRange& range, const MapPass& pass)> overlay;
};
void draw_map_graph_2d(const Graph2DLayout& layout, const MapPass& pass);
// Screen point of cell (N, P) of a 2D graph.
double graph2d_x(int n, const GraphRange& r);
double graph2d_y(float value, const GraphRange& r);
// The line style of a load row: dashed above the fuel-cut pressure while the
// unit itself limits boost.
uint16_t overboost_style(int p, const MapPass& pass);

// The right-hand legend of the 2D view (and of the 3D view in series colours).
void draw_graph_legend();

// The 3D wireframe over the heights of its 20 x 20 nodes (0..1, filled by the
// page). Load lines follow the load row along j (pages 1, 2 with IGT shown, 3);
// RPM lines follow the RPM cells along j (page 2 split, page 4).
void draw_graph3d_load_lines(const HeightGrid& heights, const MapPass& pass);
void draw_graph3d_rpm_lines(const HeightGrid& heights, const MapPass& pass);
// The two axis captions; rpm_on_slant false swaps them (page 2 split view).
void draw_graph3d_captions(bool rpm_on_slant);
// Screen position of node (i, j) of the 3D projection over the heights.
void graph3d_node(const HeightGrid& heights, int i, int j, double& x, double& y);
// A white circle of radius 5 at node (i, j), filled with the colour.
void draw_graph3d_mark(const HeightGrid& heights, int i, int j, plat::Color fill);
// Heights (value - bottom) / (top - bottom) of a quantity at the nodes [N][P].
HeightGrid graph3d_heights(CellValueFn value, float bottom, float top);
// The 3D graph of a page's quantity under the page's titles: the captions, the
// wireframe (load lines over nodes [N][P], or RPM lines over nodes [P][19 - N]),
// the finding under the cursor, the editor's cursor cell and the legend.
void draw_map_graph_3d(const HeightGrid& heights, bool rpm_lines, const MapPass& pass);
// A white circle of the radius at (x, y), filled from its centre with the colour.
void draw_filled_mark(double x, double y, plat::Color fill, double radius = 5);
// Legend of the value colours of the 3D view.
struct ColourCodeRange {
    float bottom = 0, top = 0;
};
ColourCodeRange colour_code_range(const MapPass& pass);
std::string colour_code_heading(const MapPass& pass);
std::string colour_code_value_text(const MapPass& pass, int i);
plat::Color colour_code_sample(int i);
void draw_colour_code_legend(const MapPass& pass);

// "0#" below 10, "##" from 10: a two-digit cell number.
std::string two_digits(int i);

// The legend beside a 3D graph: the load-row series legend when the colour
// code is off, else the colour-code legend.
void draw_graph3d_legend(const MapPass& pass);
