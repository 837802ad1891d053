/*
 * Draws settings page 9, which covers acceleration and power enrichment. It shows three tables of
 * the data file, a fixed flowchart and three graphs, then checks the values and appends findings
 * with proposed values. Each value on the page is an item number, and ae_element maps an item back
 * to its working or loaded float, in the ranges its ifs test. accel_enrichment_change uses that
 * mapping to apply or undo a tweak. The tables and graphs mark the finding under the cursor
 * through marked_second. check_ae_generator keeps recommended pulse widths in the pass, and
 * show_accel_enrichment_page copies them into g_pages after a pass that ran the checks.
 */
#include "pages/accel_enrichment_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "config/config_state.h"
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
#include "views/map_ranges.h"

namespace {

constexpr int kPage = 9;  // its findings name their value by the second index

// The checks of the page (a finding's check).
enum AeCheck {
    AeCheckRpm = 1,
    AeCheckPulse = 2,  // too high or too low
    AeCheckDecay = 3,
    AeCheckThreshold = 4,
    AeCheckFactor = 5,
    AeCheckTpsVolts = 6,
    AeCheckEnrichment = 7,
};
const char* const kDrivability = "This entry may negatively affect your drivablility during acceleration";
const char* const kHighLoadDrivability =
    "This entry may negatively affect your drivablility during acceleration at high loads";

// The value a page-9 item names, or its loaded copy; nullptr outside 0..32.
float* ae_element(int item, bool loaded) {
    DataFileState& d = g_datafile;
    // Each table's items start at its first item, so item - first is the element index. The tests
    // run from the highest range down, so an item lands in the one range whose first item it
    // reaches or passes. Example: kAeRpmItem + 3 fails the PE, decay and pulse tests and gives
    // ae_rpm[3].
    auto pick = [&](auto& working, auto& as_loaded, int first) -> float* {
        return loaded ? &as_loaded[size_t(item - first)] : &working[size_t(item - first)];
    };
    if (item < 0 || item > kAeLastItem) return nullptr;
    if (item >= kPeFactorItem) return pick(d.pe_factor_pct, d.pe_factor_pct_loaded, kPeFactorItem);
    if (item >= kPeTpsItem) return pick(d.pe_tps_fraction, d.pe_tps_fraction_loaded, kPeTpsItem);
    if (item >= kAeDecayItem) return pick(d.ae_decay_ms, d.ae_decay_ms_loaded, kAeDecayItem);
    if (item >= kAePulseItem) return pick(d.ae_max_pw_ms, d.ae_max_pw_ms_loaded, kAePulseItem);
    if (item >= kAeRpmItem) return pick(d.ae_rpm, d.ae_rpm_loaded, kAeRpmItem);
    if (item >= kAeThresholdItem) return pick(d.tps_dot_threshold, d.tps_dot_threshold_loaded, kAeThresholdItem);
    return pick(d.tps_dot_ae_factor_pct, d.tps_dot_ae_factor_pct_loaded, kAeFactorItem);
}

// Clamps the configuration's flow level to 0..7, the index range of the eight-entry target tables
// below.
int air_flow_mods(const CarConfig& c) { return std::clamp(c.air_flow_mods, 0, 7); }

// ---- Drawing ----------------------------------------------------------------

// A value at `row` and column `col` from the grid origin, in white.
void print_value(double row, double col, const std::string& text, bool marked) {
    print_page_value(row, origin_col(col), text, g_ui.colour_white, marked);
}

// Picks the picture with one integer digit for values under 10, so values of 10 or more get one
// more digit place.
std::string below_ten(double v, const char* small, const char* large) {
    return plat::format_picture(v < 10 ? small : large, v);
}

// Draws a vertical line at x 287 from y1 to y2, and a down arrow glyph at arrow_y, in the
// highlight colour.
void connector(double y1, double y2, double arrow_y) {
    plat::line(287, y1, 287, y2, g_ui.colour_highlight);
    plat::color(g_ui.colour_highlight);
    plat::print_at(283, arrow_y, std::string(1, kGlyphDown));
    plat::color(g_ui.colour_white);
}

void draw_generator_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const int mark = marked_second(pass, kPage);
    print_top(0, 2, "Acceleration Enrichment (AE) ramp generator parameters vs RPM", s.colour_white);
    print_origin(0, 0, "RPM", s.colour_white);
    print_origin(0, 10, "Max PW (ms)", s.colour_white);
    print_origin(0, 23, std::string(1, kGlyphDelta) + "Decay (ms)", s.colour_white);
    print_origin(0, 37, "Cycles", s.colour_white);
    print_origin(0, 45, "Decay (ms)", s.colour_white);
    print_origin(0, 57, std::string(1, kGlyphSigma) + "PW (ms)", s.colour_white);
    // Rows are printed from element 4 down to element 0, so with the RPM steps the checks expect,
    // the 1000 RPM element is the top row. The cycles, duration and total columns come from ae_row
    // and are marked with the decay item, the value they follow from.
    for (int i = 4; i >= 0; --i) {
        const double row = origin_row(2 + (4 - i));
        const AeRow w = ae_row(i);
        const bool decay_marked = mark == kAeDecayItem + i;
        const double pw = d.ae_max_pw_ms[size_t(i)], decay = d.ae_decay_ms[size_t(i)];
        print_value(row, 0, plat::format_picture("####", d.ae_rpm[size_t(i)]), mark == kAeRpmItem + i);
        print_value(row, 10, below_ten(pw, "#.###", "##.###"), mark == kAePulseItem + i);
        print_value(row, 23, below_ten(decay, "#.###", "##.###"), decay_marked);
        print_value(row, 37, below_ten(w.cycles, "#.##", "##.##"), decay_marked);
        print_value(row, 47, plat::format_picture(w.duration_ms < 100 ? "##.##" : "###.##", w.duration_ms),
                    decay_marked);
        // With zero decay the total column prints 0.0 instead of total_pw_ms, which ae_row sets
        // only for a positive decay.
        print_value(row, 58, decay > 0 ? plat::format_picture("###.#", w.total_pw_ms) : "0.0", decay_marked);
    }
    print_origin(8, 3, "Crankshaft cycles to ms conversion: 1 cycle = 60000/RPM (ms)", s.colour_grey_150);
    plat::color(s.colour_white);
}

void draw_tps_dot_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const int mark = marked_second(pass, kPage);
    connector(284, 316, 316);
    draw_page_panel(15, 316, 560, 509, 366, 484);
    print_top(16, 7, "AE ramp factor (%) vs TPS rate of change (TPS dot)", s.colour_white);
    print_origin(16, 0, "FCEdit (V/t)", s.colour_white);
    print_origin(16, 15, "TPSV dot (V/s)", s.colour_white);
    print_origin(16, 33, "TPS dot (TPS%/s)", s.colour_white);
    print_origin(16, 52, "AE factor (%)", s.colour_white);
    // Thresholds are held in V/s. Column 0 shows them times 0.025 in V/t, and column 2 as percent
    // of the 5 V range per second. Example: 3.92 V/s reads 0.098 V/t and 78.4 %/s.
    for (int x = 2; x >= 0; --x) {
        const double row = origin_row(18 + (2 - x) * 2);
        const double threshold = d.tps_dot_threshold[size_t(x)];
        const bool threshold_marked = mark == kAeThresholdItem + x;
        print_value(row, 0, plat::format_picture("#.###", threshold * 0.025), threshold_marked);
        print_value(row, 15, plat::format_picture("##.##", threshold), threshold_marked);
        print_value(row, 33, plat::format_picture("###.#", threshold / 5 * 100), threshold_marked);
        print_value(row, 52, plat::format_picture("###.#", d.tps_dot_ae_factor_pct[size_t(x)]),
                    mark == kAeFactorItem + x);
    }
    print_origin(24, 11, "TPS Dot based Tip-in acceleration enrichment", s.colour_grey_150);
    plat::color(s.colour_white);
}

void draw_power_enrichment_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const int mark = marked_second(pass, kPage);
    print_top(32, 4, "Fuel enrichment (%) vs Static TPS Position (TPSV & TPS%)", s.colour_white);
    print_origin(32, 0, "TPS (V)", s.colour_white);
    print_origin(32, 20, "TPS Position (%)", s.colour_white);
    print_origin(32, 40, "PE factor (%)", s.colour_white);
    // pe_tps_fraction is a fraction of the 5 V range. Times 5 gives TPS volts and times 100 gives
    // percent, so 0.5 shows 2.500 V and 50.00 %.
    for (int x = 5; x >= 0; --x) {
        const double row = origin_row(34 + (5 - x));
        const double fraction = d.pe_tps_fraction[size_t(x)];
        print_value(row, 0, plat::format_picture("#.###", fraction * 5), mark == kPeTpsItem + x);
        print_value(row, 20, plat::format_picture("##.##", fraction * 100), mark == kPeTpsItem + x);
        print_value(row, 40, plat::format_picture("###.# ", d.pe_factor_pct[size_t(x)]), mark == kPeFactorItem + x);
    }
    plat::color(s.colour_grey_150);
    plat::print_at(100, 720, "TPS% based projected power enrichment (PE)");
    plat::color(s.colour_white);
}

// A flowchart block: light top band, panel-coloured body from 18 pixels down,
// highlighted frame.
void flow_block(double y1, double y2) {
    const UiState& s = g_ui;
    plat::box(1000, y1, 1165, y2, s.colour_panel_light, true);
    plat::box(1000, y1 + 18, 1165, y2, s.colour_panel, true);
    plat::box(1000, y1, 1165, y2, s.colour_highlight);
}

void wave(double x, double y, plat::Color colour, const char* shape) {
    // pset places the pen at (x, y), so the draw command string starts from there.
    plat::pset(x, y, colour);
    plat::draw(shape, colour);
}

// Draws from constants only. No data-file value reaches the flowchart, so its waves and example
// labels stay the same for every file.
void draw_flowchart() {
    const UiState& s = g_ui;
    draw_page_panel(980, 94, 1185, 736, 139, 736);
    print_top(0, 123, "AE Adder Flowchart", s.colour_white);
    plat::line(1083, 184, 1083, 590, s.colour_highlight);
    plat::line(1044, 695, 1044, 710, s.colour_highlight);
    plat::line(1122, 695, 1122, 710, s.colour_highlight);
    flow_block(179, 284);
    flow_block(316, 421);
    flow_block(453, 558);
    flow_block(590, 695);
    // The light boxes fill the inner areas of the four blocks; the lower two blocks are split into
    // left and right halves.
    for (const auto& b : {std::array<double, 4>{1010, 207, 1155, 274}, {1010, 344, 1155, 411}, {1010, 481, 1078, 548},
                          {1088, 481, 1155, 548}, {1010, 618, 1078, 685}, {1088, 618, 1155, 685}})
        plat::box(b[0], b[1], b[2], b[3], s.colour_panel_light, true);
    wave(1011, 273, s.colour_blue, "U60R13D6R13D6R13D6R13D6R13D6R13D6R13D6R13D6R13D6R13D6R13");
    wave(1011, 410, s.colour_blue, "U30R13D6R13D6R13D6R13D6R13D6R78");
    const char* small_wave = "U15R6D3R6D3R6D3R6D3R6D3R36";
    wave(1011, 547, s.colour_yellow, small_wave);
    wave(1011, 643, s.colour_yellow, small_wave);
    wave(1089, 547, s.colour_key_green, small_wave);
    wave(1089, 643, s.colour_key_green, small_wave);

    // Captions use font 10, and the page's font 14 is selected again at the end.
    plat::font_select(10);
    plat::color(s.colour_white);
    plat::print_at(988, 144, "Pulse width (ms) vs Crank cycles");
    plat::print_at(1016, 184, "AE ramp wave generator");
    plat::print_at(1016, 321, "TPS Dot AE ramp factor");
    plat::print_at(1018, 458, "AE wave 2-way splitter");
    plat::print_at(1010, 595, "Resulting fuel injection");
    plat::print_at(1000, 669, "   +PE*InjFr    +PE*InjRr");
    plat::print_at(1000, 719, "        From Basemap");
    plat::color(s.colour_text);
    plat::print_at(1072, 210, "Ex: Cycles=10");
    plat::print_at(1048, 347, "Ex: AE factor=50%");
    plat::color(s.colour_highlight);
    const std::string down(1, kGlyphDown), up(1, kGlyphUp);
    for (double y : {308.0, 445.0, 582.0}) plat::print_at(1080, y, down);
    plat::print_at(1041, 694, up);
    plat::print_at(1119, 694, up);
    plat::font_select(14);
    plat::color(s.colour_white);
}

// A graph's frame: panel x 580-960 with the body 45 pixels down, plot frame,
// title at grid_top_row + title_row.
void graph_frame(double y1, double y2, const Plot& p, double title_row, double title_col, const char* title) {
    draw_page_panel(580, y1, 960, y2, y1 + 45, y2);
    plat::box(p.left, p.top, p.right, p.bottom, g_ui.colour_grey_80);
    print_top(title_row, title_col, title, g_ui.colour_white);
}

// Vertical grid lines at x values from 0 to x_max in steps of `step`, each
// labelled label(v) from 12 pixels left of the line at label_y.
template <class Label>
void x_grid(const Plot& p, double x_max, double step, double label_y, Label label) {
    const UiState& s = g_ui;
    // One unit of x is scale pixels. The loop bound adds a thousandth of a step so that x_max is
    // still drawn when repeated additions of a step fall just short. Steps of 1000 up to 5000 draw
    // six lines.
    const double scale = (p.right - p.left) / x_max;
    plat::font_select(10);
    plat::color(s.colour_white);
    for (double v = 0; v <= x_max + step / 1000; v += step) {
        const double x = p.left + v * scale;
        plat::line(x, p.top, x, p.bottom, s.colour_grey_80);
        plat::print_at(x - 12, label_y, label(v));
    }
    plat::font_select(14);
}

// Horizontal grid lines dividing y_min..y_max into `steps`, each labelled
// label(v) ending at x 612, 6 pixels above its line.
template <class Label>
void y_grid(const Plot& p, double y_min, double y_max, int steps, Label label) {
    const UiState& s = g_ui;
    // Screen y grows downward, so a value maps to p.bottom minus its offset above y_min. The steps
    // + 1 lines run from the bottom edge to the top edge.
    const double scale = (p.bottom - p.top) / (y_max - y_min);
    plat::font_select(10);
    plat::color(s.colour_white);
    for (int i = 0; i <= steps; ++i) {
        const double v = y_min + (y_max - y_min) * i / steps;
        const double y = p.bottom - (v - y_min) * scale;
        plat::line(p.left, y, p.right, y, s.colour_grey_80);
        print_label_ending_at(612, y - 6, label(v));
    }
    plat::font_select(14);
}

std::string floor_text(double v) { return plat::number_text(std::floor(v)); }

// The marker of the finding under the cursor when its item lies in
// first..last, on the point of element (item - first) modulo the point count;
// the points run from the last element to element 0.
template <size_t N>
void mark_element(const PagePass& pass, int first, int last, const std::array<double, N>& xs, const std::array<double, N>& ys) {
    const int mark = marked_second(pass, kPage);
    if (mark < first || mark > last) return;
    // Example: with five points, a mark at first + 6 gives 6 % 5 = 1 and k = 3, which is the point
    // of element 1 because xs[3] holds element 1.
    const size_t k = N - 1 - size_t((mark - first) % int(N));
    draw_finding_marker(xs[k], ys[k]);
}

void draw_generator_graph(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const Plot p{620, 148, 940, 258};
    graph_frame(94, 284, p, 0, 73, "AE Generator 100% pulse width (ms) vs RPM");
    // longest starts at 1, so the ring radius always divides by at least 1. Only rows with
    // positive pulse width, decay and RPM raise it.
    double top_rpm = 0, smallest = 100, largest = 0, longest = 1;
    std::array<AeRow, 5> rows{};
    for (int i = 0; i < 5; ++i) {
        top_rpm = std::max(top_rpm, double(d.ae_rpm[size_t(i)]));
        smallest = std::min(smallest, double(d.ae_max_pw_ms[size_t(i)]));
        largest = std::max(largest, double(d.ae_max_pw_ms[size_t(i)]));
        rows[size_t(i)] = ae_row(i);
        if (d.ae_max_pw_ms[size_t(i)] > 0 && d.ae_decay_ms[size_t(i)] > 0 && d.ae_rpm[size_t(i)] > 0)
            longest = std::max(longest, rows[size_t(i)].duration_ms);
    }
    // The top RPM is rounded up to whole thousands, so 4500 gives 5000; an all-zero RPM column
    // falls back to 5000.
    const double x_max = top_rpm > 0 ? std::ceil(top_rpm / 1000) * 1000 : 5000;
    // The smallest and largest pulse widths are rounded out to 0.02 ms and widened by 1 ms.
    // Example: 7.5 and 9 give 6.5 to 10, with gridlines at 6.5, 7.375, 8.25, 9.125 and 10,
    // labelled 6.5, 7.3, 8.2, 9.1 and 10.
    const double y_min = std::floor(smallest * 50) * 0.02 - 1, y_max = std::ceil(largest * 50) * 0.02 + 1;
    x_grid(p, x_max, 1000, 268, [](double v) { return plat::number_text(std::floor(v / 1000)) + "k"; });
    y_grid(p, y_min, y_max, 4, [](double v) { return plat::number_text(std::floor(v * 10) / 10); });

    const double x_scale = (p.right - p.left) / x_max, y_scale = (p.bottom - p.top) / (y_max - y_min);
    std::array<double, 5> xs{}, ys{};
    // Points are filled from element 4 at k = 0 to element 0 at k = 4, the order mark_element
    // expects.
    for (int k = 0; k < 5; ++k) {
        const int i = 4 - k;
        xs[size_t(k)] = safe_coord(p.left + d.ae_rpm[size_t(i)] * x_scale);
        ys[size_t(k)] = safe_coord(p.bottom - (d.ae_max_pw_ms[size_t(i)] - y_min) * y_scale);
    }
    // A flat segment joins the left edge of the plot to the first point at that point's height.
    plat::line(p.left, ys[0], xs[0], ys[0], s.colour_key_green);
    for (size_t k = 1; k < 5; ++k) plat::line(xs[k - 1], ys[k - 1], xs[k], ys[k], s.colour_key_green);
    for (size_t k = 0; k < 5; ++k) {
        // Each ring's radius follows the row's AE duration. The longest duration gives 6 pixels,
        // drawn as rings 8 and 9 pixels wide.
        const double r = rows[4 - k].duration_ms * 6 / longest;
        plat::circle(xs[k], ys[k], r + 2, s.colour_blue);
        plat::circle(xs[k], ys[k], r + 3, s.colour_blue);
    }
    for (size_t k = 0; k < 5; ++k) draw_chart_point(xs[k], ys[k], 2, s.colour_lime, s.colour_black);
    // The range covers the RPM, pulse width and decay items, which all wrap onto the five points
    // through the modulo.
    mark_element(pass, kAeRpmItem, kPeTpsItem - 1, xs, ys);
}

void draw_tps_dot_graph(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const Plot p{620, 370, 940, 483};
    graph_frame(316, 509, p, 16, 75, "AE ramp factor (%) vs TPS Dot (%/s)");
    double fastest = 0, largest = 0;
    // Both the working and loaded values set the ranges, so both curves fit the same axes.
    for (int x = 0; x < 3; ++x) {
        for (float t : {d.tps_dot_threshold[size_t(x)], d.tps_dot_threshold_loaded[size_t(x)]})
            fastest = std::max(fastest, t / 5.0 * 100);
        for (float f : {d.tps_dot_ae_factor_pct[size_t(x)], d.tps_dot_ae_factor_pct_loaded[size_t(x)]})
            largest = std::max(largest, double(f));
    }
    // Example: a fastest threshold of 7.24 V/s is 144.8 %/s, which rounds up to 200 and adds 100,
    // giving an x axis to 300 %/s. The y axis rounds the largest factor up to hundreds, and is 100
    // when every factor is zero.
    const double x_max = std::ceil(fastest / 100) * 100 + 100;
    const double y_max = largest > 0 ? std::ceil(largest / 100) * 100 : 100;
    x_grid(p, x_max, 100, 493, floor_text);
    y_grid(p, 0, y_max, 10, floor_text);

    const double x_scale = (p.right - p.left) / x_max, y_scale = (p.bottom - p.top) / y_max;
    auto curve = [&](const std::array<float, 3>& thresholds, const std::array<float, 3>& factors, plat::Color line,
                     plat::Color point, uint16_t style, std::array<double, 3>& xs, std::array<double, 3>& ys) {
        for (int k = 0; k < 3; ++k) {
            const int x = 2 - k;
            xs[size_t(k)] = p.left + thresholds[size_t(x)] / 5.0 * 100 * x_scale;
            ys[size_t(k)] = p.bottom - factors[size_t(x)] * y_scale;
        }
        draw_chart_curve(p.left, p.right, xs.data(), ys.data(), 3, line, style);
        for (size_t k = 0; k < 3; ++k) draw_chart_point(xs[k], ys[k], 2, point, s.colour_black);
    };
    std::array<double, 3> xs{}, ys{};
    // The loaded curve is drawn first, grey and dashed with pattern 0x3333, and the working curve
    // solid on top. xs and ys are shared, so after the second call they hold the working points
    // that mark_element uses.
    curve(d.tps_dot_threshold_loaded, d.tps_dot_ae_factor_pct_loaded, s.colour_grey_150, s.colour_text_dim, 0x3333,
          xs, ys);
    curve(d.tps_dot_threshold, d.tps_dot_ae_factor_pct, s.colour_key_green, s.colour_lime, 0xFFFF, xs, ys);
    // The range covers both the factor and threshold items, which wrap onto the same three points.
    mark_element(pass, kAeFactorItem, kAeRpmItem - 1, xs, ys);
}

void draw_power_enrichment_graph(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    const Plot p{620, 597, 940, 710};
    graph_frame(543, 736, p, 32, 72, "PE fuel factor (%) vs TPS Position (TPS%)");
    double smallest = 1e9, largest = -1e9;
    for (float f : d.pe_factor_pct) {
        smallest = std::min(smallest, double(f));
        largest = std::max(largest, double(f));
    }
    // Example: factors from 100 to 125 give y_min 100 and y_max ceil(62.5) * 2 + 1 = 127. Factors
    // all at 100 give 100 and 101, a one-unit span that the next line widens to 110.
    const double y_min = std::min(std::floor(smallest / 10) * 10, 100.0);
    double y_max = std::max(std::ceil(largest * 0.5) * 2 + 1, 100.0);
    if (y_max == y_min + 1) y_max = y_min + 10;
    x_grid(p, 100, 10, 720, floor_text);
    y_grid(p, y_min, y_max, 5, floor_text);

    const double y_scale = (p.bottom - p.top) / (y_max - y_min);
    std::array<double, 6> xs{}, ys{};
    for (int k = 0; k < 6; ++k) {
        const int x = 5 - k;
        // x uses 3.2 pixels per percent, the 320-pixel plot width over 100 %, which matches the
        // scale of the x_grid call.
        xs[size_t(k)] = p.left + d.pe_tps_fraction[size_t(x)] * 100.0 * 3.2;
        ys[size_t(k)] = p.bottom - (d.pe_factor_pct[size_t(x)] - y_min) * y_scale;
    }
    draw_chart_curve(p.left, p.right, xs.data(), ys.data(), 6, s.colour_key_green);
    for (size_t k = 0; k < 6; ++k) draw_chart_point(xs[k], ys[k], 2, s.colour_lime, s.colour_black);
    // The PE TPS and PE factor items wrap onto the six points.
    mark_element(pass, kPeTpsItem, kAeLastItem, xs, ys);
}

// The TPS-dot targets by air flow modification, in V/t (0.025 x V/s), with
// the thresholds in V/s that meet them.
struct TpsDotTarget {
    // Each proposed value is its target divided by 0.025; for example 0.098 / 0.025 = 3.92 V/s.
    double t2, proposed2, t1, proposed1;
};
constexpr TpsDotTarget kTpsDotTargets[8] = {
    {0.098, 3.92, 0.181, 7.24}, {0.098, 3.92, 0.181, 7.24}, {0.098, 3.92, 0.181, 7.24},
    {0.083, 3.32, 0.161, 6.44}, {0.068, 2.72, 0.151, 6.04}, {0.054, 2.16, 0.142, 5.68},
    {0.034, 1.36, 0.132, 5.28}, {0.02, 0.8, 0.122, 4.88},
};

// The range and proposal of the fastest TPS-dot row's factor.
struct FactorRange {
    double low, high, proposed;
};
// Indexed by flow level 0..7. Each proposal lies inside its range and is close enough to a
// multiple of ten to pass off_tens.
constexpr FactorRange kFastFactorRanges[8] = {
    {5, 15, 9.8},  {15, 25, 20}, {25, 35, 30}, {25, 35, 30},
    {25, 35, 30}, {25, 35, 30}, {35, 45, 40}, {35, 45, 40},
};

// A factor is off when it lies more than 0.3 from its nearest multiple of ten: 40.2 passes, while
// 42 fails at 2 from 40.
bool off_tens(double factor) { return std::abs(factor - double(plat::round_even(factor / 10)) * 10) > 0.3; }

}  // namespace

AeRow ae_row(int i) {
    const DataFileState& d = g_datafile;
    AeRow w;
    const double pw = d.ae_max_pw_ms[size_t(i)], decay = d.ae_decay_ms[size_t(i)], rpm = d.ae_rpm[size_t(i)];
    // Cycles is half the pulse width over the decay. Example: pw 8, decay 2 and 1000 RPM give 2
    // cycles and a duration of 2 * 60000 / 1000 = 120 ms.
    w.cycles = decay > 0 ? float(pw * 0.5 / decay) : 0;
    w.duration_ms = rpm > 0 ? float(w.cycles * 60000 / rpm) : 0;
    if (decay > 0) {
        // The total sums the pulses pw, pw - decay, and so on over n = ceil(pw / decay) steps as
        // an arithmetic series. Example: pw 8 and decay 2 give n 4 and 4 * (16 - 6) / 2 = 20,
        // which is 8 + 6 + 4 + 2.
        const double n = std::ceil(pw / decay);
        w.total_pw_ms = n * (2 * pw - decay * (n - 1)) / 2;
    }
    return w;
}

double power_enrichment_target(const CheckData& in, int x) {
    const double level = std::min(air_flow_mods(in.config.car_config), 5);
    // The flow level is capped at 5. Example: a reference of 64 at level 3 gives floor(64 * 4 / 8)
    // = 32, and 32 / 128 = 0.25, so the target is 125 %.
    return (1 + std::floor(in.pages.ref_table_e[size_t(x)] * (level + 1) / 8) / 128) * 100;
}
double power_enrichment_target(int x) { return power_enrichment_target(working_check_data(), x); }

TweakResult accel_enrichment_change(PagePass&, const FindingKey& k) {
    float* value = ae_element(k.second, false);
    if (!value) return {};
    *value = k.tweaking ? k.finding->proposed_value : *ae_element(k.second, true);
    return tweak_applied();
}

void accel_enrichment_checks(const CheckData& in, PagePass& pass) {
    check_ae_generator(in, pass);
    check_tps_dot_table(in, pass);
    check_power_enrichment(in, pass);
}

void check_ae_generator(const CheckData& in, PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    auto& recommended = pass.ae_recommended_pw_ms;
    recommended = in.pages.ae_recommended_pw_ms;
    // Expects 5000 RPM at element 0 down to 1000 at element 4, and proposes that step.
    for (int i = 4; i >= 0; --i)
        if (d.ae_rpm[size_t(i)] != (5 - i) * 1000)
            append_finding(pass.sink, {.page = kPage,
                                       .second_index = float(kAeRpmItem + i),
                                       .check = AeCheckRpm,
                                       .weight_kind = Weight::Performance,
                                       .weight = 2,
                                       .fault_text = "Incorrect AE generator RPM",
                                       .tweak_text = "Corrected Incorrect AE generator RPM",
                                       .detail_text = kDrivability,
                                       .proposed_value = float((5 - i) * 1000)});

    // Upper and lower pulse-width limits of rows 0..4.
    constexpr double kUpper[5] = {8, 8, 8.5, 9, 8}, kLower[5] = {7.5, 7.5, 7.5, 8, 6};
    // The proposal is the limit the pulse width crosses. The same limit is recorded as the row's
    // recommendation, so the decay check below works from the pulse width the tweak would set.
    for (int i = 4; i >= 0; --i) {
        const double pw = d.ae_max_pw_ms[size_t(i)];
        if (pw > kUpper[i]) {
            append_finding(pass.sink, {.page = kPage,
                                       .second_index = float(kAePulseItem + i),
                                       .check = AeCheckPulse,
                                       .weight_kind = Weight::Performance,
                                       .weight = 2,
                                       .fault_text = "AE generator PW too high",
                                       .tweak_text = "Corrected AE generator PW too high",
                                       .detail_text = kDrivability,
                                       .proposed_value = float(kUpper[i])});
            recommended[size_t(i)] = float(kUpper[i]);
        } else if (pw < kLower[i]) {
            append_finding(pass.sink, {.page = kPage,
                                       .second_index = float(kAePulseItem + i),
                                       .check = AeCheckPulse,
                                       .weight_kind = Weight::Performance,
                                       .weight = 2,
                                       .fault_text = "AE generator PW too low",
                                       .tweak_text = "Corrected AE generator PW too low",
                                       .detail_text = kDrivability,
                                       .proposed_value = float(kLower[i])});
            recommended[size_t(i)] = float(kLower[i]);
        }
    }

    // The target cycles add the flow level raised to 1.6 to the reference; level 3 adds about
    // 5.80.
    const double flow_term = std::pow(double(air_flow_mods(in.config.car_config)), 1.6);
    for (int i = 4; i >= 0; --i) {
        const float target_cycles = float(in.pages.ref_table_a[size_t(i)] + flow_term);
        const double pw = recommended[size_t(i)] > 0 ? recommended[size_t(i)] : d.ae_max_pw_ms[size_t(i)];
        // Example: a pulse width of 8 and 10 target cycles give 64 / (20 - 8) = 5.33, rounded to
        // 5.3. A finding follows when the file's decay lies more than 20 % from that, outside
        // about 4.24 to 6.36.
        const float decay = float(pw * pw / (2.0 * target_cycles - pw));
        const float r = float(double(plat::round_even(double(decay) * 10)) * 0.1);
        if (std::abs(double(d.ae_decay_ms[size_t(i)]) - r) / r > double(0.2f))
            append_finding(pass.sink, {.page = kPage,
                                       .second_index = float(kAeDecayItem + i),
                                       .check = AeCheckDecay,
                                       .weight_kind = Weight::Performance,
                                       .weight = 2,
                                       .fault_text = "Bad EA pulse decay duration",
                                       .tweak_text = "Corrected Bad EA pulse decay duration",
                                       .detail_text = kDrivability,
                                       .proposed_value = float(r)});
    }
}

void check_tps_dot_table(const PagePass& pass) { check_tps_dot_table(working_check_data(), pass); }

void check_tps_dot_table(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    // Picks the target row for the flow level.
    const TpsDotTarget& t = kTpsDotTargets[air_flow_mods(in.config.car_config)];
    const auto& threshold = d.tps_dot_threshold;
    const auto& factor = d.tps_dot_ae_factor_pct;
    const std::string bad_threshold = "Bad TPS dot AE threshold", bad_factor = "Invalid TPS dot AE factor";
    // Compared in V/t with a tolerance of 0.008 V/t (0.32 V/s), while the proposal is stored in
    // V/s.
    if (std::abs(threshold[2] * 0.025 - t.t2) > 0.008)
        append_finding(pass.sink, {.page = kPage,
                                   .second_index = float(kAeThresholdItem + 2),
                                   .check = AeCheckThreshold,
                                   .weight_kind = Weight::Performance,
                                   .weight = 2,
                                   .fault_text = bad_threshold,
                                   .tweak_text = "Corrected " + bad_threshold,
                                   .detail_text = kDrivability,
                                   .proposed_value = float(t.proposed2)});
    if (std::abs(threshold[1] * 0.025 - t.t1) > 0.008)
        append_finding(pass.sink, {.page = kPage,
                                   .second_index = float(kAeThresholdItem + 1),
                                   .check = AeCheckThreshold,
                                   .weight_kind = Weight::Performance,
                                   .weight = 2,
                                   .fault_text = bad_threshold,
                                   .tweak_text = "Corrected " + bad_threshold,
                                   .detail_text = kDrivability,
                                   .proposed_value = float(t.proposed1)});
    // Element 0 has one target for every flow level: 0.503 V/t within 0.06, proposed as 0.503 /
    // 0.025 = 20.12 V/s.
    if (std::abs(threshold[0] * 0.025 - 0.503) > 0.06)
        append_finding(pass.sink, {.page = kPage,
                                   .second_index = float(kAeThresholdItem),
                                   .check = AeCheckThreshold,
                                   .weight_kind = Weight::Performance,
                                   .weight = 2,
                                   .fault_text = bad_threshold,
                                   .tweak_text = "Corrected " + bad_threshold,
                                   .detail_text = kDrivability,
                                   .proposed_value = 20.12});

    const FactorRange& r = kFastFactorRanges[air_flow_mods(in.config.car_config)];
    // The weight grows with the distance from the proposal. Example: a factor of 20 at level 0 is
    // out of range, and its weight is (20 - 9.8) / 5 = 2.04.
    if (factor[2] < r.low || factor[2] > r.high || off_tens(factor[2]))
        append_finding(pass.sink, {.page = kPage,
                                   .second_index = float(kAeFactorItem + 2),
                                   .check = AeCheckFactor,
                                   .weight_kind = Weight::Performance,
                                   .weight = float(std::abs(r.proposed - factor[2]) / 5),
                                   .fault_text = bad_factor,
                                   .tweak_text = "Corrected " + bad_factor,
                                   .detail_text = kDrivability,
                                   .proposed_value = float(r.proposed)});
    // The range 85..95 together with the nearest-ten rule lets only about 89.7 to 90.3 pass.
    if (factor[1] > 95 || factor[1] < 85 || off_tens(factor[1]))
        append_finding(pass.sink, {.page = kPage,
                                   .second_index = float(kAeFactorItem + 1),
                                   .check = AeCheckFactor,
                                   .weight_kind = Weight::Performance,
                                   .weight = 2,
                                   .fault_text = bad_factor,
                                   .tweak_text = "Corrected " + bad_factor,
                                   .detail_text = kDrivability,
                                   .proposed_value = 89.8});
    // Element 0 must be exactly 100.
    if (factor[0] != 100)
        append_finding(pass.sink, {.page = kPage,
                                   .second_index = float(kAeFactorItem),
                                   .check = AeCheckFactor,
                                   .weight_kind = Weight::Performance,
                                   .weight = 2,
                                   .fault_text = bad_factor,
                                   .tweak_text = "Corrected " + bad_factor,
                                   .detail_text = kDrivability,
                                   .proposed_value = 100});
}

void check_power_enrichment(const CheckData& in, const PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    // Each TPS entry is compared in volts with its reference within 0.01 V, and the proposal is
    // turned back into a fraction.
    for (int x = 5; x >= 0; --x)
        if (std::abs(d.pe_tps_fraction[size_t(x)] * 5.0 - in.pages.ref_sensor_volts[size_t(x)]) > 0.01)
            append_finding(pass.sink, {.page = kPage,
                                       .second_index = float(kPeTpsItem + x),
                                       .check = AeCheckTpsVolts,
                                       .weight_kind = Weight::Performance,
                                       .weight = 2,
                                       .fault_text = "TPSV table not optimized",
                                       .tweak_text = "Optimized TPSV entry for power enrichment",
                                       .detail_text = kHighLoadDrivability,
                                       .proposed_value = float(in.pages.ref_sensor_volts[size_t(x)] / 5.0)});
    for (int x = 5; x >= 0; --x) {
        // Each PE factor must lie within 0.4 of its target.
        const double target = power_enrichment_target(in, x);
        if (std::abs(d.pe_factor_pct[size_t(x)] - target) > 0.4)
            append_finding(pass.sink, {.page = kPage,
                                       .second_index = float(kPeFactorItem + x),
                                       .check = AeCheckEnrichment,
                                       .weight_kind = Weight::Performance,
                                       .weight = 2,
                                       .fault_text = "Enrichment factor not optimized",
                                       .tweak_text = "Optimized enrichment factor entry for power enrichment",
                                       .detail_text = kHighLoadDrivability,
                                       .proposed_value = float(target)});
    }
}

void show_accel_enrichment_page(PagePass& pass) {
    // When settle_keys returns true, the pass key is cleared before any drawing reads it.
    if (settle_keys(pass, kPage)) pass.key = {};
    draw_page_panel(15, 94, 560, 284, 144, 260);
    draw_generator_table(pass);
    draw_tps_dot_table(pass);
    connector(543, 509, 543);
    draw_page_panel(15, 543, 560, 736, 593, 715);
    draw_power_enrichment_table(pass);
    draw_flowchart();
    draw_generator_graph(pass);
    draw_tps_dot_graph(pass);
    draw_power_enrichment_graph(pass);
    plat::color(g_ui.colour_white);
    // The checks run after all drawing, on the working data.
    accel_enrichment_checks(working_check_data(), pass);
    // The recommended pulse widths are copied back only on passes that ran the checks, because
    // check_ae_generator returns before touching them otherwise.
    if (pass.checks_due) g_pages.ae_recommended_pw_ms = pass.ae_recommended_pw_ms;
}
