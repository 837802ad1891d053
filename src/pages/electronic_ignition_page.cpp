/*
 * Page 13 keeps the coil dwell angles of the leading (IGL) and trailing (IGT) coils and the
 * battery-voltage dwell factor in g_datafile, and shows them as three tables, five charts and a
 * legend. Reference values come from the g_pages tables, chosen by the clamped ignition type,
 * except on a stock FC3S ignition, which has fixed references. show_electronic_ignition_page
 * settles keys, draws, then runs the checks on working_check_data(). Each finding carries an item
 * 0..17, which item_value maps to one array element, so a tweak writes the proposed reference and
 * an undo restores the loaded value.
 */
#include "pages/electronic_ignition_page.h"

#include <algorithm>
#include <array>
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
#include "pages/pages_state.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/ui_state.h"

namespace {

// Tags every finding of this page and is the page whose marked item the tables and charts
// highlight.
constexpr int kPage = 13;
// Rows per table; every loop over the rows runs from row 5 down to 0, so findings and table lines
// come out highest row first.
constexpr int kRows = 6;

// The checks of the page (a finding's check); a dwell too long or too short is
// one check.
enum DwellCheck {
    // The too-long and too-short findings of one table share a check value; only their texts and
    // weights tell them apart.
    DwellCheckFactor = 1,
    DwellCheckIgl = 2,
    DwellCheckIgt = 3,
};

// Target dwell times in ms of the leading and trailing coils by ignition type.
constexpr double kIglTargetMs[4] = {3.0, 4.0, 3.4, 3.6};
// Indexed by dwell_ignition_type(), so always 0..3; these targets only place the dashed line of
// the time charts, while the checks compare against the reference tables.
constexpr double kIgtTargetMs[4] = {3.0, 4.0, 3.2, 3.2};

// The reference tables the page reads.
const PageReferenceTables& refs() { return g_pages; }

// The type is clamped first, so an FC3S whose ignition_type lies outside 0..3 also counts as
// stock.
bool stock_fc3s_ignition(const CarConfig& c) { return c.fc3s_model && dwell_ignition_type(c) == 0; }

// Number text without its leading blank.
std::string bare(double v) {
    // Grid labels use this, so a value whose text starts with a blank is printed without it.
    std::string t = plat::number_text(v);
    return !t.empty() && t[0] == ' ' ? t.substr(1) : t;
}

// Takes the three arrays by reference so the same item mapping serves both the live and the loaded
// copies; for example item 14 gives &factor[2], and any item outside 0..17 gives nullptr.
float* item_value(std::array<float, 6>& igl, std::array<float, 6>& igt, std::array<float, 6>& factor, int item) {
    if (item >= kIglDwellItem && item < kIglDwellItem + kRows) return &igl[size_t(item - kIglDwellItem)];
    if (item >= kIgtDwellItem && item < kIgtDwellItem + kRows) return &igt[size_t(item - kIgtDwellItem)];
    if (item >= kDwellFactorItem && item < kDwellFactorItem + kRows) return &factor[size_t(item - kDwellFactorItem)];
    return nullptr;
}

// The too-long findings of both angle tables share this detail, and the too-short ones share the
// next.
const char* const kOverheatDetail = "This setting must be reduced to avoid ignition coil overheating";
const char* const kSparkDetail =
    "Proper dwell time improves spark energy, gives better combustion and eliminates ignition break-ups";

}  // namespace

int dwell_ignition_type() { return dwell_ignition_type(g_config.car_config); }

// For example an ignition_type of 5 or -1 reads the type-0 columns, which keeps every table index
// in range.
int dwell_ignition_type(const CarConfig& c) {
    const int t = c.ignition_type;
    return t >= 0 && t <= 3 ? t : 0;
}

// These forms read the working check data, so they follow the setup as it stands now.
float igl_dwell_reference(int r) { return igl_dwell_reference(working_check_data(), r); }
float igt_dwell_reference(int r) { return igt_dwell_reference(working_check_data(), r); }
float dwell_factor_reference(int r) { return dwell_factor_reference(working_check_data(), r); }

float igl_dwell_reference(const CheckData& in, int r) {
    const CarConfig& c = in.config.car_config;
    // The angle tables are indexed [type][row], while the factor table below is indexed
    // [row][type].
    return stock_fc3s_ignition(c) ? 30 : in.pages.default_igl_dwell_angle[size_t(dwell_ignition_type(c))][size_t(r)];
}

float igt_dwell_reference(const CheckData& in, int r) {
    const CarConfig& c = in.config.car_config;
    return stock_fc3s_ignition(c) ? 30 : in.pages.default_igt_dwell_angle[size_t(dwell_ignition_type(c))][size_t(r)];
}

float dwell_factor_reference(const CheckData& in, int r) {
    const CarConfig& c = in.config.car_config;
    return stock_fc3s_ignition(c) ? 100 : in.pages.default_dwell_factor[size_t(r)][size_t(dwell_ignition_type(c))];
}

// One turn takes 60000/rpm ms for 360 degrees, so angle degrees take angle*1000/(6*rpm) ms; 30
// degrees at 1000 rpm gives 5 ms.
double dwell_time_ms(double angle, double rpm) { return angle * 1000 / rpm / 6; }

double igl_dwell_duty(double angle, double rpm) {
    // The period here is half a turn in ms (30000/rpm); 30 degrees at 1000 rpm gives 5/30, about
    // 16.7 %.
    return std::min(100.0, dwell_time_ms(angle, rpm) / (60 / rpm * 500) * 100);
}

double igt_dwell_duty(double angle, double rpm) {
    // A full turn is the period, so the same 30 degrees at 1000 rpm gives about 8.3 %, half the
    // IGL duty.
    return std::min(100.0, dwell_time_ms(angle, rpm) / (60 / rpm * 1000) * 100);
}

// A tweak writes the finding's proposed value, the reference of that row; an undo copies back the
// value held in the matching _loaded array.
TweakResult electronic_ignition_change(PagePass&, const FindingKey& k) {
    DataFileState& d = g_datafile;
    float* value = item_value(d.igl_dwell_angle, d.igt_dwell_angle, d.dwell_voltage_factor, k.item);
    // Items outside the three tables leave the data untouched and return an empty result.
    if (!value) return {};
    *value = k.tweaking ? k.finding->proposed_value
                        : *item_value(d.igl_dwell_angle_loaded, d.igt_dwell_angle_loaded,
                                      d.dwell_voltage_factor_loaded, k.item);
    return tweak_applied();
}

// The findings therefore come in factor, IGL, IGT order, each table from row 5 down.
void electronic_ignition_checks(const CheckData& in, PagePass& pass) {
    check_dwell_factors(in, pass);
    check_igl_dwell(in, pass);
    check_igt_dwell(in, pass);
}

void check_dwell_factors(const CheckData& in, const PagePass& pass) {
    // With no checks due the page adds no findings at all.
    if (!pass.checks_due) return;
    for (int r = kRows - 1; r >= 0; --r) {
        const float ref = dwell_factor_reference(in, r);
        // A factor within 1 of its reference passes; the weight is a fixed 2 whatever the size of
        // the error.
        if (std::fabs(double(in.data.dwell_voltage_factor[size_t(r)]) - ref) > 1)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(kDwellFactorItem + r),
                                       .check = DwellCheckFactor,
                                       .weight_kind = Weight::Performance,
                                       .weight = 2,
                                       .fault_text = "Incorrect dwell time compensation",
                                       .tweak_text = "Corrected ignition dwell time voltage compensation",
                                       .detail_text = "Correct dwell time compensation improves starting, when your "
                                                      "ignition system is powered from a lower "
                                                      "battery voltage",
                                       .proposed_value = float(ref)});
    }
}

void check_igl_dwell(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    for (int r = kRows - 1; r >= 0; --r) {
        const double angle = in.data.igl_dwell_angle[size_t(r)];
        const float ref = igl_dwell_reference(in, r);
        // There is no tolerance here, so any difference from the reference gives exactly one of
        // these two findings. The weight is twice the excess capped at 8; 33 against 30 weighs 6,
        // 35 against 30 weighs 8.
        if (angle > ref)
            append_finding(pass.sink,
                           {.page = kPage,
                            .item = float(kIglDwellItem + r),
                            .check = DwellCheckIgl,
                            .weight_kind = Weight::Performance,
                            .weight = float(float(std::min((angle - ref) * 2, 8.0))),
                            .fault_text = "IGL spark dwell not optimized",
                            .tweak_text = "Decreased IGL spark dwell time to reduce ignition coil overheating",
                            .detail_text = kOverheatDetail,
                            .proposed_value = float(ref)});
        // A short dwell weighs twice the shortfall, capped at 8, and proposes the reference as
        // well.
        if (angle < ref)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(kIglDwellItem + r),
                                       .check = DwellCheckIgl,
                                       .weight_kind = Weight::Performance,
                                       .weight = float(float(std::min((ref - angle) * 2, 8.0))),
                                       .fault_text = "IGL spark dwell not optimized",
                                       .tweak_text = "Optimized IGL spark dwell time for optimal spark energy",
                                       .detail_text = kSparkDetail,
                                       .proposed_value = float(ref)});
    }
}

void check_igt_dwell(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    for (int r = kRows - 1; r >= 0; --r) {
        const double angle = in.data.igt_dwell_angle[size_t(r)];
        const float ref = igt_dwell_reference(in, r);
        // Unlike the IGL check, a long IGT dwell weighs the plain excess capped at 5, so 33
        // against 30 weighs 3; a short one below is still doubled and capped at 8.
        if (angle > ref)
            append_finding(pass.sink,
                           {.page = kPage,
                            .item = float(kIgtDwellItem + r),
                            .check = DwellCheckIgt,
                            .weight_kind = Weight::Performance,
                            .weight = float(float(std::min(angle - ref, 5.0))),
                            .fault_text = "IGT spark dwell not optimized",
                            .tweak_text = "Decreased IGT spark dwell time to reduce ignition coil overheating",
                            .detail_text = kOverheatDetail,
                            .proposed_value = float(ref)});
        if (angle < ref)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(kIgtDwellItem + r),
                                       .check = DwellCheckIgt,
                                       .weight_kind = Weight::Performance,
                                       .weight = float(float(std::min((ref - angle) * 2, 8.0))),
                                       .fault_text = "IGT spark dwell not optimized",
                                       .tweak_text = "Optimized IGT spark dwell time for optimal spark energy",
                                       .detail_text = kSparkDetail,
                                       .proposed_value = float(ref)});
    }
}

namespace {

// ---- Tables ------------------------------------------------------------------

void draw_factor_table(int marked) {
    const UiState& s = g_ui;
    draw_page_panel(15, 94, 400, 284);
    plat::color(s.colour_white);
    print_top(0, 5, "Dwell time factor vs Battery Voltage");
    print_origin(0, 0, " Voltage (V)");
    print_origin(0, 22, "Dwell factor (%)");
    for (int r = kRows - 1; r >= 0; --r) {
        // Row 5, the highest voltage, goes on grid row 2 and row 0 on grid row 7.
        const int row = 2 + (kRows - 1 - r);
        print_origin(row, 0, plat::number_text(refs().dwell_voltage_axis[size_t(r)]) + " ", s.colour_white);
        print_page_value(s.grid_row_origin + row, s.grid_column_origin + 22,
                         plat::format_picture("###.##", g_datafile.dwell_voltage_factor[size_t(r)]), s.colour_white,
                         marked == kDwellFactorItem + r);
    }
}

std::string ignition_caption(bool trailing) {
    // Reads the global config, so the caption follows the current setup rather than a CheckData.
    switch (dwell_ignition_type()) {
        case 1: return "Ignition type: IGN-1A Smart coils (4ms)";
        case 2: return "Ignition type: SPK-61RW with FD3S stock coils";
        // This caption is left unfinished here; draw_angle_table follows it with the leading-coil
        // text in yellow.
        case 3: return "Ignition type: SPK-61RW with ";
        default:
            // Type 0 names the stock ignition of the model, FC3S or FD3S, and the plug text
            // differs between the trailing and leading tables.
            return std::string("Ignition type: Stock F") + (g_config.car_config.fc3s_model ? 'C' : 'D') +
                   (trailing ? "3S ignition   Plug:Cold" : "3S ignition    Plug:Hot");
    }
}

// The IGL (first_item 0) or IGT (first_item 6) table from `origin_row` on.
void draw_angle_table(const std::array<float, 6>& angle, int first_item, int origin_row, double y1, const char* title,
                      int marked) {
    const UiState& s = g_ui;
    // The IGT table is told apart only by its first item, which picks the full-turn duty and the
    // trailing caption.
    const bool trailing = first_item == kIgtDwellItem;
    draw_page_panel(15, y1, 400, y1 + 206, y1 + 50, y1 + 180);
    plat::color(s.colour_white);
    print_top(origin_row, 0, title);
    print_origin(origin_row, 0, " RPM");
    print_origin(origin_row, 10, " Angle (" + std::string(1, kDegree) + ")");
    print_origin(origin_row, 22, " Time (ms)");
    print_origin(origin_row, 34, "Duty (%)");
    for (int r = kRows - 1; r >= 0; --r) {
        const double rpm = refs().dwell_rpm_axis[size_t(r)], a = angle[size_t(r)];
        // The six rows sit on origin_row+2..origin_row+7, which leaves origin_row+9 free for the
        // caption.
        const int row = s.grid_row_origin + origin_row + 2 + (kRows - 1 - r), c = s.grid_column_origin;
        // Every value of a row is highlighted when the marked finding names that row.
        const bool mark = marked == first_item + r;
        const double duty = trailing ? igt_dwell_duty(a, rpm) : igl_dwell_duty(a, rpm);
        plat::locate(row, c);
        print_coloured(plat::number_text(rpm) + " ", s.colour_white);
        print_page_value(row, c + 10, plat::number_text(a) + " ", s.colour_white, mark);
        print_page_value(row, c + 22, plat::format_picture("##.###", dwell_time_ms(a, rpm)), s.colour_white, mark);
        print_page_value(row, c + 34, plat::format_picture("##.##", duty), s.colour_white, mark);
    }
    print_origin(origin_row + 9, 0, ignition_caption(trailing), s.colour_grey_150);
    // For type 3 only, this completes the caption printed just above.
    if (dwell_ignition_type() == 3) print_coloured("FC3S leading coil", s.colour_yellow);
    plat::color(s.colour_white);
}

// ---- Charts ------------------------------------------------------------------

// The chart panel, the plot frame and its title.
void draw_chart_frame(double x1, double y1, double x2, double y2, const Plot& p, int title_row, int title_col,
                      const char* title) {
    const UiState& s = g_ui;
    draw_page_panel(x1, y1, x2, y2);
    plat::box(p.left, p.top, p.right, p.bottom, s.colour_grey_80);
    plat::color(s.colour_white);
    print_top(title_row, title_col, title);
    // The smaller font stays selected for the chart's labels; each chart selects font 14 again
    // when it ends.
    plat::font_select(10);
}

// A horizontal grid line with its label ending 13 pixels left of the plot.
void y_grid_line(const Plot& p, double y, const std::string& label) {
    plat::line(p.left, y, p.right, y, g_ui.colour_grey_80);
    plat::color(g_ui.colour_white);
    // Raised by 5 pixels so the label sits level with its line.
    print_label_ending_at(p.left - 13, y - 5, label);
}

// Vertical grid lines every 1000 rpm from 0 to 10000, labelled "0k" .. "10k".
double rpm_x(const Plot& p, double rpm) { return p.left + rpm * 30.6 / 1000; }
// At 30.6 pixels per 1000 rpm, 10000 rpm lands at 306 pixels, the full plot width.
void rpm_grid(const Plot& p, double label_y) {
    plat::color(g_ui.colour_white);
    for (int k = 0; k <= 10; ++k) {
        const double x = rpm_x(p, 1000.0 * k);
        plat::line(x, p.top, x, p.bottom, g_ui.colour_grey_80);
        const std::string label = std::to_string(k) + "k";
        // Shifted left by 3 pixels per character so the label sits around its line.
        plat::print_at(x - 3.0 * double(label.size()), label_y, label);
    }
}

// The curve through rows 5..0 from the plot's left edge, its points, and the
// marker of the finding under the cursor when it names one of these rows.
void draw_rows_curve(const Plot& p, const double (&xs)[kRows], const double (&ys)[kRows], int first_item,
                     int marked) {
    const UiState& s = g_ui;
    // The points arrive with index k holding row 5 - k, so the curve runs in rising row order of
    // the display.
    draw_chart_curve(p.left, p.right, xs, ys, kRows, s.colour_key_green);
    for (int k = 0; k < kRows; ++k) draw_chart_point(xs[k], ys[k], 2, s.colour_lime, s.colour_black);
    if (marked >= first_item && marked < first_item + kRows) {
        // Converts the marked item back to that index; for example item 8 on the IGT chart (first
        // item 6) is row 2, so k = 3.
        const int k = kRows - 1 - (marked - first_item);
        draw_finding_marker(xs[k], ys[k]);
    }
}

void draw_factor_chart(int marked) {
    const UiState& s = g_ui;
    const auto& factor = g_datafile.dwell_voltage_factor;
    // The plot is 306 pixels wide and 105 high, which the X and Y scales below fill.
    const Plot p{469, 154, 775, 259};
    draw_chart_frame(421, 94, 793, 284, p, 0, 53, "Dwell time factor (%) vs Bat Voltage (V)");
    // 7 V sits at the left edge and 17 V at 306 pixels, the right edge.
    auto X = [&](double volts) { return p.left + (volts - 7) * 30.6; };
    for (int v = 7; v <= 17; ++v) {
        plat::line(X(v), p.top, X(v), p.bottom, s.colour_grey_80);
        const std::string label = std::to_string(v);
        plat::color(s.colour_white);
        plat::print_at(X(v) - 3.0 * double(label.size()), 265, label);
    }
    // The starting bounds are only replaced by the data's own minimum and maximum; values above
    // 300 still raise the top.
    double low = 300, high = 0;
    for (float f : factor) {
        low = std::min(low, double(f));
        high = std::max(high, double(f));
    }
    // The range is widened to multiples of 20; factors from 100 to 140 give 100..140 and 2.625
    // pixels per percent.
    low = std::floor(low / 20) * 20;
    high = std::ceil(high / 20) * 20;
    // When every factor is the same multiple of 20, say 100, the range would be empty, so it spans
    // 100..200 instead.
    if (high == low) high = low + 100;
    const double scale = 105 / (high - low);
    auto Y = [&](double f) { return p.bottom - (f - low) * scale; };
    for (double v = low; v <= high; v += 20) y_grid_line(p, Y(v), bare(v));
    double xs[kRows], ys[kRows];
    for (int k = 0; k < kRows; ++k) {
        // Index k takes row 5 - k, the order draw_rows_curve expects.
        xs[k] = X(refs().dwell_voltage_axis[size_t(kRows - 1 - k)]);
        ys[k] = Y(factor[size_t(kRows - 1 - k)]);
    }
    draw_rows_curve(p, xs, ys, kDwellFactorItem, marked);
    plat::font_select(14);
}

// The shared range of both dwell time charts in tenths of a ms.
struct TimeRange {
    // In tenths of a ms so the grid loop steps by whole numbers.
    int low = 0, high = 0, step = 0;
};

TimeRange dwell_time_range() {
    const DataFileState& d = g_datafile;
    // Starting low at 10 ms means the range always reaches down to at least 10 ms.
    double low = 10, high = 0;
    for (int r = 0; r < kRows; ++r)
        for (float a : {d.igl_dwell_angle[size_t(r)], d.igt_dwell_angle[size_t(r)]}) {
            const double t = dwell_time_ms(a, refs().dwell_rpm_axis[size_t(r)]);
            low = std::min(low, t);
            high = std::max(high, t);
        }
    // Multiples of 0.2 ms, tolerant of the noise of the division.
    TimeRange range;
    // Rounded out to 0.2 ms; a low of 1.23 ms gives floor(6.15) * 2 = 12, that is 1.2 ms, and a
    // high of 4.57 ms gives 46, that is 4.6 ms.
    range.low = int(std::floor(low * 5 + 1e-6)) * 2;
    range.high = int(std::ceil(high * 5 - 1e-6)) * 2;
    // Types 2 and 3 get 0.2 ms of headroom above the highest time.
    if (dwell_ignition_type() >= 2) range.high += 2;
    // Equal bounds would divide by zero in the chart's scale, so the range becomes 4.0 ms wide.
    if (range.high == range.low) range.high = range.low + 40;
    // The step is the span divided by 20, rounded up to whole tenths and doubled, which keeps at
    // most 10 intervals; a span of 34 gives a step of 4 (0.4 ms).
    range.step = (range.high - range.low + 19) / 20 * 2;
    return range;
}

void draw_time_chart(const std::array<float, 6>& angle, int first_item, double y1, int title_row, const char* title,
                     double target_ms, int marked) {
    const UiState& s = g_ui;
    // Both time charts share dwell_time_range(), so IGL and IGT are drawn to the same scale.
    const Plot p{469, y1 + 60, 775, y1 + 181};
    draw_chart_frame(421, y1, 793, y1 + 206, p, title_row, 60, title);
    rpm_grid(p, y1 + 187);
    const TimeRange range = dwell_time_range();
    // The 121-pixel plot height spread over the range in ms.
    const double scale = 121.0 / ((range.high - range.low) / 10.0);
    auto Y = [&](double ms) { return p.bottom - (ms - range.low / 10.0) * scale; };
    for (int v = range.low; v <= range.high; v += range.step) y_grid_line(p, Y(v / 10.0), bare(v / 10.0));
    // The target line is drawn dashed, and only when it lies strictly inside the range.
    if (target_ms > range.low / 10.0 && target_ms < range.high / 10.0)
        plat::line(p.left, Y(target_ms), p.right, Y(target_ms), s.colour_yellow, 0x0F0F);
    double xs[kRows], ys[kRows];
    for (int k = 0; k < kRows; ++k) {
        const size_t r = size_t(kRows - 1 - k);
        xs[k] = rpm_x(p, refs().dwell_rpm_axis[r]);
        ys[k] = Y(dwell_time_ms(angle[r], refs().dwell_rpm_axis[r]));
    }
    draw_rows_curve(p, xs, ys, first_item, marked);
    plat::font_select(14);
}

}  // namespace

plat::Color dwell_ramp_colour(double offset) {
    // For example, offset 0 gives red 50 and blue 255, and offset 250 gives red 250 and blue 55.
    return plat::rgb(offset / 1.25 + 50, 100, 255 - offset / 1.25);
}

namespace {

void draw_duty_chart(const std::array<float, 6>& angle, int first_item, double y1, int title_row, const char* title,
                     int marked) {
    const bool trailing = first_item == kIgtDwellItem;
    const Plot p{861, y1 + 60, 1167, y1 + 181};
    draw_chart_frame(813, y1, 1185, y1 + 206, p, title_row, 108, title);
    rpm_grid(p, y1 + 187);
    // 1.21 pixels per percent, so 100 % reaches the top of the 121-pixel plot.
    auto Y = [&](double duty) { return p.bottom - duty * 1.21; };
    for (int v = 0; v <= 100; v += 10) y_grid_line(p, Y(v), bare(v));
    // The ramp starts at 40 % at 0 rpm and rises to 90 % (type 1) or 75 % at 10000 rpm, the
    // nominal and 10-second figures of the legend.
    const double rise = dwell_ignition_type() == 1 ? 50 : 35;
    for (int x = 861; x <= 1167; x += 2) {
        const double y = Y(40 + (x - 861) * rise / 306);
        // One-pixel-high steps every 2 pixels, coloured by their distance from the plot's left
        // edge.
        plat::line(x, y, x, y - 1, dwell_ramp_colour(x - 861));
    }
    double xs[kRows], ys[kRows];
    for (int k = 0; k < kRows; ++k) {
        const size_t r = size_t(kRows - 1 - k);
        const double rpm = refs().dwell_rpm_axis[r];
        xs[k] = rpm_x(p, rpm);
        ys[k] = Y(trailing ? igt_dwell_duty(angle[r], rpm) : igl_dwell_duty(angle[r], rpm));
    }
    draw_rows_curve(p, xs, ys, first_item, marked);
    plat::font_select(14);
}

void draw_legend() {
    const UiState& s = g_ui;
    const int type = dwell_ignition_type();
    draw_page_panel(813, 94, 1185, 284);
    plat::color(s.colour_white);
    print_top(0, 103, "Charts legend & over-rating color code");
    // A sample of the dashed target line for the legend, with its own dash pattern.
    plat::line(833, 165, 883, 165, s.colour_yellow, 0xF0F0);
    for (int k = 0; k < 5; ++k)
        for (int o = 0; o <= 50; o += 2) plat::line(833 + o, 185 + 20 * k, 833 + o, 184 + 20 * k, dwell_ramp_colour(o + 50 * k));
    plat::font_select(10);
    // Indexed by the clamped type, so always in range; only the first row's bracket and the last
    // row's percentage depend on the type.
    const char* const targets[4] = {"3.0ms]", "4.0ms]", "3.4ms]", "3.6ms]"};
    const std::string rows[6][2] = {
        {"Target dwell time in ms", std::string("[") + targets[type]},
        {"Continous use nominal duty", "[40%]"},
        {"Very long sustained use", "[...]"},
        {"Intermittent 10 x mins use", "[...]"},
        {"Intermittent 1 x minutes use", "[...]"},
        {"Intermittent 10 seconds use", type == 1 ? "[90%]" : "[75%]"},
    };
    for (int k = 0; k < 6; ++k) {
        print_origin(5 + 2 * k, 150, rows[k][0]);
        print_origin(5 + 2 * k, 180, rows[k][1]);
    }
    plat::font_select(14);
}

}  // namespace

void draw_electronic_ignition_page(const PagePass& pass) {
    const DataFileState& d = g_datafile;
    const int type = dwell_ignition_type();
    // The finding under the cursor on this page; every table and chart highlights the row it
    // names.
    const int marked = marked_item(pass, kPage);
    draw_factor_table(marked);
    draw_angle_table(d.igl_dwell_angle, kIglDwellItem, 15, 304, "IGL Dwell angle, Dwell time, Duty Cycle vs RPM",
                     marked);
    draw_angle_table(d.igt_dwell_angle, kIgtDwellItem, 31, 530, "IGT Dwell angle, Dwell time, Duty cycle vs RPM",
                     marked);
    draw_factor_chart(marked);
    // The IGL parts all sit at y 304 with text row 15, and the IGT parts at y 530 with text row
    // 31.
    draw_time_chart(d.igl_dwell_angle, kIglDwellItem, 304, 15, "IGL Dwell time (ms) vs RPM", kIglTargetMs[type],
                    marked);
    draw_time_chart(d.igt_dwell_angle, kIgtDwellItem, 530, 31, "IGT Dwell time (ms) vs RPM", kIgtTargetMs[type],
                    marked);
    draw_duty_chart(d.igl_dwell_angle, kIglDwellItem, 304, 15, "IGL Duty Cycle (%) vs RPM", marked);
    draw_duty_chart(d.igt_dwell_angle, kIgtDwellItem, 530, 31, "IGT Duty cycle (%) vs RPM", marked);
    draw_legend();
    plat::font_select(14);
    plat::color(g_ui.colour_white);
}

void show_electronic_ignition_page(PagePass& pass) {
    // When settle_keys reports the key handled, it is cleared so nothing later acts on it again.
    if (settle_keys(pass, kPage)) pass.key = {};
    draw_electronic_ignition_page(pass);
    // Checks run after drawing, on the working data.
    electronic_ignition_checks(working_check_data(), pass);
}
