/*
 * Checks, repairs and draws the 20 by 20 base fuel map, whose cell (N, P) pairs an RPM column with
 * a load row and whose effective pulse is the base pulse times the injector correction. One set of
 * cell predicates serves three callers: the page's scan (base_fuel_checks), the recheck of one
 * finding (base_fuel_fires) and the tweak search (base_fuel_change). A finding, its recheck and
 * its repair therefore judge a cell alike. show_base_fuel_page settles keys, draws, then scans the
 * working data. Drawing first runs update_base_fuel_figures, which writes into g_views the colour
 * and graph ranges that the table and graph helpers then read.
 */
#include "pages/base_fuel_page.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "datafile/record_fields.h"
#include "datalog/datalog_state.h"
#include "pages/fuel_line_sizing.h"
#include "pages/page_table.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "pages/settle.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "views/map_editor.h"
#include "views/map_ranges.h"
#include "views/map_views.h"

namespace {

// The page number written into each finding, and required of any finding rechecked here.
constexpr int kPage = 4;
// Marks a staging threshold that cannot be computed; any finite pulse compares below it.
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// --- Checks and tweaks --------------------------------------------------------

// The effective pulse of cell (N, P): base pulse x correction.
double cell_pulse(const DataFileState& d, int n, int p) {
    // Both maps are indexed (N, P); a zero correction gives a zero pulse whatever the base.
    return double(d.base_fuel_map(n, p)) * d.injector_correction_map(n, p);
}

// The load interpolation of a cell between its neighbours' effective pulses,
// `share` of the way (0.4 for the check, 0.46 for the tweak) plus 0.3 P / 18,
// weighted by the load axis; false for a row without both neighbours or an
// axis that does not rise.
bool load_interpolation(const DataFileState& d, int n, int p, double share, double& out) {
    // Rows p - 1 and p + 1 are both needed, so rows 0 and 19 get no interpolation.
    if (p < 1 || p > 18) return false;
    const auto& pim = d.pim_axis;
    // The load axis distance across the two neighbours; zero, negative or NaN rejects the row.
    const double span = double(pim[size_t(p + 1)]) - pim[size_t(p - 1)];
    if (!(span > 0)) return false;
    // Example: share 0.4 at p = 9 gives 0.4 + 0.15 = 0.55. With an evenly spaced axis the cell
    // sits halfway, so w = 0.275.
    const double w = (share + 0.3 * p / 18) * (double(pim[size_t(p)]) - pim[size_t(p - 1)]) / span;
    // Continuing: neighbours of 2.0 and 3.0 ms give a line of 2.0 + 1.0 x 0.275 = 2.275 ms. That
    // is below the straight midpoint of 2.5 ms, so only clearly lean cells fall under it.
    out = cell_pulse(d, n, p - 1) + (cell_pulse(d, n, p + 1) - cell_pulse(d, n, p - 1)) * w;
    return true;
}

// The top row's pulse extrapolated from row 18, `share` of the last load step on.
bool top_row_extrapolation(const DataFileState& d, int n, double share, double& out) {
    const auto& pim = d.pim_axis;
    // Row 18's load is the divisor, so a zero or negative axis value refuses.
    if (!(pim[18] > 0)) return false;
    // Scales row 18's pulse in proportion to load. With loads 20000 and 24000 and share 0.75, the
    // factor is 23000 / 20000 = 1.15, so 5.0 ms at row 18 gives 5.75 ms.
    out = cell_pulse(d, n, 18) * (double(pim[18]) + share * (double(pim[19]) - pim[18])) / pim[18];
    return true;
}

// The checks of one cell, as the scan makes them (two_step: a two-step launch
// is programmed, which silences checks 2 and 3).
bool unstable_cell(const DataFileState& d, int n, int p) {
    // Only load rows 0 to 4 are judged. The 0.003 ms margin lets a cell a hair under the minimum
    // stable pulse pass.
    return p <= 4 && cell_pulse(d, n, p) < double(d.min_stable_pulse) - 0.003;
}

bool sharp_drop_cell(const DataFileState& d, int n, int p, bool two_step) {
    // Rows 3 to 18 only, and none at all while a two-step launch is programmed.
    if (two_step || p < 3 || p > 18) return false;
    const double e = cell_pulse(d, n, p);
    const bool idle_region = n >= 1 && n <= 3 && p >= 2 && p <= 6;
    // Column 0 and the idle block (columns 1-3, rows 2-6) are compared with themselves, which
    // never fires for a non-negative pulse, so those cells are exempt.
    const int previous = (n == 0 || idle_region) ? n : n - 1;
    // An unstable cell is left to check 1 rather than reported twice. Example: a previous cell of
    // 3.0 ms makes this fire for any pulse below 2.79 ms.
    return !unstable_cell(d, n, p) && e < 0.93 * cell_pulse(d, previous, p);
}

bool lean_cell(const DataFileState& d, int n, int p, bool two_step) {
    const double e = cell_pulse(d, n, p), unstable_below = double(d.min_stable_pulse) - 0.003;
    double line = 0;
    // The top row is compared with row 18 extrapolated three quarters of the last load step on,
    // and this branch ignores the two-step setting.
    if (p == 19) return e >= unstable_below && top_row_extrapolation(d, n, 0.75, line) && line > e;
    // Rows 3 to 17 also need a lower neighbour clearly above the stable minimum, so a cell is not
    // called lean against an unstable neighbour.
    return p >= 3 && p <= 17 && !two_step && e >= unstable_below &&
           cell_pulse(d, n, p - 1) > double(d.min_stable_pulse) + 0.003 && load_interpolation(d, n, p, 0.4, line) &&
           line > e;
}

// Whether the check behind a tweak of kind `kind` fires on cell (N, P) of the
// working map.
bool check_fires(int kind, int n, int p) {
    // Reads the live working data and configuration, unlike the scan, which is handed a CheckData.
    const DataFileState& d = g_datafile;
    const bool two_step = g_config.car_config.two_step_launch;
    // Any other kind, FuelMinStablePulse included, falls back to the unstable test.
    return kind == FuelMatchLowerRpm     ? sharp_drop_cell(d, n, p, two_step)
           : kind == FuelInterpolateLoad ? lean_cell(d, n, p, two_step)
                                         : unstable_cell(d, n, p);
}

// The new effective pulse of a tweak of kind `kind` on cell (N, P); false when
// the kind does not apply to the cell.
bool tweaked_pulse(int kind, int n, int p, double& pulse) {
    const DataFileState& d = g_datafile;
    switch (kind) {
        case FuelMatchLowerRpm: {
            // Column 0 has no lower RPM cell to match.
            if (n < 1) return false;
            // The previous cell as loaded, or as tweaked when that made it richer:
            // matched to less, this cell would drop from it again.
            const double loaded = double(d.base_fuel_map_loaded(n - 1, p)) * d.injector_correction_map(n - 1, p);
            // 0.94 sits above the check's 0.93 ratio, so the result clears the drop test against
            // that previous cell. From 3.0 ms it gives 2.82 ms, against a threshold of 2.79 ms.
            pulse = 0.94 * std::max(loaded, cell_pulse(d, n - 1, p));
            return true;
        }
        case FuelInterpolateLoad: {
            // 0.76 against the check's 0.75 puts the top row just above the check's line.
            if (p == 19) return top_row_extrapolation(d, n, 0.76, pulse);
            // The larger share moves the target further toward row p + 1 than the check's line
            // does.
            if (!load_interpolation(d, n, p, 0.46, pulse)) return false;
            // Falling neighbours: a larger share gives a leaner cell, so the
            // check's own line is the least the cell may get.
            double line = 0;
            // Example: neighbours of 3.0 and 2.0 ms, an even axis and p = 9. The check line is 3.0
            // - 0.275 = 2.725 ms, while the 0.46 share gives 3.0 - 0.305 = 2.695 ms, so the cell
            // gets 2.725 ms.
            if (cell_pulse(d, n, p + 1) < cell_pulse(d, n, p - 1) && load_interpolation(d, n, p, 0.4, line))
                pulse = std::max(pulse, line);
            return true;
        }
        // The effective pulse goes exactly to the minimum, which the check's 0.003 ms margin lets
        // pass.
        case FuelMinStablePulse: pulse = d.min_stable_pulse; return true;
        default: return false;
    }
}

}  // namespace

// Applies (T) or reverts (U) the tweak of a base fuel finding on the working map; k.item is the
// RPM column and k.second the load row. A revert restores the cell's loaded base pulse. A tweak
// writes a base pulse that passes both this page's check and the search on the map as the export
// writes it. An empty result means the map was left unchanged.
TweakResult base_fuel_change(PagePass& pass, const FindingKey& k) {
    DataFileState& d = g_datafile;
    const int n = k.item, p = k.second, kind = k.finding->tweak_kind;
    // Out-of-range cells return the empty result without touching the map.
    if (n < 0 || n > 19 || p < 0 || p > 19) return {};
    if (!k.tweaking) {
        d.base_fuel_map(n, p) = d.base_fuel_map_loaded(n, p);
        return tweak_applied();
    }
    // The pulse the tweak computes when the cell then passes its check on the
    // map as it is and as the export writes it, else the least richer pulse
    // that does (found by doubling steps from one word, then halving back).
    double pulse = 0;
    // Kinds that do not apply, such as a sharp-drop tweak in column 0, change nothing.
    if (!tweaked_pulse(kind, n, p, pulse)) return {};
    const double c = d.injector_correction_map(n, p);
    // Dividing by the correction turns the wanted effective pulse into a base pulse, so a zero or
    // negative correction refuses.
    if (!(c > 0)) return {};
    // Kept so that a refused search leaves the cell as it was.
    const float before = d.base_fuel_map(n, p);
    // With a recalc asked for, no richer than the recalc can still fold.
    float most = float(field_range("base_fuel_map").high);
    // With a recalc on export, base x correction must also stay within kBasePulseHigh. The float
    // quotient can round up past it, so the loop below steps it down one float at a time until the
    // product fits.
    if (g_pages.recalc_on_export) {
        most = std::min(most, float(kBasePulseHigh / c));
        while (double(most) * c > kBasePulseHigh) most = std::nextafter(most, 0.0f);
    }
    // A negative target clamps to zero and one above the ceiling to the ceiling.
    const double base = std::clamp(pulse / c, 0.0, double(most));
    // The search moves this cell alone: each look at the export after the
    // first exports that cell again.
    CellSearch search(pass, *k.finding, &DataFileState::base_fuel_map, n, p);
    // Each probe writes its candidate into the live cell, so during the search the cell holds
    // whatever was probed last.
    auto passes = [&](double v) {
        d.base_fuel_map(n, p) = float(v);
        return !check_fires(kind, n, p) && !search.fires();
    };
    // A target that already passes is kept as computed.
    if (passes(base)) return tweak_applied();
    double lean = base, rich = base;
    // Adds steps of 0.004, 0.008, 0.016 ms and so on to the target itself, not to the previous
    // probe, until one passes; `lean` trails as the last failing value.
    for (double step = 0.004;; step *= 2) {
        rich = std::min(base + step, double(most));
        if (passes(rich)) break;
        // Reaching the ceiling without a pass restores the saved value and refuses.
        if (rich >= double(most)) {
            d.base_fuel_map(n, p) = before;
            return tweak_refused("Not possible - the map cannot hold a rich enough pulse for this cell");
        }
        lean = rich;
    }
    // Halves the gap between the failing and passing values, keeping `rich` on the passing side.
    // Example: a fail at base + 0.008 and a pass at base + 0.016 narrow to a 0.0005 gap in four
    // halvings; the count of 20 bounds the loop.
    for (int i = 0; i < 20 && rich - lean > 0.0005; ++i) {
        const double mid = (lean + rich) / 2;
        (passes(mid) ? rich : lean) = mid;
    }
    // The last probe may have failed, so the passing value is written back.
    d.base_fuel_map(n, p) = float(rich);
    return tweak_applied();
}

namespace {

// --- Drawing helpers ----------------------------------------------------------

std::string pulse_text(double v) { return plat::format_picture(v < 100 ? "##.###" : "###.##", v); }

// Each picture is six characters wide, giving up decimals for integer digits as the value grows.
std::string duty_text(double v) {
    return plat::format_picture(v < 100 ? "##.###" : v < 1000 ? "###.##" : "######", v);
}

// Four pictures by size, from three decimals below 10 to none from 1000 up.
std::string power_text(double v) {
    return plat::format_picture(v < 10 ? "##.###" : v < 100 ? "###.##" : v < 1000 ? "####.#" : "#####", v);
}

// True only for the cell of the finding the page has marked.
bool finding_on_cell(int n, int p, const MapPass& pass) {
    return finding_marked_on_page(pass) && pass.finding_n == n && pass.finding_p == p;
}

// A circle of radius 3 in colour_text filled purple: an unstable point.
void unstable_mark(double x, double y) {
    const UiState& s = g_ui;
    x = safe_coord(x);
    y = safe_coord(y);
    plat::circle(x, y, 3, s.colour_text);
    plat::paint(x, y, s.colour_purple, s.colour_text);
}

// Per-cell value callbacks handed to the range finder and the graph helpers.
float base_value(int n, int p) { return g_datafile.base_fuel_map(n, p); }
// The power half of the cell's power and duty pair.
float power_value(int n, int p) { return cell_power_duty(n, p).power; }

// Reads the range update_base_fuel_figures stored for this pass, so it holds only after that call.
GraphRange pulse_range() {
    const ViewsState& v = g_views;
    return {v.fuel_graph_min, v.fuel_graph_max, v.fuel_graph_y_scale, v.fuel_graph_x_step};
}

// The power graph starts at zero; its top and scale come from the views state that
// update_power_range is given the maximum power for.
GraphRange power_range() {
    const ViewsState& v = g_views;
    return {0, v.power_graph_max, v.power_graph_y_scale, kGraphXStep};
}

// --- Table --------------------------------------------------------------------

void draw_quantity_selector() {
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    static const Choice kQuantities[5] = {{" ", "B", "]asemap ms  "},
                                          {" ", "I", "]nj*Base ms "},
                                          {" ", "F", "]uel Duty "},
                                          {" ", "R", "]eal PW ms "},
                                          {"  ", "P", "]ower WHP   "}};
    // The table mode's integer value picks the highlighted choice, so these entries follow the
    // FuelTableMode order.
    draw_choices(kQuantities, 5, s.grid_column_origin + 39, 341, int(v.fuel_table_mode));
    static const char* const kGroups[3] = {"G", "P", "S"};
    // Clamped so that an out-of-range view value still names a group letter.
    const int group = std::clamp(int(v.duty_injector_view), 0, 2);
    plat::locate(s.grid_top_row, s.grid_column_origin + 84);
    // The group letter is highlighted only in the duty mode, where it picks which injectors the
    // duty shows.
    if (v.fuel_table_mode == FuelTableMode::InjectorDuty)
        print_on(kGroups[group], s.colour_blue_dark, s.colour_off_white);
    else {
        plat::color(s.colour_white);
        plat::print(kGroups[group]);
    }
    plat::color(s.colour_white);
    plat::print("%");
}

// Prints the 20 x 20 grid of the selected quantity, each value coloured by where it lies in the
// page's range. Backgrounds mark staging zones and unstable, excessive-duty or static cells, and
// the finding's cell is marked last. A legend at the top names the worst condition seen.
void draw_fuel_table(const PagePass& page_pass) {
    const MapPass& pass = page_pass.map;
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    const DataFileState& d = g_datafile;
    const FuelTableMode mode = v.fuel_table_mode;
    // The legends the cells call for.
    bool excessive_duty_seen = false, unstable_cell_seen = false, unstable_cell_flag = false,
         static_injection_seen = false;
    draw_map_panel(15, 94, 1185, 736);
    plat::color(s.colour_white);
    plat::locate(s.grid_top_row, s.grid_column_origin);
    plat::print(d.map_recalced ? "Fuel Base Map {R}" : "Fuel Base Map");
    draw_quantity_selector();
    draw_view_hint(s.grid_column_origin + 119);
    draw_table_column_heads(3, 7);
    draw_table_row_heads(s.grid_column_origin);

    // The secondary pulse at or below which the secondaries count as unstable, carried in the page
    // pass.
    const float sup = page_pass.secondary_unstable_pw_ms;
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            const FuelCell c = fuel_cell(n, p);
            // Each load row takes two text rows and each RPM column seven text columns.
            const double row = s.grid_row_origin + 2 + 2 * p, col = s.grid_column_origin + 4 + 7 * n;
            // Base mode colours by the base pulse's running extremes; every other mode by the
            // effective pulse's range.
            plat::Color fg = mode == FuelTableMode::BasePulse ? value_colour(d.base_fuel_map(n, p), v.base_fuel_min, v.base_fuel_max)
                                       : value_colour(float(c.e), v.effective_pulse_min, v.effective_pulse_max);
            plat::Color bg = 0;
            bool fill = false;
            std::string text;
            auto set = [&](plat::Color f, plat::Color b) {
                fg = f;
                bg = b;
                fill = true;
            };
            switch (mode) {
                case FuelTableMode::BasePulse: text = pulse_text(d.base_fuel_map(n, p)); break;
                case FuelTableMode::EffectivePulse: text = pulse_text(c.e); break;
                case FuelTableMode::InjectorDuty:
                    text = duty_text(duty_shown(c, n, v.duty_injector_view));
                    // Navy marks cells below the staging start and dark navy the transition up to
                    // t8; a pulse exactly at t0 gets neither.
                    if (c.e < c.staging.t0) set(fg, s.colour_navy);
                    else if (c.e > c.staging.t0 && c.e <= c.staging.t8) set(fg, s.colour_navy_dark);
                    // The alarm threshold counts only while special function 1 is on; a duty of 90
                    // % or more flags either way.
                    if (c.duty >= 90 || (d.special_function_on[1] && c.duty >= d.inj_duty_alarm_pct)) {
                        set(s.colour_white, s.colour_purple);
                        excessive_duty_seen = true;
                    }
                    break;
                case FuelTableMode::RealPulse:
                    text = pulse_text(real_pulse(c));
                    if (c.e < c.staging.t0_real) set(fg, s.colour_navy);
                    // Purple from t8_real up with a shared pulse at or below the unstable limit;
                    // this also sets the flag for the second pass below.
                    if (c.e >= c.staging.t8_real && c.shared_pulse <= sup) {
                        set(s.colour_green, s.colour_purple);
                        unstable_cell_flag = unstable_cell_seen = true;
                    }
                    // Low rows under the stable minimum are flagged by the same test as check 1.
                    if (low_pulse_unstable(c, p)) {
                        set(s.colour_green, s.colour_purple);
                        unstable_cell_seen = true;
                    }
                    break;
                default: {
                    text = power_text(power_value(n, p));
                    // A duty above 100 % is flagged as static injection.
                    if (c.duty > 100) {
                        set(s.colour_white, s.colour_purple);
                        static_injection_seen = true;
                    }
                    break;
                }
            }
            // Applied after the mode's colours so the finding's highlight wins.
            if (finding_on_cell(n, p, pass)) set(s.colour_white, finding_colour(pass));
            plat::locate(row, col);
            if (fill)
                print_on(text, fg, bg);
            else {
                plat::color(fg);
                plat::print(text);
            }
        }
    // This pass covers every cell from t0_real rather than from t8_real and replaces its text with
    // the shared pulse. The finding's cell is skipped so its highlight stays.
    if (mode == FuelTableMode::RealPulse && unstable_cell_flag) {
        // Every cell where the secondaries inject too short a pulse.
        for (int p = 0; p < 20; ++p)
            for (int n = 0; n < 20; ++n) {
                const FuelCell c = fuel_cell(n, p);
                if (c.e < c.staging.t0_real || c.shared_pulse > sup || finding_on_cell(n, p, pass)) continue;
                plat::locate(s.grid_row_origin + 2 + 2 * p, s.grid_column_origin + 4 + 7 * n);
                print_on(pulse_text(c.shared_pulse), s.colour_green, s.colour_purple);
            }
    }
    // The default legend column; the duty warning moves one column left.
    plat::locate(s.grid_top_row, s.grid_column_origin + 21);
    if (mode == FuelTableMode::InjectorDuty) {
        if (excessive_duty_seen) {
            plat::locate(s.grid_top_row, s.grid_column_origin + 20);
            print_on(" Excessive duty ", s.colour_white, s.colour_purple);
        } else {
            print_on(" Primary mode ", s.colour_green, s.colour_navy);
        }
    } else if (mode == FuelTableMode::RealPulse) {
        // Printed even when cells are unstable; the warning then overprints it at the same place.
        print_on(" Primary mode ", s.colour_green, s.colour_navy);
        if (unstable_cell_seen) {
            plat::locate(s.grid_top_row, s.grid_column_origin + 21);
            print_on(" Unstable cell ", s.colour_green, s.colour_purple);
        }
    } else if (mode == FuelTableMode::WheelPower && static_injection_seen) {
        plat::locate(s.grid_top_row, s.grid_column_origin + 18);
        print_on(" Static injection ", s.colour_white, s.colour_purple);
    }
}

// --- Graphs -------------------------------------------------------------------

// The unstable marks of the pulse graphs at the points `point` gives, and the
// " Unstable Cell " legend; only in a tweaking session with the editor off.
template <class PointFn>
void draw_unstable_marks(float sup, PointFn point) {
    // Follows the table's RealPulse logic: `secondary` is the table's t8_real test and `low` is
    // check 1's test. Any secondary hit widens the marking to every cell from t0_real whose shared
    // pulse is short.
    const UiState& s = g_ui;
    bool unstable_cell_seen = false, unstable_cell_flag = false;
    double x = 0, y = 0;
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            const FuelCell c = fuel_cell(n, p);
            const bool secondary = secondary_unstable(c, sup);
            if (secondary) unstable_cell_flag = unstable_cell_seen = true;
            const bool low = low_pulse_unstable(c, p);
            if (low) unstable_cell_seen = true;
            if (!secondary && !low) continue;
            point(n, p, x, y);
            unstable_mark(x, y);
        }
    if (unstable_cell_flag) {
        for (int p = 0; p < 20; ++p)
            for (int n = 0; n < 20; ++n) {
                const FuelCell c = fuel_cell(n, p);
                if (c.e < c.staging.t0_real || c.shared_pulse > sup) continue;
                point(n, p, x, y);
                unstable_mark(x, y);
            }
    }
    // A legend dot at a fixed screen point beside the text.
    if (unstable_cell_seen) {
        plat::circle(220, 119, 3, s.colour_purple);
        plat::paint(220, 119, s.colour_purple, s.colour_purple);
        plat::locate(s.grid_top_row, s.grid_column_origin + 26);
        print_on(" Unstable Cell ", s.colour_text, s.colour_purple);
    }
}

// The staging verdict in a framed box; its heading at (row, col), the verdict two rows below.
void draw_transition_box(float stability, double x1, double y1, double x2, double y2, double row, double col) {
    const UiState& s = g_ui;
    // Filled first, then outlined on the same rectangle.
    plat::box(x1, y1, x2, y2, s.colour_panel, true);
    plat::box(x1, y1, x2, y2, s.colour_blue_dark);
    plat::color(s.colour_text);
    plat::locate(row, col);
    plat::print("Transition Stability");
    const TransitionVerdict verdict = transition_verdict(stability);
    plat::locate(row + 2, col);
    plat::color(verdict.red ? s.colour_red : s.colour_green);
    plat::print(verdict.text);
    plat::color(s.colour_white);
}

// The staging marks and verdict need a finished scan and a pulse view, with the editor off.
bool staging_panels_shown(const MapPass& pass) {
    return pass.scan_finished && !g_views.map_editor_on && g_views.fuel_table_mode != FuelTableMode::WheelPower;
}

// After an autotune, the loaded map's effective pulses in grey under the curves.
void draw_loaded_curves(const GraphRange& r) {
    // Each load row becomes a polyline joining consecutive RPM columns.
    for (int p = 0; p < 20; ++p)
        for (int n = 1; n < 20; ++n)
            plat::line(graph2d_x(n, r), graph2d_y(effective_pulse_loaded_value(n, p), r), graph2d_x(n - 1, r),
                       graph2d_y(effective_pulse_loaded_value(n - 1, p), r), g_ui.colour_grey_100);
}

// Over the pulse curves: the unstable marks and the staging verdict.
void draw_pulse_overlay(const GraphRange& r, const PagePass& page_pass) {
    if (!staging_panels_shown(page_pass.map)) return;
    draw_unstable_marks(page_pass.secondary_unstable_pw_ms, [&r](int n, int p, double& x, double& y) {
        x = graph2d_x(n, r);
        y = graph2d_y(effective_pulse_value(n, p), r);
    });
    draw_transition_box(page_pass.transition_stability, 76, 214, 260, 276, g_ui.grid_row_origin + 5, 12);
}

void draw_fuel_graph_2d(const PagePass& page_pass) {
    const MapPass& pass = page_pass.map;
    Graph2DLayout layout;
    if (g_views.fuel_table_mode == FuelTableMode::WheelPower) {
        layout.value = power_value;
        layout.range = power_range();
        layout.grid_step = 10;
        layout.title = "2D Power Map";
    } else {
        layout.value = effective_pulse_value;
        layout.range = pulse_range();
        layout.grid_step = 1;
        layout.title = "2D Fuel Map";
        // The loaded curves appear only once the autotune has tuned the map, for comparison with
        // the new one.
        if (pass.autotune.tuned) layout.underlay = draw_loaded_curves;
        // The overlay holds a reference to page_pass, which stays alive through the
        // draw_map_graph_2d call below.
        layout.overlay = [&page_pass](const GraphRange& r, const MapPass&) { draw_pulse_overlay(r, page_pass); };
    }
    draw_map_graph_2d(layout, pass);
    draw_graph_legend();
}

void draw_requirements_panel(const BaseFuelStats& stats, const MapPass& pass) {
    const UiState& s = g_ui;
    // The boost_limiter setting is passed on as the external boost controller case, which gets one
    // frame instead of three.
    const bool external = g_config.car_config.boost_limiter;
    const RequirementsPanel panel = requirements_panel(stats, pass.fuel_cut_pressure, external);
    const int frames = external ? 1 : 3;
    static const double kFrames[3][2] = {{179, 217}, {227, 289}, {299, 337}};
    for (int i = 0; i < frames; ++i) {
        plat::box(80, kFrames[i][0], 324, kFrames[i][1], s.colour_blue_dark);
        // Each frame gets an 11-pixel filled strip along its top for the section heading.
        plat::box(80, kFrames[i][0], 324, kFrames[i][0] + 11, s.colour_blue_dark, true);
    }
    // The rows use font 12; font 14 is set back afterwards.
    plat::font_select(12);
    for (int i = 0; i < panel.count; ++i) {
        const PanelRow& r = panel.rows[size_t(i)];
        plat::locate(r.row, 13);
        plat::color(r.header ? s.colour_white : s.colour_text);
        plat::print(r.label);
        if (r.alarm)
            print_on(r.value, s.colour_text, s.colour_fault_red);
        else
            plat::print(r.value);
    }
    plat::font_select(14);
    plat::color(s.colour_white);
}

void draw_fuel_graph_3d(const BaseFuelStats& stats, const PagePass& page_pass) {
    const MapPass& pass = page_pass.map;
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    const bool power = v.fuel_table_mode == FuelTableMode::WheelPower;
    plat::color(s.colour_white);
    plat::locate(s.grid_top_row, s.grid_column_origin);
    plat::print(power ? "3D Power map" : "3D Fuel Map");
    plat::color(s.colour_text);
    plat::locate(s.grid_row_origin, 4);
    plat::print(power ? "WHP" : "Fuel Injection");
    draw_graph3d_captions(false);
    // Lines follow the RPM cells; the load rows lie one behind the other.
    const GraphRange r = power ? power_range() : pulse_range();
    const double span = double(r.top) - r.bottom;
    HeightGrid heights{};
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            const double value = power ? power_value(n, p) : effective_pulse_value(n, p);
            // Heights are scaled to 0..1 between the range's bottom and top, and a flat range
            // gives all zeros. Example: with a range of 0 to 20, a 5 ms cell gets 0.25.
            heights[size_t(p)][size_t(n)] = span > 0 ? float((value - r.bottom) / span) : 0.0f;
        }
    draw_graph3d_rpm_lines(heights, pass);
    // Unstable marks go on the pulse graph only, under the same conditions as the 2D overlay.
    if (!power && staging_panels_shown(pass))
        draw_unstable_marks(page_pass.secondary_unstable_pw_ms, [&heights](int n, int p, double& x, double& y) {
            graph3d_node(heights, p, n, x, y);
        });
    if (finding_marked_on_page(pass))
        draw_graph3d_mark(heights, pass.finding_p, pass.finding_n, finding_colour(pass));
    // The editor cursor is drawn after the finding's mark, so on a shared cell it lies on top.
    if (v.map_editor_on) draw_graph3d_mark(heights, v.map_cursor_p, v.map_cursor_n, s.colour_violet_alt);
    draw_graph3d_legend(pass);
    // The requirements panel is shown only with the editor off.
    if (!v.map_editor_on) draw_requirements_panel(stats, pass);
    if (staging_panels_shown(pass))
        draw_transition_box(page_pass.transition_stability, 80, 347, 266, 393, s.grid_row_origin + 14, 13);
}

// The autotune's result at the editor cursor: target and logged air-fuel ratio
// and the tune score.
void draw_autotune_result() {
    const UiState& s = g_ui;
    const ViewsState& v = g_views;
    const float score = g_autotune.afr_tune_score;
    plat::box(76, 212, 260, 300, s.colour_panel, true);
    plat::box(76, 212, 260, 300, s.colour_blue_dark);
    plat::box(78, 214, 258, 298, s.colour_blue_dark);
    // Twenty one-pixel lines darkening from shade 128 to 33 form a gradient. Its hue gives the
    // score band: red below 75, green from 75 to under 85, blue from 85.
    for (int i = 0; i < 20; ++i) {
        const double shade = 128 - 5 * i;
        const plat::Color c = score < 75   ? plat::rgb(shade, 0, 0)
                              : score < 85 ? plat::rgb(0, shade, 0)
                                           : plat::rgb(0, 0, shade);
        plat::line(80, 277 + i, 256, 277 + i, c);
    }
    // A small chart icon and a cross-hair.
    plat::box(86, 248, 106, 268, s.colour_silver, true);
    for (int y = 252; y < 268; y += 4) plat::line(86, y, 106, y, s.colour_off_white);
    plat::pset(86, 259, s.colour_red);
    plat::draw("R1U1R1U1R4F1E1R1E1R1E1R1D1F1R1D1U2R1U1R3U1R1U1", s.colour_red);
    plat::pset(86, 265, s.colour_black);
    plat::draw("E2R1E1U1R1U1D1F1D1R1D1R2E3R1E1R1D2R1D1U1R1U1R1U2R1U1R1", s.colour_black);
    plat::circle(96, 230, 6, s.colour_yellow);
    plat::line(87, 230, 105, 230, s.colour_yellow);
    plat::line(96, 221, 96, 239, s.colour_yellow);

    // Both figures below come from the cell under the editor cursor.
    const int n = v.map_cursor_n, p = v.map_cursor_p;
    plat::color(s.colour_text);
    plat::print_at(116, 224, "AFR Target:");
    plat::locate(s.grid_row_origin + 5, 27);
    plat::print(plat::format_picture("##.##", g_autotune.target_afr_map[size_t(n)][size_t(p)]));
    plat::print_at(116, 252, "Logged AFR:");
    plat::locate(s.grid_row_origin + 7, 27);
    plat::print(logged_afr_text(n, p));
    plat::print_at(88, 280, "AFR Tune Score:");
    plat::locate(s.grid_row_origin + 9, 28);
    plat::print(plat::format_picture("###", score) + "%");
    plat::box(78, 306, 258, 326, plat::rgb(64, 0, 64), true);
    plat::box(78, 306, 258, 326, s.colour_silver);
    plat::font_select(12);
    plat::print_at(84, 311, "New map ready for export");
    plat::font_select(14);
    plat::color(s.colour_white);
}

}  // namespace

// --- Computation --------------------------------------------------------------

StagingPulses staging_pulses(int n) {
    // The staging thresholds of RPM column n. t0 and t8 are scaled by injector_data[0], while the
    // _real pair is not.
    const auto& inj = g_datafile.injector_data;
    // An out-of-range column reads as 0 RPM, which leaves all four thresholds infinite.
    const double r = (n >= 0 && n < 20) ? g_datafile.rpm_axis[size_t(n)] : 0.0;
    // inj[8] is stored in tenths.
    const double f0 = inj[0], trans = double(inj[8]) / 10;
    StagingPulses s{kInfinite, kInfinite, kInfinite, kInfinite};
    if (r > 0) {
        // Example: inj[8] = 50 gives trans = 5. At 6000 RPM, t0_real = 3000 / 6000 = 0.5 and
        // t8_real = 13 x 600 / 6000 = 1.3.
        s.t0_real = trans * 600 / r;
        s.t8_real = (trans + 8) * 600 / r;
        if (f0 > 0) {
            // The same values scaled by 32768 / inj[0]; without a positive inj[0] these stay
            // infinite.
            s.t0 = trans * 600 * 32768 / f0 / r;
            s.t8 = (trans + 8) * 600 * 32768 / f0 / r;
        }
    }
    return s;
}

FuelCell fuel_cell(int n, int p) {
    const DataFileState& d = g_datafile;
    FuelCell c;
    c.e = cell_pulse(d, n, p);
    c.duty = cell_injector_duty(n, d.base_fuel_map(n, p), d.injector_correction_map(n, p));
    const double fp = d.injector_data[6], fs = d.injector_data[7];
    // The pulse in the ratio inj[6] to inj[6] + inj[7]; the added 0.1 keeps the divisor positive
    // when both are zero. Example: 2.1 ms with both equal to 1 gives 1.0 ms.
    c.shared_pulse = c.e * fp / (fp + fs + 0.1);
    c.staging = staging_pulses(n);
    return c;
}

double duty_shown(const FuelCell& c, int n, DutyInjectors duty_injector_view) {
    const auto& inj = g_datafile.injector_data;
    // With neither injector slot set, the duty view shows zero.
    if (double(inj[6]) + inj[7] <= 0) return 0;
    switch (duty_injector_view) {
        case DutyInjectors::Primaries: {
            // Above t8 the primaries show the cell's duty; below it their duty is recomputed from
            // inj[0] and the RPM.
            if (c.e > c.staging.t8) return c.duty;
            const double r = (n >= 0 && n < 20) ? g_datafile.rpm_axis[size_t(n)] : 0.0;
            // Example: with inj[0] = 32768, a 3 ms pulse at 6000 RPM shows 30.
            return double(inj[0]) / 32768 * c.e * r / 600;
        }
        // The secondaries show no duty up to the staging start.
        case DutyInjectors::Secondaries: return c.e <= c.staging.t0 ? 0 : c.duty;
        default: return c.duty;
    }
}

// Below the staging start the whole pulse is shown; from there on, the shared pulse.
double real_pulse(const FuelCell& c) { return c.e < c.staging.t0_real ? c.e : c.shared_pulse; }

// The same test as the table's unstable highlight and the graph marks.
bool secondary_unstable(const FuelCell& c, float secondary_unstable_pw_ms) {
    return c.e >= c.staging.t8_real && c.shared_pulse <= secondary_unstable_pw_ms;
}

bool low_pulse_unstable(const FuelCell& c, int p) {
    // The same rows and 0.003 ms margin as check 1.
    return p <= 4 && c.e < double(g_datafile.min_stable_pulse) - 0.003;
}

TransitionVerdict transition_verdict(float t) {
    if (t > 0) return {"     Excellent      ", false};
    if (t == 0) return {"        Good", false};
    if (t > -0.2f) return {"        Weak", false};
    if (t > -0.3f) return {"      Very bad", true};
    return {"    Catastrophic", true};
}

RequirementsPanel requirements_panel(const BaseFuelStats& stats, float fuel_cut_pressure,
                                     bool external_boost_controller) {
    RequirementsPanel out;
    // Rows are appended in display order; `row` is the text row each label prints on.
    auto add = [&out](int row, std::string label, std::string value = {}, bool header = false, bool alarm = false) {
        out.rows[size_t(out.count++)] = {row, std::move(label), std::move(value), header, alarm};
    };
    add(16, " Fuel system minimum requirements", "", true);
    // This case ends after the header and two notice lines.
    if (external_boost_controller) {
        add(17, "   No data for files configured  ");
        add(18, "  with external boost controller ");
        return out;
    }
    const auto nearest = [](double v) { return double(plat::round_even(v)); };
    const auto& inj = g_datafile.injector_data;
    const FuelLineSizing line = size_fuel_supply(inj[6], inj[7], stats.duty_at_fuel_cut);
    // Boost is measured from fuel_cut_pressure less this offset; the figures below scale it by
    // 0.01422 or 0.001422.
    const double boost = double(fuel_cut_pressure) - 10332.3;
    // Rounded to a multiple of 5: 332 / 5 = 66.4, which rounds to 66, giving 330.
    const double power_cut = nearest(stats.power_at_fuel_cut / 5) * 5;
    // Below 331 WHP the stock pump is named. Otherwise the panel shows the required flow and a
    // pressure made of the line drop, the base pressure and the boost.
    add(17, "Fuel pump    : ",
        power_cut < 331 ? std::string("Stock")
                        : plat::format_picture("###", nearest(line.fuel_flow_required_lbhr)) + " lbs/hr @ " +
                              plat::format_picture("##", line.fuel_line_pressure_drop + double(kFuelPressurePsi) +
                                                             nearest(boost * 0.001422)) +
                              " psi");
    // Stock lines when the sizing kept the stock diameter, otherwise the uprated line.
    add(18, "Fuel lines   : ", line.fuel_line_diameter_m == kStockFuelLineDiameterM ? "Stock" : "-6 AN uprated");
    add(20, "   Injection & boost information", "", true);
    add(21, "Target boost            : ", plat::format_picture("##.#", nearest((boost - 2500) * 0.01422) * 0.1) + " psi");
    const auto duty = [&](double d) {
        // One decimal comes from rounding ten times the duty; a duty that rounds to 100 or more
        // prints "Static!".
        return nearest(d) < 100 ? plat::format_picture("##.#", nearest(d * 10) * 0.1) + " % " : std::string("Static!");
    };
    // The alarm starts at a rounded 91 % at target boost; the maximum duty's alarm below starts at
    // 100.
    add(22, "Inj duty at target      : ", duty(stats.duty_at_target_boost), false,
        nearest(stats.duty_at_target_boost) >= 91);
    add(23, "Fuel cut boost          : ", plat::format_picture("##.#", nearest(boost * 0.01422) * 0.1) + " psi");
    add(24, "Max injector duty       : ", duty(stats.duty_at_fuel_cut), false, nearest(stats.duty_at_fuel_cut) >= 100);
    add(26, "   BSFC estimated power levels", "", true);
    add(27, "Power at boost target   : ",
        plat::format_picture("###", nearest(stats.power_at_target_boost / 5) * 5) + " WHP");
    add(28, "Power at boost cut      : ", plat::format_picture("###", power_cut) + " WHP");
    return out;
}

// The logged air-fuel ratio the autotune implies for a cell: target x measured fuel / loaded
// effective pulse. Example: a target of 12.0, a measured 2.2 and a loaded 2.0 give 13.20. "--.--"
// stands for a cell outside the map, one without an autotune mark, or one without a positive
// loaded pulse.
std::string logged_afr_text(int n, int p) {
    const DataFileState& d = g_datafile;
    if (n < 0 || n > 19 || p < 0 || p > 19) return "--.--";
    const double loaded = double(d.base_fuel_map_loaded(n, p)) * d.injector_correction_map_loaded(n, p);
    if (!(g_autotune.autotune_cell_marks[size_t(n)][size_t(p)] > 0) || !(loaded > 0)) return "--.--";
    return plat::format_picture("##.##", double(g_autotune.target_afr_map[size_t(n)][size_t(p)]) *
                                             g_datalog.measured_fuel_map(n, p) / loaded);
}

// --- The page -------------------------------------------------------------------

BaseFuelStats update_base_fuel_figures(const MapPass& pass) {
    // Must run before the page draws each pass, because the table and graph colours and ranges
    // read what it writes into g_views.
    ViewsState& v = g_views;
    const BaseFuelStats st = base_fuel_stats(pass.fuel_cut_pressure, pass.boost_limiter);

    // The base pulse's extremes are kept since the restart point.
    const CellRange base = find_cell_range(base_value, v.base_fuel_min, v.base_fuel_max);
    // find_cell_range is seeded with the stored extremes, so they can only widen.
    v.base_fuel_min = base.lowest;
    v.base_fuel_max = base.highest;
    // Seeded with 100 and 0, the effective range is found afresh each pass.
    CellRange e = find_cell_range(effective_pulse_value, 100, 0);
    // During an autotune the top also covers the loaded map, so both sets of curves fit the graph.
    if (pass.autotune.active)
        e.highest = find_cell_range(effective_pulse_loaded_value, 100, e.highest).highest;
    v.effective_pulse_min = e.lowest;
    v.effective_pulse_max = e.highest;
    // The colour range stays exact, while the graph's bottom, top and steps come rounded.
    const GraphRange pulse = round_pulse_range(e.lowest, e.highest);
    v.fuel_graph_min = pulse.bottom;
    v.fuel_graph_max = pulse.top;
    v.fuel_graph_y_scale = pulse.y_scale;
    v.fuel_graph_x_step = pulse.x_step;
    update_power_range(st.max_power);
    return st;
}

// Appends the page's findings in a fixed order: check 1 over rows 0 to 4, then per cell the drop
// test before the lean test over rows 3 to 18, then the top row. Item holds the RPM column and
// second_index the load row, both counted from 0.
void base_fuel_checks(const CheckData& in, PagePass& pass) {
    // Nothing is recorded unless a scan is due.
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    const bool two_step = in.config.car_config.two_step_launch;
    const char* const kLeanDetail = "Lean cell anomalies can damage your engine";

    // 1: pulses too short for the primaries to deliver linearly.
    for (int p = 0; p <= 4; ++p)
        for (int n = 0; n < 20; ++n)
            if (unstable_cell(d, n, p))
                append_finding(pass.sink,
                               {.page = kPage,
                                .item = float(n),
                                .second_index = float(p),
                                .check = FuelMinStablePulse,
                                .weight_kind = Weight::Safety,
                                .weight = 0.3f,
                                .fault_text = "Unstable injection at " + map_cell_text(p, n),
                                .tweak_text = "Corrected Unstable injection at " + map_cell_text(p, n),
                                .detail_text = "Your injectors are being driven below their linear operating range",
                                .tweak_kind = FuelMinStablePulse});

    // 2 and 3, cell by cell: a sharp drop from the previous RPM cell, then a
    // cell leaner than its load neighbours.
    for (int p = 3; p <= 18; ++p)
        for (int n = 0; n < 20; ++n) {
            // A drop weighs 0.5, against 0.25 for an interior lean cell, 0.3 for check 1 and 0.5
            // for a lean top-row cell.
            if (sharp_drop_cell(d, n, p, two_step))
                append_finding(pass.sink, {.page = kPage,
                                           .item = float(n),
                                           .second_index = float(p),
                                           .check = FuelMatchLowerRpm,
                                           .weight_kind = Weight::Safety,
                                           .weight = 0.5f,
                                           .fault_text = "Sharp drop in fuel at " + map_cell_text(p, n),
                                           .tweak_text = "Corrected Sharp drop in fuel at " + map_cell_text(p, n),
                                           .detail_text = kLeanDetail,
                                           .tweak_kind = FuelMatchLowerRpm});
            // Row 18 never fires here, because lean_cell's interior test stops at row 17.
            if (lean_cell(d, n, p, two_step))
                append_finding(pass.sink, {.page = kPage,
                                           .item = float(n),
                                           .second_index = float(p),
                                           .check = FuelInterpolateLoad,
                                           .weight_kind = Weight::Safety,
                                           .weight = 0.25f,
                                           .fault_text = "Lean fuel cell at " + map_cell_text(p, n),
                                           .tweak_text = "Enriched Lean fuel cell at " + map_cell_text(p, n),
                                           .detail_text = kLeanDetail,
                                           .tweak_kind = FuelInterpolateLoad});
        }

    // 4: the top load row against row 18 extrapolated.
    for (int n = 0; n < 20; ++n)
        if (lean_cell(d, n, 19, two_step))
            append_finding(pass.sink,
                           {.page = kPage,
                            .item = float(n),
                            .second_index = 19,
                            .check = FuelInterpolateLoad,
                            .weight_kind = Weight::Safety,
                            .weight = 0.5f,
                            .fault_text = "Lean fuel cell at P:20 N:" + plat::number_text(n + 1),
                            .tweak_text = "Enriched Lean fuel cell at P:20 N:" + plat::number_text(n + 1),
                            .detail_text = "Lean cells can damage your engine",
                            .tweak_kind = FuelInterpolateLoad});
}

// Rechecks one finding against the given data with the same predicates as the scan.
bool base_fuel_fires(const CheckData& in, const Finding& f) {
    // The checks name every cell by whole N and P, 0..19, and each cell
    // predicate is false outside the rows its check loops over.
    if (f.page != kPage || !(f.item >= 0 && f.item <= 19 && f.second_index >= 0 && f.second_index <= 19)) return false;
    const int n = int(f.item), p = int(f.second_index);
    // Fractional indices match no cell.
    if (float(n) != f.item || float(p) != f.second_index) return false;
    const DataFileState& d = in.data;
    const bool two_step = in.config.car_config.two_step_launch;
    switch (f.check) {
        case FuelMinStablePulse: return unstable_cell(d, n, p);
        case FuelMatchLowerRpm: return sharp_drop_cell(d, n, p, two_step);
        // Covers both the interior rows and the top row, since lean_cell branches on p.
        case FuelInterpolateLoad: return lean_cell(d, n, p, two_step);
        default: return false;
    }
}

// Table mode draws only the table; the key panel, graphs, explorer and progress bar belong to the
// graph views.
void draw_base_fuel_page(const PagePass& page_pass) {
    const ViewsState& v = g_views;
    const MapPass& pass = page_pass.map;
    // Runs first so that every drawing step below sees this pass's ranges.
    const BaseFuelStats stats = update_base_fuel_figures(pass);
    if (v.map_view_mode == ViewTable) {
        draw_fuel_table(page_pass);
        return;
    }
    draw_map_key_panel(pass);
    if (v.map_view_mode == ViewGraph2D)
        draw_fuel_graph_2d(page_pass);
    else
        draw_fuel_graph_3d(stats, page_pass);
    // The explorer, plus the autotune result box once the map is tuned.
    if (v.map_editor_on) {
        draw_map_explorer(pass);
        if (pass.autotune.tuned) draw_autotune_result();
    }
    if (pass.autotune.active) {
        // Three quarters before the autotune has run, full after it.
        draw_wide_progress_bar(pass.autotune.tuned ? 1.0f : 0.75f);
    }
    plat::color(g_ui.colour_white);
}

void show_base_fuel_page(PagePass& pass) {
    // A true result from settle_keys clears the pass's key before the page draws.
    if (settle_keys(pass, kPage)) pass.key = {};
    draw_base_fuel_page(pass);
    base_fuel_checks(working_check_data(), pass);
}
