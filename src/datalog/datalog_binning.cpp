// Wideband range and lag, the pulse filter, cell binning and the per-cell
// statistics, the cell counts with the duty estimate, and the measured maps.
// Every pass is one linear walk; nothing is allocated per sample.
#include <algorithm>
#include <cmath>

#include "datalog/datalog.h"
#include "platform/numbers.h"

namespace {

constexpr float kPulseThreshold = 1.2f;  // ms: below it the injectors are not fuelling steadily
constexpr float kWarmEngine = 75;        // degrees C
constexpr float kExhaustLimit = 950;     // degrees C
constexpr double kDutyLimit = 90;        // percent
constexpr float kMeasuredFuelCeiling = 262;

// Midpoints between neighbouring break points of an axis.
std::array<double, 19> midpoints(const std::array<float, 20>& axis) {
    std::array<double, 19> m{};
    for (size_t i = 0; i < 19; ++i) m[i] = (double(axis[i]) + double(axis[i + 1])) / 2;
    return m;
}

int cell_of(const std::array<double, 19>& m, float value) {
    const double v = value;
    if (v < m[0]) return 0;
    if (v >= m[18]) return 19;
    for (int i = 1; i <= 18; ++i)
        if (v < m[size_t(i)]) return i;
    return 19;
}

bool valid_cell(const CellStats& st, int n, int p) {
    return st.cell_steady_count(n, p) >= kValidCellSteadySamples && st.cell_afr_avg(n, p) != 0;
}

}  // namespace

void CellStats::reset() {
    *this = CellStats{};
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) cell_afr_min(n, p) = 20;
}

int samples_per_second(float ms_per_sample) {
    return int(std::clamp<int64_t>(plat::round_even(1000 / (double(ms_per_sample) + 0.1)), 0, 1000000));
}

int wideband_lag_samples(float rpm, float pim, int per_second) {
    if (per_second < 1) return 0;
    const double load = double(rpm) * double(pim) / 1000000 + 0.1;
    if (!(load > 0)) return 0;
    const double lag = 5.5 / load * 12 * 20 / per_second;
    return int(std::floor(std::min(lag, 20.0)));
}

int axis_cell(const std::array<float, 20>& axis, float value) { return cell_of(midpoints(axis), value); }

void bin_datalog(Datalog& log, const DatalogSetup& setup, CellStats& st, CellCounts& counts) {
    st.reset();
    counts.log_afr_max = 0;
    counts.log_afr_min = 20;
    const int last = log.log_last_sample;
    float* afr = log.table(SampleTable::Afr);
    float* knock = log.table(SampleTable::Knock);
    float* rpm = log.table(SampleTable::Rpm);
    float* pim = log.table(SampleTable::Pim);
    float* egt1 = log.table(SampleTable::Egt1);
    float* egt2 = log.table(SampleTable::Egt2);
    float* cell_n = log.table(SampleTable::CellN);
    float* cell_p = log.table(SampleTable::CellP);
    const float* pulse = log.table(SampleTable::InjectorPw);
    const float* water = log.table(SampleTable::WaterTemp);

    // The wideband trails the engine: each sample takes the reading L samples
    // later. s rises and only index s is written, so the reading moved is
    // always an unshifted one; the extremes see it before its own shift.
    const int per_second = samples_per_second(log.log_ms_per_sample);
    for (int s = 0; s <= last; ++s) {
        counts.log_afr_max = std::max(counts.log_afr_max, afr[s]);
        counts.log_afr_min = std::min(counts.log_afr_min, afr[s]);
        const int lag = wideband_lag_samples(rpm[s], pim[s], per_second);
        if (s + lag < last) afr[s] = afr[s + lag];
    }

    // Keep a sample when the injectors fuelled steadily over the last 1.5 s
    // (a running count of short pulses in the window s - w .. s) and the
    // engine is warm; bin it and move it to the front of the tables.
    const int window = int(plat::round_even(per_second * 30 / 20.0));
    const std::array<double, 19> rpm_mid = midpoints(setup.rpm_axis), pim_mid = midpoints(setup.pim_axis);
    int short_pulses = 0;
    for (int s = 0; s < window && s <= last; ++s) short_pulses += pulse[s] < kPulseThreshold;
    int k = 0;
    for (int s = window; s <= last; ++s) {
        short_pulses += pulse[s] < kPulseThreshold;
        if (short_pulses == 0 && pulse[s] > kPulseThreshold && water[s] > kWarmEngine) {
            const int n = cell_of(rpm_mid, rpm[s]), p = cell_of(pim_mid, pim[s]);
            cell_n[k] = float(n);
            cell_p[k] = float(p);
            st.cell_hits(n, p) += 1;
            afr[k] = afr[s];
            knock[k] = knock[s];
            rpm[k] = rpm[s];
            pim[k] = pim[s];
            egt1[k] = egt1[s];
            egt2[k] = egt2[s];
            ++k;
        }
        short_pulses -= pulse[s - window] < kPulseThreshold;
    }
    log.log_raw_last_sample = last;
    log.log_last_sample = k - 1;

    // A kept sample is steady when it and the steady_window kept samples
    // before it share its cell. Extremes follow every sample from index
    // steady_window on; sums only the steady ones.
    const int sw = log.steady_window;
    int run = 0;  // kept samples in a row ending at s that share its cell
    for (int s = 0; s < k; ++s) {
        const int n = int(cell_n[s]), p = int(cell_p[s]);
        run = (s > 0 && cell_n[s - 1] == cell_n[s] && cell_p[s - 1] == cell_p[s]) ? run + 1 : 1;
        if (s < sw) continue;
        auto raise = [](float& extreme, float v) { extreme = std::max(extreme, v); };
        raise(st.cell_afr_max(n, p), afr[s]);
        st.cell_afr_min(n, p) = std::min(st.cell_afr_min(n, p), afr[s]);
        raise(st.cell_knock_max(n, p), knock[s]);
        if (log.egt1_found) raise(st.egt1_max_map(n, p), egt1[s]);
        if (log.egt2_found) raise(st.egt2_max_map(n, p), egt2[s]);
        if (run < sw + 1) continue;
        st.cell_steady_count(n, p) += 1;
        st.cell_afr_sum(n, p) += afr[s];
        st.cell_knock_sum(n, p) += knock[s];
        if (log.egt1_found) st.cell_egt1_sum(n, p) += egt1[s];
        if (log.egt2_found) st.cell_egt2_sum(n, p) += egt2[s];
    }
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            const float count = st.cell_steady_count(n, p);
            if (count <= 0) continue;
            st.cell_afr_avg(n, p) = st.cell_afr_sum(n, p) / count;
            st.cell_knock_avg(n, p) = st.cell_knock_sum(n, p) / count;
            if (log.egt1_found) st.egt1_avg_map(n, p) = st.cell_egt1_sum(n, p) / count;
            if (log.egt2_found) st.egt2_avg_map(n, p) = st.cell_egt2_sum(n, p) / count;
        }
}

void count_cells(const CellStats& st, const DatalogSetup& setup, const MapGrid& target, float lean_threshold,
                 CellCounts& c) {
    const float afr_max = c.log_afr_max, afr_min = c.log_afr_min;
    c = CellCounts{};
    c.log_afr_max = afr_max;
    c.log_afr_min = afr_min;
    c.knock_limit = setup.knock_warning_level >= 60 ? setup.knock_warning_level : 60;
    c.egt_limit = kExhaustLimit;
    const auto& inj = setup.injector_data;
    const double flow = double(inj[7]) + double(inj[6]);
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            if (valid_cell(st, n, p)) {
                ++c.valid_cell_count;
                if (n > 1 && st.cell_afr_max(n, p) > lean_threshold) ++c.lean_cell_count;
                if (double(st.cell_afr_max(n, p)) - double(st.cell_afr_min(n, p)) > 5) ++c.noisy_cell_count;
                // The duty the logged mixture would need at this cell's target.
                const float t = target(n, p);
                if (flow > 0 && t > 0) {
                    const double duty = double(inj[0]) / 32768 * double(inj[6]) * double(setup.base_fuel_map(n, p)) *
                                        double(setup.injector_correction_map(n, p)) * double(setup.rpm_axis[size_t(n)]) *
                                        (double(st.cell_afr_avg(n, p)) / double(t)) / flow / 600;
                    if (duty > kDutyLimit) c.duty_exceeded = true;
                }
            }
            const bool boost = p > setup.boost_row;
            if (st.cell_knock_max(n, p) >= c.knock_limit) ++(boost ? c.knock_cells_boost : c.knock_cells_low);
            if (boost && st.egt1_avg_map(n, p) >= c.egt_limit) ++c.hot_cells_egt1;
            if (boost && st.egt2_avg_map(n, p) >= c.egt_limit) ++c.hot_cells_egt2;
        }
}

void build_measured_maps(const CellStats& st, const DatalogSetup& setup, const MapGrid& target, MapGrid& fuel,
                         MapGrid& knock) {
    fuel = MapGrid{};
    knock = MapGrid{};
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            knock(n, p) = st.cell_knock_max(n, p);
            const float t = target(n, p);
            if (!valid_cell(st, n, p) || !(t > 0)) continue;
            const double wanted = double(setup.injector_correction_map_loaded(n, p)) *
                                  double(setup.base_fuel_map_loaded(n, p)) * double(st.cell_afr_avg(n, p)) / double(t);
            fuel(n, p) = float(std::clamp(wanted, 0.0, double(kMeasuredFuelCeiling)));
        }
}
