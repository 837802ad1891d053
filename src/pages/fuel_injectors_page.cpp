/*
 * Builds the fuel injectors page (page 14): it draws the injector words, the lag and overlap
 * tables, figures derived from them, warnings and two lag graphs, and it checks those words,
 * raising findings into `pass.sink`. Data comes from `g_datafile.injector_data`, a ten-word array.
 * T and U on a finding go through `fuel_injectors_change`, which edits that array or the overlap
 * row and clamps every value to the record's field ranges. `show_fuel_injectors_page` sets the
 * order of calls: it settles keys, refreshes the flags in `g_pages`, draws, and runs the checks.
 * After a scan it stores the checked flags and `rotor_bias_target_pct`, which the T change later
 * reads to split the two factors.
 */
#include "pages/fuel_injectors_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "datafile/record_fields.h"
#include "pages/base_fuel_stats.h"
#include "pages/findings.h"
#include "pages/page_marks.h"
#include "pages/page_panels.h"
#include "pages/settle.h"
#include "pages/page_table.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "platform/canvas.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"

namespace {

// The page number given to every finding, to `marked_item` and to `settle_keys` in this file.
constexpr int kPage = 14;
// A one-character string of the lamp glyph, which `lamp_at` prints in a status colour.
const std::string kLampText(1, kLamp);

// Rounds to a whole number through `plat::round_even` and returns it as a double, so the results
// can be scaled further.
double nearest(double x) { return double(plat::round_even(x)); }

// The injector words as numbers.
struct Words {
    // A reference into the data file's array, so a `Words` must not outlive it. Judging by use: 0
    // and 1 are the front and rear factors, 2..5 the lag adjustments, 6 and 7 the primary and
    // secondary flows, 8 the staging duty ×10, and 9 the minimum secondary pulse ×250.
    const std::array<float, 10>& w;
    double operator[](int i) const { return w[size_t(i)]; }
    double primary() const { return w[6]; }
    double secondary() const { return w[7]; }
};

// Checks pass the data they judge; the no-argument overload below reads the global data file and
// is used for drawing.
Words words(const DataFileState& d) { return {d.injector_data}; }
Words words() { return words(g_datafile); }

// The 14 V lag of the table that goes with word 2..5: primaries for the
// words 2 and 4, secondaries for 3 and 5.
double lag_at_14v(int word) {
    // Index 1 of each lag table is the entry the page treats as 14 V (the graph prints `lags[1]`
    // as the nominal lag at 14 V).
    const DataFileState& d = g_datafile;
    return word == 2 || word == 4 ? d.primary_lag_ms[1] : d.secondary_lag_ms[1];
}

// A word of 32768 means no adjustment, and 250 words make one millisecond. For example, 33268
// gives +2.0 ms and 32268 gives -2.0 ms.
double lag_adjust_ms(double word) { return (word - 32768) / 250; }

// The cranking pulses are the stock ones when their whole milliseconds in
// rows 0, 1, 4 and 5 are those of the reference row.
bool stock_cranking(const CheckData& in) {
    // Rows 2 and 3 are not compared, and only whole milliseconds count. A pulse of 1.9 matches a
    // reference of 1.2.
    const DataFileState& d = in.data;
    for (int k : {0, 1, 4, 5})
        if (std::floor(d.cranking_pw_ms[size_t(k)]) != std::floor(in.pages.ref_table_i[size_t(k)][0])) return false;
    return true;
}

// Overlap target of row i (crank cycles), 3 - i .. 7.
double overlap_target(const DataFileState& d, int i) {
    // Scales the primary flow against 850 and the row's PIM against 4864, divides by 1.13, and
    // adds 0.3 on row 2. The result is then rounded to a whole number of crank cycles. For
    // example, with a flow of 850 and a PIM of 4864, 1/1.13 = 0.885 rounds to 1.
    const double t = nearest(words(d).primary() / 850 * d.injector_overlap_pim[size_t(i)] / 4864 / 1.13 +
                             (i == 2 ? 0.3 : 0));
    // Caps the target at 7 and raises it to a floor of 3 - i. For row 0 the example above
    // therefore becomes 3, and for row 2 it stays at 1.
    return std::max(std::min(t, 7.0), 3.0 - i);
}

// The "max out" figure of the right panel: all injectors at full duty (WHP).
double injectors_max_power(const DataFileState& d) {
    // Rounds up to a whole ten of WHP. For example, with flows of 850 and 1680: 2530 × 0.2 / 10.49
    // / 0.65 / 1.165 = 63.7, which rounds up to 64 and gives 640.
    return plat::ceil_clean((words(d).primary() + words(d).secondary()) * 0.2 / 10.49 / 0.65 / 1.165) * 10;
}
double injectors_max_power() { return injectors_max_power(g_datafile); }

// Rounds to the nearest ten, so 347 becomes 350. `injector_flags` compares this value against
// `injectors_max_power`.
double rounded_basemap_power(double power_at_fuel_cut) { return nearest(power_at_fuel_cut / 10) * 10; }

// ---- Checks -----------------------------------------------------------------

void check_scaling_and_bias(const CheckData& in, const PagePass& pass) {
    // Scaling is judged only while the cranking pulses match the reference and the primary flow is
    // at least 550.
    const Words w = words(in.data);
    const double fp = w.primary();
    bool scaling_finding_raised = false;
    if (stock_cranking(in) && fp >= 550) {
        // Both factors must lie within ±5 % of 550 / flow of full scale. For a flow of 850 that
        // band is about 0.615..0.679, which is roughly words 20,140..22,260.
        const double hi = 1.05 * 550 / fp, lo = 0.95 * 550 / fp;
        const double f0 = w[0] / 32768, f1 = w[1] / 32768;
        if (f0 > hi || f0 < lo || f1 > hi || f1 < lo) {
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = float(InjectorScaling),
                 .check = InjectorCheckScaling,
                 .weight_kind = Weight::Safety,
                 .weight = 20,
                 .fault_text = "Wrong primary injector scaling",
                 .tweak_text = "Corrected Wrong primary injector scaling",
                 .detail_text =
                     "Wrong scaling will adversely affect many other tables resulting in problematic starting, "
                     "and wrong fuel compensation"});
            // When scaling is wrong the bias check below is skipped, because the scaling tweak
            // re-splits both factors by the bias target anyway.
            scaling_finding_raised = true;
        }
    }
    // The tolerance is 0.7 percentage points either side of the car's bias target (0 or 1 %).
    if (!scaling_finding_raised && std::fabs(rotor_bias_pct(w[0], w[1]) - rotor_bias_target(in)) > 0.7)
        append_finding(pass.sink,
                       {.page = kPage,
                        .item = float(InjectorBias),
                        .check = InjectorCheckBias,
                        .weight_kind = Weight::Safety,
                        .weight = 40,
                        .fault_text = "Wrong rear to front rotor bias",
                        .tweak_text = "Corrected Wrong rear to front rotor bias",
                        .detail_text = "Incorrect rear to front injection bias can result in damage to rear rotor"});
}

// `g` is computed from the same data as `in`, so the lag-stock tests agree with the other checks
// of this scan.
void check_lags(const CheckData& in, const InjectorFlags& g, const PagePass& pass) {
    const Words w = words(in.data);
    // The targets depend only on the flows. For example, a flow of 850 gives 32778 and a flow of
    // 1680 gives 32813 (see `lag_target_word`).
    const double tp = lag_target_word(w.primary()), ts = lag_target_word(w.secondary());
    const char* const kPrimaryDetail =
        "Proper electrical lag compensation is very important so that the primary injectors spray the correct "
        "amount of fuel";
    const char* const kSecondaryDetail =
        "Proper electrical lag compensation is very important so that the secondary injectors spray the correct "
        "amount of fuel";
    const char* const kStockDetail =
        "APEXi has internally compensated for the electrical lag of stock injectors, so no extra lag is required";
    // The fault texts shared by the lag findings below.
    const std::string none = "No electrical lag compensation", stock = "Not required for stock injectors";
    // Proposes 32768, that is no adjustment, as a Performance finding of weight 1.
    auto not_required = [&](int item, const char* which) {
        append_finding(pass.sink,
                       {.page = kPage,
                        .item = float(item),
                        .check = InjectorCheckLag,
                        .weight_kind = Weight::Performance,
                        .weight = 1,
                        .fault_text = stock,
                        .tweak_text = std::string("Deleted ") + which + " injector electrical lag - " + stock,
                        .detail_text = kStockDetail,
                        .proposed_value = 32768});
    };
    // Words 2 and 4: the primaries, front and rear.
    for (int item : {2, 3, 4, 5}) {
        // Words 2 and 4 belong to the primaries; words 3 and 5 belong to the secondaries.
        const bool primary = item == 2 || item == 4;
        // Chooses the stock flag of the lag table that goes with this word.
        const bool lag_stock = primary ? g.primary_lag_stock : g.secondary_lag_stock;
        // With that table stock, only a non-zero adjustment is reported, and the rules below are
        // not applied to this word.
        if (lag_stock) {
            // An exact comparison, so any word other than 32768 raises the finding.
            if (w[item] != 32768) not_required(item, primary ? "primary" : "secondary");
            // Skips the target checks for this word.
            continue;
        }
        // Primary words are checked only up to a flow of 850, and only when they fall short of the
        // target. An adjustment above the target raises nothing.
        if (primary && w.primary() <= 850 && tp > w[item])
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(item),
                                       .check = InjectorCheckLag,
                                       .weight_kind = Weight::Safety,
                                       .weight = 3,
                                       .fault_text = none,
                                       .tweak_text = "Adjusted primary injector electrical lag compensation",
                                       .detail_text = kPrimaryDetail,
                                       .proposed_value = float(tp)});
        // Only the front secondary word is compared with the secondary target here; word 5 has its
        // own rule below.
        if (item == 3 && ts > w[3])
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(item),
                                       .check = InjectorCheckLag,
                                       .weight_kind = Weight::Safety,
                                       .weight = 3,
                                       .fault_text = none,
                                       .tweak_text = "Adjusted secondary injector electrical lag compensation",
                                       .detail_text = kSecondaryDetail,
                                       .proposed_value = float(ts)});
        // The rear secondaries are judged by the front secondaries' word.
        if (item == 5 && w[5] != ts && ts > w[3])
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(item),
                                       .check = InjectorCheckLag,
                                       .weight_kind = Weight::Safety,
                                       .weight = 2,
                                       .fault_text = "Inadequate lag adjustment",
                                       .tweak_text = "Corrected Inadequate lag adjustment",
                                       .detail_text = kSecondaryDetail,
                                       .proposed_value = float(ts)});
    }
}

// Covers the secondary flow against the primary flow, then the staging duty derived from the
// unstable secondary pulse.
void check_flows_and_staging(const CheckData& in, const PagePass& pass) {
    const Words w = words(in.data);
    const double fp = w.primary(), fs = w.secondary();
    // A secondary flow equal to the primary flow passes. The proposal raises the secondary flow to
    // the primary's.
    if (fp > fs)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(InjectorSecondaryFlow),
             .check = InjectorCheckSecondaryFlow,
             .weight_kind = Weight::Safety,
             .weight = 40,
             .fault_text = "Invalid secondary injectors flow rate",
             .tweak_text = "Corrected Invalid secondary injectors flow rate",
             .detail_text =
                 "PFC cannot work properly if secondary injectors flow rate is set equal to or lower than that of "
                 "the primaries",
             .proposed_value = float(fp)});
    // Stops here when the primary flow is zero, negative or NaN, because the target below divides
    // by it.
    if (!(fp > 0)) return;
    // Set by `fuel_injectors_checks` from `derive_from_data` before this runs.
    const double unstable = pass.secondary_unstable_pw_ms;
    // Rounds up to a multiple of 5 %. For example, with an unstable pulse of 1.2 ms and flows of
    // 850/1680: 1.2 × 13.3333 × 2.9766 = 47.63; subtracting 3 gives 44.63; ×0.2 gives 8.93, which
    // rounds up to 9; ×5 gives 45 %.
    const double target = plat::ceil_clean((unstable * 100 * 0.133333 * (fs + fp + 0.1) / fp - 3) * 0.2) * 5;
    // Keeps the target within 30..75 %. An unstable pulse of 2.0 ms with the same flows works out
    // to 80 and is held at 75.
    const float staging_pct = float(std::clamp(target, 30.0, 75.0));
    // Word 8 holds the duty ×10, so a word of 450 matches a 45 % target exactly, and no finding is
    // raised.
    if (w[8] / 10 == staging_pct) return;
    const std::string fault = "Wrong injector staging";
    const char* detail =
        "Wrong injector staging will create havoc during injector transition and can result in dangerously high "
        "knock";
    // The sign of the transition margin chooses the finding. A negative margin is a Safety finding
    // weighted by its size (-0.05 gives 30). A positive margin is a Performance finding of weight
    // 2. Zero gives weight 0 and is appended with the extra `true` argument.
    const float margin = pass.transition_stability;
    if (margin < 0)
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(InjectorStaging),
                                   .check = InjectorCheckStaging,
                                   .weight_kind = Weight::Safety,
                                   .weight = float(std::fabs(margin) * 600),
                                   .fault_text = fault,
                                   .tweak_text = "Corrected " + fault,
                                   .detail_text = detail,
                                   .proposed_value = float(staging_pct)});
    else if (margin > 0)
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(InjectorStaging),
                                   .check = InjectorCheckStaging,
                                   .weight_kind = Weight::Performance,
                                   .weight = 2,
                                   .fault_text = fault,
                                   .tweak_text = "Corrected " + fault,
                                   .detail_text = detail,
                                   .proposed_value = float(staging_pct)});
    else
        append_finding(pass.sink, {.page = kPage,
                                   .item = InjectorStaging,
                                   .check = InjectorCheckStaging,
                                   .weight_kind = Weight::Performance,
                                   .weight = 0,
                                   .fault_text = fault,
                                   .tweak_text = "Corrected " + fault,
                                   .detail_text = detail,
                                   .proposed_value = float(staging_pct)},
                       true);
}

void check_min_secondary_pulse(const CheckData& in, const PagePass& pass) {
    // For example, an unstable pulse of 1.23 ms gives ceil(12.3 - 1) = 12, so the target is 1.2
    // ms.
    const double m = min_secondary_pulse_target(pass.secondary_unstable_pw_ms);
    // Word 9 is stored in 1/250 ms, so a word of 300 is 1.2 ms.
    const double pulse = words(in.data)[9] / 250;
    // There is a ±0.05 ms dead band. With a 1.2 ms target, only pulses above 1.25 or below 1.15
    // raise a finding.
    if (pulse > m + 0.05)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(InjectorMinSecondaryPulse),
             .check = InjectorCheckMinSecondaryPulse,
             .weight_kind = Weight::Safety,
             .weight = 2,
             .fault_text = "High turn-on secondary Inj amount",
             .tweak_text = "Corrected High turn-on secondary Inj amount",
             .detail_text = "Too high turn-on injection amount may result in a temporary overly rich mixture when the "
                            "secondary injectors come online"});
    // The low side weighs more (4 against 2). Both findings leave `proposed_value` unset; the T
    // change works out word 9 itself.
    if (pulse < m - 0.05)
        append_finding(
            pass.sink,
            {.page = kPage,
             .item = float(InjectorMinSecondaryPulse),
             .check = InjectorCheckMinSecondaryPulse,
             .weight_kind = Weight::Safety,
             .weight = 4,
             .fault_text = "No unstable injection protection",
             .tweak_text = "Corrected No unstable injection protection",
             .detail_text = "Current pulse width limit allows your injectors to operate within their non-linear zone"});
}

void check_overlap(const CheckData& in, const PagePass& pass) {
    // Rows run from 2 down to 0. Row i is item `InjectorOverlapFirst` + i.
    for (int i = 2; i >= 0; --i) {
        // Narrowed to float so the comparison and the proposal match what the page stores.
        const float target = float(overlap_target(in.data, i));
        const double overlap = in.data.injector_overlap[size_t(i)];
        // An overlap equal to its target raises nothing; longer and shorter overlaps are separate
        // findings with different weights.
        if (overlap > target)
            append_finding(pass.sink, {.page = kPage,
                                       .item = float(InjectorOverlapFirst + i),
                                       .check = InjectorCheckOverlap,
                                       .weight_kind = Weight::Safety,
                                       .weight = 2,
                                       .fault_text = "Too long injector overlap event",
                                       .tweak_text = "Corrected Too long injector overlap event",
                                       .detail_text = "Unnecessarily long injector overlap is of no benefit",
                                       .proposed_value = float(target)});
        if (overlap < target)
            append_finding(
                pass.sink,
                {.page = kPage,
                 .item = float(InjectorOverlapFirst + i),
                 .check = InjectorCheckOverlap,
                 .weight_kind = Weight::Safety,
                 .weight = 3,
                 .fault_text = "Too abrupt injector overlap event",
                 .tweak_text = "Corrected Too abrupt injector overlap event",
                 .detail_text =
                     "Too short injector overlap may temporarily lean out your fuel during injector transition",
                 .proposed_value = float(target)});
    }
}

// ---- Drawing ----------------------------------------------------------------


// A value of the panels: white, or on its finding's status colour when one of
// `items` is the finding under the cursor.
void value_at(const PagePass& pass, double row, double col, const std::string& text,
              std::initializer_list<int> items) {
    // A negative result means no finding of this page is marked.
    const int marked = marked_item(pass, kPage);
    // An empty `items` list never highlights, as with the primary flow value.
    const bool on = marked >= 0 && std::find(items.begin(), items.end(), marked) != items.end();
    // The text is always white. `on` is what asks `print_page_value` for the marked state.
    print_page_value(row, col, text, g_ui.colour_white, on);
}

// Draws the lamp glyph in the given colour at a panel position.
void lamp_at(double row, double col, plat::Color colour) { print_page_text(row, col, kLampText, colour); }

// Shows the word as a percentage of 32768, for example 21299 as 65.0. From 100 % up the picture
// gains a digit.
std::string factor_pct(double word) {
    const double pct = word / 32768 * 100;
    return plat::format_picture(pct < 100 ? "##.#" : "###.#", pct);
}

// Draws the raw injector words of the left panel. Each value is tied to the finding items that
// highlight it.
void draw_left_panel(const PagePass& pass) {
    const UiState& s = g_ui;
    const PagesState& g = g_pages;
    const Words w = words();
    draw_page_panel(15, 94, 350, 354);
    draw_swap_icon(300, 309);
    print_top(0, 9, "Fuel Injectors data", s.colour_white);

    print_origin(0, 0, "Global Injection factor", s.colour_white);
    // Shows the average of the front and rear factors as a percentage of full scale.
    value_at(pass, origin_row(0), origin_col(26), plat::format_picture("###.##", (w[0] + w[1]) / 2 / 32768 * 100) + " %",
             {InjectorScaling});
    print_origin(1, 0, "Rear-Front rotor bias ", s.colour_white);
    // A zero or negative sum prints 0.00 %. Otherwise the sign comes from rear minus front.
    const std::string bias =
        w[0] + w[1] <= 0 ? "  0.00 %" : plat::format_picture("  +#.#", rotor_bias_pct(w[0], w[1])) + " %";
    value_at(pass, origin_row(1), origin_col(26), bias, {InjectorScaling, InjectorBias});
    // The lamp is grey when the factors are equal, red when the rear is below the front, and green
    // when the rear is above it.
    lamp_at(origin_row(1), origin_col(24), w[0] == w[1] ? s.colour_grey_80 : (w[1] < w[0] ? s.colour_fault_red : s.colour_green));

    const char* const lag_labels[4] = {"Pri Front Inj Lag Adj", "Sec Front Inj Lag Adj", "Pri Rear  Inj Lag Adj",
                                       "Sec Rear  Inj Lag Adj"};
    for (int k = 0; k < 4; ++k) {
        print_origin(3 + k, 0, lag_labels[k], s.colour_white);
        // Lag words 2..5 are printed as millisecond offsets from 32768. Each row highlights its
        // own word's item.
        value_at(pass, origin_row(3 + k), origin_col(25), plat::format_picture("+#.##", lag_adjust_ms(w[2 + k])) + " mS", {2 + k});
    }

    print_origin(8, 0, "Pri Inj Flow rate", s.colour_white);
    value_at(pass, origin_row(8), origin_col(25), plat::format_picture("####", w.primary()) + " cc/min", {});
    // Above 922 cc/min an X replaces the lamp; otherwise the lamp shows whether the primary lag
    // table is stock.
    if (w.primary() > 922)
        print_origin(8, 37, "X", s.colour_yellow);
    else
        lamp_at(origin_row(8), origin_col(37), g.primary_lag_stock ? s.colour_key_green : s.colour_pink);
    print_origin(9, 0, "Sec Inj Flow rate", s.colour_white);
    value_at(pass, origin_row(9), origin_col(25), plat::format_picture("####", w.secondary()) + " cc/min", {InjectorSecondaryFlow});
    lamp_at(origin_row(9), origin_col(37), g.secondary_lag_stock ? s.colour_key_green : s.colour_pink);

    print_origin(11, 0, "Lo Transition Pri Duty", s.colour_white);
    // The low transition duty is word 8 / 10.
    value_at(pass, origin_row(11), origin_col(26), plat::format_picture("##.##", w[8] / 10) + " %", {InjectorStaging});
    print_origin(12, 0, "Hi Transition Pri Duty", s.colour_white);
    // The high transition duty is the low duty plus 8 points; both rows highlight the staging
    // finding.
    value_at(pass, origin_row(12), origin_col(26), plat::format_picture("##.##", w[8] / 10 + 8) + " %", {InjectorStaging});
    print_origin(13, 0, "Min Sec PW protection", s.colour_white);
    // Uses the same target and ±0.05 ms band as `check_min_secondary_pulse`, so the lamp agrees
    // with that check.
    const double pulse = w[9] / 250, m = min_secondary_pulse_target(pass.secondary_unstable_pw_ms);
    value_at(pass, origin_row(13), origin_col(26), plat::format_picture("#.##", pulse) + " ms", {InjectorMinSecondaryPulse});
    // The lamp is grey below the band, red above it, and green within it.
    lamp_at(origin_row(13), origin_col(24),
            pulse < m - 0.05 ? s.colour_grey_80 : (pulse > m + 0.05 ? s.colour_fault_red : s.colour_green));
}

// Prints both lag tables beside the shared voltage axis held in `g_pages`.
void draw_lag_table() {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    draw_page_panel(15, 388, 350, 565);
    print_top(21, 3, "Pri & Sec Injector Lag vs Voltage", s.colour_white);
    print_top(24, 0, "Voltage", s.colour_white);
    print_top(24, 11, "Pri Lag (ms)", s.colour_white);
    print_top(24, 26, "Sec Lag (ms)", s.colour_white);
    for (int i = 0; i < 6; ++i) {
        // Index 0 is printed on the lowest row (28) and index 5 on the highest.
        const double row = origin_row(28 - i);
        print_page_text(row, origin_col(0), plat::format_picture("##", g_pages.lag_voltage_axis[size_t(i)]), s.colour_white);
        print_page_text(row, origin_col(14), plat::format_picture("#.###", d.primary_lag_ms[size_t(i)]), s.colour_white);
        print_page_text(row, origin_col(29), plat::format_picture("#.###", d.secondary_lag_ms[size_t(i)]), s.colour_white);
    }
}

// Shows each overlap row's PIM and its crank cycles. Each value highlights its own overlap
// finding.
void draw_overlap_table(const PagePass& pass) {
    const UiState& s = g_ui;
    const DataFileState& d = g_datafile;
    draw_page_panel(15, 601, 350, 736);
    print_top(36, 3, "Injector Overlap duration vs PIM", s.colour_white);
    print_top(39, 0, "PIM (Kg/m" + std::string(1, kGlyphSquared) + ")", s.colour_white);
    print_top(39, 26, "Crank cycles", s.colour_white);
    for (int i = 0; i < 3; ++i) {
        // As with the lag table, row index 0 is printed lowest (row 40).
        const double row = origin_row(40 - i);
        print_page_text(row, origin_col(0), plat::format_picture("#####", d.injector_overlap_pim[size_t(i)]), s.colour_white);
        value_at(pass, row, origin_col(25), " " + plat::number_text(d.injector_overlap[size_t(i)]), {InjectorOverlapFirst + i});
    }
}

// Prints figures computed from the injector words. `power_at_fuel_cut` is supplied by the caller.
void draw_right_panel(const PagePass& pass, double power_at_fuel_cut) {
    const UiState& s = g_ui;
    const Words w = words();
    const double fp = w.primary(), fs = w.secondary();
    draw_page_panel(370, 94, 767, 354);
    print_top(0, 53, "Other calculated injector data", s.colour_white);
    auto line = [&](double r, const char* label, double value_col, const std::string& value,
                    std::initializer_list<int> items = {}) {
        print_origin(r, 45, label, s.colour_white);
        value_at(pass, origin_row(r), origin_col(value_col), value, items);
    };
    // Zero or negative factors show dashes.
    line(0, "Injection tables scaled for:", 79,
         w[0] > 0 && w[1] > 0
             ? plat::format_picture("####", nearest(110 / ((w[0] + w[1]) * 0.5 / 32768)) * 5) + " cc/min"
             : " --- cc/min");
    line(1, "Front/Rear rotor Inj factors:", 79, factor_pct(w[0]) + "/" + factor_pct(w[1]),
         {InjectorScaling, InjectorBias});
    const char* const lag_labels[4] = {"Total lag @14v for Pri front:", "Total lag @14v for Sec front:",
                                       "Total lag @14v for Pri rear:", "Total lag @14v for Sec rear:"};
    // Each total is the table's 14 V lag plus that word's adjustment.
    for (int k = 0; k < 4; ++k)
        line(3 + k, lag_labels[k], 79,
             plat::format_picture("#.###", lag_at_14v(2 + k) + lag_adjust_ms(w[2 + k])) + " ms");
    // The 0.1 added to the sum keeps the division defined when both flows are zero.
    line(8, "Primary Injector share:", 79, plat::format_picture("##.##", fp * 100 / (fp + fs + 0.1)) + " %");
    // The unstable pulse is rounded up to a tenth of a millisecond.
    line(9, "Sec Inj unstable zone below:", 79,
         plat::format_picture("#.#", plat::ceil_clean(10 * double(pass.secondary_unstable_pw_ms)) * 0.1) + " ms");
    // The primary share of the high-transition duty, applied to one revolution at 8000 RPM (60000
    // / 8000 = 7.5 ms) and rounded up to 0.1 ms. For example, flows of 850/1680 with word 8 at 450
    // give 53 % and 1.4 ms.
    const double transition = plat::ceil_clean(fp * (w[8] / 10 + 8) * 10 / 100 * 60000 / 8000 / (fp + fs + 0.1)) * 0.1;
    line(10, "Sec Inj transition PW @8000RPM:", 79, plat::format_picture("#.#", transition) + " ms",
         {InjectorStaging});
    // Uses the global data file through the no-argument overload.
    line(12, "Your injectors max out at:", 78, "~ " + plat::number_text(injectors_max_power()) + "WHP");
    line(13, "Your basemap max power is:", 78,
         "~ " + plat::number_text(rounded_basemap_power(power_at_fuel_cut)) + "WHP");
}

// The WARNING box: one slot of two lines per warning, 5 rows apart.
void draw_warnings() {
    // Reads the flags that `update_injector_flags` last stored in `g_pages`.
    const UiState& s = g_ui;
    const PagesState& g = g_pages;
    const bool lag_warning = g.primary_lag_table_warning || g.secondary_lag_table_warning;
    // With no warning the panel is not drawn at all.
    if (!lag_warning && !g.injectors_at_limit && !g.primary_over_limit) return;
    draw_page_panel(787, 94, 1185, 354);
    plat::font_select(22);
    plat::color(s.colour_yellow);
    plat::print_at(940, 110, "WARNING");
    plat::font_select(14);
    // Each call to `warn` takes the next slot, so the warnings stack downwards without gaps.
    int slot = 0;
    // `first_at_99` shifts the first line one column to the right.
    auto warn = [&](const char* first, const char* second, bool first_at_99) {
        const double row = origin_row(5 * slot++);
        print_page_text(row, origin_col(first_at_99 ? 99 : 98), first, s.colour_white);
        print_page_text(row + 2, origin_col(99), second, s.colour_white);
    };
    // At most one of these three lag lines is shown; the combined text covers both tables.
    if (g.primary_lag_table_warning && g.secondary_lag_table_warning)
        warn("    Your Injectors Lag vs Voltage tables", " are still configured for stock injectors", false);
    else if (g.primary_lag_table_warning)
        warn(" Your Primary Injector Lag vs Voltage table", "  is still configured for stock injectors", false);
    else if (g.secondary_lag_table_warning)
        warn("Your Secondary Injector Lag vs Voltage table", "  is still configured for stock injectors", false);
    // The data-sheet advice follows whichever lag line was shown.
    if (lag_warning)
        warn("It's highly recommended you program these", "  values from your injectors data sheet", true);
    // The remaining warnings follow any lag warnings, in a fixed order.
    if (g.injectors_at_limit)
        warn("Your injectors are operating to their limits", "     Consider upgrading your injectors", false);
    if (g.primary_over_limit)
        warn("PFC does not properly support Pri >850cc/min", "     Consider replacing your primaries", false);
    // Frames about the lag table's column left stock.
    if (g.primary_lag_table_warning) plat::box(126, 472, 186, 560, s.colour_yellow);
    // The secondary frame sits 120 pixels to the right of the primary one.
    if (g.secondary_lag_table_warning) plat::box(246, 472, 306, 560, s.colour_yellow);
    // Restores white for the drawing that follows.
    plat::color(s.colour_white);
}

// One lag graph: the six lags of a table from 6 V to 16 V on the shared range.
struct LagRange {
    // `lo` starts at 10 and `hi` at 0, and `lag_range` widens them with the lags. `y` maps a lag
    // to a pixel row, with `lo` at 711 (the bottom of the grid), and `scale` is in pixels per
    // millisecond.
    double lo = 10, hi = 0, scale = 0;
    // A larger lag gives a smaller row, so it is drawn higher.
    double y(double lag) const { return 711 - (lag - lo) * scale; }
};

// Computes one range over all twelve lags, so the two graphs use the same scale.
LagRange lag_range() {
    const DataFileState& d = g_datafile;
    LagRange r;
    for (int i = 0; i < 6; ++i)
        for (double lag : {double(d.primary_lag_ms[size_t(i)]), double(d.secondary_lag_ms[size_t(i)])}) {
            r.lo = std::min(r.lo, lag);
            r.hi = std::max(r.hi, lag);
        }
    // Widens the range outward to multiples of 0.2 ms. For example, lags from 0.71 to 1.35 give
    // 0.6..1.4.
    r.lo = std::floor(r.lo * 5) / 5;
    // Rounds the top of the range up to the next multiple of 0.2 ms.
    r.hi = std::ceil(r.hi * 5) / 5;
    // A flat range is given 2 ms of height so that the scale below does not divide by zero.
    if (r.hi == r.lo) r.hi = r.lo + 2;
    // Fits the range onto the grid's 263 pixels (711 - 448). The example above gives 263 / 0.8 =
    // 328.75.
    r.scale = 263 / (r.hi - r.lo);
    return r;
}

// `dx` shifts the whole graph to the right. `text_col` places the nominal-lag line beneath it.
void draw_lag_graph(const LagRange& r, double dx, double title_col, const char* title,
                    const std::array<float, 6>& lags, double text_col) {
    const UiState& s = g_ui;
    draw_page_panel(370 + dx, 388, 767 + dx, 736);
    print_top(21, title_col, title, s.colour_white);
    plat::box(420 + dx, 448, 747 + dx, 711, s.colour_grey_80);
    plat::font_select(10);
    plat::color(s.colour_white);
    // Draws eleven voltage labels, 6..16, spaced 32.7 pixels apart across the 327-pixel grid.
    for (int i = 0; i <= 10; ++i) {
        plat::print_at(412 + dx + 32.7 * i, 720, std::to_string(6 + i));
        plat::line(420 + dx + 32.7 * i, 448, 420 + dx + 32.7 * i, 711, s.colour_grey_80);
    }
    // The grid step is a tenth of the whole-millisecond span, or 0.1 ms when the span is under 1
    // ms. The 0.6..1.4 example therefore draws lines at 0.6, 0.7, … 1.4.
    const double step = std::floor(r.hi - r.lo) > 0 ? std::floor(r.hi - r.lo) / 10 : 0.1;
    // Draws at most 1001 lines. The 0.01 allowance lets the top line through despite
    // floating-point error.
    for (int k = 0; k <= 1000; ++k) {
        const double v = r.lo + k * step;
        if (v > r.hi + 0.01) break;
        plat::line(420 + dx, r.y(v), 747 + dx, r.y(v), s.colour_grey_80);
        plat::color(s.colour_white);
        // The label shows `v` rounded down to a multiple of 0.2.
        print_label_ending_at(410 + dx, 707 - (v - r.lo) * r.scale, plat::number_text(std::floor(v * 5) * 0.2));
    }
    // The six points are spread 65.4 pixels apart over the same 327 pixels.
    std::array<double, 6> xs{}, ys{};
    for (int i = 0; i < 6; ++i) {
        xs[size_t(i)] = 420 + dx + 65.4 * i;
        // Reversed indexing places index 5 at the left edge, under 6 V, and index 0 at the right,
        // under 16 V.
        ys[size_t(i)] = r.y(lags[size_t(5 - i)]);
    }
    for (int i = 1; i < 6; ++i)
        plat::line(xs[size_t(i - 1)], ys[size_t(i - 1)], xs[size_t(i)], ys[size_t(i)], s.colour_key_green);
    for (int i = 0; i < 6; ++i) draw_chart_point(xs[size_t(i)], ys[size_t(i)], 2, s.colour_lime, s.colour_black);
    // The nominal line is printed with a filled background. Fill, font and colour are then
    // restored for later drawing.
    plat::color(s.colour_text, s.colour_panel);
    plat::print_fill(true);
    plat::locate(50, text_col);
    // Prints entry 1, the table's 14 V lag.
    plat::print(" Nominal Lag Time @14v: " + plat::format_picture("#.###", lags[1]) + "ms ");
    plat::print_fill(false);
    plat::font_select(14);
    plat::color(s.colour_white);
}

// The warnings are drawn before the graphs. Both graphs share the range computed once here.
void draw_fuel_injectors_page(const PagePass& pass, double power_at_fuel_cut) {
    const DataFileState& d = g_datafile;
    draw_left_panel(pass);
    draw_lag_table();
    draw_overlap_table(pass);
    draw_right_panel(pass, power_at_fuel_cut);
    draw_warnings();
    const LagRange r = lag_range();
    draw_lag_graph(r, 0, 48, "Primary Injector Lag (ms) vs Voltage (V)", d.primary_lag_ms, 82);
    // The secondary graph is the primary's layout moved 418 pixels to the right.
    draw_lag_graph(r, 418, 99, "Secondary Injector Lag (ms) vs Voltage (V)", d.secondary_lag_ms, 152);
    plat::color(g_ui.colour_white);
}

}  // namespace

// Gives the rear factor's excess as a percentage of the two factors' mean; zero when the sum is
// not positive. For example, front 21000 and rear 21212 give 212 / 42212 × 200 ≈ 1.0 %.
double rotor_bias_pct(double front_word, double rear_word) {
    const double sum = front_word + rear_word;
    return sum > 0 ? (rear_word - front_word) / sum * 200 : 0;
}

double lag_target_word(double flow) { return 32768 + nearest(std::pow(flow / 550, 1.95)) * 0.02 * 250; }

// One tenth of a millisecond under the unstable pulse, rounded up to a tenth. For example, 1.23 ms
// gives 1.2 ms.
double min_secondary_pulse_target(double secondary_unstable_pw_ms) {
    return plat::ceil_clean(10 * secondary_unstable_pw_ms - 1) * 0.1;
}

namespace {

// The change T makes for finding `k` of this page.
void apply_injector_tweak(const FindingKey& k) {
    // Writes straight into the loaded data file. The clamps at the end apply after every case that
    // reaches them.
    DataFileState& d = g_datafile;
    PagesState& g = g_pages;
    auto& w = d.injector_data;
    const auto& loaded = d.injector_data_loaded;
    const int item = k.item;
    const double proposed = k.finding->proposed_value;
    // This is the target stored by `show_fuel_injectors_page` after the last scan; it is 0 until a
    // scan has stored one.
    const double b = g.rotor_bias_target_pct;
    // The two factors, `whole` shared out by the bias target, in words of `step`.
    auto split = [&](double whole, double step) {
        w[0] = float(nearest(whole * (1 - b / 200)) * step);
        w[1] = float(nearest(whole * (1 + b / 200)) * step);
    };
    switch (item) {
        case InjectorScaling: {
            // Both rotors to 550 / Fp of full, in steps of 0.5 %; where those
            // steps are wider than the check's 5 % either way, in whole words.
            if (!(w[6] > 0)) return;
            // 110000 / flow is 550 / flow counted in 0.5 % steps (200 per full scale, one step
            // being 163.84 words).
            const double whole = 110000 / double(w[6]);
            // For example, a flow of 850 with b = 1 gives 128.76 → 129 and 130.06 → 130 steps,
            // that is words 21135 and 21299.
            split(whole, 163.84);
            // This is the same ±5 % band as `check_scaling_and_bias`.
            const double hi = 1.05 * 550 / w[6] * 32768, lo = 0.95 * 550 / w[6] * 32768;
            // Falls back to rounding whole words when the 0.5 % steps land outside the band.
            if (w[0] > hi || w[0] < lo || w[1] > hi || w[1] < lo) split(whole * 163.84, 1);
            // Flags the rescale for later code; undoing the scaling or bias finding clears it
            // again.
            g.injector_rescale_pending = true;
            break;
        }
        case InjectorBias:
            // The loaded average factor kept, in steps of 0.05 %.
            split((double(loaded[0]) + loaded[1]) / 32768 * 2000 * 0.5, 16.384);
            break;
        case InjectorSecondaryFlow: w[7] = float(proposed); break;
        // The staging proposal is a percentage, while the word holds it ×10.
        case InjectorStaging: w[8] = float(proposed * 10); break;
        case InjectorMinSecondaryPulse:
            // The check leaves no proposal on this finding, so the word is rebuilt from the data's
            // unstable pulse. The target in tenths of a millisecond is multiplied by 25 words per
            // tenth, so 1.2 ms becomes 300.
            w[9] = float(plat::ceil_clean(10 * double(derive_from_data().secondary_unstable_pw_ms) - 1) * 25);
            break;
        default:
            if (item >= InjectorLagFirst && item <= InjectorLagLast) {
                // A lag item's number is also its word index.
                w[size_t(item)] = float(proposed);
            } else if (item >= InjectorOverlapFirst && item <= InjectorOverlapLast) {
                // Overlap items map to overlap rows through `item - 10`.
                d.injector_overlap[size_t(item - 10)] = float(proposed);
            }
    }
    // Held to what record 8D holds (words and bytes), as the export writes them.
    const FieldRange words = field_range("injector_data"), overlap = field_range("injector_overlap");
    for (float& v : w) v = std::clamp(v, float(words.low), float(words.high));
    for (float& v : d.injector_overlap) v = std::clamp(v, float(overlap.low), float(overlap.high));
}

}  // namespace

TweakResult fuel_injectors_change(PagePass&, const FindingKey& k) {
    DataFileState& d = g_datafile;
    auto& w = d.injector_data;
    const auto& loaded = d.injector_data_loaded;
    const int item = k.item;
    // T applies the proposed change; U restores the loaded values below.
    if (k.tweaking) {
        apply_injector_tweak(k);
        // The bias item returns with this text; every other item returns with an empty one.
        return tweak_applied(item == InjectorBias ? "Not possible - neither rotor has any injection to bias" : "");
    }
    // The scaling and bias changes both rewrite the two factors, so undoing either restores both
    // and clears the pending rescale.
    if (item == InjectorScaling || item == InjectorBias) {
        w[0] = loaded[0];
        w[1] = loaded[1];
        g_pages.injector_rescale_pending = false;
    } else if (item >= InjectorLagFirst && item <= InjectorMinSecondaryPulse) {
        w[size_t(item)] = loaded[size_t(item)];
    } else if (item >= InjectorOverlapFirst && item <= InjectorOverlapLast) {
        // Uses the same `item - 10` row mapping as the T change.
        d.injector_overlap[size_t(item - 10)] = d.injector_overlap_loaded[size_t(item - 10)];
    }
    return tweak_applied();
}

// Returns 1 or 0, the percentage the rear factor should exceed the front by.
float rotor_bias_target(const CheckData& in) {
    const CarConfig& c = in.config.car_config;
    const Words w = words(in.data);
    // Counts as big flow when the lower intake manifold flag is clear and the combined flow is at
    // least 1750 cc/min.
    const bool big_flow = !c.lower_intake_manifold && w.primary() + w.secondary() >= 1750;
    // Heat shields installed (the flag clear) want the 1 % as well.
    if (!c.turbo_heat_shields) return 1;
    // With the flag set, the 1 % comes only from the session toggle or big flow.
    return in.config.session_toggles.rear_rotor_protection || big_flow ? 1 : 0;
}

InjectorFlags injector_flags(const CheckData& in, float power_at_fuel_cut) {
    InjectorFlags g;
    const DataFileState& d = in.data;
    const Words w = words(d);
    const double fp = w.primary(), fs = w.secondary();
    // Entry 1 is the 14 V lag. The tests below compare it exactly with float literals.
    const float primary_14v = d.primary_lag_ms[1], secondary_14v = d.secondary_lag_ms[1];
    // A table counts as stock only when its 14 V lag matches the value paired with the flow band
    // it falls in.
    g.primary_lag_stock = (fp >= 850 && fp < 922 && primary_14v == 0.768f) ||
                          (fp >= 550 && fp < 597 && primary_14v == 0.728f);
    g.secondary_lag_stock = fs >= 850 && fs < 922 && secondary_14v == 0.768f;
    g.primary_over_limit = fp >= 922;
    // The warning is the reverse case: a paired 14 V value with a flow outside its band.
    g.primary_lag_table_warning = (primary_14v == 0.728f && (fp < 550 || fp >= 597)) ||
                                  (primary_14v == 0.768f && (fp < 850 || fp >= 922));
    g.secondary_lag_table_warning = secondary_14v == 0.768f && (fs < 850 || fs >= 922);
    // This is never set for primaries of 922 or more, nor with the boost limiter on. Otherwise the
    // flag is set when the max-out figure is at or below the rounded base map power; for example,
    // 640 against 350 leaves it clear.
    g.injectors_at_limit = fp < 922 && !in.config.car_config.boost_limiter &&
                           injectors_max_power(d) <= rounded_basemap_power(power_at_fuel_cut);
    return g;
}

void update_injector_flags(float power_at_fuel_cut) {
    // Judges the working data and copies each flag into `g_pages`, where drawing and `check_lags`
    // readers of the page expect them.
    const InjectorFlags f = injector_flags(working_check_data(), power_at_fuel_cut);
    PagesState& g = g_pages;
    g.primary_lag_stock = f.primary_lag_stock;
    g.secondary_lag_stock = f.secondary_lag_stock;
    g.primary_over_limit = f.primary_over_limit;
    g.primary_lag_table_warning = f.primary_lag_table_warning;
    g.secondary_lag_table_warning = f.secondary_lag_table_warning;
    g.injectors_at_limit = f.injectors_at_limit;
}

namespace {

// The base map's power at the fuel cut as the checks of `in` judge it (WHP).
float checked_power_at_fuel_cut(const CheckData& in) {
    // Uses the fuel cut pressure derived from the checked data, not the one held in `pass.map`.
    return base_fuel_stats(in.data, derive_from_data(in).fuel_cut_pressure, in.config.car_config.boost_limiter)
        .power_at_fuel_cut;
}

}  // namespace

void fuel_injectors_checks(const CheckData& in, PagePass& pass) {
    // Without a scan due, nothing here runs, and `pass` keeps its earlier figures.
    if (!pass.checks_due) return;
    // What the checks read of the injector data, derived from the data checked.
    const DataDerived derived = derive_from_data(in);
    // The staging and pulse checks, and the drawing, read these from `pass`.
    pass.secondary_unstable_pw_ms = derived.secondary_unstable_pw_ms;
    pass.transition_stability = derived.transition_stability;
    // The flags are built from the checked data, separately from those in `g_pages`.
    const InjectorFlags g = injector_flags(in, checked_power_at_fuel_cut(in));
    // Calling order sets the order of the findings on the page.
    check_scaling_and_bias(in, pass);
    check_lags(in, g, pass);
    check_flows_and_staging(in, pass);
    check_min_secondary_pulse(in, pass);
    check_overlap(in, pass);
    // Set by the lag table warnings or a primary flow over the limit, not by the findings
    // themselves.
    pass.hardware_issue_found =
        g.primary_lag_table_warning || g.secondary_lag_table_warning || g.primary_over_limit;
}

void show_fuel_injectors_page(PagePass& pass) {
    // When `settle_keys` reports true, the pass's key is cleared so nothing later acts on it.
    if (settle_keys(pass, kPage)) pass.key = {};
    // The power used for drawing comes from the map's fuel cut pressure.
    const float power =
        base_fuel_stats(pass.map.fuel_cut_pressure, g_config.car_config.boost_limiter).power_at_fuel_cut;
    // Refreshes the flags before drawing, so lamps, frames and warnings match the current data.
    update_injector_flags(power);
    draw_fuel_injectors_page(pass, power);
    // The checks run after the drawing.
    fuel_injectors_checks(working_check_data(), pass);
    if (pass.checks_due) {
        // What the page and its T keep of the scan: the flags as the checks
        // judged them and the bias target.
        update_injector_flags(checked_power_at_fuel_cut(working_check_data()));
        // Stores the target that `apply_injector_tweak` reads when it splits the factors.
        g_pages.rotor_bias_target_pct = rotor_bias_target(working_check_data());
    }
}
