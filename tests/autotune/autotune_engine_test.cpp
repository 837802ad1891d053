// The autotune engine at routine level on a small fixture: even axes, a base
// pulse rising 0.5 ms a load row, no correction, flat ignition, and the
// measured fuel map set by hand.
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "autotune/autotune.h"

namespace {

using enum AutotuneZone;

struct Fixture {
    std::unique_ptr<DataFileState> file = std::make_unique<DataFileState>();
    MapGrid measured;
    AutotuneLog log;
    AutotuneSettings settings;
    WorkGrid marks{}, tuned{};

    // rpm 400..8000 and load 1000..20000 in even steps: boost row 9 (10000),
    // high boost row 15 (16000); base (P + 2) / 2 ms, correction 1, IGL 10, IGT 5.
    Fixture() {
        DataFileState& f = *file;
        for (int i = 0; i < 20; ++i) {
            f.rpm_axis[size_t(i)] = float(400 * (i + 1));
            f.pim_axis[size_t(i)] = float(1000 * (i + 1));
        }
        f.boost_row = 9;
        f.high_boost_row = 15;
        for (int n = 0; n < 20; ++n)
            for (int p = 0; p < 20; ++p) {
                set_loaded(n, p, float((p + 2) / 2.0));
                f.igl_map(n, p) = f.igl_map_loaded(n, p) = 10;
                f.igt_map(n, p) = f.igt_map_loaded(n, p) = 5;
            }
        settings.zone = FullMap;
        settings.limit = 15;
    }
    void set_loaded(int n, int p, float base, float correction = 1) {
        file->base_fuel_map(n, p) = file->base_fuel_map_loaded(n, p) = base;
        file->injector_correction_map(n, p) = file->injector_correction_map_loaded(n, p) = correction;
    }
    AutotuneResult run() { return tune_fuel_map(*file, measured, log, settings, marks, tuned); }
    float base(int n, int p) const { return file->base_fuel_map(n, p); }
    float mark(int n, int p) const { return marks[size_t(n)][size_t(p)]; }
};

// Stage 1 on cell N 10, P 12 (loaded effective pulse E = 10 ms unless the case
// says otherwise), smoothing off.
TEST(AutotuneEngine, FuelCellsMoveWithinTheBandAndTheLimit) {
    struct Case {
        const char* name;
        float limit;
        bool limit_auto;
        float base, correction, measured;
        float expected_base, expected_mark;
    };
    const Case cases[] = {
        {"0.8 % off is inside the 1 % band", 5, false, 10, 1, 10.08f, 10, 10},
        {"2 % off becomes measured / correction", 5, false, 8, 1.25f, 10.2f, 8.16f, 8.16f},
        {"fixed 5 %: 12 for 10 is held to loaded x 1.05", 5, false, 10, 1, 12, 10.5f, 10.5f},
        {"fixed 5 %: exactly 10.5 is the bound", 5, false, 10, 1, 10.5f, 10.5f, 10.5f},
        {"fixed 5 %: 8 for 10 is held to loaded x 0.95", 5, false, 10, 1, 8, 9.5f, 9.5f},
        {"fixed 15 %: 11.4 passes", 15, false, 10, 1, 11.4f, 11.4f, 11.4f},
        {"auto: 13 for 10 gives 13 %", 5, true, 10, 1, 13, 11.3f, 11.3f},
        {"auto: 20 for 10 gives at most 15 %", 5, true, 10, 1, 20, 11.5f, 11.5f},
        {"auto: 7 for 10 gives 13 %", 5, true, 10, 1, 7, 8.7f, 8.7f},
        {"auto: 10.4 for 10 keeps 5 % and passes", 5, true, 10, 1, 10.4f, 10.4f, 10.4f},
        {"no data (below 1.2): as loaded, no mark", 5, false, 10, 1, 1.1f, 10, 0},
        // A zero correction: no effective pulse, the limit sets the cell.
        {"correction 0: the limit's result, no division", 5, false, 10, 0, 5, 10.5f, 10.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fx.settings.limit = c.limit;
        fx.settings.limit_auto = c.limit_auto;
        fx.set_loaded(10, 12, c.base, c.correction);
        fx.measured(10, 12) = c.measured;
        fx.run();
        EXPECT_NEAR(fx.base(10, 12), c.expected_base, 1e-5);
        EXPECT_NEAR(fx.mark(10, 12), c.expected_mark, 1e-5);
        EXPECT_EQ(fx.file->injector_correction_map(10, 12), c.correction);
        EXPECT_FALSE(std::isnan(fx.base(10, 12)));
    }
}

TEST(AutotuneEngine, TheAdaptiveLimitIsCarriedFromCellToCell) {
    Fixture fx;
    fx.settings.limit_auto = true;
    fx.settings.limit = 5;
    fx.set_loaded(10, 12, 10);
    fx.set_loaded(11, 12, 10);
    fx.measured(10, 12) = 13;    // sets 13 %
    fx.measured(11, 12) = 10.3f;  // within 5 %: keeps it, which cannot bite
    fx.measured(12, 12) = 0;     // no data
    EXPECT_EQ(fx.run().limit_effective, 13);
    EXPECT_FLOAT_EQ(fx.base(11, 12), 10.3f);
    // Load row outer, RPM inner: a later row's cell sets it last.
    fx.measured(0, 13) = 10.6f;  // E 7.5: 41 % over, 15 %
    fx.measured(10, 12) = 13;
    EXPECT_EQ(fx.run().limit_effective, 15);
}

TEST(AutotuneEngine, ZonesTuneTheirCellsAndRestartFromTheLoadedMaps) {
    struct Case {
        AutotuneZone zone;
        int cells;
    };
    const Case cases[] = {{IdleProtect, 364}, {FullMap, 400}, {Boost, 220}, {Cruise, 144}, {Idle, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.zone));
        Fixture fx;
        fx.settings.zone = c.zone;
        for (int n = 0; n < 20; ++n) {
            fx.set_loaded(n, 0, 1.25f);  // 5 % more is still data (1.2 ms or more)
            for (int p = 0; p < 20; ++p) fx.measured(n, p) = float(fx.base(n, p) * 1.05);
        }
        const AutotuneResult r = fx.run();
        EXPECT_EQ(r.autotuned_cell_count, c.cells);
        for (int n = 0; n < 20; ++n)
            for (int p = 0; p < 20; ++p) {
                const bool in = cell_in_zone(c.zone, n, p);
                EXPECT_EQ(fx.mark(n, p) > 0, in) << n << " " << p;
                const double loaded = fx.file->base_fuel_map_loaded(n, p);
                EXPECT_FLOAT_EQ(fx.base(n, p), float(loaded * (in ? 1.05 : 1))) << n << " " << p;
            }
    }

    // A second run (zone 2 after zone 3) starts again from the loaded maps;
    // the first run's marks stay and count in the score.
    Fixture fx;
    fx.settings.zone = Cruise;
    fx.measured(10, 5) = 3.85f;  // E 3.5, +10 %
    fx.run();
    EXPECT_FLOAT_EQ(fx.base(10, 5), 3.85f);
    EXPECT_FLOAT_EQ(fx.measured(11, 5), 3.5f);  // no data: its loaded effective pulse
    fx.settings.zone = Boost;
    fx.measured(10, 12) = 7.7f;
    EXPECT_EQ(fx.run().score_cell_count, 2);
    EXPECT_FLOAT_EQ(fx.base(10, 5), 3.5f);   // outside zone 2: as loaded
    EXPECT_FLOAT_EQ(fx.mark(10, 5), 3.85f);  // but its mark stays
    EXPECT_FLOAT_EQ(fx.base(10, 12), 7.7f);
    // A third run over both zones sees their cells without data as cells with
    // data at their loaded value (but for row 0, whose 1 ms is no data).
    fx.settings.zone = IdleProtect;
    EXPECT_EQ(fx.run().score_cell_count, 364 - 14);
    EXPECT_FLOAT_EQ(fx.mark(11, 5), 3.5f);
}

// Knock on boost retards, hot exhaust advances, by one degree from the loaded
// advance; IGT within what the file can hold.
TEST(AutotuneEngine, IgnitionMovesOneDegreeOnBoostOnly) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> setup;
        float igl, igt;  // of cell N 5, P 12 after the run
    };
    const Case cases[] = {
        {"knock at the limit retards", [](Fixture&) {}, 9, 4},
        {"knock off: nothing", [](Fixture& fx) { fx.log.knock_timing_correction = false; }, 10, 5},
        {"below the knock limit: nothing", [](Fixture& fx) { fx.log.measured_knock_map(5, 12) = 59; }, 10, 5},
        {"in a dip of the advance curve: nothing",
         [](Fixture& fx) { fx.file->igl_map_loaded(5, 12) = fx.file->igl_map(5, 12) = 9; }, 9, 5},
        {"no advance: nothing", [](Fixture& fx) { fx.file->igl_map_loaded(5, 12) = fx.file->igl_map(5, 12) = 0; },
         0, 5},
        {"made 4 % richer: nothing", [](Fixture& fx) { fx.measured(5, 12) = 7.3f; }, 10, 5},
        {"IGT at -25 stays there", [](Fixture& fx) { fx.file->igt_map_loaded(5, 12) = fx.file->igt_map(5, 12) = -25; },
         9, -25},
        {"hot exhaust 1 advances without knock",
         [](Fixture& fx) {
             fx.log.measured_knock_map(5, 12) = 0;
             fx.log.egt1_avg_map(5, 12) = 900;
         },
         11, 6},
        {"hot exhaust 2 on a peak of the curve: nothing",
         [](Fixture& fx) {
             fx.log.measured_knock_map(5, 12) = 0;
             fx.log.egt2_avg_map(5, 12) = 950;
             fx.file->igl_map_loaded(5, 12) = fx.file->igl_map(5, 12) = 11;
         },
         11, 5},
        {"hot exhaust at IGL 230 stays within the file",
         [](Fixture& fx) {
             fx.log.measured_knock_map(5, 12) = 0;
             fx.log.egt1_avg_map(5, 12) = 900;
             for (int n = 4; n <= 6; ++n) fx.file->igl_map_loaded(n, 12) = fx.file->igl_map(n, 12) = 230;
         },
         230, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fx.log.knock_timing_correction = fx.log.egt_timing_correction = true;
        fx.log.knock_limit = 60;
        fx.log.egt_limit = 900;
        fx.log.measured_knock_map(5, 12) = 60;
        fx.measured(5, 12) = 7;
        c.setup(fx);
        fx.run();
        EXPECT_EQ(fx.file->igl_map(5, 12), c.igl);
        EXPECT_EQ(fx.file->igt_map(5, 12), c.igt);
    }
    // At or below the boost row and in the first RPM column never, whatever the knock.
    Fixture fx;
    fx.log.knock_timing_correction = true;
    fx.log.knock_limit = 60;
    fx.log.measured_knock_map(5, 9) = fx.log.measured_knock_map(0, 12) = 200;
    fx.run();
    EXPECT_EQ(fx.file->igl_map(5, 9), 10);
    EXPECT_EQ(fx.file->igl_map(0, 12), 10);
}

// The "AI" stage, one scenario for each rule where it shows; the limit is 15 %.
TEST(AutotuneEngine, SmoothingFillsAndEvensOutAroundTheTunedCells) {
    struct Check {
        int n, p;
        double base;
    };
    struct Case {
        const char* name;
        AutotuneZone zone;
        std::function<void(Fixture&)> setup;
        std::vector<Check> checks;
    };
    auto block = [](Fixture& fx) {  // N 6..10, P 9..11 tuned 10 % richer, but N 8 P 10
        for (int n = 6; n <= 10; ++n)
            for (int p = 9; p <= 11; ++p)
                if (n != 8 || p != 10) fx.measured(n, p) = float((p + 2) / 2.0 * 1.1);
    };
    const Case cases[] = {
        {"1: a gap between two tuned cells takes their mean", FullMap, block, {{8, 10, 6.6}}},
        {"2: a richer tuned cell under a tuned one: both their mean", FullMap,
         [](Fixture& fx) {
             fx.measured(12, 13) = 9;    // 7.5 -> 8.625 (15 %)
             fx.measured(12, 14) = 7.2f;  // 8 -> 7.2
         },
         {{12, 13, 7.9125}, {12, 14, 7.9125}}},
        {"4: the top row no leaner than the pressure step allows", FullMap,
         [](Fixture& fx) { fx.set_loaded(5, 19, 20); }, {{5, 19, 10 * 20.0 / 19 * 1.05}}},
        {"4: not in the cruise zone", Cruise, [](Fixture& fx) { fx.set_loaded(5, 19, 20); }, {{5, 19, 20}}},
        {"5: no drop of more than 8 % from the left", Cruise,
         [](Fixture& fx) { fx.measured(15, 8) = 5.5f; }, {{16, 8, 5.5 * 0.92}}},
        {"5: no rise of more than 9 % above 3200 rpm", Cruise,
         [](Fixture& fx) { fx.measured(15, 8) = 4.5f; }, {{16, 8, 4.5 * 1.09}}},
        {"6: an untuned cell under a tuned one no richer", Boost,
         [](Fixture& fx) { fx.measured(10, 9) = 4.8f; }, {{10, 8, 4.8 * 0.99}}},
        {"6: but not in the idle block of the cruise zone", Cruise,
         [](Fixture& fx) { fx.measured(3, 6) = 3.4f; }, {{3, 5, 3.5}}},
        {"6: the idle block in the full map", FullMap,
         [](Fixture& fx) { fx.measured(3, 6) = 3.4f; }, {{3, 5, 3.4 * 0.99}}},
        {"8: a bump in an untuned cell is smoothed", Boost,
         [](Fixture& fx) { fx.set_loaded(8, 12, 9); },
         {{8, 12, (7 + 7 + 6.5 * 13 / 12 + 7.5 * 13 / 14 + 4 * 9) / 8}}},
        {"8: not in the idle zone", Idle, [](Fixture& fx) { fx.set_loaded(8, 12, 9); }, {{8, 12, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fx.settings.zone = c.zone;
        fx.settings.smoothing = true;
        c.setup(fx);
        fx.run();
        for (const Check& k : c.checks) EXPECT_NEAR(fx.base(k.n, k.p), k.base, 2e-5) << k.n << " " << k.p;
    }
    // 2: the marks follow the mean.
    Fixture fx;
    fx.settings.smoothing = true;
    fx.measured(12, 13) = 9;
    fx.measured(12, 14) = 7.2f;
    fx.run();
    EXPECT_FLOAT_EQ(fx.mark(12, 13), 7.9125f);
    EXPECT_FLOAT_EQ(fx.mark(12, 14), 7.9125f);
}

// Rules 3 and 5 of the "AI" stage change only cells of the zone, and rule 3
// raises a cell over the one below it by at most the pressure step between
// their rows.
TEST(AutotuneEngine, SmoothingRisesKeepToTheZoneAndTheLoadStep) {
    struct Case {
        const char* name;
        AutotuneZone zone;
        float top_pim;  // the load axis' last break point
        int n, p;       // the tuned cell, 15 % richer than loaded (rule 8 may smooth it later)
        std::vector<std::array<double, 3>> checks;  // N, P, base
    };
    const Case cases[] = {
        {"3: the cell above the cruise zone stays as loaded", Cruise, 20000, 15, 8, {{15, 9, 5.5}}},
        {"5: the cell right of the idle zone stays as loaded; 3 still lifts the one above", Idle, 20000, 5, 3,
         {{5, 3, 2.875}, {6, 3, 2.5}, {5, 4, 2.875 * 1.045}}},
        {"3: a 20000/19000 step caps the 9 % rise", Boost, 20000, 15, 18, {{15, 19, 11.5 * 20 / 19}}},
        {"3: a 24000/19000 step lets it through", Boost, 24000, 15, 18, {{15, 19, 11.5 * 1.09}}},
        {"3: at 4000 rpm 4.5 %", Boost, 24000, 9, 18, {{9, 19, 11.5 * 1.045}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fx.settings.zone = c.zone;
        fx.settings.smoothing = true;
        fx.file->pim_axis[19] = c.top_pim;
        fx.measured(c.n, c.p) = float(fx.base(c.n, c.p) * 1.15);
        fx.run();
        for (const auto& k : c.checks) EXPECT_NEAR(fx.base(int(k[0]), int(k[1])), k[2], 2e-5) << k[0] << " " << k[1];
    }
}

TEST(AutotuneEngine, SmoothingKeepsTheSplitOfTheAdvanceRisingWithLoad) {
    Fixture fx;
    fx.settings.smoothing = true;
    fx.log.knock_timing_correction = true;
    fx.log.knock_limit = 60;
    fx.log.measured_knock_map(5, 10) = 80;  // retarded to 9
    fx.file->igt_map_loaded(5, 14) = fx.file->igt_map(5, 14) = 2;  // split 8
    fx.run();
    for (int p = 10; p <= 19; ++p) EXPECT_EQ(fx.file->igl_map(5, p), 9) << p;
    EXPECT_EQ(fx.file->igt_map(5, 11), 4);
    EXPECT_EQ(fx.file->igt_map(5, 14), 1);
    EXPECT_EQ(fx.file->igl_map(5, 9), 10);
}

TEST(AutotuneEngine, CountsCertificationAndScore) {
    Fixture fx;
    // Seven cells above the high boost row within 1.5 %: score 100 each.
    for (int n = 0; n < 7; ++n) fx.measured(n, 16) = 9.0f * 1.01f;
    fx.measured(10, 5) = 3.5f * 1.05f;   // 5 %: 100 - 3.5 x 7.407
    fx.measured(11, 5) = 3.5f * 0.849f;  // 15.1 %: below 0, counts 0
    fx.set_loaded(12, 5, 3.5f, 0);       // E 0: deviation 0.15
    fx.measured(12, 5) = 3;
    const AutotuneResult r = fx.run();
    EXPECT_EQ(r.certification_cell_count, 7);
    EXPECT_EQ(r.autotuned_cell_count, 10);
    EXPECT_EQ(r.score_cell_count, 10);
    const double expected = (7 * 100 + (100 - 3.5 * 7.407) + 0 + (100 - 13.5 * 7.407)) / 10;
    EXPECT_NEAR(r.afr_tune_score, expected, 1e-3);
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) EXPECT_EQ(fx.tuned[size_t(n)][size_t(p)], fx.base(n, p));

    Fixture none;
    EXPECT_EQ(none.run().afr_tune_score, 0);
}

// Nothing the run leaves is beyond what the data file can hold.
TEST(AutotuneEngine, BasePulsesStayWithin262Ms) {
    Fixture fx;
    fx.settings.zone = Cruise;  // rows 4 and 5 are not smoothed there
    fx.settings.smoothing = true;
    fx.set_loaded(12, 4, 250, 0.5f);  // E 125; 140 asks for a base of 280
    fx.measured(12, 4) = 140;
    fx.set_loaded(12, 5, 255);        // rule 3 would make it 262.14 x 1.09
    fx.run();
    EXPECT_FLOAT_EQ(fx.base(12, 4), 262.14f);
    EXPECT_FLOAT_EQ(fx.mark(12, 4), 262.14f);
    EXPECT_FLOAT_EQ(fx.base(12, 5), 262.14f);
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) EXPECT_LE(fx.base(n, p), 262.14f) << n << " " << p;
}

}  // namespace
