#include "pages/fuel_line_sizing.h"

#include <cmath>
#include <numbers>

float fuel_friction_factor(double diameter_m, double reynolds) {
    if (!(reynolds > 0)) return 0;
    // The turbulent approximation holds only above the laminar range: below it
    // its logarithm passes through 0 (near Re 7) and would give a tiny flow a
    // huge loss. A laminar flow's factor is 64 / Re.
    if (reynolds < kLaminarReynoldsLimit) return float(64 / reynolds);
    const double l = std::log10(0.0001 / (3.7 * diameter_m) + 5.74 / std::pow(reynolds, 0.9));
    const double denominator = l * l;
    if (!(denominator > 0)) return 0;
    const float f = float(0.25 / denominator);
    return std::isfinite(f) ? f : 0.0f;
}

FuelLineSizing size_fuel_line(float diameter_m, float primary_flow_ccmin, float secondary_flow_ccmin,
                              float duty_at_fuel_cut) {
    FuelLineSizing s;
    // Every result is held as a single; the arithmetic runs in double.
    s.fuel_flow_required_lbhr = float((double(secondary_flow_ccmin) + primary_flow_ccmin) * 2 * 0.095 *
                                      duty_at_fuel_cut / 100 * std::sqrt(double(kFuelPressurePsi) / 43.5));
    s.fuel_line_diameter_m = diameter_m == 0 ? kStockFuelLineDiameterM : diameter_m;
    const double d = s.fuel_line_diameter_m;
    s.fuel_flow_m3s = float(double(s.fuel_flow_required_lbhr) * 0.63025 / 60 / 60 / 1000);
    s.fuel_velocity = float(s.fuel_flow_m3s / (d * d * std::numbers::pi * 0.25));
    s.fuel_reynolds = float(double(kFuelDensity) * s.fuel_velocity * d / kFuelViscosity);
    s.fuel_friction_factor = fuel_friction_factor(d, s.fuel_reynolds);
    const double rho = kFuelDensity, v = s.fuel_velocity;
    s.fuel_line_pressure_drop = float(
        (s.fuel_friction_factor * double(kFuelLineLengthM) / d * rho * v * v * 0.5 + rho * 0.5 * 9.8) *
        0.0001450377);
    return s;
}

FuelLineSizing size_fuel_supply(float primary_flow_ccmin, float secondary_flow_ccmin, float duty_at_fuel_cut) {
    const FuelLineSizing stock =
        size_fuel_line(kStockFuelLineDiameterM, primary_flow_ccmin, secondary_flow_ccmin, duty_at_fuel_cut);
    if (!stock_line_too_narrow(stock.fuel_line_pressure_drop)) return stock;
    return size_fuel_line(kUpratedFuelLineDiameterM, primary_flow_ccmin, secondary_flow_ccmin, duty_at_fuel_cut);
}
