// The verdict: every fault from a log or data-file change to a clean log,
// with the exact faults it raises and whether the autotune may use the log;
// the ratings; what the dashboard shows and what the viewer returns.
#include <algorithm>
#include <functional>
#include <set>

#include "../support/datalog_fixture.h"
#include "config/config_state.h"

namespace {

using dltest::block;
using dltest::knock_in;
using dltest::TestLog;

// `rows` samples at `volts` while driving fast under load, entered from a
// slow sample at nearly the same speed so that no speed jump counts.
void low_voltage_under_load(TestLog& log, int rows, float volts) {
    log.then(1, [](LogSample& s) { s.rpm = 4300, s.pim = 8000, s.speed = 5; });
    log.blocks.pop_back();
    log.then(rows, [volts](LogSample& s) { s.rpm = 4400, s.pim = 8000, s.speed = 60, s.battery_volts = volts; });
}

// One more wideband reading on the closed throttle, never kept.
void closed_throttle_reading(TestLog& log, float afr) {
    LogSample s = log.cut;
    s.afr = afr;
    log.blocks.insert(log.blocks.begin() + 1, block(1, s));
}

// Titles starting with this string get the maker's-logger treatment in these cases. The wideband
// must read above 15.5 rather than 17.5, so 17 passes and 15 raises fault 14. Redundant channels
// raise nothing. Quality rates 10 and 30 minutes are recommended.
constexpr const char* kMakerTitle = "13B TK-772VN  LC-1";

// `change` is applied to a fresh clean TestLog. `faults` is compared as a whole vector against
// what dltest::faults returns, so it lists every expected fault in that order, e.g. {13, 25}.
struct VerdictCase {
    const char* name;
    std::function<void(TestLog&)> change;
    std::vector<int> faults;
};

TEST(DatalogVerdict, EveryFaultFromACleanLog) {
    // Builds a row modifier from a pointer to a float member of LogSample, e.g.
    // set(&LogSample::water_temp, 75) assigns 75 to water_temp in each row it is given.
    const auto set = [](auto member, float v) {
        return [member, v](LogSample& s) { s.*member = v; };
    };
    const std::vector<VerdictCase> cases = {
        {"a clean log", [](TestLog&) {}, {}},
        {"no wideband column", [](TestLog& l) { l.drop("WIDEBAND AN1-AN2"); }, {1}},
        {"no advanced channel", [](TestLog& l) { l.drop("WG%"); }, {2}},
        {"no RPM column", [](TestLog& l) { l.drop("RPM"); }, {3}},
        {"no PIM column", [](TestLog& l) { l.drop("PIM"); }, {3}},
        {"a title without the engine", [](TestLog& l) { l.layout.title = "Quorvane generated datalog"; }, {3}},
        {"90 ms a sample", [](TestLog& l) { l.layout.ms_per_sample = 90; }, {4}},
        {"a wideband that never reads above 17.5", [](TestLog& l) { l.cut_rows().afr = 17; }, {5}},
        {"the same from the maker's logger",
         [](TestLog& l) {
             // The same reading of 17 that raises fault 5 for a plain title raises nothing here,
             // because the maker's logger is held to the lower 15.5 limit.
             l.cut_rows().afr = 17;
             l.layout.title = kMakerTitle;
         },
         {}},
        {"the maker's logger never above 15.5",
         [](TestLog& l) {
             // At 15 the maker's logger falls under its own limit, and the fault raised is 14, not
             // 5.
             l.cut_rows().afr = 15;
             l.layout.title = kMakerTitle;
         },
         {14}},
        {"under ten minutes of samples", [](TestLog& l) { l.blocks[1].rows = 11000; }, {6}},
        {"knock in one boost cell and three low cells",
         [](TestLog& l) {
             // Three knocking cells at 4000 PIM plus one at 12000 PIM raise only fault 7.
             for (float rpm : {2000.f, 2400.f, 3200.f}) knock_in(l, rpm, 4000);
             knock_in(l, 4000, 12000);
         },
         {7}},
        {"knock in one boost cell and four low cells",
         [](TestLog& l) {
             // Adding a fourth low-load cell at 3600 rpm turns fault 7 into fault 12.
             for (float rpm : {2000.f, 2400.f, 3200.f, 3600.f}) knock_in(l, rpm, 4000);
             knock_in(l, 4000, 12000);
         },
         {12}},
        {"never warm enough to keep a sample", [&](TestLog& l) { l.every_row(set(&LogSample::water_temp, 75)); },
         {8}},
        {"a single-ended wideband", [](TestLog& l) { l.rename("WIDEBAND AN1-AN2", "WIDEBAND"); }, {9}},
        {"a noisy wideband ground", [](TestLog& l) { l.cruise_rows().ground = 0.2f; }, {10}},
        {"an erratic engine speed signal",
         [](TestLog& l) {
             // 200 single-row blocks alternate between 4500 and 4800 rpm on every sample, which
             // raises fault 11.
             for (int i = 0; i < 200; ++i) {
                 LogSample s = l.cruise;
                 s.rpm = i % 2 ? 4800 : 4500;
                 l.blocks.push_back(block(1, s));
             }
         },
         {11}},
        {"a supply above 15 V", [&](TestLog& l) { l.then(1, set(&LogSample::battery_volts, 15.2f)); }, {13}},
        {"a supply above 15.7 V", [&](TestLog& l) { l.then(1, set(&LogSample::battery_volts, 15.8f)); }, {13, 25}},
        {"short voltage dips under load", [](TestLog& l) { low_voltage_under_load(l, 5, 13); }, {16}},
        {"low voltage under load for 21 samples in a row", [](TestLog& l) { low_voltage_under_load(l, 21, 13.4f); },
         {13}},
        {"a wideband reading of 30", [](TestLog& l) { closed_throttle_reading(l, 30); }, {14}},
        {"a wideband reading of 5.5", [](TestLog& l) { closed_throttle_reading(l, 5.5f); }, {14}},
        {"hot exhaust in a boost cell",
         [](TestLog& l) { l.then(60, [](LogSample& s) { s.rpm = 4000, s.pim = 12000, s.egt1 = 960; }); }, {15}},
        {"hot exhaust at the boost row",
         [](TestLog& l) { l.then(60, [](LogSample& s) { s.rpm = 4000, s.pim = 10000, s.egt2 = 960; }); }, {}},
        {"coolant above 110", [&](TestLog& l) { l.then(1, set(&LogSample::water_temp, 111)); }, {17}},
        {"coolant below 70", [&](TestLog& l) { l.then(1, set(&LogSample::water_temp, 69)); }, {17}},
        {"intake air at -1", [&](TestLog& l) { l.then(1, set(&LogSample::air_temp, -1)); }, {18}},
        {"a throttle never closed on a warm engine", [&](TestLog& l) { l.every_row(set(&LogSample::tps_volts, 0.6f)); },
         {19}},
        {"boost without a knock signal",
         [&](TestLog& l) {
             // Boost rows are added first, and then knock is zeroed on every row, those included,
             // so boost is logged with no knock signal at all.
             l.then(60, [](LogSample& s) { s.rpm = 4000, s.pim = 12000; });
             l.every_row(set(&LogSample::knock, 0));
         },
         {20}},
        {"lean cells", [](TestLog& l) { l.then(60, [](LogSample& s) { s.rpm = 3600, s.afr = 18; }); }, {21}},
        {"lean cells from a noisy wideband",
         [](TestLog& l) {
             // resize(1) keeps only the first block of the clean log. The loop then adds 3 × 202 ×
             // 20 = 12,120 rows, 606 s at 50 ms, which keeps the log above the ten-minute mark
             // where 11,000 rows raise fault 6. Each 20-row chunk flips between 18 and 12, and the
             // result is fault 26, not 21.
             l.blocks.resize(1);
             for (float rpm : {2000.f, 2400.f, 2800.f})
                 for (int chunk = 0; chunk < 202; ++chunk) {
                     LogSample s = l.cruise;
                     s.rpm = rpm;
                     s.afr = chunk % 2 ? 18 : 12;
                     l.blocks.push_back(block(20, s));
                 }
         },
         {26}},
        {"a dead idle valve channel", [&](TestLog& l) { l.then(1, set(&LogSample::aux2, 0)); }, {22}},
        {"the same with the idle valve disabled",
         [&](TestLog& l) {
             // The same dead channel raises no fault 22 once the data file has the idle valve
             // disabled.
             l.then(1, set(&LogSample::aux2, 0));
             l.setup.isc_valve_enabled = false;
         },
         {}},
        {"an idle valve channel above 950", [&](TestLog& l) { l.then(1, set(&LogSample::aux2, 960)); }, {22}},
        {"redundant channels", [](TestLog& l) { l.layout.columns.push_back({"VTA1", LogChannel::Other, 2}); }, {23}},
        {"the same from the maker's logger",
         [](TestLog& l) {
             l.layout.columns.push_back({"VTA1", LogChannel::Other, 2});
             l.layout.title = kMakerTitle;
         },
         {}},
        {"fuel above 170", [&](TestLog& l) { l.then(1, set(&LogSample::fuel_temp, 171)); }, {24}},
        {"the same with the fuel temperature sensor deleted",
         [&](TestLog& l) {
             // With the fuel temperature sensor marked absent, 171 raises no fault 24.
             l.then(1, set(&LogSample::fuel_temp, 171));
             l.setup.fuel_temp_sensor_enabled = false;
         },
         {}},
        {"O2 feedback on in the data file", [](TestLog& l) { l.setup.o2_feedback_on = true; }, {27}},
        {"a cruise cell that would need 118 % duty", [](TestLog& l) { l.target(6, 5) = 1; }, {28}},
        {"no injector flow gives no duty estimate",
         [](TestLog& l) {
             // Zeroing these two injector_data entries removes the duty estimate, so the target
             // that raises fault 28 alone raises nothing.
             l.target(6, 5) = 1;
             l.setup.injector_data[6] = l.setup.injector_data[7] = 0;
         },
         {}},
        {"a target of 0 gets no duty test", [](TestLog& l) { l.target(6, 5) = 0; }, {}},
    };
    // Faults that make log_blocks_autotune true. Any one of them is enough: {13, 25} blocks
    // because of 25, while {13} alone does not.
    const std::set<int> blocking = {1, 2, 3, 4, 5, 8, 10, 11, 14, 24, 25, 26, 27, 28};
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestLog log;
        c.change(log);
        // Each case builds the log text from the changed layout and blocks, then runs it with the
        // case's own setup and target map.
        const DatalogState& s = dltest::run(block_log_text(log.layout, log.blocks), log.setup, log.target);
        EXPECT_EQ(dltest::faults(s.datalog_verdict_flags), c.faults);
        // Any fault at all counts as a warning, whether or not it blocks the autotune.
        EXPECT_EQ(s.log_has_warnings, !c.faults.empty());
        // A case blocks when at least one of its expected faults is in the blocking set.
        const bool blocks = std::any_of(c.faults.begin(), c.faults.end(), [&](int k) { return blocking.count(k); });
        EXPECT_EQ(s.log_blocks_autotune, blocks);
    }
}

// The car configuration marks the idle valve disabled and the fuel temperature
// sensor deleted; the checks ask whether they are fitted.
TEST(DatalogVerdict, SetupTakesTheFittedSensorsFromTheCarConfiguration) {
    // All four combinations are tried. A true status in CarConfig means disabled or deleted, so
    // each setup flag must come out as its inverse.
    for (const bool isc_disabled : {false, true})
        for (const bool fuel_sensor_deleted : {false, true}) {
            CarConfig car;
            car.isc_valve_status = isc_disabled;
            car.fuel_rail_temp_sensor = fuel_sensor_deleted;
            // An empty DataFileState is enough here: the fitted-sensor flags come from the car
            // configuration alone.
            const DatalogSetup setup = datalog_setup(DataFileState{}, car);
            EXPECT_EQ(setup.isc_valve_enabled, !isc_disabled);
            EXPECT_EQ(setup.fuel_temp_sensor_enabled, !fuel_sensor_deleted);
        }
}

TEST(DatalogVerdict, Ratings) {
    struct RatingCase {
        const char* name;
        std::function<void(TestLog&)> change;
        float quality, quantity, recommended;
    };
    // In these cases quality follows the sample rate for a differential wideband: 10, 20 and 40
    // samples a second give 3, 6 and 12, with 12 capped at 10. A single-ended wideband takes 4.5
    // where the differential has 6, and a noisy ground drops it to 1.
    const std::vector<RatingCase> cases = {
        // 20 samples a second rate 6; 12,139 samples 4; 9.8 / 4 x 10.1 minutes is 25.
        {"differential at 50 ms", [](TestLog&) {}, 6, 4, 25},
        {"single-ended at 50 ms", [](TestLog& l) { l.rename("WIDEBAND AN1-AN2", "WIDEBAND"); }, 4.5f, 4, 25},
        {"a noisy ground", [](TestLog& l) { l.cruise_rows().ground = 0.2f; }, 1, 4, 25},
        // 2,139 samples: 3.565 minutes, quantity 1, 9.8 x 3.565 = 34.9 minutes.
        {"100 ms and 3 1/2 minutes", [](TestLog& l) { l.layout.ms_per_sample = 100, l.blocks[1].rows = 2100; }, 3, 1,
         35},
        // 40 samples a second rate 12, cut to 10; 40,039 samples 12, cut to 10.
        {"a long log at 25 ms", [](TestLog& l) { l.layout.ms_per_sample = 25, l.blocks[1].rows = 40000; }, 10, 10, 16},
        {"the maker's logger", [](TestLog& l) { l.layout.title = kMakerTitle; }, 10, 4, 30},
    };
    for (const RatingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestLog log;
        c.change(log);
        const DatalogState& s = dltest::run(block_log_text(log.layout, log.blocks), log.setup, log.target);
        // Exact float equality holds because every expected rating is a whole number or 4.5, both
        // exactly representable.
        EXPECT_EQ(s.log_ratings.log_quality, c.quality);
        EXPECT_EQ(s.log_ratings.log_quantity, c.quantity);
        EXPECT_EQ(s.log_ratings.log_recommended_min, c.recommended);
    }
}

// The maker's logger: the wideband's name from its title, cut before a TAB
// with the character in front of it.
TEST(DatalogVerdict, MakersLoggerNamesItsWideband) {
    // The name is the part after the double space. A tab cuts it together with the character just
    // before it, so "LC-1 \tX" gives "LC-1". With no second part the name is empty.
    for (const auto& [title, name] : std::vector<std::pair<std::string, std::string>>{
             {"13B TK-772VN  LC-1 WIDEBAND", "LC-1 WIDEBAND"}, {"13B TK-772VN  LC-1 \tX", "LC-1"}, {"13B TK-772VN", ""}}) {
        SCOPED_TRACE(title);
        TestLog log;
        log.layout.title = title;
        // This overload runs with the fixture's default setup and target.
        EXPECT_EQ(dltest::run(block_log_text(log.layout, log.blocks)).log_checks.logger_wideband_name, name);
    }
}

TEST(DatalogDashboard, WhatItShowsAndWhatTheViewerReturns) {
    struct Case {
        const char* name;
        std::vector<int> faults;
        bool enter_hint;
        std::string_view notice;
        bool knock_option, egt_option;
        // Outcome after Enter, Q and Alt+Up on the dashboard: on, maps, leave.
        std::array<std::array<bool, 3>, 3> outcome;
    };
    // The notices include their leading and trailing spaces and are compared exactly.
    constexpr std::string_view kCannot = " Cannot proceed with Auto-tune. See manual. ";
    constexpr std::string_view kPoor = " Proceeding may result in a poor tune. See manual. ";
    // Each outcome row is one exit, in the order of `exits` below. A blocking log leaves the file
    // on Enter or Q. Alt+Up still goes on, but builds maps only when the only blocking fault is 8,
    // as in the knock case; faults 3 and 4 do not.
    const std::vector<Case> cases = {
        {"no warnings", {}, true, "", false, false,
         {{{true, true, false}, {false, false, false}, {true, true, false}}}},
        {"a warning that does not block", {9}, true, "", false, false,
         {{{true, true, false}, {false, false, false}, {true, true, false}}}},
        {"knock", {7, 9}, true, kPoor, true, false, {{{true, true, false}, {false, false, false}, {true, true, false}}}},
        {"hot exhaust", {15}, true, kPoor, false, true, {{{true, true, false}, {false, false, false}, {true, true, false}}}},
        {"knock on a blocking log", {7, 8}, false, kCannot, false, false,
         {{{false, false, true}, {false, false, true}, {true, true, false}}}},
        {"not a valid log", {3}, false, kCannot, false, false,
         {{{false, false, true}, {false, false, true}, {true, false, false}}}},
        {"very low data quality", {4}, false, kCannot, false, false,
         {{{false, false, true}, {false, false, true}, {true, false, false}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatalogFaultFlags flags{};
        // Flags are indexed by fault number from 1. Only the listed faults are set.
        for (int k : c.faults) flags[size_t(k)] = true;
        const DashboardView v = dashboard_view(flags);
        // The lamps run from 1 to kDatalogFaultCount inclusive. A lamp is lit only for the faults
        // the case lists.
        for (int k = 1; k <= kDatalogFaultCount; ++k)
            EXPECT_EQ(v.lamp_lit[size_t(k)], std::count(c.faults.begin(), c.faults.end(), k) > 0) << k;
        // In every case `blocks` is the opposite of the Enter hint.
        EXPECT_EQ(v.blocks, !c.enter_hint);
        EXPECT_EQ(v.enter_hint, c.enter_hint);
        EXPECT_EQ(v.red_notice, c.notice);
        EXPECT_EQ(v.knock_option, c.knock_option);
        EXPECT_EQ(v.egt_option, c.egt_option);
        const DatalogExit exits[3] = {DatalogExit::Enter, DatalogExit::DashboardQuit, DatalogExit::Override};
        for (int e = 0; e < 3; ++e) {
            SCOPED_TRACE(e);
            // datalog_outcome depends only on the flags and the exit, so the whole dashboard
            // behaviour is checked without drawing anything.
            const DatalogOutcome o = datalog_outcome(flags, exits[e]);
            EXPECT_EQ(o.autotune_goes_on, c.outcome[size_t(e)][0]);
            EXPECT_EQ(o.build_measured_maps, c.outcome[size_t(e)][1]);
            EXPECT_EQ(o.leave_file, c.outcome[size_t(e)][2]);
            // No dashboard exit drops the target map. Only StatisticsQuit, below, does.
            EXPECT_FALSE(o.clear_target_override);
        }
        // Q on the cell statistics view ends the autotune, drops an own or
        // pasted target map and keeps the file.
        const DatalogOutcome q = datalog_outcome(flags, DatalogExit::StatisticsQuit);
        // The result is the same whatever faults are set.
        EXPECT_FALSE(q.autotune_goes_on || q.build_measured_maps || q.leave_file);
        EXPECT_TRUE(q.clear_target_override);
    }
}

// The dashboard's options stay from one log to the next, until the restart.
TEST(DatalogDashboard, OptionsOutliveARun) {
    // dltest::state() returns the shared state by reference, so the options set here are the ones
    // the run sees.
    DatalogState& s = dltest::state();
    s.knock_timing_correction = true;
    s.egt_timing_correction = true;
    TestLog log;
    // A run leaves the two timing options as they were.
    dltest::run(block_log_text(log.layout, log.blocks));
    EXPECT_TRUE(s.knock_timing_correction && s.egt_timing_correction);
    // Only assigning a fresh DatalogState clears the options. Its default construction still fills
    // the fault message table, as the check on entry 26 shows.
    s = DatalogState{};
    EXPECT_FALSE(s.knock_timing_correction || s.egt_timing_correction);
    EXPECT_EQ(s.datalog_fault_messages[26], "Faulty UEGO/ TK Box Aux Port");
}

}  // namespace
