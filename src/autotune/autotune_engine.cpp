// The autotune engine: the fuel cells of the chosen zone move towards the
// measured fuel map within a change limit, the ignition of knocking or hot
// cells on boost moves by one degree, the "AI" stage fills and evens out the
// cells around the tuned ones, and a score rates how well the logged ratios
// met their targets.
#include <algorithm>
#include <cmath>

#include "autotune/autotune.h"
#include "datalog/datalog_state.h"
#include "platform/numbers.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace {

// Below this a measured value is no data.
constexpr double kNoData = 1.2;

float held_base(double v) { return float(std::min(v, kBasePulseHigh)); }

bool in_idle_block(int n, int p) { return n < 6 && p < 6; }

// a / b for the load scaling of a neighbour; an axis that does not rise
// (which the autotune never gets, as a corrupt axis refuses it) scales by 1.
double axis_ratio(double a, double b) { return b > 0 ? a / b : 1.0; }

struct Run {
    DataFileState& f;
    MapGrid& measured;
    const AutotuneLog& log;
    const AutotuneSettings& settings;
    WorkGrid& marks;

    float& base(int n, int p) { return f.base_fuel_map(n, p); }
    float base_loaded(int n, int p) const { return f.base_fuel_map_loaded(n, p); }
    double loaded_effective(int n, int p) const {
        return double(f.injector_correction_map_loaded(n, p)) * f.base_fuel_map_loaded(n, p);
    }
    float& mark(int n, int p) { return marks[size_t(n)][size_t(p)]; }
    bool marked(int n, int p) const { return marks[size_t(n)][size_t(p)] > 0; }
    bool as_loaded(int n, int p) const { return f.base_fuel_map(n, p) == f.base_fuel_map_loaded(n, p); }
    // No mark and still the loaded base value.
    bool untouched(int n, int p) const { return !marked(n, p) && as_loaded(n, p); }
    bool marked_or_changed(int n, int p) const { return marked(n, p) || !as_loaded(n, p); }

    void set_tuned_base(int n, int p, double v) {
        base(n, p) = held_base(v);
        mark(n, p) = base(n, p);
    }
};

// Stage 1: fuel towards the measured map, the change limit, the ignition.
float tune_cells(Run& r) {
    DataFileState& f = r.f;
    double limit = r.settings.limit;
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            f.base_fuel_map(n, p) = f.base_fuel_map_loaded(n, p);
            f.injector_correction_map(n, p) = f.injector_correction_map_loaded(n, p);
            if (!cell_in_zone(r.settings.zone, n, p)) continue;

            const double e = r.loaded_effective(n, p);
            float& measured = r.measured(n, p);
            if (measured < kNoData)
                measured = float(e);  // no data: the rest leaves the cell as loaded
            else
                r.mark(n, p) = r.base_loaded(n, p);
            const double m = measured;
            const double correction = f.injector_correction_map(n, p);
            // With a correction of 0 the loaded pulse is 0 and the limit below sets the cell.
            if ((m < e * 0.99 || m > e * 1.01) && correction != 0) r.set_tuned_base(n, p, m / correction);

            if (r.settings.limit_auto && e != 0) {
                if (m > e * 1.05) limit = double(plat::round_even((m / e - 1.05) * 100 / 3 + 5));
                if (m < e * 0.95) limit = double(plat::round_even((0.95 - m / e) * 100 / 3 + 5));
                limit = std::clamp(limit, 5.0, 15.0);
            }
            if (m >= e * (limit + 100) / 100)
                r.set_tuned_base(n, p, double(r.base_loaded(n, p)) * (limit + 100) / 100);
            else if (m <= e * (100 - limit) / 100)
                r.set_tuned_base(n, p, double(r.base_loaded(n, p)) * (100 - limit) / 100);

            // Ignition, on boost only, by one degree from the loaded advance.
            if (n == 0 || p <= f.boost_row) continue;
            const int next = n == 19 ? n : n + 1;
            const double igl = f.igl_map_loaded(n, p);
            const double left = f.igl_map_loaded(n - 1, p), right = f.igl_map_loaded(next, p);
            const bool not_richer = m < e * 1.04;
            const bool advanced = f.igl_map(n, p) > 0;
            const bool knocks = r.log.measured_knock_map(n, p) >= r.log.knock_limit;
            const bool retard = r.log.knock_timing_correction && (igl >= right || igl >= left) && advanced &&
                                not_richer && knocks;
            const bool advance = r.log.egt_timing_correction && (right >= igl || left >= igl) && advanced &&
                                 not_richer && !knocks &&
                                 (r.log.egt1_avg_map(n, p) >= r.log.egt_limit ||
                                  r.log.egt2_avg_map(n, p) >= r.log.egt_limit);
            const double step = retard ? -1 : advance ? 1 : 0;
            if (step != 0) {
                f.igl_map(n, p) = within_file_advance(igl + step);
                f.igt_map(n, p) = within_file_advance(double(f.igt_map_loaded(n, p)) + step);
            }
        }
    return float(limit);
}

// Stage 2, the "AI": gaps, rising with load, neighbours of tuned cells, the
// top row, the ignition on boost and the weighted smoothing.
void smooth_cells(Run& r) {
    DataFileState& f = r.f;
    const auto& rpm = f.rpm_axis;
    const auto& pim = f.pim_axis;
    const AutotuneZone zone = r.settings.zone;
    using enum AutotuneZone;

    // 1. Gaps between two tuned cells, along RPM and then along load.
    for (int p = 6; p <= 18; ++p)
        for (int n = 6; n <= 18; ++n) {
            if (!r.untouched(n, p) || !(r.base(n, p) > 0)) continue;
            const double b = r.base(n, p);
            const double rpm_mean = (double(r.base(n + 1, p)) + r.base(n - 1, p)) / 2;
            if (double(rpm[n]) - rpm[n - 1] == double(rpm[n + 1]) - rpm[n] && r.marked(n - 1, p) &&
                r.marked(n + 1, p) && std::fabs(b - rpm_mean) / b > 0.08)
                r.base(n, p) = float(rpm_mean);
            if (!r.as_loaded(n, p)) continue;
            const double load_mean = (double(r.base(n, p + 1)) + r.base(n, p - 1)) / 2;
            if (double(pim[p]) - pim[p - 1] == double(pim[p + 1]) - pim[p] && r.marked(n, p - 1) &&
                r.marked(n, p + 1) && std::fabs(b - load_mean) / b > 0.065)
                r.base(n, p) = float(load_mean);
        }

    // 2. Two tuned cells where the richer one lies below: both get their mean.
    for (int p = 1; p <= 19; ++p)
        for (int n = 0; n < 20; ++n)
            if (r.marked(n, p) && r.marked(n, p - 1) && r.base(n, p - 1) > r.base(n, p)) {
                const float mean = float((double(r.base(n, p - 1)) + r.base(n, p)) / 2);
                r.base(n, p) = r.base(n, p - 1) = mean;
                r.mark(n, p) = r.mark(n, p - 1) = mean;
            }

    // 3. An untuned cell of the zone rises with load over a tuned or changed
    // one, by at most the pressure step between the two rows.
    for (int p = 1; p <= 19; ++p)
        for (int n = 0; n < 20; ++n) {
            if (!cell_in_zone(zone, n, p)) continue;
            const double rise = std::min(rpm[n] > 4000 ? 1.09 : 1.045, axis_ratio(pim[p], pim[p - 1]));
            if (r.untouched(n, p) && r.marked_or_changed(n, p - 1) && r.base(n, p - 1) * rise > r.base(n, p))
                r.base(n, p) = held_base(r.base(n, p - 1) * rise);
        }

    // 4. The top row no leaner than the pressure step allows.
    if (zone == IdleProtect || zone == FullMap || zone == Boost) {
        const double ratio = axis_ratio(pim[19], pim[18]);
        for (int n = 0; n < 20; ++n)
            if (r.base(n, 19) > r.base(n, 18) * ratio * 1.1) r.base(n, 19) = held_base(r.base(n, 18) * ratio * 1.05);
    }

    // 5. Along RPM from a tuned or changed cell, in the zone: no drop of more
    // than 8 %, and above 3200 rpm no rise of more than 9 %.
    for (int p = 0; p < 20; ++p)
        for (int n = 1; n < 20; ++n) {
            if (!cell_in_zone(zone, n, p)) continue;
            if (r.untouched(n, p) && r.marked_or_changed(n - 1, p) && r.base(n - 1, p) * (1 - 0.08) > r.base(n, p))
                r.base(n, p) = held_base(r.base(n - 1, p) * 0.92);
            if (r.untouched(n, p) && r.marked_or_changed(n - 1, p) && rpm[n] > 3200 &&
                r.base(n, p) > r.base(n - 1, p) * 1.09)
                r.base(n, p) = held_base(r.base(n - 1, p) * 1.09);
        }

    // 6. An untuned cell under a tuned one is no richer than it.
    for (int p = 18; p >= 0; --p)
        for (int n = 0; n < 20; ++n) {
            if (in_idle_block(n, p) && (zone == IdleProtect || zone == Cruise)) continue;
            if (!r.marked(n, p) && r.marked(n, p + 1) && r.base(n, p) > r.base(n, p + 1))
                r.base(n, p) = float(r.base(n, p + 1) * 0.99);
        }

    // 7. On boost the advance does not rise with load over a changed cell; the
    // cell keeps its loaded split.
    for (int p = std::max(f.boost_row + 1, 1); p <= 19; ++p)
        for (int n = 0; n < 20; ++n)
            if (f.igl_map(n, p) > f.igl_map(n, p - 1) && f.igl_map(n, p - 1) != f.igl_map_loaded(n, p - 1) &&
                f.igl_map(n, p) == f.igl_map_loaded(n, p)) {
                f.igl_map(n, p) = f.igl_map(n, p - 1);
                f.igt_map(n, p) = within_file_advance(double(f.igl_map(n, p)) -
                                               (double(f.igl_map_loaded(n, p)) - f.igt_map_loaded(n, p)));
            }

    // 8. Weighted smoothing over the zone's rows: the four neighbours (those
    // along load scaled to the cell's pressure) and the cell itself, a tuned
    // cell weighing more.
    int first = 6, last = 18;
    if (zone == Boost) first = 9;
    if (zone == Cruise) last = 8;
    if (zone == Idle) last = first - 1;
    MapGrid smoothing_map;
    for (int p = first; p <= last; ++p)
        for (int n = 1; n <= 18; ++n) {
            const double w = r.marked(n, p) ? 10 : 4;
            smoothing_map(n, p) =
                float((double(r.base(n - 1, p)) + r.base(n + 1, p) + r.base(n, p - 1) * axis_ratio(pim[p], pim[p - 1]) +
                       r.base(n, p + 1) * axis_ratio(pim[p], pim[p + 1]) + w * r.base(n, p)) /
                      (w + 4));
        }
    for (int p = first; p <= last; ++p)
        for (int n = 1; n <= 18; ++n) {
            const double b = r.base(n, p), smoothed = smoothing_map(n, p);
            const double difference = std::fabs(b - smoothed);
            if (difference > 0.13 && difference > 0.01 * b) r.base(n, p) = held_base(smoothed);
        }
}

}  // namespace

bool cell_in_zone(AutotuneZone zone, int n, int p) {
    switch (zone) {
        case AutotuneZone::IdleProtect: return !in_idle_block(n, p);
        case AutotuneZone::FullMap: return true;
        case AutotuneZone::Boost: return p >= 9;
        case AutotuneZone::Cruise: return p < 9 && !in_idle_block(n, p);
        case AutotuneZone::Idle: return in_idle_block(n, p);
    }
    return false;
}

AutotuneResult tune_fuel_map(DataFileState& file, MapGrid& measured_fuel_map, const AutotuneLog& log,
                             const AutotuneSettings& settings, WorkGrid& marks, WorkGrid& autotuned_base_map) {
    Run r{file, measured_fuel_map, log, settings, marks};
    AutotuneResult out;
    out.limit_effective = tune_cells(r);
    if (settings.smoothing) smooth_cells(r);

    double score_sum = 0;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            autotuned_base_map[size_t(n)][size_t(p)] = r.base(n, p);
            if (r.marked_or_changed(n, p)) ++out.autotuned_cell_count;
            if (!r.marked(n, p)) continue;
            if (p > file.high_boost_row) ++out.certification_cell_count;
            const double e = r.loaded_effective(n, p);
            const double deviation = e != 0 ? std::fabs(1 - measured_fuel_map(n, p) / e) : 0.15;
            const double score = deviation <= 0.015 ? 100 : 100 - (deviation * 100 - 1.5) * 7.407;
            score_sum += std::clamp(score, 0.0, 100.0);
            ++out.score_cell_count;
        }
    out.afr_tune_score = out.score_cell_count > 0 ? float(score_sum / out.score_cell_count) : 0.0f;
    return out;
}

void autotune_fuel_map() {
    AutotuneState& a = g_autotune;
    DatalogState& dl = g_datalog;
    AutotuneLog log;
    log.measured_knock_map = dl.measured_knock_map;
    log.egt1_avg_map = dl.egt1_avg_map;
    log.egt2_avg_map = dl.egt2_avg_map;
    log.knock_limit = dl.cell_counts.knock_limit;
    log.egt_limit = dl.cell_counts.egt_limit;
    log.knock_timing_correction = dl.knock_timing_correction;
    log.egt_timing_correction = dl.egt_timing_correction;
    AutotuneSettings settings;
    settings.zone = a.autotune_zone;
    settings.limit = a.autotune_limit;
    settings.limit_auto = a.autotune_limit_auto;
    settings.smoothing = a.autotune_smoothing;

    const AutotuneResult result =
        tune_fuel_map(g_datafile, dl.measured_fuel_map, log, settings, a.autotune_cell_marks, a.autotuned_base_map);
    a.autotune_limit_effective = result.limit_effective;
    a.autotuned_cell_count = result.autotuned_cell_count;
    a.certification_cell_count = result.certification_cell_count;
    a.afr_tune_score = result.afr_tune_score;
    a.map_autotuned = true;

    g_views.map_edits_pending = true;
    g_ui.message_text = "Auto Tune successfully tuned your maps & ready to export";
    play_success_sound();
    g_ui.timer_key.clear();
}
