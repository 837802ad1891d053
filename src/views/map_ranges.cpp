/*
 * Finds the lowest and highest cell of each 20 by 20 map, turns those extremes into graph ranges
 * with a pixel scale, and stores both in g_views for the views to read. The igl, igt, AFR and fuel
 * updates scan the working map through a per-cell value function, hand the extremes to a
 * round_*_range function that sets the grid step and widens an empty range, then copy the result
 * with store_graph_range. The power update takes its maximum from the caller instead of scanning.
 * The file also holds the per-cell conversions, such as split, AFR, effective pulse, wheel power
 * and injector duty, and the colour and coordinate helpers the graphs draw with.
 */
#include "views/map_ranges.h"

#include <cmath>

#include "datafile/datafile_state.h"
#include "platform/numbers.h"
#include "views/views_state.h"

// Starting from the given ends means a cell can only widen the range. NaN cells fail both
// comparisons and are skipped.
CellRange find_cell_range(CellValueFn value, float start_low, float start_high) {
    CellRange r{start_low, start_high};
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            const float v = value(n, p);
            if (v < r.lowest) r.lowest = v;
            if (v > r.highest) r.highest = v;
        }
    return r;
}

float graph_y_scale(float bottom, float top, float grid_step) {
    const float span = top - bottom;
    // For example, bottom 10 and top 50 give kGraphHeight / 40 pixels per unit. A span that is
    // zero, negative or not finite uses one grid step as the span, or 1 if the step is not
    // positive.
    if (std::isfinite(span) && span > 0) return kGraphHeight / span;
    return kGraphHeight / (grid_step > 0 ? grid_step : 1.0f);
}

namespace {

// Holds a range end to a finite value so that no infinity reaches a pixel.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// A bottom that is not finite becomes 0, and a top that is not finite becomes bottom plus one grid
// step. x_step keeps the GraphRange default.
GraphRange make_range(double bottom, double top, float grid_step) {
    GraphRange g;
    g.bottom = finite_or(float(bottom), 0);
    g.top = finite_or(float(top), g.bottom + grid_step);
    g.y_scale = graph_y_scale(g.bottom, g.top, grid_step);
    return g;
}

}  // namespace

GraphRange round_advance_range(float lowest, float highest) {
    // Rounds outward to multiples of 5. For example, highest 23.2 gives top 25 and lowest -3 gives
    // bottom -5.
    const double top = std::ceil(double(highest) / 5) * 5 + 0.0;    // + 0.0 turns -0 into 0
    const double bottom = std::floor(double(lowest) / 5) * 5 + 0.0;
    // When the ends coincide, as when every cell is 0, the graph still spans 40.
    return make_range(bottom, top == bottom ? bottom + 40 : top, 5);
}

GraphRange round_split_range(float lowest, float highest) {
    // Pads one unit on each side without rounding.
    return make_range(double(lowest) - 1, double(highest) + 1, 1);
}

GraphRange round_afr_range(float correction_min, float correction_max) {
    // AFR falls as the correction rises, so the top comes from the smallest correction and the
    // bottom from the largest.
    const double top = std::ceil(double(afr_of_correction(correction_min)));
    const double bottom = std::floor(double(afr_of_correction(correction_max)));
    return make_range(bottom, top == bottom ? bottom + 1 : top, 1);
}

GraphRange round_pulse_range(float lowest, float highest) {
    const double top = std::ceil(double(highest));
    const double bottom = std::floor(double(lowest));
    // Equal rounded ends fall back to a span of 20.
    return make_range(bottom, top == bottom ? bottom + 20 : top, 1);
}

GraphRange round_power_range(float max_power) {
    // No power at all still gives the graph one grid step.
    const double top = std::ceil(double(max_power) / 10) * 10;
    // For example, max_power 137 gives top 140. Zero or negative power gives top 10.
    return make_range(0, top > 0 ? top : 10, 10);
}

float igl_value(int n, int p) { return g_datafile.igl_map(n, p); }
float igt_value(int n, int p) { return g_datafile.igt_map(n, p); }
float split_value(int n, int p) { return g_datafile.igl_map(n, p) - g_datafile.igt_map(n, p); }
float split_loaded_value(int n, int p) {
    return g_datafile.igl_map_loaded(n, p) - g_datafile.igt_map_loaded(n, p);
}
// A correction of zero or below yields 0 instead of a division by zero or a negative ratio.
float afr_of_correction(float c) { return c > 0 ? float(14.7 / double(c)) : 0.0f; }
float afr_value(int n, int p) { return afr_of_correction(g_datafile.injector_correction_map(n, p)); }
float afr_loaded_value(int n, int p) {
    return afr_of_correction(g_datafile.injector_correction_map_loaded(n, p));
}
float effective_pulse_value(int n, int p) {
    return g_datafile.base_fuel_map(n, p) * g_datafile.injector_correction_map(n, p);
}
float effective_pulse_loaded_value(int n, int p) {
    return g_datafile.base_fuel_map_loaded(n, p) * g_datafile.injector_correction_map_loaded(n, p);
}

float cell_wheel_power(int n, float b, float c) { return cell_wheel_power(g_datafile, n, b, c); }

float cell_wheel_power(const DataFileState& d, int n, float b, float c) {
    const auto& inj = d.injector_data;
    // An n outside 0..19 uses rpm 0, so the result is 0 rather than a read past rpm_axis.
    const double rpm = (n >= 0 && n < 20) ? d.rpm_axis[size_t(n)] : 0.0;
    return float(double(inj[0]) * inj[6] * b * c * rpm * 2 / 32768 / 10.49 / 0.65 / 1.165 / 60000);
}

float cell_injector_duty(int n, float b, float c) { return cell_injector_duty(g_datafile, n, b, c); }

float cell_injector_duty(const DataFileState& d, int n, float b, float c) {
    const auto& inj = d.injector_data;
    const double rpm = (n >= 0 && n < 20) ? d.rpm_axis[size_t(n)] : 0.0;
    // The added 0.1 keeps the divisor from being zero when both injector entries are zero.
    return float(double(inj[0]) / 32768 * inj[6] * b * c * rpm / (double(inj[6]) + inj[7] + 0.1) / 600);
}

namespace {
// The rounded graph range into the four values a view reads.
void store_graph_range(const GraphRange& g, float& bottom, float& top, float& y_scale, float& x_step) {
    bottom = g.bottom;
    top = g.top;
    y_scale = g.y_scale;
    x_step = g.x_step;
}
}  // namespace

void update_igl_range() {
    ViewsState& v = g_views;
    const CellRange r = find_cell_range(igl_value);
    v.igl_min = r.lowest;
    v.igl_max = r.highest;
    const GraphRange g = round_advance_range(r.lowest, r.highest);
    store_graph_range(g, v.igl_graph_min, v.igl_graph_max, v.igl_graph_y_scale, v.igl_graph_x_step);
}

void update_igt_ranges() {
    ViewsState& v = g_views;
    const CellRange t = find_cell_range(igt_value);
    const CellRange s = find_cell_range(split_value);
    v.igt_min = t.lowest;
    v.igt_max = t.highest;
    v.split_min = s.lowest;
    v.split_max = s.highest;
    const GraphRange gt = round_advance_range(t.lowest, t.highest);
    store_graph_range(gt, v.igt_graph_min, v.igt_graph_max, v.igt_graph_y_scale, v.igt_graph_x_step);
    const GraphRange gs = round_split_range(s.lowest, s.highest);
    store_graph_range(gs, v.split_graph_min, v.split_graph_max, v.split_graph_y_scale, v.split_graph_x_step);
}

void update_afr_range() {
    ViewsState& v = g_views;
    const CellRange c =
        find_cell_range([](int n, int p) { return g_datafile.injector_correction_map(n, p); });
    v.injector_correction_min = c.lowest;
    v.injector_correction_max = c.highest;
    const GraphRange g = round_afr_range(c.lowest, c.highest);
    store_graph_range(g, v.afr_graph_min, v.afr_graph_max, v.afr_graph_y_scale, v.afr_graph_x_step);
}

void update_fuel_range() {
    ViewsState& v = g_views;
    // With starting ends of 100 and 0, the lowest stays 100 if every cell is above 100.
    const CellRange e = find_cell_range(effective_pulse_value, 100, 0);
    v.effective_pulse_min = e.lowest;
    v.effective_pulse_max = e.highest;
    const GraphRange g = round_pulse_range(e.lowest, e.highest);
    store_graph_range(g, v.fuel_graph_min, v.fuel_graph_max, v.fuel_graph_y_scale, v.fuel_graph_x_step);
}

// The bottom is always 0, so only the top and the scale are stored.
void update_power_range(float max_power) {
    ViewsState& v = g_views;
    v.max_power = max_power;
    const GraphRange g = round_power_range(max_power);
    v.power_graph_max = g.top;
    v.power_graph_y_scale = g.y_scale;
}

plat::Color value_colour(float value, float lowest, float highest) {
    // The extra 0.01 keeps the span positive when all cells are equal, giving t = 0. For example,
    // lowest 10, highest 20 and value 15 give t ≈ 0.4995.
    const double span = double(highest) + 0.01 - double(lowest);
    double t = (span > 0 && std::isfinite(span)) ? (double(value) - lowest) / span : 0.0;
    if (!std::isfinite(t)) t = 0;
    return plat::rgb(155 + 100 * t, 255 - 255 * t, 0);
}

plat::Color load_lines_colour(float h) {
    // Any h that is not finite is drawn as 0.
    const double x = std::isfinite(h) ? h : 0.0;
    return plat::rgb(255 * x, 250 - 250 * x, 0);
}

plat::Color rpm_lines_colour(float h) {
    const double x = std::isfinite(h) ? h : 0.0;
    return plat::rgb(250 * x + 35, 200 - 200 * x, 0);
}

int change_tint(float ratio) {
    const double a = std::fabs(double(ratio));
    // The negated test also sends NaN to 200. For example, ratio 0.025 gives 200 - 150 × 0.5 =
    // 125, and ratio 0 gives 50.
    if (!(a <= 0.05)) return 200;
    return int(plat::round_even(200 - 150 * (1 - a / 0.05)));
}

// Keeps drawing coordinates within ±1e6 and maps NaN and infinity to 0.
double safe_coord(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > 1e6) return 1e6;
    if (v < -1e6) return -1e6;
    return v;
}
