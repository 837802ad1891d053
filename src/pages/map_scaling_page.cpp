#include "pages/map_scaling_page.h"

#include <cmath>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "mainloop/main_state.h"
#include "pages/page_drawing.h"
#include "pages/pages_state.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "views/map_views.h"

namespace {

using Axis = std::array<float, 20>;

// Midpoint of cells j and j + 1.
double midpoint(const Axis& a, int j) { return a[size_t(j)] + (double(a[size_t(j + 1)]) - a[size_t(j)]) / 2; }

// One bar per cell: from the midpoint with the cell before to the midpoint with
// the cell after, the first from `first_x`, the last to `last_x`.
struct BarChart {
    const Axis& axis;
    double width_per_unit;  // pixels per axis unit
    double first_x, last_x;
    double bottom;          // cell k spans bottom - 11(k + 1) .. bottom - 4 - 11k
};

double bar_left(const BarChart& b, int k) {
    return k == 0 ? b.first_x : 602 + midpoint(b.axis, k - 1) * b.width_per_unit;
}
double bar_right(const BarChart& b, int k) {
    return k == 19 ? b.last_x : 598 + midpoint(b.axis, k) * b.width_per_unit;
}

void print_number_at(double x, double y, double v) { plat::print_at(x, y, plat::number_text(v)); }

void draw_table(float fuel_cut_pressure) {
    const ShellState& s = g_shell;
    const DataFileState& d = g_datafile;
    const int limiter = g_config.car_config.boost_limiter;
    draw_page_panel(15, 94, 530, 736);
    plat::color(s.colour_white);
    locate_t(0, 0);
    plat::print("RPM(N) & PIM(P) Map Scaling");
    locate_r(0, 0);
    plat::print("N(x)");
    locate_r(0, 5);
    plat::print(" RPM");
    locate_r(0, 15);
    plat::print("P(x)");
    locate_r(0, 20);
    plat::print(" PIM");
    plat::color(s.colour_grey_150);
    locate_t(0, 32);
    plat::print("Sea level differential PIM");
    locate_r(0, 29);
    plat::print(std::string("Kg/cm") + kGlyphSquared);
    locate_r(0, 38);
    plat::print("  PSI");
    locate_r(0, 47);
    plat::print("  kPa");
    locate_r(0, 56);
    plat::print(" mmHg");

    for (int i = 0; i < 20; ++i) {
        const double row = 2 + 2 * i;
        const std::string cell = two_digits(i + 1);
        const float pim = d.pim_axis[size_t(i)];
        const bool over = over_boost(pim, fuel_cut_pressure, limiter);
        locate_r(row, 0);
        print_in("N" + cell, s.colour_white);
        locate_r(row, 5);
        print_in(plat::number_text(d.rpm_axis[size_t(i)]) + " ", s.colour_key_green);
        locate_r(row, 15);
        print_in("P" + cell, s.colour_white);
        locate_r(row, 20);
        print_in(plat::number_text(pim) + " ", over ? s.colour_yellow : s.colour_blue);
        const GaugeUnits u = gauge_units(pim);
        plat::color(over ? s.colour_yellow : s.colour_grey_150);
        locate_r(row, 29);
        plat::print(plat::format_picture("+##.##", u.kgcm2));
        locate_r(row, 38);
        plat::print(plat::format_picture("+##.##", u.psi));
        locate_r(row, 47);
        plat::print(plat::format_picture("+###.#", u.kpa));
        locate_r(row, 56);
        plat::print(plat::format_picture("+####", u.mmhg));
    }
}

void draw_rpm_chart() {
    const ShellState& s = g_shell;
    const DataFileState& d = g_datafile;
    const double top = g_pages.scaling_graph_rpm_max;
    draw_page_panel(550, 94, 1185, 404);
    plat::color(s.colour_white);
    locate_t(0, 67);
    plat::print("N Cells Scaling vs RPM ");
    plat::color(s.colour_text);
    locate_t(0, 121);
    plat::print("Max mappable RPM:" + plat::number_text(highest_mappable(d.rpm_axis)) + " ");
    plat::color(s.colour_white);
    plat::font_select(10);
    for (int i = 1; i <= 20; ++i) plat::print_at(567, 372 - 11 * i, "N" + plat::number_text(i));
    for (int i = 0; i <= 20; ++i) plat::line(560, 370 - 11 * i, 1170, 370 - 11 * i, s.colour_grey_80);
    plat::line(560, 150, 560, 370, s.colour_grey_80);
    for (int i = 0; i <= 10; ++i) print_number_at(592 + 52 * i, 380, std::floor(i * top / 10));
    for (int i = 0; i <= 20; i += 2) plat::line(600 + 26 * i, 150, 600 + 26 * i, 375, s.colour_grey_80);
    for (int i = 1; i <= 21; i += 2) plat::line(600 + 26 * i, 150, 600 + 26 * i, 370, s.colour_key_box);
    const BarChart bars{d.rpm_axis, 10 / top * 52, 602, 1170, 372};
    for (int k = 0; k < 20; ++k)
        plat::box(bar_left(bars, k), 372 - 11 * (k + 1), bar_right(bars, k), 368 - 11 * k, s.colour_key_green,
                  true);
    plat::font_select(14);
}

void draw_load_chart(float fuel_cut_pressure) {
    const ShellState& s = g_shell;
    const DataFileState& d = g_datafile;
    const int limiter = g_config.car_config.boost_limiter;
    const double top = g_pages.scaling_graph_pim_max;
    constexpr uint16_t kDashed = 0xCCCC;
    draw_page_panel(550, 426, 1185, 736);
    plat::color(s.colour_white);
    locate_t(24, 67);
    plat::print("P Cells Scaling vs PIM");
    plat::color(s.colour_text);
    locate_t(24, 120);
    plat::print("Max mappable PIM:" + plat::number_text(highest_mappable(d.pim_axis)) + " ");
    if (over_boost(d.pim_axis[19], fuel_cut_pressure, limiter)) {
        locate_t(24, 96);
        plat::print("Overboost region");
        plat::box(784, 445, 926, 464, s.colour_yellow, false, kDashed);
    }
    plat::color(s.colour_white);
    plat::font_select(10);
    for (int i = 1; i <= 20; ++i) plat::print_at(567, 702 - 11 * i, "P" + plat::number_text(i));
    for (int i = 0; i <= 20; ++i) plat::line(560, 700 - 11 * i, 1170, 700 - 11 * i, s.colour_grey_80);
    plat::line(560, 480, 560, 700, s.colour_grey_80);
    for (int i = 0; i <= 12; ++i) print_number_at(592 + 43.3 * i, 710, std::floor(i * top / 12));
    for (int i = 0; i <= 24; i += 2) plat::line(600 + 21.65 * i, 480, 600 + 21.65 * i, 705, s.colour_grey_80);
    for (int i = 1; i <= 25; i += 2) plat::line(600 + 21.65 * i, 480, 600 + 21.65 * i, 700, s.colour_key_box);
    const BarChart bars{d.pim_axis, 12 / top * 43.3, 602, 1169.56, 702};
    for (int k = 0; k < 20; ++k) {
        const double x1 = bar_left(bars, k), x2 = bar_right(bars, k);
        const double y1 = 702 - 11 * (k + 1), y2 = 698 - 11 * k;
        if (k > 0 && over_boost(d.pim_axis[size_t(k)], fuel_cut_pressure, limiter))
            plat::box(x1, y1, x2, y2, s.colour_yellow, false, kDashed);
        else
            plat::box(x1, y1, x2, y2, s.colour_blue, true);
    }
    plat::font_select(14);
}

}  // namespace

float highest_mappable(const Axis& a) {
    return float(std::floor(a[19] + (double(a[19]) - a[18]) / 2));
}

float scaling_graph_max(const Axis& a) {
    double top = 0;
    for (float v : a)
        if (v > top) top = v;
    return top == 0 ? 1000.0f : float(top);
}

GaugeUnits gauge_units(double pim) {
    const double gauge = pim - 10332.3;
    return {gauge / 10000, gauge * 0.001422, gauge * 0.00980665, gauge * 0.073556};
}

bool over_boost(float pim, float fuel_cut_pressure, int boost_limiter) {
    return pim > fuel_cut_pressure && boost_limiter == 0;
}

void show_map_scaling_page() {
    const float fuel_cut = g_main.fuel_cut_pressure;
    draw_table(fuel_cut);
    g_pages.scaling_graph_rpm_max = scaling_graph_max(g_datafile.rpm_axis);
    g_pages.scaling_graph_pim_max = scaling_graph_max(g_datafile.pim_axis);
    draw_rpm_chart();
    draw_load_chart(fuel_cut);
    plat::color(g_shell.colour_white);
}
