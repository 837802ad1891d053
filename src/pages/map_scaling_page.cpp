/*
 * Draws settings page 5: a table of the 20 RPM and 20 load break points, each load also shown as
 * gauge pressure, and two bar charts of the band each cell covers. show_map_scaling_page
 * recomputes both chart scales into g_pages on every pass before the charts read them. over_boost
 * decides the yellow colouring in the table and the dashed bars in the load chart from the same
 * fuel-cut pressure and boost_limiter setting. The page has no findings to raise.
 */
#include "pages/map_scaling_page.h"

#include <cmath>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "pages/page_panels.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/ui_state.h"
#include "views/map_views.h"

namespace {

using Axis = std::array<float, 20>;

// Midpoint of cells j and j + 1.
double midpoint(const Axis& a, int j) { return a[size_t(j)] + (double(a[size_t(j + 1)]) - a[size_t(j)]) / 2; }

// Prints a number at a pixel position in the current colour.
void print_number_at(double x, double y, double v) { plat::print_at(x, y, plat::number_text(v)); }

// One row per break point, rows 2 + 2i from grid_row_origin. A load that is over boost turns
// yellow together with its four gauge columns.
void draw_table(float fuel_cut_pressure) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const bool limiter = g_config.car_config.boost_limiter;
    draw_page_panel(15, 94, 530, 736);
    plat::color(s.colour_white);
    print_top(0, 0, "RPM(N) & PIM(P) Map Scaling");
    print_origin(0, 0, "N(x)");
    print_origin(0, 5, " RPM");
    print_origin(0, 15, "P(x)");
    print_origin(0, 20, " PIM");
    plat::color(s.colour_grey_150);
    print_top(0, 32, "Sea level differential PIM");
    print_origin(0, 29, std::string("Kg/cm") + kGlyphSquared);
    print_origin(0, 38, "  PSI");
    print_origin(0, 47, "  kPa");
    print_origin(0, 56, " mmHg");

    for (int i = 0; i < 20; ++i) {
        const double row = 2 + 2 * i;
        const std::string cell = two_digits(i + 1);
        const float pim = d.pim_axis[size_t(i)];
        const bool over = over_boost(pim, fuel_cut_pressure, limiter);
        locate_origin(row, 0);
        print_coloured("N" + cell, s.colour_white);
        locate_origin(row, 5);
        print_coloured(plat::number_text(d.rpm_axis[size_t(i)]) + " ", s.colour_key_green);
        locate_origin(row, 15);
        print_coloured("P" + cell, s.colour_white);
        locate_origin(row, 20);
        print_coloured(plat::number_text(pim) + " ", over ? s.colour_yellow : s.colour_blue);
        const GaugeUnits u = gauge_units(pim);
        plat::color(over ? s.colour_yellow : s.colour_grey_150);
        print_origin(row, 29, plat::format_picture("+##.##", u.kgcm2));
        print_origin(row, 38, plat::format_picture("+##.##", u.psi));
        print_origin(row, 47, plat::format_picture("+###.#", u.kpa));
        print_origin(row, 56, plat::format_picture("+####", u.mmhg));
    }
}

// One axis chart: a row of cell labels and a bar per cell, from the midpoint
// with the cell before to the midpoint with the cell after, over a grid of
// `divisions` value steps.
struct AxisChart {
    const Axis& axis;
    double top;               // the chart's scale (largest value)
    double panel_y;           // top of the panel
    int title_row;            // rows below grid_top_row
    const char* title;
    // Column of the "Max mappable" text on the title row.
    int max_col;
    const char* max_label;
    char letter;              // 'N' or 'P'
    double base;              // y of the lowest grid line
    // How many value steps the horizontal axis is split into.
    int divisions;
    double division_width;    // pixels per value step
    double last_x;            // right end of the last bar
    plat::Color bar_colour;
    std::array<bool, 20> over_boost{};  // cells drawn as dashed outlines
    bool over_boost_label = false;
};

// The panel is 310 pixels tall. The 20 cell rows are 11 pixels apart upward from `base`, so the
// grid top is base - 220.
void draw_axis_chart(const AxisChart& c) {
    const UiState& s = g_ui;
    constexpr uint16_t kDashed = 0xCCCC;
    draw_page_panel(550, c.panel_y, 1185, c.panel_y + 310);
    plat::color(s.colour_white);
    print_top(c.title_row, 67, c.title);
    plat::color(s.colour_text);
    print_top(c.title_row, c.max_col, c.max_label + plat::number_text(highest_mappable(c.axis)) + " ");
    if (c.over_boost_label) {
        print_top(c.title_row, 96, "Overboost region");
        // The dashed outline next to the label is fixed in place, at the load chart's title row.
        plat::box(784, 445, 926, 464, s.colour_yellow, false, kDashed);
    }
    plat::color(s.colour_white);
    plat::font_select(10);
    const double base = c.base, grid_top = c.base - 220, half = c.division_width / 2;
    for (int i = 1; i <= 20; ++i) plat::print_at(567, base + 2 - 11 * i, c.letter + plat::number_text(i));
    for (int i = 0; i <= 20; ++i) plat::line(560, base - 11 * i, 1170, base - 11 * i, s.colour_grey_80);
    plat::line(560, grid_top, 560, base, s.colour_grey_80);
    for (int i = 0; i <= c.divisions; ++i)
        print_number_at(592 + c.division_width * i, base + 10, std::floor(i * c.top / c.divisions));
    // Even steps of half a division are the division lines, grey, running 5 pixels below the base
    // as ticks. The odd steps between them are drawn in colour_key_box.
    for (int i = 0; i <= 2 * c.divisions; i += 2) plat::line(600 + half * i, grid_top, 600 + half * i, base + 5, s.colour_grey_80);
    for (int i = 1; i <= 2 * c.divisions + 1; i += 2) plat::line(600 + half * i, grid_top, 600 + half * i, base, s.colour_key_box);
    // Pixels per axis unit. For example, 10 divisions of 52 pixels over a top of 8000 gives 0.065
    // pixels per RPM.
    const double per_unit = c.divisions / c.top * c.division_width;
    for (int k = 0; k < 20; ++k) {
        // A bar runs from the midpoint with the previous break point to the midpoint with the
        // next, with 2 pixels left clear at each end. Cell 0 starts at x 602 (value 0) and cell 19
        // ends at last_x.
        const double x1 = k == 0 ? 602 : 602 + midpoint(c.axis, k - 1) * per_unit;
        const double x2 = k == 19 ? c.last_x : 598 + midpoint(c.axis, k) * per_unit;
        // Each bar is 7 pixels tall inside its 11-pixel row.
        const double y1 = base + 2 - 11 * (k + 1), y2 = base - 2 - 11 * k;
        if (c.over_boost[size_t(k)])
            plat::box(x1, y1, x2, y2, s.colour_yellow, false, kDashed);
        else
            plat::box(x1, y1, x2, y2, c.bar_colour, true);
    }
    plat::font_select(14);
}

}  // namespace

// For example, break points 6500 and 7000 give 7000 + 250 = 7250.
float highest_mappable(const Axis& a) {
    return float(std::floor(a[19] + (double(a[19]) - a[18]) / 2));
}

float scaling_graph_max(const Axis& a) {
    double top = 0;
    // The search starts at 0, so negative values never raise the scale. An axis with nothing above
    // 0 gets 1000, which keeps the divisions in draw_axis_chart from dividing by zero.
    for (float v : a)
        if (v > top) top = v;
    return top == 0 ? 1000.0f : float(top);
}

GaugeUnits gauge_units(double pim) {
    // 10332.3 kg/m² is one standard atmosphere. For example, a load of 20332.3 gives 1.00 kg/cm²,
    // 14.22 psi, 98.07 kPa and 735.56 mmHg.
    const double gauge = pim - 10332.3;
    return {gauge / 10000, gauge * 0.001422, gauge * 0.00980665, gauge * 0.073556};
}

bool over_boost(float pim, float fuel_cut_pressure, bool external_limiter) {
    // True only when boost_limiter is false. A load of 15000 over a fuel cut of 14000 counts, but
    // never with the limiter set.
    return pim > fuel_cut_pressure && !external_limiter;
}

void show_map_scaling_page(PagePass& pass) {
    const float fuel_cut = pass.map.fuel_cut_pressure;
    draw_table(fuel_cut);
    // The scales are stored in g_pages before the charts below read them back from there.
    g_pages.scaling_graph_rpm_max = scaling_graph_max(g_datafile.rpm_axis);
    g_pages.scaling_graph_pim_max = scaling_graph_max(g_datafile.pim_axis);
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const PagesState& g = g_pages;
    // RPM chart: 10 divisions of 52 pixels. Load chart: 12 of 43.3. Both grids span about 520
    // pixels from x 600. The RPM chart keeps every over_boost flag false.
    draw_axis_chart({d.rpm_axis, g.scaling_graph_rpm_max, 94, 0, "N Cells Scaling vs RPM ", 121,
                     "Max mappable RPM:", 'N', 370, 10, 52, 1170, s.colour_key_green});
    AxisChart load{d.pim_axis, g.scaling_graph_pim_max, 426, 24, "P Cells Scaling vs PIM", 120,
                   "Max mappable PIM:", 'P', 700, 12, 43.3, 1169.56, s.colour_blue};
    const bool limiter = g_config.car_config.boost_limiter;
    // Cell 0 is always a filled bar.
    for (int k = 1; k < 20; ++k) load.over_boost[size_t(k)] = over_boost(d.pim_axis[size_t(k)], fuel_cut, limiter);
    // The "Overboost region" label appears only when the last load break point is over boost.
    load.over_boost_label = over_boost(d.pim_axis[19], fuel_cut, limiter);
    draw_axis_chart(load);
    plat::color(g_ui.colour_white);
}
