/*
 * Derives each cell's wheel power and injector duty from the base fuel and injector correction
 * maps, then folds every cell into the map-wide maxima of BaseFuelStats. The overloads without a
 * DataFileState read g_datafile, and the others work on any data passed to them. No state is kept
 * between calls: base_fuel_stats calls cell_power_duty for each of the 400 cells and keeps running
 * maxima.
 */
#include "pages/base_fuel_stats.h"

#include <algorithm>

#include "datafile/datafile_state.h"
#include "views/map_ranges.h"

CellPowerDuty cell_power_duty(int n, int p) { return cell_power_duty(g_datafile, n, p); }

CellPowerDuty cell_power_duty(const DataFileState& d, int n, int p) {
    const float b = d.base_fuel_map(n, p), c = d.injector_correction_map(n, p);
    CellPowerDuty out{cell_wheel_power(d, n, b, c), cell_injector_duty(d, n, b, c)};
    // Above 100 % duty the power shrinks in proportion: power 400 at duty 125 becomes 400 * 100 /
    // 125 = 320, and only then is the 1000 cap applied.
    if (out.duty > 100) out.power = out.power * 100 / out.duty;
    if (out.power > 1000) out.power = 1000;
    return out;
}

BaseFuelStats base_fuel_stats(float fuel_cut_pressure, bool external_boost_controller) {
    return base_fuel_stats(g_datafile, fuel_cut_pressure, external_boost_controller);
}

BaseFuelStats base_fuel_stats(const DataFileState& d, float fuel_cut_pressure, bool external_boost_controller) {
    const auto& pim = d.pim_axis;
    const double target_boost = double(fuel_cut_pressure) - 2500;
    BaseFuelStats s;
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            // Row p takes its cells from row p + 1 but its pressure from pim[p]; p = 18 and p = 19
            // both read row 19, and min keeps the index inside the map.
            const CellPowerDuty cell = cell_power_duty(d, n, std::min(p + 1, 19));
            s.max_power = std::max(s.max_power, cell.power);
            if (external_boost_controller) {
                s.power_at_fuel_cut = s.max_power;
                continue;
            }
            if (pim[size_t(p)] <= fuel_cut_pressure) {
                s.power_at_fuel_cut = std::max(s.power_at_fuel_cut, cell.power);
                s.duty_at_fuel_cut = std::max(s.duty_at_fuel_cut, cell.duty);
            }
            if (pim[size_t(p)] <= target_boost) {
                s.power_at_target_boost = std::max(s.power_at_target_boost, cell.power);
                s.duty_at_target_boost = std::max(s.duty_at_target_boost, cell.duty);
            }
        }
    return s;
}
