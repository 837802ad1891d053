// What the fuel supply must deliver at the boost fuel cut, and the pressure the
// fuel line of a given inner diameter loses on the way: a plain calculation
// that the base fuel page and the fuel injectors page run for their panels.
#pragma once

// Inner diameters of the stock line and of the uprated (-6 AN) line, metres.
inline constexpr float kStockFuelLineDiameterM = 0.0063f;
inline constexpr float kUpratedFuelLineDiameterM = 0.009525f;

// The constants of the sizing, named so that the panels can print them.
inline constexpr float kFuelPressurePsi = 37;      // fuel_pressure_psi
inline constexpr float kFuelLineLengthM = 4;       // fuel_line_length_m
inline constexpr float kFuelDensity = 748.9f;      // fuel_density, kg/m3
inline constexpr float kFuelViscosity = 0.00048f;  // fuel_viscosity, Pa s

struct FuelLineSizing {
    float fuel_line_diameter_m = 0;     // the diameter the sizing used
    float fuel_flow_required_lbhr = 0;  // flow demand of all four injectors
    float fuel_flow_m3s = 0;
    float fuel_velocity = 0;            // m/s
    float fuel_reynolds = 0;
    float fuel_friction_factor = 0;
    float fuel_line_pressure_drop = 0;  // psi: friction loss plus 0.5 m of static head
};

// Darcy friction factor of the line (Swamee-Jain, wall roughness 0.0001 m);
// 0 where the approximation gives no finite value (no flow at all, for one).
// Below this Reynolds number the flow in the line is laminar.
inline constexpr double kLaminarReynoldsLimit = 2300;
float fuel_friction_factor(double diameter_m, double reynolds);

// The sizing for a line of `diameter_m` (0 counts as the stock line), from the
// primary and secondary injector flows (cc/min) and the highest injector duty
// (%) of the load rows up to the fuel cut.
FuelLineSizing size_fuel_line(float diameter_m, float primary_flow_ccmin, float secondary_flow_ccmin,
                              float duty_at_fuel_cut);

// The stock line is too narrow when it loses more than 8 psi.
inline bool stock_line_too_narrow(float pressure_drop_psi) { return pressure_drop_psi > 8; }
// The line the fuel system needs: the stock line, or the uprated line (sized
// again) when the stock one is too narrow.
FuelLineSizing size_fuel_supply(float primary_flow_ccmin, float secondary_flow_ccmin, float duty_at_fuel_cut);
