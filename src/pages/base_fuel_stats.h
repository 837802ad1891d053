// Power and injector duty figures of the base fuel map as it stands: the
// wheel power estimate and the duty of every cell, and the figures the base
// fuel page's requirements panel and the fuel injectors page show (the power
// and duty at the fuel cut and at the boost target).
#pragma once

// Wheel power (WHP, a brake specific fuel consumption estimate) and injector
// duty (%, all four injectors sharing the flow) of cell (N, P) of the working
// maps. Above 100 % duty the power is scaled down by 100 / duty; it is then
// held at 1000 at most.
struct CellPowerDuty {
    float power = 0, duty = 0;
};
CellPowerDuty cell_power_duty(int n, int p);
struct DataFileState;
CellPowerDuty cell_power_duty(const DataFileState& d, int n, int p);  // of the data `d`

struct BaseFuelStats {
    float max_power = 0;                                  // the largest power of the map
    float power_at_fuel_cut = 0, duty_at_fuel_cut = 0;    // load rows up to the fuel cut
    float power_at_target_boost = 0, duty_at_target_boost = 0;  // rows up to the boost target
};

// The figures of the current base fuel and injector correction maps. The row
// of load pressure P is represented by the cells of row P + 1 (row 19 by its
// own cells). With an external boost controller the power at the fuel cut is
// the largest power and the other figures stay 0; otherwise the rows at or
// below `fuel_cut_pressure` (absolute kg/m2) count for the fuel cut figures and
// those at or below the boost target (fuel cut - 2500) for the target figures.
BaseFuelStats base_fuel_stats(float fuel_cut_pressure, bool external_boost_controller);
BaseFuelStats base_fuel_stats(const DataFileState& d, float fuel_cut_pressure, bool external_boost_controller);
