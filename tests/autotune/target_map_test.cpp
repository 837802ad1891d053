// The target map generator, the boost levels the car allows, and the
// regeneration of the correction map with true target ratios. Expected values
// are worked out by hand from the base table.
#include <functional>

#include <gtest/gtest.h>

#include "autotune/autotune.h"

namespace {

// The default axes (rpm 400..8000; load 1000..14000, then 15000, 16000 and
// 18000..24000), 98 RON, no air flow modifications, the default options.
TargetMapSetup default_setup() {
    TargetMapSetup s;
    const AutotuneState fresh;
    s.rpm_axis = fresh.default_rpm_axis;
    s.pim_axis = fresh.default_pim_axis;
    s.car.fuel_octane = true;
    return s;
}

// The target of one cell whose break points are `rpm` and `pim` (cell N 3,
// P 5; the other break points stay the default ones).
float target_at(TargetMapSetup s, float rpm, float pim) {
    s.rpm_axis[3] = rpm;
    s.pim_axis[5] = pim;
    return generate_target_afr_map(s)[3][5];
}

TEST(TargetMapGenerator, DefaultAxesGiveTheTableAndEachStepAdjustsAlone) {
    struct Case {
        const char* name;
        float rpm, pim;
        std::function<void(TargetMapSetup&)> change;
        float expected;
    };
    auto none = [](TargetMapSetup&) {};
    const Case cases[] = {
        {"break point 400 / 1000", 400, 1000, none, 12.50f},
        {"break point 2000 / 5000", 2000, 5000, none, 14.20f},
        {"break point 3600 / 11000", 3600, 11000, none, 12.29f},
        {"break point 8000 / 24000", 8000, 24000, none, 10.80f},
        // 800..1200 rpm 200/400 of the way, load 10000..11000 332/1000 of the way.
        {"off the grid: 1000 rpm, load 10332", 1000, 10332, none, 12.40022f},
        {"above the table: 10400 rpm reads the 10000 column", 10400, 20000, none, 10.80f},
        {"below the table: load 500 reads the 1000 row", 2000, 500, none, 13.78f},
        {"below the table: 0 rpm reads the 400 column", 0, 5000, none, 12.50f},
        {"cruise economy raises a rich cruise cell to 13.922 - p x 0.142 / 1000", 6000, 10000,
         [](TargetMapSetup& s) { s.levels.cruise_tune_performance = false; }, 12.502f},
        {"cruise economy leaves a cell below 3600 rpm", 400, 10000,
         [](TargetMapSetup& s) { s.levels.cruise_tune_performance = false; }, 12.29f},
        {"95 RON on boost: 11.65 / 1.00786", 4000, 14000, [](TargetMapSetup& s) { s.car.fuel_octane = false; }, 11.56f},
        {"95 RON below load 12000: unchanged", 4000, 11000, [](TargetMapSetup& s) { s.car.fuel_octane = false; },
         12.21f},
        {"air flow mods 4: 12.10 / 1.002288", 6000, 12000, [](TargetMapSetup& s) { s.car.air_flow_mods = 4; }, 12.07f},
        {"air flow mods 7: 12.10 / 1.004576", 6000, 12000, [](TargetMapSetup& s) { s.car.air_flow_mods = 7; }, 12.04f},
        {"air flow mods below 5600 rpm: unchanged", 5200, 12000, [](TargetMapSetup& s) { s.car.air_flow_mods = 7; },
         11.98f},
        {"moderate boost: 11.65 x 1.00393", 4000, 14000, [](TargetMapSetup& s) { s.levels.boost_tune_level = 1; }, 11.70f},
        // Moderate 11.10 -> 11.20, then above (24000 - 10000) / 2 + 10000 the aggressive step.
        {"aggressive boost on top of moderate", 4000, 18000, [](TargetMapSetup& s) { s.levels.boost_tune_level = 2; },
         11.23f},
        {"aggressive without water injection or 98 RON: moderate only", 4000, 18000,
         [](TargetMapSetup& s) {
             s.levels.boost_tune_level = 2;
             s.car.fuel_octane = false;
         },
         // 11.10 / 1.0183 = 10.90, then x 1.00917
         11.00f},
        {"floor after the 95 RON step: 10.44 becomes 10.5", 8000, 24000,
         [](TargetMapSetup& s) { s.car.fuel_octane = false; }, 10.5f},
        {"performance cruise cap 14.2 with flow mods 2", 2400, 5000, [](TargetMapSetup& s) { s.car.air_flow_mods = 2; },
         14.2f},
        {"performance cruise cap 13.5 with flow mods 3", 2400, 5000, [](TargetMapSetup& s) { s.car.air_flow_mods = 3; },
         13.5f},
        {"no cap on economy cruise", 2400, 5000,
         [](TargetMapSetup& s) {
             s.car.air_flow_mods = 3;
             s.levels.cruise_tune_performance = false;
         },
         14.70f},
        {"idle emissions: 12.60 + 0.3", 800, 3000, [](TargetMapSetup& s) { s.levels.idle_tune_emissions = true; }, 12.90f},
        {"idle emissions above 1300 rpm: unchanged", 1600, 3000,
         [](TargetMapSetup& s) { s.levels.idle_tune_emissions = true; }, 13.30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetMapSetup s = default_setup();
        c.change(s);
        EXPECT_NEAR(target_at(s, c.rpm, c.pim), c.expected, 1e-4);
    }
}

TEST(TargetMapGenerator, DefaultAxesReadTheTableAtEveryCellAndNothingFallsBelowTheFloor) {
    const TargetMapSetup s = default_setup();
    const WorkGrid t = generate_target_afr_map(s);
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            const int j = int(s.pim_axis[size_t(p)]) / 1000 - 1;
            EXPECT_FLOAT_EQ(t[size_t(n)][size_t(p)], kAfrBaseTable[size_t(j)][size_t(n)]) << n << " " << p;
        }
    // Every enrichment at once on a high boost axis: the floor holds.
    TargetMapSetup rich = default_setup();
    rich.car.fuel_octane = false;
    rich.car.air_flow_mods = 7;
    for (int p = 0; p < 20; ++p) rich.pim_axis[size_t(p)] = float(12000 + 1000 * p);
    const WorkGrid floored = generate_target_afr_map(rich);
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) EXPECT_GE(floored[size_t(n)][size_t(p)], 10.5f) << n << " " << p;
}

TEST(TargetMapGenerator, BoostLevelsFollowTheCar) {
    TargetCar ready;  // fuel rail sensor fitted, heat shields present
    ready.front_mount_intercooler = true;
    TargetCar ready_98 = ready;
    ready_98.fuel_octane = true;
    TargetCar ready_water = ready;
    ready_water.water_injection = true;
    TargetCar stock_cooler = ready_98;
    stock_cooler.front_mount_intercooler = false;
    TargetCar no_shields = ready_98;
    no_shields.turbo_heat_shields_missing = true;
    TargetCar no_rail_sensor = ready_98;
    no_rail_sensor.fuel_rail_temp_sensor_deleted = true;

    struct Case {
        const char* name;
        TargetCar car;
        int usable[3];  // usable_boost_tune_level of levels 0, 1, 2
        int next[3];    // the B key from levels 0, 1, 2
    };
    const Case cases[] = {
        {"everything met, 98 RON: 0, 1, 2, 0", ready_98, {0, 1, 2}, {1, 2, 0}},
        {"water injection counts as 98 RON", ready_water, {0, 1, 2}, {1, 2, 0}},
        {"95 RON without water injection: 0, 1, 0", ready, {0, 1, 0}, {1, 0, 0}},
        {"stock mount intercooler: B does nothing", stock_cooler, {0, 0, 0}, {0, 1, 2}},
        {"no heat shields", no_shields, {0, 0, 0}, {0, 1, 2}},
        {"fuel rail sensor deleted", no_rail_sensor, {0, 0, 0}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int level = 0; level <= 2; ++level) {
            EXPECT_EQ(usable_boost_tune_level(level, c.car), c.usable[level]) << level;
            EXPECT_EQ(next_boost_tune_level(level, c.car), c.next[level]) << level;
        }
    }
}

// G: the correction the file stores for 14.7 / target, the ratio that byte
// really gives, and a base pulse that keeps the effective pulse.
TEST(TargetMapRegeneration, KeepsTheEffectivePulseAndWhatTheFileCanHold) {
    // 12.5: byte whole(0.176 x 256 + 128) = 173, ratio 14700 / (45 / 256 + 1) = 12502.3 -> 12.502.
    EXPECT_EQ(regen_correction_byte(12.5), 173);
    EXPECT_DOUBLE_EQ(regen_true_afr(173), 12.502);
    // Held to the byte's range: 5 asks for 873, 40 for -34.
    EXPECT_EQ(regen_correction_byte(5), 255);
    EXPECT_EQ(regen_correction_byte(40), 0);

    WorkGrid target{};
    MapGrid base, correction;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            target[size_t(n)][size_t(p)] = 12.5f;
            base(n, p) = 10;
            correction(n, p) = 1.0f;
        }
    base(1, 0) = 270;           // effective pulse above 262.14: left alone
    base(2, 0) = 240;           // 240 x 12.502 / 14.7 = 204.1: regenerated
    target[3][0] = 16;          // 200 x 16.0 / 14.7 = 217.7: regenerated
    base(3, 0) = 200;
    target[4][0] = 29;          // byte 0: ratio 29.4, 200 x 2 = 400 would pass 262.14
    base(4, 0) = 200;
    target[5][0] = 0;           // no target: left alone
    regenerate_true_afr_maps(target, base, correction);

    EXPECT_FLOAT_EQ(base(0, 0), float(10 * 12.502 / 14.7));
    EXPECT_FLOAT_EQ(correction(0, 0), float(14.7 / 12.502));
    EXPECT_NEAR(double(base(0, 0)) * correction(0, 0), 10, 1e-5);
    EXPECT_EQ(base(1, 0), 270);
    EXPECT_EQ(correction(1, 0), 1);
    EXPECT_NEAR(double(base(2, 0)) * correction(2, 0), 240, 1e-4);
    EXPECT_NEAR(double(base(3, 0)) * correction(3, 0), 200, 1e-4);
    EXPECT_LE(base(3, 0), 262.14f);
    EXPECT_EQ(base(4, 0), 200);
    EXPECT_EQ(correction(4, 0), 1);
    EXPECT_EQ(base(5, 0), 10);
}

}  // namespace
