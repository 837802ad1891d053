/*
 * Draws settings page 8: working tables and graphs of the coolant warm-up, fuel temperature and
 * air temperature injection factors, and two protect tables read straight from raw record bytes.
 * It also runs this page's checks. show_fuel_factor_page is the per-pass entry. It calls
 * settle_keys, draws every panel, then runs fuel_factor_checks on working_check_data. Each check
 * function returns at once unless pass.checks_due is set; otherwise it appends findings that carry
 * a proposed value for one row. fuel_factor_change applies or reverts one such finding by writing
 * into the working table through factor_element, and keeps the warm-up merge flags in g_pages in
 * step.
 */
#include "pages/fuel_factor_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "pages/findings.h"
#include "pages/page_marks.h"
#include "pages/page_panels.h"
#include "pages/page_table.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "pages/settle.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/ui_state.h"

namespace {

// The page number stored in each finding's page field and passed to the marking helpers.
constexpr int kPage = 8;
const std::string kDegreeSign(1, kDegree);
const std::string kSquaredSign(1, kGlyphSquared);

// ---- Tables, tweaks and undo ------------------------------------------------

// The working value a finding names, or its loaded copy; nullptr when the item
// or row lies outside the page's tables.
float* factor_element(int item, int row, bool loaded) {
    // The row is checked against the working array's size only, and that bound is used for the
    // loaded copy too.
    DataFileState& d = g_datafile;
    // An item other than the four factor columns gives nullptr, as does a negative row or one past
    // the end.
    auto pick = [&](auto& working, auto& as_loaded) -> float* {
        if (row < 0 || row >= int(working.size())) return nullptr;
        return loaded ? &as_loaded[size_t(row)] : &working[size_t(row)];
    };
    switch (item) {
        case FactorWarmUpLow: return pick(d.water_temp_factor_low_pim, d.water_temp_factor_low_pim_loaded);
        case FactorWarmUpHigh: return pick(d.water_temp_factor_high_pim, d.water_temp_factor_high_pim_loaded);
        case FactorFuelTemp: return pick(d.fuel_temp_factor, d.fuel_temp_factor_loaded);
        case FactorAirTemp: return pick(d.air_temp_factor, d.air_temp_factor_loaded);
        default: return nullptr;
    }
}

void set_merge_request(int item, int row, bool flag) {
    // Only row 0 of the two warm-up columns carries a merge request; every other item or row
    // leaves the flags alone.
    if (row != 0) return;
    if (item == FactorWarmUpLow) g_pages.water_factor_merge_low = flag;
    if (item == FactorWarmUpHigh) g_pages.water_factor_merge_high = flag;
}

// ---- Checks -----------------------------------------------------------------

std::string temperature_text(float celsius) { return plat::number_text(celsius) + kDegreeSign + "C"; }

// ---- Drawing ----------------------------------------------------------------

// `text` at `row` and column `col` from the grid origin, in `colour`.
void print_at_cell(double row, double col, const std::string& text, plat::Color colour) {
    print_page_text(row, origin_col(col), text, colour);
}

// A temperature at col from the grid origin, degrees F 7 columns on.
void print_temperature_at(double row, double col, double celsius) {
    // The same value in degrees F is printed 7 columns to the right of the Celsius value.
    print_temperature(row, origin_col(col), origin_col(col + 7), celsius, false);
}

std::string temperature_head() { return "T " + kDegreeSign + "C    (" + kDegreeSign + "F)"; }

// The bounds are inclusive. Example: 5000 is "Idling PIM", 12000 is "Low Boost PIM", 15001 is
// "High Boost PIM".
const char* pim_class(double pim) {
    if (pim <= 5000) return "Idling PIM";
    if (pim <= 15000) return "Low Boost PIM";
    return "High Boost PIM";
}

// A footer line of a PIM break point: label at col, value, unit and class.
void print_pim_line(double row, double col, const char* label, double pim, double value_col, double unit_col,
                    double class_col) {
    const plat::Color w = g_ui.colour_white;
    print_at_cell(row, col, label, w);
    print_at_cell(row, value_col, plat::number_text(pim) + " ", w);
    print_at_cell(row, unit_col, "Kg/m" + kSquaredSign, w);
    print_at_cell(row, class_col, pim_class(pim), w);
}

// A table panel: body from 50 pixels below the top, footer band over the last
// 40 pixels.
void table_panel(double x1, double y1, double x2, double y2) {
    draw_page_panel(x1, y1, x2, y2, y1 + 50, y2);
    // The footer band is filled first and the highlight outline is drawn last, so the outline
    // shows over the fill.
    plat::box(x1, y2 - 40, x2, y2, g_ui.colour_panel, true);
    plat::box(x1, y1, x2, y2, g_ui.colour_highlight);
}

void print_title(double row, double col, const char* title) {
    print_at_cell(row, col, title, g_ui.colour_white);
}

// Three decimals, e.g. 1.25 prints as 1.250.
std::string factor_text(double f) { return plat::format_picture("#.###", f); }

// The head of a table with a low and a high PIM column: the temperature at
// col, the columns 15 and 30 further on.
void print_pim_heads(double row, double col) {
    const plat::Color w = g_ui.colour_white;
    print_at_cell(row, col, temperature_head(), w);
    print_at_cell(row, col + 15, "Inj @ PIM LO", w);
    print_at_cell(row, col + 30, "Inj @ PIM HI", w);
}

// A factor column of a working table: the item its findings name, its values
// by temperature point, its column and colour.
struct FactorColumn {
    int item;
    const float* factors;
    double col;
    plat::Color colour;
};

// The rows of a working table, the last temperature point on top, from two
// rows under the head: the temperature at temp_col, then each column's factor.
void print_working_rows(const PagePass& pass, const float* temps, int count, double temp_col,
                        std::initializer_list<FactorColumn> columns) {
    // Rows go from the last point down, so the last point lands two rows under the head. With
    // count 6, r=5 prints at origin row 2 and r=0 at origin row 7.
    for (int r = count - 1; r >= 0; --r) {
        const double row = origin_row(2 + (count - 1 - r));
        print_temperature_at(row, temp_col, temps[r]);
        for (const FactorColumn& c : columns)
            print_page_value(row, origin_col(c.col), factor_text(c.factors[r]), c.colour,
                             item_marked(pass, kPage, c.item, r));
    }
}

void draw_warm_up_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    table_panel(15, 94, 391, 314);
    print_title(s.grid_top_row, 0, " Injection factor vs Coolant Temp - Warm up");
    print_pim_heads(origin_row(0), 1);
    // Both warm-up columns use the six coolant temperature points from g_pages.
    print_working_rows(pass, g_pages.coolant_temp_points.data(), 6, 1,
                       {{FactorWarmUpLow, d.water_temp_factor_low_pim.data(), 20, s.colour_key_green},
                        {FactorWarmUpHigh, d.water_temp_factor_high_pim.data(), 35, s.colour_blue}});
    // The two PIM break points sit under the table, at origin rows 9 and 10.
    print_pim_line(origin_row(9), 1, "PIM LO", d.water_temp_pim_low, 14, 21, 30);
    print_pim_line(origin_row(10), 1, "PIM HI", d.water_temp_pim_high, 14, 21, 30);
    plat::color(s.colour_white);
}

// Protect-table values straight from the record text; a byte the record
// lacks shows nothing.
struct ProtectByte {
    // A negative raw value means the record lacks the byte. The present() checks before printing
    // are what make such a cell stay empty.
    int raw;
    bool present() const { return raw >= 0; }
    double temperature() const { return raw - 80.0; }
    double factor() const { return (raw - 128.0) / 128 + 1; }
    // Worked values: raw 100 is 20 degrees C, raw 160 is factor (32/128)+1 = 1.25, raw 20 is PIM
    // 5120, which pim_class calls "Low Boost PIM".
    double pim() const { return raw * 256.0; }
};

ProtectByte protect_byte(const char* id, int n) {
    return {record_byte(record_of(g_datafile, id), n)};
}

// One protect row: temperature, "1.000" at the low column and the factor at
// the high column.
void print_protect_row(double row, double col, ProtectByte temp, ProtectByte factor, double low_col,
                       double high_col) {
    const UiState& s = g_ui;
    if (temp.present()) print_temperature_at(row, col, temp.temperature());
    // The low PIM column prints 1.000 whether or not the record holds the row's bytes.
    print_at_cell(row, low_col, "1.000", s.colour_white);
    if (factor.present()) print_at_cell(row, high_col, factor_text(factor.factor()), s.colour_white);
}

void print_protect_pim(double row, double col, const char* label, ProtectByte b, double value_col,
                       double unit_col, double class_col) {
    if (b.present()) print_pim_line(row, col, label, b.pim(), value_col, unit_col, class_col);
}

void draw_coolant_protect_table() {
    const UiState& s = g_ui;
    table_panel(15, 556, 391, 736);
    print_title(s.grid_top_row + 33, 0, " Injection factor vs Coolant Temp - Protect");
    print_pim_heads(origin_row(33), 1);
    // Bytes 0 and 1 fill the lower row 36 and bytes 2 and 3 the row above. PIM LO comes from byte
    // 5 and PIM HI from byte 4.
    print_protect_row(origin_row(36), 1, protect_byte("90", 0), protect_byte("90", 1), 20, 35);
    print_protect_row(origin_row(35), 1, protect_byte("90", 2), protect_byte("90", 3), 20, 35);
    print_protect_pim(origin_row(39), 1, "PIM LO", protect_byte("90", 5), 14, 21, 30);
    print_protect_pim(origin_row(40), 1, "PIM HI", protect_byte("90", 4), 14, 21, 30);
    plat::color(s.colour_white);
}

void draw_air_temp_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    table_panel(809, 94, 1185, 314);
    print_title(s.grid_top_row, 99, "   Injection factor vs Air Temp - Working");
    print_at_cell(origin_row(0), 109, temperature_head(), s.colour_white);
    print_at_cell(origin_row(0), 130, "Inj", s.colour_white);
    // The air table prints its rows against the coolant temperature points too; it has no points
    // of its own.
    print_working_rows(pass, g_pages.coolant_temp_points.data(), 6, 109,
                       {{FactorAirTemp, d.air_temp_factor.data(), 129, s.colour_white}});
    // A zero iat_sensor_location reads as the stock location.
    print_at_cell(origin_row(10), 99,
                  std::string("Your IAT is configured at ") +
                      (!g_config.car_config.iat_sensor_location ? "its stock location" : "pre intake location"),
                  s.colour_grey_150);
    plat::color(s.colour_white);
}

void draw_air_protect_table() {
    const UiState& s = g_ui;
    table_panel(809, 556, 1185, 736);
    print_title(s.grid_top_row + 33, 99, "   Injection factor vs Air Temp - Protect");
    print_pim_heads(origin_row(33), 100);
    for (int k = 0; k < 3; ++k)
        print_protect_row(origin_row(37 - k), 100, protect_byte("91", 2 * k), protect_byte("91", 2 * k + 1), 119, 134);
    print_protect_pim(origin_row(39), 100, "PIM LO", protect_byte("91", 7), 113, 120, 129);
    print_protect_pim(origin_row(40), 100, "PIM HI", protect_byte("91", 6), 113, 120, 129);
    plat::color(s.colour_white);
}

void draw_fuel_temp_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const CarConfig& c = g_config.car_config;
    table_panel(412, 94, 788, 314);
    print_title(s.grid_top_row, 51, " Injection factor vs Fuel Temp - Working");
    print_at_cell(origin_row(0), 59, temperature_head(), s.colour_white);
    print_at_cell(origin_row(0), 78, "Inj", s.colour_white);
    print_working_rows(pass, d.fuel_temp_points.data(), 3, 59,
                       {{FactorFuelTemp, d.fuel_temp_factor.data(), 78, s.colour_white}});
    // The same two flags switch check_fuel_temp_factors to its no-sensor branch.
    const bool disabled = c.fuel_rail_temp_sensor || c.fc3s_model;
    print_at_cell(origin_row(10), 53, std::string("Your fuel rail temp sensor is ") + (disabled ? "disabled" : "enabled"),
                  s.colour_grey_150);
    plat::color(s.colour_white);
}

// ---- Graphs -----------------------------------------------------------------

constexpr double kPlotTop = 389, kPlotBottom = 509, kPlotWidth = 316;
// 316 pixels over 130 degrees, about 2.43 pixels a degree, so -40 lies on the plot origin and 90
// on its right edge.
constexpr double kPixelsPerDegree = 316.0 / 130;  // -40 to 90 degrees C

// The y range of a graph, in units of factor x 10.
struct YRange {
    double min = 0, max = 0, scale = 0;
    // Example: min 10, scale 12 and factor 1.5 give 509 - (15 - 10) * 12 = 449.
    double y(double factor, double bottom = kPlotBottom) const { return bottom - (factor * 10 - min) * scale; }
};

void graph_panel(double x1, double x2, double plot_x1, double plot_x2, int title_col, const char* title) {
    draw_page_panel(x1, 335, x2, 535, 380, 535);
    plat::box(plot_x1, kPlotTop, plot_x2, kPlotBottom, g_ui.colour_grey_80);
    print_title(g_ui.grid_top_row + 17, title_col, title);
}

// X grid and labels of the coolant and air graphs: -40 to 90 degrees C.
void temperature_x_axis(double origin, double label_col) {
    const UiState& s = g_ui;
    for (int t = -40; t <= 90; t += 10) {
        // t = 90 gives (90 + 40) * kPixelsPerDegree = 316, the plot's right edge.
        const double x = origin + (t + 40) * kPixelsPerDegree;
        plat::line(x, kPlotTop, x, kPlotBottom, s.colour_grey_80);
    }
    plat::font_select(10);
    plat::color(s.colour_white);
    for (int i = 1; i <= 14; ++i) {
        // i = 1..14 gives labels -40 up to 90, one per grid line.
        const int t = -50 + 10 * i;
        plat::locate(s.grid_row_origin + 41, s.grid_column_origin + label_col + i * 10 * kPixelsPerDegree / 6);
        // A zero label uses the shorter picture.
        plat::print(plat::format_picture(t == 0 ? "+#" : "+##", t));
    }
    plat::font_select(14);
}

// The rounded-out range of a set of factors: x 100 / 5 rounded, x 0.5.
YRange half_step_range(double largest, double smallest) {
    YRange r;
    // The result is in factor x 10 units, rounded outward to halves. Example: largest 1.27 gives
    // ceil(25.4) * 0.5 = 13, that is 1.30. Smallest 1.00 gives 10. A largest of 0 or below falls
    // back to 20.
    r.max = largest <= 0 ? 20 : std::ceil(largest * 100 / 5) * 0.5;
    r.min = std::floor(smallest / 5 * 100) * 0.5;
    // Equal ends would give a zero span and a division by zero in the scale, so the top is raised
    // by one unit.
    if (r.max == r.min) r.max = r.min + 1;
    return r;
}

// Y grid lines from `first` in steps of `step` while within `last`, each from
// x_of(v) to the plot's right edge, labelled with label(v) ending at label_x.
template <class StartX, class Label>
void y_grid(const YRange& r, double first, double step, double last, StartX x_of, double right, double label_x,
            Label label) {
    const UiState& s = g_ui;
    plat::font_select(10);
    plat::color(s.colour_white);
    // At most 64 lines; the loop stops at the first value above last.
    for (int i = 0; i < 64; ++i) {
        const double v = first + i * step;
        if (v > last) break;
        // The same mapping as YRange::y with the default bottom.
        const double y = kPlotBottom - (v - r.min) * r.scale;
        plat::line(x_of(v), y, right, y, s.colour_grey_80);
        print_label_ending_at(label_x, y - 4, plat::number_text(label(v)));
    }
    plat::font_select(14);
}

// The six points of a table over the coolant temperatures, rows 5..0.
struct Curve6 {
    std::array<double, 6> x{}, y{};
};

Curve6 temperature_curve(double origin, const std::array<float, 6>& factors, const YRange& r, double bottom) {
    Curve6 c;
    for (int k = 0; k < 6; ++k) {
        const int row = 5 - k;
        // Point k takes row 5 - k, so the curve runs from row 5's temperature to row 0's.
        c.x[size_t(k)] = origin + (g_pages.coolant_temp_points[size_t(row)] + 40.0) * kPixelsPerDegree;
        // The bottom is a parameter so the high PIM curve can be drawn one pixel lower than the
        // low one; where their factors match, both stay visible.
        c.y[size_t(k)] = r.y(factors[size_t(row)], bottom);
    }
    return c;
}

// The marker of the finding under the cursor when it names `item`: on the
// point of its row (rows 0..count-1, drawn from the top row down).
template <size_t N>
void mark_row(const PagePass& pass, int item, const std::array<double, N>& xs, const std::array<double, N>& ys) {
    // Nothing is drawn unless the marked finding's item, truncated to int, is this curve's item.
    const Finding* f = marked_finding(pass, kPage);
    if (!f || int(f->item) != item) return;
    const int row = int(f->second_index);
    if (row < 0 || row >= int(N)) return;
    // Points are stored with the top row first. Example: N 6 and row 0 give k 5.
    const size_t k = N - 1 - size_t(row);
    draw_finding_marker(xs[k], ys[k]);
}

void draw_warm_up_graph(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    constexpr double kOrigin = 55, kRight = 371;
    graph_panel(15, 391, kOrigin, kRight, 0, " Injection factor vs Coolant Temp - Warm up");
    // largest starts at 0 and smallest at 20, so the loop over both columns replaces them with the
    // real extremes.
    double largest = 0, smallest = 20;
    for (int k = 0; k < 6; ++k)
        for (float f : {d.water_temp_factor_low_pim[size_t(k)], d.water_temp_factor_high_pim[size_t(k)]}) {
            largest = std::max(largest, double(f));
            smallest = std::min(smallest, double(f));
        }
    YRange r = half_step_range(largest, smallest);
    // The span is rounded up to a multiple of 5 units before the 120-pixel plot height is divided
    // by it. Example: range 10..12.5 gives span 5 and scale 24.
    r.scale = 120 / (std::ceil((r.max - r.min) / 5) * 5);
    temperature_x_axis(kOrigin, 0);
    // Lines run every 5 units from min and may reach one step past max, since the limit is max +
    // 4.9. A line whose floor is odd starts at the plot origin 55, an even one at 50. The label is
    // floor(v)/10, e.g. 1 for v = 10.
    y_grid(
        r, r.min, 5, r.max + 4.9,
        [](double v) { return std::fmod(std::floor(v), 2.0) != 0 ? 55.0 : 50.0; }, kRight, 41,
        [](double v) { return std::floor(v) / 10; });

    const Curve6 low = temperature_curve(kOrigin, d.water_temp_factor_low_pim, r, kPlotBottom);
    // The high curve gets bottom + 1, so it sits one pixel below the low curve where their values
    // are equal.
    const Curve6 high = temperature_curve(kOrigin, d.water_temp_factor_high_pim, r, kPlotBottom + 1);
    draw_chart_curve(kOrigin, kRight, low.x.data(), low.y.data(), 6, s.colour_key_green);
    draw_chart_curve(kOrigin, kRight, high.x.data(), high.y.data(), 6, s.colour_blue);
    for (size_t k = 0; k < 6; ++k) {
        draw_chart_point(low.x[k], low.y[k], 2, s.colour_lime, s.colour_black);
        draw_chart_point(high.x[k], high.y[k], 2, s.colour_highlight, s.colour_black);
    }
    // The markers are drawn after the curves and points, so they lie on top of them.
    mark_row(pass, FactorWarmUpLow, low.x, low.y);
    mark_row(pass, FactorWarmUpHigh, high.x, high.y);
}

void draw_fuel_temp_graph(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    constexpr double kOrigin = 452, kRight = 768;
    graph_panel(412, 788, kOrigin, kRight, 51, " Injection factor vs Fuel Temp - Working");
    double lowest = 100, highest = 0, largest = 0, smallest = 50;
    for (int k = 0; k < 3; ++k) {
        lowest = std::min(lowest, double(d.fuel_temp_points[size_t(k)]));
        highest = std::max(highest, double(d.fuel_temp_points[size_t(k)]));
        largest = std::max(largest, double(d.fuel_temp_factor[size_t(k)]));
        smallest = std::min(smallest, double(d.fuel_temp_factor[size_t(k)]));
    }
    // The temperature axis is snapped to tens and padded one step each side. Example: points 20,
    // 40 and 60 give 10..70 and x_scale 316/60, about 5.27.
    const double x_min = std::floor(lowest / 10) * 10 - 10, x_max = std::floor(highest / 10) * 10 + 10;
    const double x_scale = kPlotWidth / (x_max - x_min);
    for (double t = x_min; t <= x_max; t += 10) {
        const double x = kOrigin + (t - x_min) * x_scale;
        plat::line(x, kPlotTop, x, kPlotBottom, s.colour_grey_80);
    }
    plat::font_select(10);
    plat::color(s.colour_white);
    for (double t = x_min; t <= x_max; t += 10) {
        plat::locate(s.grid_row_origin + 41, s.grid_column_origin + 70 + (t - x_min) * x_scale / 6);
        plat::print(plat::format_picture(t == 0 ? "+#" : "+##", t));
    }
    plat::font_select(14);

    YRange r;
    // Rounds up to a tenth of a unit through float. Example: largest 1.04 gives 10.4. A top of
    // exactly 10, which is all factors at or below 1.00, becomes 10.2.
    r.max = float(std::ceil(largest * 100) * 0.1);
    if (float(r.max) == 10.0f) r.max = 10.2;
    r.min = float(std::floor(smallest * 100) * 0.1);
    // Raising an equal top by 10 units keeps the scale's division off zero.
    if (r.max == r.min) r.max = r.min + 10;
    r.scale = 120 / (r.max - r.min);
    // Two steps give lines at min, midway and max. The step/1000 added to the limit keeps rounding
    // from dropping the top line.
    const double step = (r.max - r.min) / 2;
    y_grid(
        r, r.min, step, r.max + step / 1000, [](double) { return kOrigin; }, kRight, 444,
        [](double v) { return std::floor(v * 10) / 100; });

    std::array<double, 3> xs{}, ys{};
    for (int k = 0; k < 3; ++k) {
        const int row = 2 - k;
        // As in temperature_curve, point k takes row 2 - k, so mark_row's reversal finds the right
        // point.
        xs[size_t(k)] = kOrigin + (d.fuel_temp_points[size_t(row)] - x_min) * x_scale;
        ys[size_t(k)] = r.y(d.fuel_temp_factor[size_t(row)]);
    }
    draw_chart_curve(kOrigin, kRight, xs.data(), ys.data(), 3, s.colour_key_green);
    for (size_t k = 0; k < 3; ++k) draw_chart_point(xs[k], ys[k], 2, s.colour_lime, s.colour_black);
    mark_row(pass, FactorFuelTemp, xs, ys);
}

void draw_air_temp_graph(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    constexpr double kOrigin = 849, kRight = 1165;
    graph_panel(809, 1185, kOrigin, kRight, 99, "   Injection factor vs Air Temp - Working");
    double largest = 0, smallest = 50;
    for (float f : d.air_temp_factor) {
        largest = std::max(largest, double(f));
        smallest = std::min(smallest, double(f));
    }
    YRange r = half_step_range(largest, smallest);
    // Unlike the warm-up graph, the span is not rounded up before scaling.
    r.scale = 120 / (r.max - r.min);
    temperature_x_axis(kOrigin, 132);
    // A quarter of the span rounded up to whole units. Example: span 2.5 gives step 0.75, which
    // gives lines at min, +0.75, +1.5 and +2.25.
    const double step = std::ceil(r.max - r.min) * 0.25;
    y_grid(
        r, r.min, step, r.max + step / 1000, [](double) { return kOrigin; }, kRight, 841,
        [](double v) { return std::floor(v * 10) / 100; });

    const Curve6 c = temperature_curve(kOrigin, d.air_temp_factor, r, kPlotBottom);
    draw_chart_curve(kOrigin, kRight, c.x.data(), c.y.data(), 6, s.colour_key_green);
    for (size_t k = 0; k < 6; ++k) draw_chart_point(c.x[k], c.y[k], 2, s.colour_lime, s.colour_black);
    mark_row(pass, FactorAirTemp, c.x, c.y);
}

}  // namespace

TweakResult fuel_factor_change(PagePass&, const FindingKey& k) {
    float* value = factor_element(k.item, k.second, false);
    if (!value) return {};
    *value = k.tweaking ? k.finding->proposed_value : *factor_element(k.item, k.second, true);
    // Row 0 of a warm-up column is folded into the base map on export.
    set_merge_request(k.item, k.second, k.tweaking);
    // Row 0 returns the notice text; every other row returns an empty text.
    return tweak_applied(k.second == 0 ? "Not possible - folding this factor in would undo tweaks of the base fuel map"
                                       : "");
}

void fuel_factor_checks(const CheckData& in, PagePass& pass) {
    // The findings are appended in this order: warm-up, fuel temperature, air temperature.
    check_warm_up_factors(in, pass);
    check_fuel_temp_factors(in, pass);
    check_air_temp_factors(in, pass);
}

void check_warm_up_factors(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    constexpr Weight S = Weight::Safety, P = Weight::Performance;
    // Rows 5 down to 1 get the range and ratio checks; row 0 is checked alone against 1.0 below.
    // The ratio limit m is 1.00 at row 5 and 1.08 at row 1.
    for (int k = 5; k >= 1; --k) {
        const double low = d.water_temp_factor_low_pim[size_t(k)], high = d.water_temp_factor_high_pim[size_t(k)];
        const double m = 1 + (10.0 - 2 * k) / 100;
        const bool in_range = low >= 1 && low <= 3 && high >= 1 && high <= 3;
        const std::string at = " @Temp=" + temperature_text(in.pages.coolant_temp_points[size_t(k)]);
        auto warm = [&](int item, Weight kind, const std::string& fault, const char* detail, double proposed) {
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(item),
                                       .second_index = float(k),
                                       .check = item == FactorWarmUpLow ? FactorCheckIdling : FactorCheckOnBoost,
                                       .weight_kind = kind,
                                       .weight = 2,
                                       .fault_text = fault,
                                       .tweak_text = "Corrected " + fault + at,
                                       .detail_text = detail,
                                       .proposed_value = float(proposed)});
        };
        const std::string idle_high = "Too high idling water temp factor", idle_low = "Too low idling water temp factor";
        const std::string boost_high = "Too high on-boost water temp factor",
                          boost_low = "Too low on-boost water temp factor";
        // An idling factor outside 1..3 is proposed back to the row's ref_table_f value. Above 3
        // is a performance finding, below 1 a safety one.
        if (low > 3)
            warm(FactorWarmUpLow, P, idle_high, "Too much compensation at idle hurts idling after heat soak",
                 in.pages.ref_table_f[size_t(k)]);
        if (low < 1)
            warm(FactorWarmUpLow, S, idle_low, "Not enough compensation for proper cold engine fuel mixture combustion",
                 in.pages.ref_table_f[size_t(k)]);
        // An on-boost factor put back in range stays within the idling factor's
        // ratio checks below, against the idling factor as its own tweak leaves it.
        const double low_after = (low > 3 || low < 1) ? double(in.pages.ref_table_f[size_t(k)]) : low;
        // Example at row 1 (m 1.08): low_after 1.5 and ref_table_g 2.0. The proposal stays 2.0
        // after the floor of 1.5. Then 1.5 * 1.08 = 1.62 is below 3 and 2.0/1.5 exceeds 1.1232, so
        // it becomes 1.62, and the cap of 3 leaves it there.
        double high_proposed = in.pages.ref_table_g[size_t(k)];
        if (low_after >= 1 && low_after <= 3) {
            if (high_proposed < low_after) high_proposed = low_after;
            if (low_after * m < 3 && high_proposed / low_after > m * 1.04) high_proposed = low_after * m;
            high_proposed = std::min(high_proposed, 3.0);
        }
        // The range findings fire only with the on-boost factor outside 1..3. The ratio findings
        // need in_range and exclude each other, so each row gets at most one on-boost finding.
        if (high > 3)
            warm(FactorWarmUpHigh, P, boost_high, "Too much compensation results in overly rich mixture while driving",
                 high_proposed);
        if (high < 1)
            warm(FactorWarmUpHigh, S, boost_low, "Not enough compensation results in misfires during engine warm-up",
                 high_proposed);
        // Example at row 2 (m 1.06): low 1.5 and high 1.8 give a ratio of 1.2, above 1.1024, so
        // 1.59 is proposed.
        if (in_range && high / low > m * 1.04 && low * m < 3)
            warm(FactorWarmUpHigh, P, boost_high,
                 "Too much compensation results in overly rich mixture while driving during warmup", low * m);
        // An in-range on-boost factor below the idling one is proposed equal to the idling factor.
        if (in_range && high / low < 1)
            warm(FactorWarmUpHigh, P, boost_low,
                 "Too little compensation results in overly lean mixture while driving during warmup", low);
    }
    const std::string fault = "Must be 1.0 at operating temperature";
    const char* detail = "No compensation factor must be applied after engine reaches its operating temperature";
    // Only an exact 1 passes. Any other value is a safety finding of weight 5 proposing 1.
    if (d.water_temp_factor_low_pim[0] != 1)
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(FactorWarmUpLow),
                                   .second_index = 0,
                                   .check = FactorCheckOperating,
                                   .weight_kind = S,
                                   .weight = 5,
                                   .fault_text = fault,
                                   .tweak_text = "Corrected idling water temp compensation - " + fault,
                                   .detail_text = detail,
                                   .proposed_value = 1});
    if (d.water_temp_factor_high_pim[0] != 1)
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(FactorWarmUpHigh),
                                   .second_index = 0,
                                   .check = FactorCheckOperating,
                                   .weight_kind = S,
                                   .weight = 5,
                                   .fault_text = fault,
                                   .tweak_text = "Corrected on-boost water temp compensation - " + fault,
                                   .detail_text = detail,
                                   .proposed_value = 1});
}

void check_fuel_temp_factors(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    const CarConfig& c = in.config.car_config;
    const auto& point = d.fuel_temp_points;
    const auto& factor = d.fuel_temp_factor;
    // With neither flag set, each row is judged only when its temperature point lies inside that
    // row's window. A point outside the window raises no finding. Example: point[1] 40 and factor
    // 1.00, below 1.01, proposes 1.02.
    if (!c.fuel_rail_temp_sensor && !c.fc3s_model) {
        const std::string fault = "Wrong fuel temperature compensation";
        auto wrong = [&](int row, const char* detail, double proposed) {
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(FactorFuelTemp),
                                       .second_index = float(row),
                                       .check = FactorCheckFuelTemp,
                                       .weight_kind = Weight::Safety,
                                       .weight = 1,
                                       .fault_text = fault,
                                       .tweak_text = "Corrected " + fault,
                                       .detail_text = detail,
                                       .proposed_value = float(proposed)});
        };
        if (point[2] > 10 && point[2] < 30 && factor[2] != 1)
            wrong(2, "Wrong fuel temperature compensation will negatively impact all you fuel map cells", 1);
        if (point[1] > 30 && point[1] < 50 && (factor[1] < 1.01 || factor[1] > 1.03))
            wrong(1, "Wrong fuel temperature compensation will lean out your fuel mixture when fuel gets warmer", 1.02);
        if (point[0] > 50 && point[0] < 70 && (factor[0] < 1.03 || factor[0] > 1.05))
            wrong(0, "Wrong fuel temperature compensation will lean out your fuel mixture when fuel gets hotter", 1.04);
        // Returning here means the no-sensor branch below runs only when one of the flags is set.
        return;
    }
    // With a flag set, every row that is not exactly 1 is a performance finding proposing 1.
    for (int k = 2; k >= 0; --k)
        if (factor[size_t(k)] != 1)
            append_finding(pass.sink,
                           {.page = kPage,
                            .item = float(FactorFuelTemp),
                            .second_index = float(k),
                            .check = FactorCheckFuelTemp,
                            .weight_kind = Weight::Performance,
                            .weight = 1,
                            .fault_text = "No sensor : no Inj factor required",
                            .tweak_text = "Deleted fuel temp compensation since sensor is not present",
                            .detail_text = "This car has no fuel temperature sensor, so this entry is not required",
                            .proposed_value = 1});
}

int air_temp_reference_column() { return air_temp_reference_column(g_config.car_config); }

int air_temp_reference_column(const CarConfig& c) {
    // Gives column 1, 2 or 3 of ref_table_h; column 0 is not chosen. Example: air flow mods fitted
    // and the sensor location flag set give 2 + 1 = 3.
    return (c.air_flow_mods == 0 ? 1 : 2) + (c.iat_sensor_location ? 1 : 0);
}

void check_air_temp_factors(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    const auto& reference = in.pages.ref_table_h[size_t(air_temp_reference_column(in.config.car_config))];
    // The mode depends on row 2's factor. Within 0.005 of 1.012, every row is compared against the
    // reference column with a tolerance of 0.012; otherwise only factors outside 0.1..3 are
    // flagged.
    const bool compared = std::abs(double(d.air_temp_factor[2]) - 1.012) <= 0.005;
    const char* detail = "Correct air temperature compensation keeps the tune stable throughout all seasons";
    for (int k = 5; k >= 0; --k) {
        const double f = d.air_temp_factor[size_t(k)], ref = reference[size_t(k)];
        // Example in compared mode: a row at 1.030 against a reference of 1.012 differs by 0.018
        // and fails. Either way the proposal is the reference value.
        const bool fails = compared ? std::abs(f - ref) > 0.012 : (f < 0.1 || f > 3);
        if (fails)
            append_finding(pass.sink,
                           {.page = kPage,
                            .item = float(FactorAirTemp),
                            .second_index = float(k),
                            .check = FactorCheckAirTemp,
                            .weight_kind = Weight::Performance,
                            .weight = 3,
                            .fault_text = compared ? "Air temp factor not optimized" : "Air temp factor off range",
                            .tweak_text = "Optimized air temp factor @Temp=" +
                                          temperature_text(in.pages.coolant_temp_points[size_t(k)]),
                            .detail_text = detail,
                            .proposed_value = float(ref)});
    }
}

void show_fuel_factor_page(PagePass& pass) {
    // When settle_keys returns true, the key is cleared, so the rest of this pass sees no key.
    if (settle_keys(pass, kPage)) pass.key = {};
    draw_warm_up_table(pass);
    draw_coolant_protect_table();
    draw_air_temp_table(pass);
    draw_air_protect_table();
    draw_fuel_temp_table(pass);
    draw_warm_up_graph(pass);
    draw_fuel_temp_graph(pass);
    draw_air_temp_graph(pass);
    plat::color(g_ui.colour_white);
    // The checks run after drawing and read working_check_data, so they see the tables as any
    // tweak settled this pass left them.
    fuel_factor_checks(working_check_data(), pass);
}
