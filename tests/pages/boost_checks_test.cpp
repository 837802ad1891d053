// Every check of the peripherals (11), ignition timing factors (12) and
// electronic ignition (13) pages as one table of cases over the clean
// baseline: the bytes and configuration changed, the exact findings in order,
// and the value each finding names after T and after U. The boost sensor page
// (10), whose tweak needs a hand-controller reading, has its own cases below.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/boost_fixture.h"
#include "../support/finding_fields.h"
#include "mainloop/main_loop.h"
#include "pages/pages_state.h"
#include "ui/ui_state.h"

namespace boosttest {
namespace {

constexpr Weight S = Weight::Safety;
constexpr Weight P = Weight::Performance;

// Details of page 11.
const char* const kOilLowT = "Wrong oiler lower temperature range will impact negatively on apex seal lubrication";
const char* const kOilMidT = "Wrong oiler mid temperature range will impact negatively on apex seal lubrication";
const char* const kOilUpT = "Wrong oiler upper temperature range will impact negatively on apex seal lubrication";
const char* const kOilLowR = "Wrong oiler lower rate will impact negatively on exhaust emissions";
const char* const kOilMidR = "Wrong oiler mid rate will impact negatively on apex seal life and exhaust emissions";
const char* const kOilUpR = "Wrong oiler upper rate will impact negatively on apex seal life and exhaust emissions";
const char* const kFanFault = "Fan temp setting not optimized";
const char* const kFanTweak = "Optimized fan triggering temperature for best performance";
const char* const kFanDetail = "Optimizing the fan triggering temperature improves cooling efficiency";
// Page 12.
const char* const kIatT = "Temperature range needs to be optimized for your current IAT & intercooler configuration";
const char* const kIatR = "Retardation setting needs to be optimized for your current IAT & intercooler configuration";
const char* const kNoCat = "This car has no catalytic converter, so no assisted warmup retardation is required";
// Page 13.
const char* const kOverheat = "This setting must be reduced to avoid ignition coil overheating";
const char* const kSpark =
    "Proper dwell time improves spark energy, gives better combustion and eliminates ignition break-ups";
const char* const kCompensation =
    "Correct dwell time compensation improves starting, when your ignition system is powered from a lower battery "
    "voltage";

struct Expected {
    int page, item, second;
    std::string fault, tweak, detail;
    Weight kind;
    float weight, proposed;
    float after_t, after_u;  // the value the finding names after T, after U
};

struct Case {
    const char* name;
    int page;  // the page scanned
    std::vector<Edit> edits;
    std::function<void()> setup;  // car configuration, before page 0's derivation
    std::vector<Expected> findings;
};

void stock() {}
auto config(void (*change)(CarConfig&)) {
    return [change] { change(g_config.car_config); };
}

std::string corrected(const std::string& fault) { return "Corrected " + fault; }

std::vector<Case> cases() {
    const std::string low_t = "Oiler Temp lower range correction", mid_t = "Oiler Temp mid range correction",
                      up_t = "Oiler Temp upper range correction", low_r = "Oiler lower rate correction",
                      mid_r = "Oiler mid rate correction", up_r = "Oiler upper rate correction";
    return {
        {"clean baseline, pages 11 to 13", 0, {}, stock, {}},

        // ---- Page 11 ----
        {"11: stock pump, every oil point off (a mid rate 0.78 % off passes)", 11,
         {oil_temp(2, 85), oil_temp(1, 95), oil_temp(0, 110), oil_rate(2, 130), oil_rate(1, 137), oil_rate(0, 140)},
         stock,
         {{11, 3, 1, low_t, corrected(low_t), kOilLowT, S, 2, 0, 80, 85},
          {11, 2, 1, mid_t, corrected(mid_t), kOilMidT, S, 2, 0, 90, 95},
          {11, 1, 1, up_t, corrected(up_t), kOilUpT, S, 2, 0, 120, 110},
          {11, 3, 2, low_r, corrected(low_r), kOilLowR, S, 2, 0, 100, 101.5625f},
          {11, 2, 2, mid_r, corrected(mid_r), kOilMidR, S, 2, 0, 105.46875f, 107.03125f},
          {11, 1, 2, up_r, corrected(up_r), kOilUpR, S, 2, 0, 113.28125f, 109.375f}}},
        {"11: mid rate within 1 % of its target", 11, {oil_rate(1, 136)}, stock, {}},
        {"11: premix wants 100 % everywhere", 11,
         {},
         config([](CarConfig& c) { c.oil_metering = true; }),
         {{11, 2, 2, mid_r, corrected(mid_r), "Oiler mid rate set to default for premix mode", S, 1, 0, 100,
           105.46875f},
          {11, 1, 2, up_r, corrected(up_r), "Oiler upper rate set to default for premix mode", S, 1, 0, 100,
           113.28125f}}},
        {"11: premix ignores the thermostat, the air flow and the rate tolerance", 11,
         {oil_temp(2, 75), oil_rate(2, 129)},
         config([](CarConfig& c) {
             c.oil_metering = true;
             c.thermostat_type = 0;
             c.air_flow_mods = 1;
         }),
         {{11, 3, 1, low_t, corrected(low_t), "Oiler lower temperature range set to default value for premix mode",
           S, 1, 0, 80, 75},
          {11, 3, 2, low_r, corrected(low_r), "Oiler lower rate set to default for premix mode", S, 1, 0, 100,
           100.78125f},
          {11, 2, 2, mid_r, corrected(mid_r), "Oiler mid rate set to default for premix mode", S, 1, 0, 100,
           105.46875f},
          {11, 1, 2, up_r, corrected(up_r), "Oiler upper rate set to default for premix mode", S, 1, 0, 100,
           113.28125f},
          {11, 4, 0, kFanFault, kFanTweak, kFanDetail, P, 3, 0, 82, 92},
          {11, 5, 0, kFanFault, kFanTweak, kFanDetail, P, 3, 0, 82, 92},
          {11, 6, 0, kFanFault, kFanTweak, kFanDetail, P, 3, 0, 84, 94}}},
        {"11: 70-degree thermostat, stock radiator: 120, 80, 75", 11,
         {fan(1, 82), fan(2, 82), fan(3, 84)},
         config([](CarConfig& c) { c.thermostat_type = 0; }),
         {{11, 3, 1, low_t, corrected(low_t), kOilLowT, S, 2, 0, 75, 80},
          {11, 2, 1, mid_t, corrected(mid_t), kOilMidT, S, 2, 0, 80, 90}}},
        {"11: 70-degree thermostat, upgraded radiator: lower 70", 11,
         {oil_temp(1, 80), fan(1, 82), fan(2, 82), fan(3, 84)},
         config([](CarConfig& c) {
             c.thermostat_type = 0;
             c.radiator_size = true;
         }),
         {{11, 3, 1, low_t, corrected(low_t), kOilLowT, S, 2, 0, 70, 80}}},
        {"11: 75-degree thermostat, upgraded radiator: 120, 85, 75; air flow 7 rates 121.875, 107.03", 11,
         {oil_temp(1, 85), oil_temp(2, 75), fan(1, 87), fan(2, 87), fan(3, 89)},
         config([](CarConfig& c) {
             c.thermostat_type = 1;
             c.radiator_size = true;
             c.air_flow_mods = 7;
         }),
         {{11, 2, 2, mid_r, corrected(mid_r), kOilMidR, S, 2, 0, 107.03125f, 105.46875f},
          {11, 1, 2, up_r, corrected(up_r), kOilUpR, S, 2, 0, 121.875f, 113.28125f}}},
        {"11: fans 2 degrees off pass, 3 degrees off do not", 11,
         {fan(1, 94), fan(2, 95), fan(3, 91)},
         stock,
         {{11, 5, 0, kFanFault, kFanTweak, kFanDetail, P, 3, 0, 92, 95},
          {11, 6, 0, kFanFault, kFanTweak, kFanDetail, P, 3, 0, 94, 91}}},
        {"11: deleted thermostat: any fan up to 90, the oil targets of 80 C", 11,
         {fan(2, 90)},
         config([](CarConfig& c) { c.thermostat_type = 3; }),
         {{11, 4, 0, "Fan T_on too high", "Reduced fan turn on temperature for better engine safety",
           "Your engine will run safer and cooler with a lower setting", S, 3, 0, 90, 92},
          {11, 6, 0, "Fan T_on too high", "Reduced fan turn on temperature for better engine safety",
           "Your engine will run safer and cooler with a lower setting", S, 3, 0, 90, 94}}},

        // ---- Page 12 ----
        {"12: cold temperatures propose 60 and 65", 12,
         {cold_temp(1, 55), cold_temp(0, 70)},
         stock,
         {{12, 2, 0, "Wrong lower cold temperature", "Set lower catalyzer warmup time till water temperature is 60C",
           "This setting assists warmup of the catalytic converter from cold starts, your present setting will "
           "adversely affect emissions",
           P, 3, 60, 60, 55},
          {12, 1, 0, "Wrong upper cold temperature", "Set upper catalyzer warmup time till water temperature is 65C",
           "This tapers off assisted warmup of the catalytic converter from cold starts, your present setting will "
           "adversely affect emissions",
           P, 3, 65, 65, 70}}},
        {"12: stock converter wants 15 degrees", 12,
         {cold_retard(1, 10)},
         stock,
         {{12, 2, 1, "Retardation required for Stock CAT",
           "Activated catalyzer warmup IG retardation for stock catalyzer",
           "Stock catalytic converter requires proper ignition retardation for assisted warmup during cold starts",
           P, 1, 15, 15, 10}}},
        {"12: racing converter: at most 5 degrees", 12,
         {},
         config([](CarConfig& c) { c.air_flow_mods = 2; }),
         {{12, 2, 1, "Reduce retardation for Racing CAT", "Activated minimal warmup IG retardation for sport catalyzer",
           "Racing catalytic converters can work at reduced assisted warmup", P, 1, 5, 5, 15}}},
        {"12: racing converter with 5 degrees passes", 12, {cold_retard(1, 5)},
         config([](CarConfig& c) { c.air_flow_mods = 6; }), {}},
        {"12: no converter: none; the upper retard is checked on every car", 12,
         {cold_retard(0, 3)},
         config([](CarConfig& c) { c.air_flow_mods = 3; }),
         {{12, 2, 1, "No retardation required (no CAT)",
           "Deleted lower catalyser warmup IG retardation since no Cat is present", kNoCat, P, 1, 0, 0, 15},
          {12, 1, 1, "Retardation not required", "Deleted upper catalyzer warmup IG retardation since no Cat is present",
           kNoCat, P, 1, 0, 0, 3}}},
        {"12: sensor before the elbow and a front mount: 70, 60, 50 C with 6, 4, 0 degrees", 12,
         {},
         config([](CarConfig& c) { c.iat_sensor_location = c.intercooler_type = true; }),
         {{12, 5, 0, "Optimise table Temperature range", "Optimized temperature range for intake temperature retardation",
           kIatT, S, 2, 0, 50, 60},
          {12, 4, 0, "Optimise table Temperature range", "Optimized temperature range for intake temperature retardation",
           kIatT, S, 2, 0, 60, 70},
          {12, 3, 0, "Optimise table Temperature range", "Optimized temperature range for intake temperature retardation",
           kIatT, S, 2, 0, 70, 80},
          {12, 4, 1, "Optimise correction factor", "Optimized retardation angle for IAT & intercooler configuration",
           kIatR, S, 2, 0, 4, 1},
          {12, 3, 1, "Optimise correction factor", "Optimized retardation angle for IAT & intercooler configuration",
           kIatR, S, 2, 0, 6, 3}}},
        {"12: a front mount alone adds 2 degrees", 12,
         {},
         config([](CarConfig& c) { c.intercooler_type = true; }),
         {{12, 4, 1, "Optimise correction factor", "Optimized retardation angle for IAT & intercooler configuration",
           kIatR, S, 2, 0, 3, 1},
          {12, 3, 1, "Optimise correction factor", "Optimized retardation angle for IAT & intercooler configuration",
           kIatR, S, 2, 0, 5, 3}}},

        // ---- Page 13 ----
        {"13: rows from 480 rpm (and 8 V) up; every weight rule and cap", 13,
         {dwell_factor(4, 128), dwell_factor(0, 52), igl_dwell(2, 72), igl_dwell(0, 130),
          igt_dwell(5, 6), igt_dwell(3, 44), igt_dwell(1, 123)},
         stock,
         {{13, 16, 0, "Incorrect dwell time compensation", "Corrected ignition dwell time voltage compensation",
           kCompensation, P, 2, 204.69f, 204.69f, 200},
          {13, 12, 0, "Incorrect dwell time compensation", "Corrected ignition dwell time voltage compensation",
           kCompensation, P, 2, 82.81f, 82.81f, 81.25f},
          {13, 2, 0, "IGL spark dwell not optimized", "Optimized IGL spark dwell time for optimal spark energy", kSpark,
           P, 4, 74, 74, 72},
          {13, 0, 0, "IGL spark dwell not optimized",
           "Decreased IGL spark dwell time to reduce ignition coil overheating", kOverheat, P, 8, 123, 123, 130},
          {13, 11, 0, "IGT spark dwell not optimized", "Optimized IGT spark dwell time for optimal spark energy", kSpark,
           P, 6, 9, 9, 6},
          {13, 9, 0, "IGT spark dwell not optimized",
           "Decreased IGT spark dwell time to reduce ignition coil overheating", kOverheat, P, 5, 37, 37, 44},
          {13, 7, 0, "IGT spark dwell not optimized",
           "Decreased IGT spark dwell time to reduce ignition coil overheating", kOverheat, P, 3, 120, 120, 123}}},
        {"13: smart coils read their own column", 13,
         {igl_dwell(0, 150), igl_dwell(1, 136), igl_dwell(2, 102), igl_dwell(3, 48), igl_dwell(4, 24), igl_dwell(5, 12),
          igt_dwell(0, 240), igt_dwell(1, 192), igt_dwell(2, 96), igt_dwell(3, 48), igt_dwell(4, 24), igt_dwell(5, 12),
          dwell_factor(2, 77), dwell_factor(3, 96), dwell_factor(4, 111), dwell_factor(5, 134)},
         config([](CarConfig& c) { c.ignition_type = 1; }),
         {}},
        {"13: an ignition type outside 0..3 reads the stock column", 13,
         {},
         config([](CarConfig& c) { c.ignition_type = 7; }),
         {}},
    };
}

// The value a finding of pages 11 to 13 names.
float named_value(int page, int item, int second) {
    const DataFileState& d = g_datafile;
    if (page == 11) {
        if (item >= 4) return d.fan_temp[size_t(item - 3)];
        return second == 1 ? d.oil_temp_points[size_t(item - 1)] : d.oil_rate_pct[size_t(item - 1)];
    }
    if (page == 12) {
        if (item <= 2)
            return second == 0 ? d.cold_timing_temp_points[size_t(item - 1)] : d.cold_timing_retard[size_t(item - 1)];
        return second == 0 ? d.air_temp_timing_points[size_t(item - 3)] : d.air_temp_timing_value[size_t(item - 3)];
    }
    if (item < 6) return d.igl_dwell_angle[size_t(item)];
    if (item < 12) return d.igt_dwell_angle[size_t(item - 6)];
    return d.dwell_voltage_factor[size_t(item - 12)];
}

// Every value the three pages can change, to see that T and U touch one.
std::vector<float> all_values() {
    const DataFileState& d = g_datafile;
    std::vector<float> v;
    auto put = [&](const auto& table) { v.insert(v.end(), table.begin(), table.end()); };
    put(d.oil_temp_points), put(d.oil_rate_pct), put(d.fan_temp), put(d.cold_timing_temp_points);
    put(d.cold_timing_retard), put(d.air_temp_timing_points), put(d.air_temp_timing_value);
    put(d.igl_dwell_angle), put(d.igt_dwell_angle), put(d.dwell_voltage_factor);
    return v;
}

class BoostChecks : public igntest::PageTest {};

TEST_F(BoostChecks, EveryCheckFindingsThenTweakAndUndo) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load_boost_file(boost_file(c.edits).text(), c.setup));
        if (c.page == 0) scan_page({10, 11, 12, 13});
        else scan_page(c.page);
        ASSERT_EQ(g_findings.finding_total, int(c.findings.size())) << g_findings.findings[0].fault_text;
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Expected& e = c.findings[i];
            expect_finding(int(i), {e.page, float(e.item), float(e.second), e.fault, e.tweak, e.detail, e.kind,
                                    e.weight, e.proposed});
        }
        const auto value = [&](size_t i) {
            const Expected& e = c.findings[i];
            return named_value(e.page, e.item, e.second);
        };
        tweak_and_undo_each(
            c.findings.size(), all_values, [&](size_t i) { EXPECT_EQ(value(i), c.findings[i].after_t); },
            [&](size_t i) { EXPECT_EQ(value(i), c.findings[i].after_u); });
    }
}

// The oil rules act on oil findings only and the fan rules on fan findings
// only: T and U on a fan finding (second index 0, which the oil rules would
// read as no column) change its fan and nothing of the oil table.
TEST_F(BoostChecks, OilAndFanRulesKeepToTheirItems) {
    ASSERT_TRUE(load_boost_file(boost_file({fan(2, 99)}).text()));
    scan_page(11);
    ASSERT_EQ(g_findings.finding_total, 1);
    ASSERT_EQ(g_findings.findings[0].second_index, 0);
    const auto oil_t = g_datafile.oil_temp_points, oil_r = g_datafile.oil_rate_pct;
    press_on_finding(0, 'T');
    EXPECT_EQ(g_findings.findings[0].status, FindingTweaked);
    EXPECT_EQ(g_datafile.fan_temp[2], 92);
    EXPECT_EQ(g_datafile.oil_temp_points, oil_t);
    EXPECT_EQ(g_datafile.oil_rate_pct, oil_r);
    press_on_finding(0, 'U');
    EXPECT_EQ(g_findings.findings[0].status, FindingOpen);
    EXPECT_EQ(g_datafile.fan_temp[2], 99);
    EXPECT_EQ(g_datafile.oil_temp_points, oil_t);
    EXPECT_EQ(g_datafile.oil_rate_pct, oil_r);
}

// A missing boost-against-ignition record: the safety finding; T restores the
// unit's default table in the image, U leaves it; the boost panel showed 0 for
// both pressures. Any content in the record raises nothing.
TEST_F(BoostChecks, MissingBoostAgainstIgnitionRecord) {
    DataFileBuilder f = boost_file();
    f.r("97").clear();
    ASSERT_TRUE(load_boost_file(f.text()));
    scan_page(12);
    ASSERT_EQ(g_findings.finding_total, 1);
    expect_finding(0, {12, kBoostIgnitionItem, 0, "Missing data for Boost vs IGN",
                       "Recovered default Boost vs IGN table which was found missing",
                       "This file has a missing table (known bug in old FC-Edit), Quorvane will recover default table "
                       "contents",
                       Weight::Safety, 1, 0});
    const int r = g_ui.grid_row_origin, c = g_ui.grid_column_origin;
    EXPECT_EQ(plat::screen_row(r + 33).substr(size_t(c + 55), 3), " 0 ");
    EXPECT_EQ(plat::screen_row(r + 32).substr(size_t(c + 55), 3), " 0 ");
    const std::string& record = g_datafile.data_file_records[size_t(record_slot_of("97"))];
    press_on_finding(0, 'T');
    EXPECT_EQ(g_findings.findings[0].status, FindingTweaked);
    EXPECT_EQ(record, "972A1F");
    press_on_finding(0, 'U');
    EXPECT_EQ(g_findings.findings[0].status, FindingTweaked);
    EXPECT_EQ(record, "972A1F");

    f.r("97") = "970000";
    ASSERT_TRUE(load_boost_file(f.text()));
    scan_page(12);
    EXPECT_EQ(g_findings.finding_total, 0);
}

// The stock FC3S ignition has 30 degrees and 100 % in every row while its
// option is on; with the option off in the same run the tables of stock
// ignition are back (they were never overwritten).
TEST_F(BoostChecks, StockFc3sReferencesFollowTheOption) {
    ASSERT_TRUE(load_boost_file(boost_file().text(), config([](CarConfig& c) { c.fc3s_model = true; })));
    scan_page(13);
    ASSERT_EQ(g_findings.finding_total, 17);  // factor row 1 already holds 100 %
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g_findings.findings[size_t(i)].proposed_value, 100) << i;
    for (int i = 5; i < 17; ++i) EXPECT_EQ(g_findings.findings[size_t(i)].proposed_value, 30) << i;
    EXPECT_EQ(g_findings.findings[5].item, 5);   // IGL row 5 first
    EXPECT_EQ(g_findings.findings[11].item, 11); // IGT row 5 first

    g_config.car_config.fc3s_model = false;
    scan_page(13);
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
    EXPECT_EQ(g_pages.default_igl_dwell_angle[0][0], 123);
    EXPECT_EQ(g_pages.default_dwell_factor[5][0], 276.56f);
}

// Dwell time and duty: 9 degrees at 480 rpm is 3.125 ms, 5 % on the leading
// coil and 2.5 % on the trailing ones; a duty above 100 % is held at 100.
TEST_F(BoostChecks, DwellTimeAndDuty) {
    struct Row {
        double angle, rpm, ms, igl_duty, igt_duty;
    };
    for (const Row& r : {Row{9, 480, 3.125, 5, 2.5}, Row{30, 10000, 0.5, 16.666667, 8.333333},
                         Row{255, 10000, 4.25, 100, 70.833333}}) {
        SCOPED_TRACE(r.angle);
        EXPECT_NEAR(dwell_time_ms(r.angle, r.rpm), r.ms, 1e-9);
        EXPECT_NEAR(igl_dwell_duty(r.angle, r.rpm), r.igl_duty, 1e-5);
        EXPECT_NEAR(igt_dwell_duty(r.angle, r.rpm), r.igt_duty, 1e-5);
    }
    // The ramp's red rises past 255 at the right of the charts: held there,
    // nothing carried into green or blue.
    EXPECT_EQ(dwell_ramp_colour(0), plat::rgb(50, 100, 255));
    EXPECT_EQ(dwell_ramp_colour(250), plat::rgb(250, 100, 55));
    EXPECT_EQ(dwell_ramp_colour(306), plat::rgb(255, 100, 10));
}

// ---- Page 10 ----------------------------------------------------------------

// Model names at the edges of their scale ranges, and the rating in bar with
// the 0.9 factor from a scale of 8740 on.
TEST_F(BoostChecks, SensorModelsAndRatings) {
    struct Row {
        double scale;
        const char* model;
    };
    for (const Row& r : {Row{5262, ""}, Row{5262.5, "Mazda"}, Row{5479.9, "Mazda"}, Row{5480, ""},
                         Row{6578.5, "APEXi"}, Row{6578, ""}, Row{6199.9, ""}, Row{6200, "GM"}, Row{6500, "GM"},
                         Row{6600, "Bosch"}, Row{6739.9, "Bosch"}, Row{6740, "GM"}, Row{6910, "GM"},
                         Row{6910.1, ""}, Row{8739.9, ""}, Row{8740, "AEM"}, Row{8849.9, "AEM"}, Row{8850, ""}})
        EXPECT_EQ(boost_sensor_model(r.scale), r.model) << r.scale;
    // A full scale of 2.5 kg/cm2: 4.9 half bars at 1.0, 4.41 at 0.9.
    EXPECT_EQ(boost_sensor_rating_bar(25000, 8739.9), 3.5);
    EXPECT_EQ(boost_sensor_rating_bar(25000, 8740), 3.0);
    EXPECT_EQ(boost_sensor_rating_bar(11917, 5370), 2.0);

    // On the page: the sensor in use, the name of its model or "Unknown".
    struct Shown {
        int scale_word;
        const char* line;
    };
    for (const Shown& s : {Shown{35800, "Boost sensor model: Mazda 2.0 Bar"},
                           Shown{58267, "Boost sensor model: AEM 3.5 Bar"},
                           Shown{58266, "Boost sensor model: Unknown 4.0 Bar"}}) {
        ASSERT_TRUE(load_boost_file(
            boost_file({sensor_in_use(2), sensor_scale(2, s.scale_word), sensor_offset(2, 4768)}).text()));
        plat::cls(g_ui.colour_black);
        run_page(10);
        EXPECT_NE(plat::screen_row(g_ui.grid_top_row + 12).find(s.line), std::string::npos)
            << plat::screen_row(g_ui.grid_top_row + 12);
        EXPECT_EQ(g_pages.boost_sensor_model_known, std::string(s.line).find("Unknown") == std::string::npos);
    }
}

// A sensor name is its 16 bytes as they are: a 00 byte or a control code is
// one glyph of the name, never its end.
TEST_F(BoostChecks, SensorNamesAreSixteenRawBytes) {
    DataFileBuilder f = boost_file();
    const std::string name("AB\0CD\nEF\x01GH    IJ", 16);
    f.set_text("CB", 2 + 18, name);
    ASSERT_TRUE(load_boost_file(f.text()));
    EXPECT_EQ(boost_sensor_name(1), name);
    plat::cls(g_ui.colour_black);
    run_page(10);
    const std::string row = plat::screen_row(g_ui.grid_row_origin + 4);
    const size_t c = size_t(g_ui.grid_column_origin - 1);
    ASSERT_GE(row.size(), c + 19);
    EXPECT_EQ(row.substr(c, 15), name.substr(0, 15));  // the rating column starts on its last byte
    EXPECT_EQ(row.substr(c + 15, 4), "1.80");
}

// With the calibration offered (page-0 option), an offset word above 300
// raises the calibration finding on the sensor in use; 300 or less shows the
// warning and sets the report's note instead. A calibration already done or
// the option off raise nothing.
TEST_F(BoostChecks, CalibrationFindingOrIncompatibleSensor) {
    struct Row {
        int offset;
        bool calibration_done, offset_changed;
        bool finding, warning;
    };
    for (const Row& r : {Row{301, false, false, true, false}, Row{300, false, false, false, true},
                         Row{0, false, false, false, true}, Row{4600, true, false, false, false},
                         Row{4600, false, true, false, false}}) {
        SCOPED_TRACE(r.offset);
        ASSERT_TRUE(load_boost_file(boost_file({sensor_in_use(3), sensor_offset(3, r.offset)}).text()));
        g_config.session_toggles.map_calibration_done = r.calibration_done;
        g_pages.boost_offset_changed = r.offset_changed;
        plat::cls(g_ui.colour_black);
        // The scan's visit through the loop, which takes the report's note
        // from the page.
        MainState& m = g_main;
        m.scan_running = true;
        m.scan_finished = false;
        restart_findings();
        m.current_page = 10;
        run_current_page();
        m.scan_running = false;
        m.scan_finished = true;
        close_findings();
        ASSERT_EQ(g_findings.finding_total, r.finding ? 1 : 0);
        if (r.finding) {
            const Finding& f = g_findings.findings[0];
            EXPECT_EQ(f.page, 10);
            EXPECT_EQ(f.item, 0);
            EXPECT_EQ(f.second_index, 3);
            EXPECT_EQ(f.fault_text, "Boost sensor calibration not done");
            EXPECT_EQ(f.tweak_text, "Calibrated boost sensor");
            EXPECT_EQ(f.detail_text,
                      "Use your FC-Commander to calibrate your boost sensor offset - the earlier you do this the "
                      "better!");
            EXPECT_FLOAT_EQ(safety_weight(f), 20);
            EXPECT_EQ(f.proposed_value, 0);
        }
        EXPECT_EQ(m.boost_calibration_note, r.warning);
        EXPECT_EQ(plat::screen_contains("Your MAP sensor is incompatible with Power FC"), r.warning);
    }
}

// The tweak lowers the offset by (reading + 2) mmHg, never below 0; a reading
// of 0 changes nothing but marks the calibration done and the offset changed.
// U puts the loaded word back and clears the reading, the mark that one was
// entered, and both flags. Without a reading entered T does nothing.
TEST_F(BoostChecks, CalibrationTweakAndUndo) {
    struct Row {
        double reading;
        bool entered;
        float offset_after_t;
    };
    for (const Row& r : {Row{30, true, 4600 - 32 * 13.5951f}, Row{0, true, 4600}, Row{400, true, 0},
                         Row{30, false, 4600}}) {
        SCOPED_TRACE(r.reading);
        ASSERT_TRUE(load_boost_file(boost_file().text()));
        g_config.session_toggles.map_calibration_done = false;
        scan_page(10);
        ASSERT_EQ(g_findings.finding_total, 1);
        g_pages.boost_reading_mmhg = r.reading;
        g_pages.boost_reading_entered = r.entered;
        press_on_finding(0, 'T');
        EXPECT_EQ(g_findings.findings[0].status, r.entered ? FindingTweaked : FindingOpen);
        EXPECT_FLOAT_EQ(g_datafile.boost_sensor_offset_word[0], r.offset_after_t);
        EXPECT_EQ(g_config.session_toggles.map_calibration_done, r.entered);
        EXPECT_EQ(g_pages.boost_offset_changed, r.entered);
        if (!r.entered) continue;
        press_on_finding(0, 'U');
        EXPECT_EQ(g_findings.findings[0].status, FindingOpen);
        EXPECT_EQ(g_datafile.boost_sensor_offset_word[0], 4600);
        EXPECT_EQ(g_pages.boost_reading_mmhg, 0);
        EXPECT_FALSE(g_pages.boost_reading_entered);  // the next T waits for a new reading
        EXPECT_FALSE(g_config.session_toggles.map_calibration_done);
        EXPECT_FALSE(g_pages.boost_offset_changed);
    }
}

// The chart's colours: with every adjustment at 100 % no scale is found and
// every cell is black; otherwise red for more fuel, blue for less, each
// channel rounded and held to 0..255.
TEST_F(BoostChecks, GlobalAdjustmentChartColours) {
    ASSERT_TRUE(load_boost_file(boost_file().text()));
    compute_global_adj_chart();
    EXPECT_EQ(g_pages.global_adj_chart_max, 0);
    EXPECT_EQ(g_pages.global_adj_chart_scale, 0);
    EXPECT_EQ(global_adj_colour(10000, 0), g_ui.colour_black);

    // 104.6875 % at 1000 rpm and 95.3125 % at 4.5 V: the products lie from
    // 9531.25 to 10468.75.
    ASSERT_TRUE(load_boost_file(boost_file({adj_rpm(0, 140), adj_pimv(7, 116)}).text()));
    compute_global_adj_chart();
    EXPECT_FLOAT_EQ(g_pages.global_adj_chart_max, 468.75f);
    EXPECT_FLOAT_EQ(g_pages.global_adj_chart_scale, 214 / 468.75f);
    struct Row {
        double product, scale;
        plat::Color colour;
    };
    for (const Row& r : {Row{10468.75, 0.4, plat::rgb(200, 30, 30)}, Row{9531.25, 0.4, plat::rgb(0, 94, 227)},
                         Row{10000, 0.4, g_ui.colour_black}, Row{20000, 0.4, plat::rgb(255, 30, 30)},
                         Row{0, 0.4, plat::rgb(0, 255, 255)}})
        EXPECT_EQ(global_adj_colour(r.product, r.scale), r.colour) << r.product;
}

}  // namespace
}  // namespace boosttest
