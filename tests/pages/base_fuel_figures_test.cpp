// The base fuel page's figures apart from the screen: the statistics of the
// maps, the requirements panel's texts, the staging verdict, the per-cell
// quantities where a divisor is 0, and the autotune result's logged ratio.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fuel_fixture.h"
#include "pages/fuel_line_sizing.h"
#include "autotune/autotune_state.h"
#include "datalog/datalog_state.h"
#include "views/map_ranges.h"

namespace fueltest {
namespace {

class BaseFuelFigures : public ::testing::Test {
protected:
    void SetUp() override {
        igntest::open_screen();
        ASSERT_TRUE(load_fuel_file(fuel_file()));
    }
};

// The builder's load axis runs PIM 1000 .. 20000 in steps of 1000: with the
// fuel cut at 17832.3 rows 0..16 count for it and rows 0..14 for the boost
// target; each row counts with the cells of the row above it.
TEST_F(BaseFuelFigures, StatisticsOfTheMaps) {
    const float cut = 17832.3f;
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        bool external;
        int primary, secondary;  // injector flows, cc/min
        // The cells whose power and duty each figure takes; n -1 for a figure of 0.
        int max_n, max_p, cut_n, cut_p, target_n, target_p;
    };
    const Case cases[] = {
        {"own limiter", {}, false, 550, 850, 19, 19, 19, 17, 19, 15},
        {"external controller: the power at the cut is the largest, no other figure", {}, true, 550, 850, 19, 19,
         19, 19, -1, 0},
        {"a peak in row 1 alone counts nowhere", {{'B', 5, 5, 0, 0, 60}}, false, 550, 850, 19, 19, 19, 17, 19, 15},
        {"a peak in row 18 counts for the cut from row 17", {{'B', 5, 5, 17, 17, 60}}, false, 550, 850, 5, 17, 5,
         17, 19, 15},
        {"above 100 % duty the power is scaled down and held at 1000", {{'B', 0, 19, 0, 19, 120}}, false, 2000,
         2200, 19, 19, 19, 17, 19, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load_fuel_file(fuel_file(c.edits)));
        g_datafile.injector_data[6] = float(c.primary);
        g_datafile.injector_data[7] = float(c.secondary);
        const BaseFuelStats s = base_fuel_stats(cut, c.external);
        EXPECT_FLOAT_EQ(s.max_power, cell_power_duty(c.max_n, c.max_p).power);
        EXPECT_FLOAT_EQ(s.power_at_fuel_cut, cell_power_duty(c.cut_n, c.cut_p).power);
        EXPECT_FLOAT_EQ(s.duty_at_fuel_cut, c.external ? 0 : cell_power_duty(c.cut_n, c.cut_p).duty);
        EXPECT_FLOAT_EQ(s.power_at_target_boost, c.target_n < 0 ? 0 : cell_power_duty(c.target_n, c.target_p).power);
        EXPECT_FLOAT_EQ(s.duty_at_target_boost, c.target_n < 0 ? 0 : cell_power_duty(c.target_n, c.target_p).duty);
    }
    // The scaling itself: 120 ms at 8000 rpm is far beyond 100 % duty.
    const CellPowerDuty top = cell_power_duty(19, 19);
    const float raw = cell_wheel_power(19, g_datafile.base_fuel_map(19, 19), g_datafile.injector_correction_map(19, 19));
    EXPECT_GT(top.duty, 100);
    EXPECT_FLOAT_EQ(top.power, 1000);
    EXPECT_GT(raw * 100 / top.duty, 1000);
    g_datafile.injector_data[6] = 550;
    g_datafile.injector_data[7] = 850;
    const CellPowerDuty stock = cell_power_duty(19, 19);
    EXPECT_FLOAT_EQ(stock.power, cell_wheel_power(19, 120, 1) * 100 / stock.duty);
}

TEST_F(BaseFuelFigures, RequirementsPanelTexts) {
    const float cut = 17832.3f;  // 7500 kg/m2 (10.7 psi) above the atmosphere
    struct Case {
        const char* name;
        BaseFuelStats stats;
        int primary, secondary;
        const char *pump, *lines, *duty_target;
        bool target_alarm;
        const char* duty_max;
        bool max_alarm;
        const char *power_target, *power_cut;
    };
    const Case cases[] = {
        {"328 WHP rounds to 330: a stock pump", {0, 328, 80, 300, 90.4f}, 550, 850, "Stock", "Stock", "90.4 % ",
         false, "80.0 % ", false, "300 WHP", "330 WHP"},
        {"333 WHP rounds to 335: the flow demand; the target duty red from 91 %", {0, 333, 80, 301, 90.6f}, 550,
         850, "196 lbs/hr @ 51 psi", "Stock", "90.6 % ", true, "80.0 % ", false, "300 WHP", "335 WHP"},
        {"99.5 % at the target rounds to 100: static; 99.4 % at the cut stays black", {0, 200, 99.4f, 180, 99.5f},
         550, 850, "Stock", "Stock", "Static!", true, "99.4 % ", false, "180 WHP", "200 WHP"},
        {"the maximum duty red only from 100 %", {0, 200, 99.6f, 180, 60}, 550, 850, "Stock", "Stock", "60.0 % ",
         false, "Static!", true, "180 WHP", "200 WHP"},
        {"more than 8 psi lost: the uprated line, sized again", {0, 500, 95, 450, 80}, 1000, 1600,
         "433 lbs/hr @ 50 psi", "-6 AN uprated", "80.0 % ", false, "95.0 % ", false, "450 WHP", "500 WHP"},
        {"no injector flow: the static head alone", {0, 400, 0, 380, 0}, 0, 0, "  0 lbs/hr @ 49 psi", "Stock",
         " 0.0 % ", false, " 0.0 % ", false, "380 WHP", "400 WHP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_datafile.injector_data[6] = float(c.primary);
        g_datafile.injector_data[7] = float(c.secondary);
        const RequirementsPanel panel = requirements_panel(c.stats, cut, false);
        ASSERT_EQ(panel.count, 11);
        struct Row {
            int row;
            std::string label, value;
            bool header, alarm;
        };
        const Row rows[11] = {
            {16, " Fuel system minimum requirements", "", true, false},
            {17, "Fuel pump    : ", c.pump, false, false},
            {18, "Fuel lines   : ", c.lines, false, false},
            {20, "   Injection & boost information", "", true, false},
            {21, "Target boost            : ", " 7.1 psi", false, false},
            {22, "Inj duty at target      : ", c.duty_target, false, c.target_alarm},
            {23, "Fuel cut boost          : ", "10.7 psi", false, false},
            {24, "Max injector duty       : ", c.duty_max, false, c.max_alarm},
            {26, "   BSFC estimated power levels", "", true, false},
            {27, "Power at boost target   : ", c.power_target, false, false},
            {28, "Power at boost cut      : ", c.power_cut, false, false},
        };
        for (int i = 0; i < 11; ++i) {
            const PanelRow& r = panel.rows[size_t(i)];
            SCOPED_TRACE(rows[i].label);
            EXPECT_EQ(r.row, rows[i].row);
            EXPECT_EQ(r.label, rows[i].label);
            EXPECT_EQ(r.value, rows[i].value);
            EXPECT_EQ(r.header, rows[i].header);
            EXPECT_EQ(r.alarm, rows[i].alarm);
        }
    }
    const RequirementsPanel external = requirements_panel({0, 300, 0, 0, 0}, cut, true);
    ASSERT_EQ(external.count, 3);
    EXPECT_EQ(external.rows[1].label, "   No data for files configured  ");
    EXPECT_EQ(external.rows[2].label, "  with external boost controller ");
}

TEST_F(BaseFuelFigures, TransitionVerdicts) {
    struct Case {
        float stability;
        const char* text;
        bool red;
    };
    for (const Case& c : {Case{0.3f, "     Excellent      ", false}, Case{0, "        Good", false},
                          Case{-0.0001f, "        Weak", false}, Case{-0.1999f, "        Weak", false},
                          Case{-0.2f, "      Very bad", true}, Case{-0.2999f, "      Very bad", true},
                          Case{-0.3f, "    Catastrophic", true}, Case{-5, "    Catastrophic", true}}) {
        SCOPED_TRACE(c.stability);
        const TransitionVerdict v = transition_verdict(c.stability);
        EXPECT_STREQ(v.text, c.text);
        EXPECT_EQ(v.red, c.red);
    }
}

// Staging pulses, duty and real pulse of a cell; an injection factor or an
// RPM of 0 makes the staging pulses infinite, so the cell counts as the
// primaries' alone, and no flow at all shows a duty of 0.
TEST_F(BaseFuelFigures, CellQuantitiesWithoutDivisionByZero) {
    const double inf = std::numeric_limits<double>::infinity();
    // Transition at 50 %, 4000 rpm (N 9): 7.5 ms of primary pulse, 8.7 ms at 58 %.
    StagingPulses s = staging_pulses(9);
    EXPECT_DOUBLE_EQ(s.t0_real, 7.5);
    EXPECT_DOUBLE_EQ(s.t8_real, 8.7);
    EXPECT_DOUBLE_EQ(s.t0, 7.5);
    EXPECT_DOUBLE_EQ(s.t8, 8.7);
    FuelCell c = fuel_cell(9, 19);  // E = 10.86 ms: the secondaries inject
    EXPECT_DOUBLE_EQ(real_pulse(c), c.e * 550 / 1400.1);
    EXPECT_DOUBLE_EQ(duty_shown(c, 9, DutyInjectors::All), c.duty);
    EXPECT_DOUBLE_EQ(duty_shown(c, 9, DutyInjectors::Primaries), c.duty);  // above t8: the shared duty
    EXPECT_DOUBLE_EQ(duty_shown(c, 9, DutyInjectors::Secondaries), c.duty);
    c = fuel_cell(9, 10);  // E = 6.36 ms: the primaries alone
    EXPECT_DOUBLE_EQ(real_pulse(c), c.e);
    EXPECT_NEAR(duty_shown(c, 9, DutyInjectors::Primaries), c.e * 4000 / 600, 1e-9);
    EXPECT_EQ(duty_shown(c, 9, DutyInjectors::Secondaries), 0);

    g_datafile.injector_data[0] = 0;  // no injection factor
    s = staging_pulses(9);
    EXPECT_EQ(s.t0, inf);
    EXPECT_EQ(s.t8, inf);
    EXPECT_DOUBLE_EQ(s.t0_real, 7.5);
    g_datafile.injector_data[0] = 32768;
    g_datafile.rpm_axis[0] = 0;  // an RPM cell of 0
    s = staging_pulses(0);
    EXPECT_EQ(s.t0, inf);
    EXPECT_EQ(s.t8, inf);
    EXPECT_EQ(s.t0_real, inf);
    EXPECT_EQ(s.t8_real, inf);
    c = fuel_cell(0, 19);
    EXPECT_DOUBLE_EQ(real_pulse(c), c.e);
    EXPECT_FALSE(secondary_unstable(c, 0.7f));
    EXPECT_EQ(duty_shown(c, 0, DutyInjectors::Secondaries), 0);

    g_datafile.injector_data[6] = g_datafile.injector_data[7] = 0;  // no flow at all
    c = fuel_cell(9, 19);
    for (DutyInjectors group : {DutyInjectors::All, DutyInjectors::Primaries, DutyInjectors::Secondaries})
        EXPECT_EQ(duty_shown(c, 9, group), 0) << int(group);
}

TEST_F(BaseFuelFigures, LoggedAfrOfTheAutotuneResult) {
    AutotuneState& a = g_autotune;
    DataFileState& d = g_datafile;
    a.target_afr_map[4][6] = 12.5f;
    g_datalog.measured_fuel_map(4, 6) = float(1.0 + 0.5 * 6 + 0.04 * 4) * 1.2f;  // 20 % more than loaded
    EXPECT_EQ(logged_afr_text(4, 6), "--.--");  // not tuned
    a.autotune_cell_marks[4][6] = 4.5f;
    EXPECT_EQ(logged_afr_text(4, 6), "15.00");
    d.base_fuel_map_loaded(4, 6) = 0;  // a loaded effective pulse of 0
    EXPECT_EQ(logged_afr_text(4, 6), "--.--");
}

}  // namespace
}  // namespace fueltest
