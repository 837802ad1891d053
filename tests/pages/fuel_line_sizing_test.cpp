// The fuel line and pump sizing as a table of inputs and results, and its
// friction factor where the approximation has no finite value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pages/fuel_line_sizing.h"

namespace {

// The static head of 0.5 m of fuel, in psi.
const float kStaticHead = float(double(kFuelDensity) * 0.5 * 9.8 * 0.0001450377);

TEST(FuelLineSizing, TableOfInputsAndResults) {
    struct Case {
        const char* name;
        float diameter, primary, secondary, duty;
        float diameter_used, flow_lbhr, velocity, reynolds, friction, drop;
    };
    const Case cases[] = {
        {"no injector flow: the static head alone", 0.0063f, 0, 0, 80, 0.0063f, 0, 0, 0, 0, kStaticHead},
        {"no duty at the fuel cut", 0.0063f, 550, 850, 0, 0.0063f, 0, 0, 0, 0, kStaticHead},
        {"a diameter of 0 is the stock line", 0, 550, 850, 0, 0.0063f, 0, 0, 0, 0, kStaticHead},
        {"stock injectors at 80 %, stock line", 0.0063f, 550, 850, 80, 0.0063f, 196.25822f, 1.1022173f,
         10834.039f, 0.049410239f, 2.6021140f},
        {"stock injectors at 80 %, uprated line", 0.009525f, 550, 850, 80, 0.009525f, 196.25822f, 0.48219016f,
         7165.8208f, 0.046437927f, 0.77848351f},
        {"large injectors at 95 %, stock line", 0.0063f, 1000, 1600, 95, 0.0063f, 432.81946f, 2.4307828f,
         23892.926f, 0.047032233f, 10.114804f},
        {"large injectors at 95 %, uprated line", 0.009525f, 1000, 1600, 95, 0.009525f, 432.81946f, 1.0634015f,
         15803.193f, 0.042650733f, 1.6322269f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FuelLineSizing s = size_fuel_line(c.diameter, c.primary, c.secondary, c.duty);
        EXPECT_EQ(s.fuel_line_diameter_m, c.diameter_used);
        EXPECT_FLOAT_EQ(s.fuel_flow_required_lbhr, c.flow_lbhr);
        EXPECT_FLOAT_EQ(s.fuel_flow_m3s, float(double(c.flow_lbhr) * 0.63025 / 3600 / 1000));
        EXPECT_FLOAT_EQ(s.fuel_velocity, c.velocity);
        EXPECT_FLOAT_EQ(s.fuel_reynolds, c.reynolds);
        EXPECT_FLOAT_EQ(s.fuel_friction_factor, c.friction);
        EXPECT_FLOAT_EQ(s.fuel_line_pressure_drop, c.drop);
    }
}

// A loss of exactly 8 psi keeps the stock line (no flow reaches 8.0 exactly,
// so the rule is checked on its own); more than 8 asks for the uprated line,
// which is sized again.
TEST(FuelLineSizing, StockLineUpTo8Psi) {
    EXPECT_FALSE(stock_line_too_narrow(8.0f));
    EXPECT_TRUE(stock_line_too_narrow(std::nextafter(8.0f, 9.0f)));
    EXPECT_EQ(size_fuel_supply(550, 850, 80).fuel_line_diameter_m, kStockFuelLineDiameterM);
    const FuelLineSizing uprated = size_fuel_supply(1000, 1600, 95);
    EXPECT_EQ(uprated.fuel_line_diameter_m, kUpratedFuelLineDiameterM);
    EXPECT_FLOAT_EQ(uprated.fuel_line_pressure_drop, 1.6322269f);
}

// No flow, or no number at all, gives a friction factor of 0, never an
// infinity or a NaN; an unbounded Reynolds number leaves the wall roughness.
TEST(FuelLineSizing, FrictionFactorIsAlwaysFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(fuel_friction_factor(0.0063, 0), 0);
    EXPECT_EQ(fuel_friction_factor(0.0063, -5), 0);
    EXPECT_EQ(fuel_friction_factor(0.0063, std::nan("")), 0);
    EXPECT_FLOAT_EQ(fuel_friction_factor(0.0063, inf),
                    float(0.25 / std::pow(std::log10(0.0001 / (3.7 * 0.0063)), 2)));
    for (double re : {1.0, 7.0, 100.0, 2300.0, 1e5, 1e8}) {
        SCOPED_TRACE(re);
        EXPECT_TRUE(std::isfinite(fuel_friction_factor(0.0063, re)));
    }
    EXPECT_FLOAT_EQ(fuel_friction_factor(0.0063, 1000), 0.064f);
    // Where the turbulent approximation's logarithm crosses 0 the factor is
    // still the laminar one, not a near-infinite value.
    const double crossing = std::pow(5.74 / (1 - 0.0001 / (3.7 * 0.0063)), 1 / 0.9);
    EXPECT_FLOAT_EQ(fuel_friction_factor(0.0063, crossing * 1.0001), float(64 / (crossing * 1.0001)));
}

// A near-zero flow never asks for the uprated line: the loss grows with the
// flow from the static head, with no peak where the turbulent approximation
// breaks down (near a Reynolds number of 7).
TEST(FuelLineSizing, SmallFlowsKeepTheStockLine) {
    float last_drop = 0;
    for (double duty = 0.0005; duty < 20; duty *= 1.01) {
        const FuelLineSizing s = size_fuel_supply(550, 850, float(duty));
        ASSERT_EQ(s.fuel_line_diameter_m, kStockFuelLineDiameterM) << duty;
        ASSERT_GE(s.fuel_line_pressure_drop, last_drop) << duty;
        ASSERT_LT(s.fuel_line_pressure_drop, 1.0f) << duty;
        last_drop = s.fuel_line_pressure_drop;
    }
}

}  // namespace
