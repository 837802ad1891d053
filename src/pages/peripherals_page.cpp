/*
 * Works out the targets for the oil metering pump's three temperature and rate points and for the
 * three fan switch-on temperatures, from the car configuration and the thermostat. It raises
 * findings where the data file differs from those targets, writes or restores the values on a T or
 * U, and draws the page's two tables and two charts. Finding items link the parts: items 1..3 with
 * second index kOilTemperature or kOilRate address oil point item-1, and items 4..6 address
 * fan_temp[item-3]. show_peripherals_page settles a pending T or U key first, then draws from
 * g_datafile, then runs the checks. The checks read only the CheckData they are given, while the
 * draw and change routines use g_datafile and g_config.
 */
#include "pages/peripherals_page.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile.h"
#include "pages/findings.h"
#include "pages/page_marks.h"
#include "pages/page_panels.h"
#include "pages/page_table.h"
#include "pages/settle.h"
#include "pages/page_text.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/screen_helpers.h"
#include "ui/glyphs.h"
#include "ui/ui_state.h"

namespace {

// The page number stored in every finding raised here and passed to item_marked and marked_item
// when drawing.
constexpr int kPage = 11;

// The checks of the page (a finding's check): each against the oil pump's
// or the thermostat's own targets.
enum PeripheralsCheck {
    // Stored as a finding's check. The settle loop takes in a new finding only when both its page
    // and its check match the tweaked one, so these three values must stay distinct.
    PeripheralsCheckOilTemperature = 1,
    PeripheralsCheckOilRate = 2,
    PeripheralsCheckFan = 3,
};
// A one-character string holding the degree glyph, joined into the table headings.
const std::string kDeg(1, kDegree);

// True when the configuration's oil_metering flag is off. That case selects the
// configuration-dependent oil targets below, and the table then reads "Stock OMP".
bool stock_pump(const ConfigState& g) { return !g.car_config.oil_metering; }
bool stock_pump() { return stock_pump(g_config); }
int thermostat(const ConfigState& g) { return g.thermostat_temperature; }
int thermostat() { return thermostat(g_config); }

// Writes the target for oil point item-1, either its temperature or its rate depending on the
// second index. Returns false for any other second index, so the caller sees nothing applied.
bool apply_oil(int item, int second) {
    DataFileState& d = g_datafile;
    const int i = item - 1;
    if (second == kOilTemperature) d.oil_temp_points[size_t(i)] = oil_temperature_target(i);
    else if (second == kOilRate) d.oil_rate_pct[size_t(i)] = oil_rate_target(i);
    else return false;
    return true;
}

// The undo of apply_oil: copies the value that was loaded from the file back into the same slot.
bool restore_oil(int item, int second) {
    DataFileState& d = g_datafile;
    const size_t i = size_t(item - 1);
    if (second == kOilTemperature) d.oil_temp_points[i] = d.oil_temp_points_loaded[i];
    else if (second == kOilRate) d.oil_rate_pct[i] = d.oil_rate_pct_loaded[i];
    else return false;
    return true;
}

// Fan items 4..6 map to fan_temp slots 1..3. Fan findings carry second index 0, so the second
// index is ignored here.
bool apply_fan(int item, int) {
    const int k = item - 3;
    g_datafile.fan_temp[size_t(k)] = fan_temperature_target(k);
    return true;
}

// Restores fan slot item-3 to its loaded value, mirroring apply_fan.
bool restore_fan(int item, int) {
    const size_t k = size_t(item - 3);
    g_datafile.fan_temp[k] = g_datafile.fan_temp_loaded[k];
    return true;
}

}  // namespace

// This overload and the other one-argument target functions read g_config, so a T writes targets
// for the configuration as it stands now.
float oil_temperature_target(int index) { return oil_temperature_target(g_config, index); }

// f is 1 only when oil_metering is off. With f = 0 the targets collapse to 120, 90 and 80, the
// same constants the premix branch of check_oil_metering compares against.
float oil_temperature_target(const ConfigState& g, int index) {
    const int f = stock_pump(g) ? 1 : 0;
    const int t = thermostat(g);
    if (index == 0) return 120;
    // Example with f = 1: thermostat 70 gives 80, thermostat 75 gives 85, and any other thermostat
    // gives 90.
    if (index == 1) return float(90 + f * (t == 70 ? -10 : t == 75 ? -5 : 0));
    // && binds tighter than ?:, so this is -5 only when the thermostat is 70 or 75 and
    // radiator_size is nonzero. Example with f = 1, thermostat 70 and a radiator: 80 - 5 - 5 = 70.
    // Thermostat 75 with a radiator gives 75.
    const int radiator = (t == 70 || t == 75) && g.car_config.radiator_size ? -5 : 0;
    return float(80 + f * ((t == 70 ? -5 : 0) + radiator));
}

float oil_rate_target(int index) { return oil_rate_target(g_config, index); }

// Index 0 is the upper point and index 1 the mid point. Each index other than 0 or 1 gets 100, and
// so does every index when f is 0.
float oil_rate_target(const ConfigState& g, int index) {
    const double f = stock_pump(g) ? 1 : 0;
    const double mods = g.car_config.air_flow_mods;
    // Example with f = 1 and mods 0: round_even(17) = 17, and 17 * 0.78125 = 13.28125, giving
    // 113.28125. With mods 7 the rounded value is 28, giving 121.875.
    if (index == 0) return float(100 + f * 0.78125 * double(plat::round_even(mods / 7 * 11 + 17)));
    // Example with f = 1 and mods 0: round_even(7) = 7, giving 105.46875.
    if (index == 1) return float(100 + f * 0.78125 * double(plat::round_even(mods / 7 * 1.6 + 7)));
    return 100;
}

float fan_temperature_target(int k) { return fan_temperature_target(g_config, k); }

// With the thermostat at 0 every fan gets 90. Otherwise fan 3 sits 14 degrees above the thermostat
// and fans 1 and 2 sit 12 above. For example, thermostat 82 gives 94 and 96.
float fan_temperature_target(const ConfigState& g, int k) {
    if (thermostat(g) == 0) return 90;
    return float(thermostat(g) + (k == 3 ? 14 : 12));
}


// Returns an empty TweakResult for items outside 1..6. Otherwise the bool from the apply or
// restore helper becomes the result's applied flag, with an empty refusal.
TweakResult peripherals_change(PagePass&, const FindingKey& k) {
    // `apply` and `restore` get the item and second index and return false
    // when the finding names nothing they change.
    const bool oil = k.item >= kOilItemFirst && k.item <= kOilItemLast;
    const bool fan = k.item >= kFanItemFirst && k.item <= kFanItemLast;
    if (!oil && !fan) return {};
    if (k.tweaking) return {oil ? apply_oil(k.item, k.second) : apply_fan(k.item, k.second), {}};
    return {oil ? restore_oil(k.item, k.second) : restore_fan(k.item, k.second), {}};
}

// Both checks return at once unless pass.checks_due is set, so this only appends while a scan or
// probe is running.
void peripherals_checks(const CheckData& in, PagePass& pass) {
    check_oil_metering(in, pass);
    check_fans(in, pass);
}

// Findings are appended in this order: lower, mid and upper temperature, then lower, mid and upper
// rate. Items 3, 2 and 1 match oil_temp_points indices 2, 1 and 0.
void check_oil_metering(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    const auto& temp = d.oil_temp_points;
    const auto& rate = d.oil_rate_pct;
    constexpr Weight S = Weight::Safety;
    // With oil_metering off the points are held to the configuration's targets at weight 2. The
    // early return at the end of this block skips the premix defaults below.
    if (stock_pump(in.config)) {
        if (temp[2] != oil_temperature_target(in.config, 2))
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = 3,
                 .second_index = float(kOilTemperature),
                 .check = PeripheralsCheckOilTemperature,
                 .weight_kind = S,
                 .weight = 2,
                 .fault_text = "Oiler Temp lower range correction",
                 .tweak_text = "Corrected Oiler Temp lower range correction",
                 .detail_text = "Wrong oiler lower temperature range will impact negatively on apex seal lubrication"});
        if (temp[1] != oil_temperature_target(in.config, 1))
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = 2,
                 .second_index = float(kOilTemperature),
                 .check = PeripheralsCheckOilTemperature,
                 .weight_kind = S,
                 .weight = 2,
                 .fault_text = "Oiler Temp mid range correction",
                 .tweak_text = "Corrected Oiler Temp mid range correction",
                 .detail_text = "Wrong oiler mid temperature range will impact negatively on apex seal lubrication"});
        if (temp[0] != 120)
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = 1,
                 .second_index = float(kOilTemperature),
                 .check = PeripheralsCheckOilTemperature,
                 .weight_kind = S,
                 .weight = 2,
                 .fault_text = "Oiler Temp upper range correction",
                 .tweak_text = "Corrected Oiler Temp upper range correction",
                 .detail_text = "Wrong oiler upper temperature range will impact negatively on apex seal lubrication"});
        // The lower rate is always 100 whatever the configuration, so it is compared exactly.
        if (rate[2] != 100)
            append_finding(pass.sink,
                           {.page = kPage,
                            .item = 3,
                            .second_index = float(kOilRate),
                            .check = PeripheralsCheckOilRate,
                            .weight_kind = S,
                            .weight = 2,
                            .fault_text = "Oiler lower rate correction",
                            .tweak_text = "Corrected Oiler lower rate correction",
                            .detail_text = "Wrong oiler lower rate will impact negatively on exhaust emissions"});
        // The upper and mid rates allow a difference of up to 1. For example, a mid rate of 106
        // against a target of 105.46875 differs by 0.53 and raises nothing.
        if (std::fabs(double(rate[1]) - oil_rate_target(in.config, 1)) > 1)
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = 2,
                 .second_index = float(kOilRate),
                 .check = PeripheralsCheckOilRate,
                 .weight_kind = S,
                 .weight = 2,
                 .fault_text = "Oiler mid rate correction",
                 .tweak_text = "Corrected Oiler mid rate correction",
                 .detail_text = "Wrong oiler mid rate will impact negatively on apex seal life and exhaust emissions"});
        if (std::fabs(double(rate[0]) - oil_rate_target(in.config, 0)) > 1)
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = 1,
                 .second_index = float(kOilRate),
                 .check = PeripheralsCheckOilRate,
                 .weight_kind = S,
                 .weight = 2,
                 .fault_text = "Oiler upper rate correction",
                 .tweak_text = "Corrected Oiler upper rate correction",
                 .detail_text =
                     "Wrong oiler upper rate will impact negatively on apex seal life and exhaust emissions"});
        return;
    }
    // With oil_metering on, the fixed defaults 80, 90 and 120 and the rates of 100 are each
    // compared exactly, at weight 1.
    if (temp[2] != 80)
        append_finding(pass.sink,
                       {.page = kPage,
                        .item = 3,
                        .second_index = float(kOilTemperature),
                        .check = PeripheralsCheckOilTemperature,
                        .weight_kind = S,
                        .weight = 1,
                        .fault_text = "Oiler Temp lower range correction",
                        .tweak_text = "Corrected Oiler Temp lower range correction",
                        .detail_text = "Oiler lower temperature range set to default value for premix mode"});
    if (temp[1] != 90)
        append_finding(pass.sink, {.page = kPage,
                                   .item = 2,
                                   .second_index = float(kOilTemperature),
                                   .check = PeripheralsCheckOilTemperature,
                                   .weight_kind = S,
                                   .weight = 1,
                                   .fault_text = "Oiler Temp mid range correction",
                                   .tweak_text = "Corrected Oiler Temp mid range correction",
                                   .detail_text = "Oiler mid temperature range set to default value for premix mode"});
    if (temp[0] != 120)
        append_finding(pass.sink, {.page = kPage,
                                   .item = 1,
                                   .second_index = float(kOilTemperature),
                                   .check = PeripheralsCheckOilTemperature,
                                   .weight_kind = S,
                                   .weight = 1,
                                   .fault_text = "Oiler Temp upper range correction",
                                   .tweak_text = "Corrected Oiler Temp upper range correction",
                                   .detail_text = "Oiler upper temperature range set to default for premix mode"});
    if (rate[2] != 100)
        append_finding(pass.sink, {.page = kPage,
                                   .item = 3,
                                   .second_index = float(kOilRate),
                                   .check = PeripheralsCheckOilRate,
                                   .weight_kind = S,
                                   .weight = 1,
                                   .fault_text = "Oiler lower rate correction",
                                   .tweak_text = "Corrected Oiler lower rate correction",
                                   .detail_text = "Oiler lower rate set to default for premix mode"});
    if (rate[1] != 100)
        append_finding(pass.sink, {.page = kPage,
                                   .item = 2,
                                   .second_index = float(kOilRate),
                                   .check = PeripheralsCheckOilRate,
                                   .weight_kind = S,
                                   .weight = 1,
                                   .fault_text = "Oiler mid rate correction",
                                   .tweak_text = "Corrected Oiler mid rate correction",
                                   .detail_text = "Oiler mid rate set to default for premix mode"});
    if (rate[0] != 100)
        append_finding(pass.sink, {.page = kPage,
                                   .item = 1,
                                   .second_index = float(kOilRate),
                                   .check = PeripheralsCheckOilRate,
                                   .weight_kind = S,
                                   .weight = 1,
                                   .fault_text = "Oiler upper rate correction",
                                   .tweak_text = "Corrected Oiler upper rate correction",
                                   .detail_text = "Oiler upper rate set to default for premix mode"});
}

// Checks fan_temp slots 1..3 as items 4..6; slot 0 is never read here.
void check_fans(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    const auto& fan = in.data.fan_temp;
    for (int k = 1; k <= 3; ++k) {
        const double t = fan[size_t(k)];
        if (thermostat(in.config) != 0) {
            // Tests against the same value fan_temperature_target gives, with a tolerance of 2
            // degrees. For example, thermostat 82 and fan 3 at 97: 97 - 2 - 94 = 1, so no finding
            // is raised.
            if (std::fabs(t - (k == 3 ? 2 : 0) - (thermostat(in.config) + 12)) > 2)
                append_finding(
                    pass.sink,
                    {.page = kPage,
                     .item = float(k + 3),
                     .second_index = 0,
                     .check = PeripheralsCheckFan,
                     .weight_kind = Weight::Performance,
                     .weight = 3,
                     .fault_text = "Fan temp setting not optimized",
                     .tweak_text = "Optimized fan triggering temperature for best performance",
                     .detail_text = "Optimizing the fan triggering temperature improves cooling efficiency"});
        } else if (t > 90) {
            // With the thermostat set to 0 there is no target to meet, and only a switch-on
            // temperature above 90 is reported, as a safety finding.
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(k + 3),
                                       .second_index = 0,
                                       .check = PeripheralsCheckFan,
                                       .weight_kind = Weight::Safety,
                                       .weight = 3,
                                       .fault_text = "Fan T_on too high",
                                       .tweak_text = "Reduced fan turn on temperature for better engine safety",
                                       .detail_text = "Your engine will run safer and cooler with a lower setting"});
        }
    }
}

namespace {

// The oil points are laid out lower to upper, with the upper point (index 0) on the bottom row.
void draw_oil_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    draw_page_panel(15, 94, 350, 284, 144, 260);
    plat::color(s.colour_white);
    print_top(0, 2, "Oil metering adjust vs Coolant Temp ");
    print_origin(0, 2, "T " + kDeg + "C    (" + kDeg + "F)");
    print_origin(0, 22, "Rate (%)");
    print_origin(0, 33, "Oz/Gal");
    const int c = s.grid_column_origin;
    for (int i = 0; i < 3; ++i) {
        // Row offsets are 6, 4 and 2 for i = 0, 1 and 2.
        const int row = s.grid_row_origin + 2 + (2 - i) * 2;
        const double t = d.oil_temp_points[size_t(i)], rate = d.oil_rate_pct[size_t(i)];
        print_temperature(row, c + 2, c + 9, t, item_marked(pass, kPage, i + 1, kOilTemperature));
        print_page_value(row, c + 23, plat::format_picture("###.#", rate), s.colour_white, item_marked(pass, kPage, i + 1, kOilRate));
        // The third column is derived from the rate: rate / 105.5 * 0.4. For example, a rate of
        // 105.5 shows 0.40.
        print_origin(2 + (2 - i) * 2, 33, plat::format_picture("#.##", rate / 105.5 * 0.4), s.colour_white);
    }
    print_origin(8, 5, std::string("Oil metering method: ") + (stock_pump() ? "Stock OMP" : "Premix only"),
                 s.colour_grey_150);
    plat::color(s.colour_white);
}

// Plots the three oil points in the box from (420, 148) to (840, 258). The axes are fitted to the
// data before anything is drawn.
void draw_oil_chart(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    draw_page_panel(380, 94, 860, 284, 139, 284);
    plat::box(420, 148, 840, 258, s.colour_grey_80);
    plat::color(s.colour_white);
    print_top(0, 57, "OMP rate adjustment vs Coolant Temp");

    // These start values lie outside any expected temperature or rate, so the first point sets
    // each bound.
    double t_max = -100, t_min = 500, r_max = -100, r_min = 100;
    for (int i = 0; i < 3; ++i) {
        t_max = std::max(t_max, double(d.oil_temp_points[size_t(i)]));
        t_min = std::min(t_min, double(d.oil_temp_points[size_t(i)]));
        r_max = std::max(r_max, double(d.oil_rate_pct[size_t(i)]));
        r_min = std::min(r_min, double(d.oil_rate_pct[size_t(i)]));
    }
    // Temperatures round out to the nearest tens and then widen by 5, so the span is at least 10
    // and x_scale never divides by zero. For example, points 120, 90 and 80 give an axis from 75
    // to 125 and an x_scale of 8.4.
    t_max = std::ceil(t_max / 10) * 10 + 5;
    t_min = std::floor(t_min / 10) * 10 - 5;
    // The rate axis always includes 100. When every rate is 100 both bounds equal 100, and the
    // next line widens the axis to 100..110.
    r_max = std::max(std::ceil(r_max / 10) * 10, 100.0);
    r_min = std::min(std::floor(r_min / 10) * 10, 100.0);
    if (r_max == r_min) r_max = r_min + 10;
    const double y_scale = 110 / (r_max - r_min), x_scale = 420 / (t_max - t_min);
    auto X = [&](double t) { return 420 + (t - t_min) * x_scale; };
    auto Y = [&](double r) { return 258 - (r - r_min) * y_scale; };

    plat::font_select(10);
    for (int k = 0; k <= 4; ++k) {
        const double v = r_min + k * (r_max - r_min) / 4;
        print_label_ending_at(410, Y(v) - 5, plat::number_text(std::floor(v)));
        plat::line(420, Y(v), 840, Y(v), s.colour_grey_80);
    }
    for (int k = 0; k <= 10; ++k) {
        const double v = t_min + k * (t_max - t_min) / 10;
        plat::line(X(v), 148, X(v), 258, s.colour_grey_80);
        plat::print_at(X(v) - 10, 266, plat::number_text(std::floor(v)));
    }
    // The points are reversed into xs and ys, so the curve runs from the lower point (index 2) to
    // the upper point.
    double xs[3], ys[3];
    for (int k = 0; k < 3; ++k) {
        xs[k] = X(d.oil_temp_points[size_t(2 - k)]);
        ys[k] = Y(d.oil_rate_pct[size_t(2 - k)]);
    }
    draw_chart_curve(420, 840, xs, ys, 3, s.colour_key_green);
    for (int k = 0; k < 3; ++k) draw_chart_point(xs[k], ys[k], 2, s.colour_lime, s.colour_black);
    // The marker is drawn only for an oil item whose second index is a temperature or a rate, at
    // that point's position on the chart.
    const int item = marked_item(pass, kPage), second = marked_second(pass, kPage);
    if (item >= kOilItemFirst && item <= kOilItemLast &&
        (second == kOilTemperature || second == kOilRate))
        draw_finding_marker(X(d.oil_temp_points[size_t(item - 1)]), Y(d.oil_rate_pct[size_t(item - 1)]));
    plat::font_select(14);
}

void draw_fan_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    draw_page_panel(15, 372, 350, 596, 422, 537);
    draw_swap_icon(300, 377);
    plat::color(s.colour_white);
    print_top(20, 4, "Fan vs Coolant Temperature");
    print_origin(20, 0, "Condition");
    print_origin(20, 12, "T_on " + kDeg + "C (" + kDeg + "F)");
    print_origin(20, 27, "T_off " + kDeg + "C (" + kDeg + "F)");
    const char* const labels[3] = {"A/C on", "A/C off", "Fan2 (S8)"};
    const int c = s.grid_column_origin;
    for (int k = 1; k <= 3; ++k) {
        const int r = 20 + 2 * k;
        // T_off is always shown 2 degrees below T_on, which is why fan_temp holds only the
        // switch-on temperature.
        const double on = std::floor(double(d.fan_temp[size_t(k)])), off = std::floor(double(d.fan_temp[size_t(k)]) - 2);
        const bool mark = item_marked(pass, kPage, k + 3);
        print_origin(r, 0, labels[k - 1], s.colour_white);
        print_page_value(s.grid_row_origin + r, c + 13, plat::number_text(on) + " ", s.colour_white, mark);
        // Fahrenheit is on * 1.8 + 32; for example, 94 °C gives 201.2.
        print_origin(r, 18, plat::format_picture("(###)", on * 1.8 + 32), s.colour_grey_150);
        print_page_value(s.grid_row_origin + r, c + 28, plat::number_text(off) + " ", s.colour_white, mark);
        print_origin(r, 33, plat::format_picture("(###)", off * 1.8 + 32), s.colour_grey_150);
    }
    locate_origin(29, 1);
    const int t = thermostat();
    std::string line = t == 0 || t == 80 ? " " : "";
    line += t != 0 ? "Thermostat type: " + g_config.thermostat_text : std::string(" Thermostat configured as deleted");
    print_coloured(line, s.colour_grey_150);
    plat::color(s.colour_white);
}

// Draws one column per fan, with a line per degree from 50 to 110, coloured by thermostat region
// and by that fan's switch points.
void draw_fan_chart(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    plat::box(380, 372, 860, 596, s.colour_panel, true);
    plat::box(380, 422, 680, 596, s.colour_panel_light, true);
    plat::box(680, 422, 860, 561, s.colour_key_box, true);
    plat::box(380, 372, 860, 596, s.colour_highlight);
    plat::color(s.colour_white);
    print_top(20, 57, "Fans & Thermostat operating regions");
    plat::font_select(10);
    plat::color(s.colour_text);
    for (int i = 0; i <= 6; ++i) {
        print_origin(45 - 2 * i, 64, plat::format_picture("###", 50 + 10 * i));
    }
    print_origin(47, 69, "Fan AC on");
    print_origin(47, 82, "Fan AC Off");
    print_origin(47, 95, "Fan2 (S8)");
    const int thermo = thermostat();
    // Columns sit 78 pixels apart. Fan f reads fan_temp[f + 1].
    for (int f = 0; f < 3; ++f) {
        const double x = 78.0 * f;
        plat::box(430 + x, 440, 484 + x, 570, s.colour_panel, true);
        const double on = d.fan_temp[size_t(f + 1)];
        for (int i = 0; i <= 120; i += 2) {
            // i is always even, so i / 2 is exact and t steps by one degree from 50 to 110. Each
            // step sits 2 pixels higher than the last.
            const double t = 50 + i / 2;
            plat::Color c = s.colour_grey_80;
            // Later tests override earlier ones. With the thermostat at 0 every line passes both
            // region tests, so the column is green apart from its red and blue lines.
            if (t >= thermo) c = s.colour_khaki;
            if (t >= thermo + 10) c = s.colour_key_green;
            // Blue marks the switch-off temperature and red the switch-on temperature. The
            // comparisons are exact, so these lines appear only when the fan setting is a whole
            // degree.
            if (t == on - 2) c = s.colour_blue;
            if (t == on) c = s.colour_red;
            plat::line(434 + x, 565 - i, 480 + x, 565 - i, c);
        }
    }

    plat::color(s.colour_white);
    print_origin(32, 119, "Chart Legend");
    plat::color(s.colour_text);
    const char* const legend[5] = {"Thermostat closed", "Thermostat partly open", "Thermostat fully open",
                                   "Fan turns on", "Fan turns off"};
    for (int k = 0; k < 5; ++k) {
        print_origin(35 + 2 * k, 115, legend[k]);
    }
    if (thermo != 0) {
        plat::color(s.colour_grey_150);
        print_origin(46, 113, "Fans must operate just");
        print_origin(47, 113, "above the yellow region");
    }
    const plat::Color samples[5] = {s.colour_grey_150, s.colour_khaki, s.colour_key_green, s.colour_red,
                                    s.colour_blue};
    for (int k = 0; k < 5; ++k) plat::line(685, 464 + 20 * k, 700, 464 + 20 * k, samples[k]);
    // Tick marks go at x = 428, 506 and 584, one beside each column.
    for (int x = 428; x <= 584; x += 78) {
        for (int y = 445; y <= 565; y += 20) plat::line(x, y, x + 1, y, s.colour_highlight);
        for (int y = 455; y <= 555; y += 20) plat::pset(x + 1, y, s.colour_highlight);
    }
    const int item = marked_item(pass, kPage);
    // Items 4..6 map to columns 0..2, matching the spacing of the fan columns above.
    if (item >= kFanItemFirst && item <= kFanItemLast) {
        const double k = item - 4;
        plat::box(431 + 78 * k, 441, 483 + 78 * k, 569, marked_colour());
    }
    plat::font_select(14);
    plat::color(s.colour_white);
}

}  // namespace

void draw_peripherals_page(const PagePass& pass) {
    draw_oil_table(pass);
    draw_oil_chart(pass);
    draw_fan_table(pass);
    draw_fan_chart(pass);
}

// The order of steps matters: settle first, so the drawing and the checks both see the data the
// change left.
void show_peripherals_page(PagePass& pass) {
    // When a T or U was handled the key is cleared, so later handling in this pass does not act on
    // it again.
    if (settle_keys(pass, kPage)) pass.key = {};
    draw_peripherals_page(pass);
    // Runs on working_check_data rather than on the data as drawn, and only appends when the pass
    // has checks due.
    peripherals_checks(working_check_data(), pass);
}
