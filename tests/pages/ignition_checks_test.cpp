// Every check of the IGL map page (1) and the IGT map and split page (2) as one
// table of cases over the clean baseline: the cells changed, the car
// configuration or option, the exact findings in order, and the map values of
// each finding's cell after T and after U.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "../support/finding_fields.h"
#include "../support/ignition_fixture.h"
#include "config/config_state.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"

namespace igntest {
namespace {

// Fault texts the scan attaches to each check, compared exactly, so any change of wording in the
// page code must be made here as well.
const char* const kHighIgl = "Unnecessarily High IGL increases chance of knock";
const char* const kDip = "IGL timing dips result in loss of power";
const char* const kCrossing = "IGL timing anomalies result in loss of power";
const char* const kIdle = "Low IGL on idling cells reduces torque";
const char* const kStart = "Low IGL around cranking cells reduces starting torque";
const char* const kDecel = "Too low IGL results in exhaust popping during deceleration";
// A negative split in the cruise rows gets this text unless the session allows negative split. On
// boost rows kBoostNegative is reported either way, as the "p2 1, 2" case shows.
const char* const kCruiseNegative = "Your preferences do NOT allow negative split in map cruise region";
const char* const kBoostNegative = "Negative split on boost may damage engine and increase emissions";
const char* const kLowSplit = "Too low split increases the chance of knock resulting in engine damage";
const char* const kHighCruiseSplit = "Lower split in this area can improve engine smoothness and performance";
const char* const kHighBoostSplit =
    "Unnecessarily high split (above 15) in boost area will result in loss of power & has no benefits";
const char* const kSharpDrop = "Sharp split drops can result in detonation and engine damage";

// Shorthand for the weight kind in the case table, to keep the rows short.
constexpr Weight S = Weight::Safety;
constexpr Weight P = Weight::Performance;

// One expected finding. n and p are zero-based map indices, printed one-based in the texts, so n
// 10, p 2 reads "P: 3 N: 11". weight and proposed are compared as the finding holds them.
struct Expected {
    int page, n, p;
    std::string fault, tweak, detail;
    Weight kind;
    float weight;
    int proposed;
    // Exact cell values after T and after U. After U they are the values the case's edits left,
    // e.g. 40 and 40 for an IGL cell raised to 40 where the split is 0.
    float igl_t, igt_t;  // the cell after T
    float igl_u, igt_u;  // the cell after U
    // T refused: no value the file holds clears the finding, so nothing
    // changes and the finding stays open.
    bool refused = false;
};

// One row of the table. findings lists the scan's findings in the order the scan produces them.
// With page2 false only page 1 is scanned, so the list holds page-1 findings only.
struct Case {
    const char* name;
    // 'L' sets IGL over a block of N and P indices, and the after-U values show IGT moving with
    // it. 'S' sets the split, giving IGT = IGL - split (split -2 on IGL 38 gives IGT 40). 'B'
    // writes both maps directly.
    std::vector<Edit> edits;
    // Runs after the file is loaded, so it overrides whatever the file decoded for the scan.
    std::function<void()> setup;  // car configuration or option, after loading
    std::vector<Expected> findings;
    bool page2 = true;            // page 2 scanned as well
};

// No-op setup for cases that scan with the loaded file's own configuration.
void stock() {}

// The table is rebuilt on each call. Names start with the check number, with "p2" for page 2. In
// the crossing case the edit lowers row 13 to 35, but the finding lands on row 14 (38 and 23), and
// T brings it to 35 and 20, so its split of 15 is kept.
std::vector<Case> cases() {
    // Dip case: N8 P13 at 28 sits between 30 and 31, so T raises it to the smaller, 30. A lower
    // load row of 29 caps it at 29 instead. Bound cases: clamping IGL 40 to 38 would put IGT -24
    // below -25, so it stops at -25. Idle 10 raised to 14 would take 229 past 230.
    return {
        {"clean baseline", {}, stock, {}},
        {"1: too much advance at light load (Part example)",
         {{'L', 10, 10, 2, 2, 40}},
         stock,
         {{1, 10, 2, "IGL unnecessarily high at P: 3 N: 11", "Reduced IGL to avoid knock at P: 3 N: 11",
           kHighIgl, S, 0.04f, IglClampTo38, 38, 38, 40, 40}}},
        {"2: too much advance below 12000",
         {{'L', 15, 15, 8, 8, 41}},
         stock,
         {{1, 15, 8, "IGL unnecessarily high at P: 9 N: 16", "Reduced IGL to avoid knock at P: 9 N: 16",
           kHighIgl, S, 0.06f, IglClampTo38, 38, 38, 41, 41}}},
        {"3: dip raised by the smaller rise",
         {{'L', 6, 6, 11, 11, 39}, {'L', 7, 7, 11, 11, 30}, {'L', 8, 8, 11, 11, 39},
          {'L', 6, 6, 12, 12, 30}, {'L', 7, 7, 12, 12, 28}, {'L', 8, 8, 12, 12, 31},
          {'L', 6, 8, 13, 19, 39}},
         stock,
         {{1, 7, 12, "IGL dip with RPM at P: 13 N: 8", "Eliminated IGL dip with RPM at P: 13 N: 8", kDip, P,
           1, IglRaiseDip, 30, 15, 28, 13}}},
        {"3: dip raised no higher than the lower load row",
         {{'L', 6, 6, 11, 11, 39}, {'L', 7, 7, 11, 11, 29}, {'L', 8, 8, 11, 11, 39},
          {'L', 6, 6, 12, 12, 30}, {'L', 7, 7, 12, 12, 28}, {'L', 8, 8, 12, 12, 31},
          {'L', 6, 8, 13, 19, 39}},
         stock,
         {{1, 7, 12, "IGL dip with RPM at P: 13 N: 8", "Eliminated IGL dip with RPM at P: 13 N: 8", kDip, P,
           1, IglRaiseDip, 29, 14, 28, 13}}},
        {"4: timing curve crossing",
         {{'L', 19, 19, 13, 13, 35}},
         stock,
         {{1, 19, 14, "Timing curve crossing at P: 15 N: 20",
           "Corrected Timing curve crossing at P: 15 N: 20", kCrossing, S, 0.03f, IglMatchLowerLoad, 35, 20,
           38, 23}}},
        {"4: no crossing check with two-step launch",
         {{'L', 19, 19, 13, 13, 35}},
         [] { g_config.car_config.two_step_launch = true; },
         {}},
        {"5: idling cell below 2N + 9 (exactly 2N + 9 passes)",
         {{'L', 2, 2, 4, 4, 10}, {'L', 3, 3, 4, 4, 15}},
         stock,
         {{1, 2, 4, "IGL low for idling cell P: 5 N: 3",
           "Increased IGL for better idling stability at P: 5 N: 3", kIdle, P, 0.8f, IglRaiseIdle, 14, 14,
           10, 10}}},
        {"6: starting cells; at or above 9 degrees the weight counts from the reference",
         {{'L', 1, 1, 8, 8, 5}, {'L', 2, 2, 8, 8, 10}},
         stock,
         {{1, 1, 8, "IGL low for starting cell P: 9 N: 2",
           "Increased IGL for better starting torque at P: 9 N: 2", kStart, P, 0.8f, IglRaiseStart, 11, 11,
           5, 5},
          {1, 2, 8, "IGL low for starting cell P: 9 N: 3",
           "Increased IGL for better starting torque at P: 9 N: 3", kStart, P, 0.4f, IglRaiseStart, 12, 12,
           10, 10}}},
        {"6: heat shields not present raise the reference by 3",
         {{'L', 0, 0, 9, 9, 11}},
         [] { g_config.car_config.turbo_heat_shields = true; },
         {{1, 0, 9, "IGL low for starting cell P: 10 N: 1",
           "Increased IGL for better starting torque at P: 10 N: 1", kStart, P, 0.2f, IglRaiseStart, 12, 12,
           11, 11}}},
        {"6: rows past the reference table count 0, rows past the map are skipped",
         {{'L', 1, 1, 19, 19, 2}},
         [] {
             // Heat shields and boost row 19 are set only after loading, so the scan sees them in
             // place of the file's own values.
             g_config.car_config.turbo_heat_shields = true;
             g_datafile.boost_row = 19;
         },
         {{1, 1, 19, "IGL low for starting cell P: 20 N: 2",
           "Increased IGL for better starting torque at P: 20 N: 2", kStart, P, 1.4f, IglRaiseStart, 3, -12,
           2, -13}},
         false},
        {"7, 8: deceleration cells (column 20 is not checked)",
         {{'L', 5, 5, 1, 1, 30}, {'L', 12, 12, 1, 1, 36}, {'L', 19, 19, 1, 1, 36}},
         stock,
         {{1, 5, 1, "Too low IGL at P: 2 N: 6", "Increased IGL to avoid exhaust decel popping at P: 2 N: 6",
           kDecel, P, 0.5f, IglRaiseDecel, 32, 32, 30, 30},
          {1, 12, 1, "Too low IGL at P: 2 N: 13",
           "Increased IGL to avoid exhaust decel popping at P: 2 N: 13", kDecel, P, 0.5f, IglRaiseDecel, 38,
           38, 36, 36}}},

        {"p2 1: negative split in the cruise rows",
         {{'S', 5, 5, 3, 3, -2}},
         stock,
         {{2, 5, 3, "Negative Split at P: 4 N: 6", "Eliminated Negative Split at P: 4 N: 6", kCruiseNegative,
           S, 0.5f, SplitZero, 38, 38, 38, 40}}},
        {"p2 1, 2: negative split allowed at vacuum, never on boost",
         {{'S', 5, 5, 3, 3, -2}, {'S', 5, 5, 11, 11, -2}},
         [] { g_config.session_options.allow_negative_split = true; },
         {{2, 5, 11, "Negative Split at P: 12 N: 6", "Eliminated Negative Split at P: 12 N: 6", kBoostNegative,
           S, 0.5f, SplitZero, 38, 38, 38, 40}}},
        {"p2 3, 4: negative and low split on high boost",
         {{'S', 3, 3, 17, 17, -2}, {'S', 10, 10, 17, 17, -2}},
         stock,
         {{2, 3, 17, "Negative Split at P: 18 N: 4", "Eliminated Negative Split at P: 18 N: 4", kBoostNegative,
           S, 0.5f, SplitZero, 38, 38, 38, 40},
          {2, 10, 17, "Low split at P: 18 N: 11", "Increased split at P: 18 N: 11 for better engine safety",
           kLowSplit, S, 5, SplitToMinimum, 38, 23, 38, 40}}},
        {"p2 4: low split, stock minimum 15 (14 passes)",
         {{'S', 12, 12, 16, 16, 10}, {'S', 13, 13, 16, 16, 14}},
         stock,
         {{2, 12, 16, "Low split at P: 17 N: 13", "Increased split at P: 17 N: 13 for better engine safety",
           kLowSplit, S, 2.5f, SplitToMinimum, 38, 23, 38, 28}}},
        {"p2 4: minimum 10 with air sensor before the elbow, 98 RON and water injection; weight at most 5",
         {{'S', 12, 12, 16, 16, 8}, {'S', 13, 13, 16, 16, 9}, {'S', 14, 14, 16, 16, -2}},
         [] {
             // A chained assignment that switches all three options on at once.
             CarConfig& c = g_config.car_config;
             c.iat_sensor_location = c.fuel_octane = c.water_injection = true;
         },
         {{2, 12, 16, "Low split at P: 17 N: 13", "Increased split at P: 17 N: 13 for better engine safety",
           kLowSplit, S, 1, SplitToMinimum, 38, 28, 38, 30},
          {2, 14, 16, "Low split at P: 17 N: 15", "Increased split at P: 17 N: 15 for better engine safety",
           kLowSplit, S, 5, SplitToMinimum, 38, 28, 38, 40}}},
        {"p2 5: high split off boost (exactly 4 passes)",
         {{'S', 19, 19, 0, 0, 5}, {'S', 3, 3, 2, 2, 5}, {'S', 19, 19, 3, 3, 4}},
         stock,
         {{2, 19, 0, "High split at P: 1 N: 20", "Corrected High split at P: 1 N: 20", kHighCruiseSplit, P,
           0.5f, SplitTo4, 38, 34, 38, 33},
          {2, 3, 2, "High split at P: 3 N: 4", "Corrected High split at P: 3 N: 4", kHighCruiseSplit, P, 0.5f,
           SplitTo4, 38, 34, 38, 33}}},
        {"p2 5: column 20 left alone with the soft-cut rev limiter",
         {{'S', 19, 19, 0, 0, 5}},
         [] { g_config.session_toggles.soft_rev_limiter = true; },
         {}},
        {"p2 5: column 20 left alone when its split is 15 in every row",
         {{'S', 19, 19, 0, 19, 15}},
         stock,
         {}},
        {"p2 5: no high-split check with two-step launch",
         {{'S', 3, 3, 2, 2, 5}},
         [] { g_config.car_config.two_step_launch = true; },
         {}},
        {"p2 6: split above 15 on boost",
         {{'S', 4, 4, 12, 12, 16}},
         stock,
         {{2, 4, 12, "High split at P: 13 N: 5", "Corrected High split at P: 13 N: 5", kHighBoostSplit, P, 1,
           SplitTo15, 38, 23, 38, 22}}},
        {"p2 7: sharp split drop off boost",
         {{'S', 6, 6, 4, 4, 4}, {'S', 7, 7, 4, 4, 1}},
         stock,
         {{2, 7, 4, "Sharp split drop at P: 5 N: 8", "Corrected Sharp split drop at P: 5 N: 8", kSharpDrop, P,
           0.5f, SplitSmoothDrop, 38, 35, 38, 37}}},
        {"p2 8: sharp split drops on boost (Part example: 10 before gives 9)",
         {{'S', 8, 8, 12, 12, 10}, {'S', 9, 9, 12, 12, 5}},
         stock,
         {{2, 8, 12, "Sharp split drop at P: 13 N: 9", "Corrected Sharp split drop at P: 13 N: 9", kSharpDrop,
           P, 0.5f, SplitSmoothDrop, 38, 24, 38, 28},
          {2, 9, 12, "Sharp split drop at P: 13 N: 10", "Corrected Sharp split drop at P: 13 N: 10",
           kSharpDrop, P, 0.5f, SplitSmoothDrop, 38, 29, 38, 33}}},
        {"p2 8: no boost drop check with two-step launch",
         {{'S', 8, 8, 12, 12, 10}, {'S', 9, 9, 12, 12, 5}},
         [] { g_config.car_config.two_step_launch = true; },
         {}},
        {"no tweak takes the trailing advance below -25: the low split stays open, U puts the cell back",
         {{'B', 10, 10, 2, 2, 40, -24}, {'B', 12, 12, 19, 19, -20, -25}},
         stock,
         {{1, 10, 2, "IGL unnecessarily high at P: 3 N: 11", "Reduced IGL to avoid knock at P: 3 N: 11",
           kHighIgl, S, 0.04f, IglClampTo38, 38, -25, 40, -24},
          {2, 12, 19, "Low split at P: 20 N: 13", "Increased split at P: 20 N: 13 for better engine safety",
           kLowSplit, S, 5, SplitToMinimum, -20, -25, -20, -25, true},
          {2, 10, 2, "High split at P: 3 N: 11", "Corrected High split at P: 3 N: 11", kHighCruiseSplit, P,
           0.5f, SplitTo4, 40, 36, 40, -24}}},
        {"no tweak takes the trailing advance above 230, U puts the cell back",
         {{'B', 2, 2, 4, 4, 10, 229}},
         stock,
         {{1, 2, 4, "IGL low for idling cell P: 5 N: 3", "Increased IGL for better idling stability at P: 5 N: 3",
           kIdle, P, 0.8f, IglRaiseIdle, 14, 230, 10, 229}},
         false},
    };
}

// The shared page fixture with nothing added. Every case runs inside the single test below.
class IgnitionChecks : public igntest::PageTest {};

// All other cells of both maps as they were, but for the cells of findings a
// T took in after the scan's (from `scanned` on: the fault it moved to a
// neighbour, tweaked with it).
void expect_only_cell_changed(const MapGrid& igl_before, const MapGrid& igt_before, int n, int p, int scanned) {
    // True for a cell named by a finding added after the scan's own ones. These are findings T
    // moved to a neighbour and tweaked together, so their cells may legitimately change.
    auto taken_in = [&](int nn, int pp) {
        // A finding's item holds its N index and second_index its P index, both as floats.
        for (int i = scanned; i < g_findings.finding_total; ++i)
            if (g_findings.findings[size_t(i)].item == float(nn) && g_findings.findings[size_t(i)].second_index == float(pp))
                return true;
        return false;
    };
    // Covers all 400 cells of both maps. ASSERT_EQ inside this void helper returns from the helper
    // alone, so one stray cell reports once rather than filling the log.
    for (int nn = 0; nn < 20; ++nn)
        for (int pp = 0; pp < 20; ++pp) {
            // The finding's own cell is checked separately against exact values, so it is skipped
            // here.
            if ((nn == n && pp == p) || taken_in(nn, pp)) continue;
            ASSERT_EQ(g_datafile.igl_map(nn, pp), igl_before(nn, pp)) << "IGL N" << nn << " P" << pp;
            ASSERT_EQ(g_datafile.igt_map(nn, pp), igt_before(nn, pp)) << "IGT N" << nn << " P" << pp;
        }
}

// For each case: load, set up, scan, and check every finding in order. Then, per finding, press T
// and U, checking the cell and that nothing else moved.
TEST_F(IgnitionChecks, EveryCheckFindingsThenTweakAndUndo) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Each case reloads the clean file with its own edits, so tweaks and configuration from
        // one case never carry into the next.
        ASSERT_TRUE(load_ignition_file(ignition_file(c.edits).text()));
        c.setup();
        // Page 1 is always scanned; page 2 only when the case asks for it.
        scan_pages(true, c.page2);
        const MainState& m = g_main;
        // The exact count is checked before any tweak adds findings, so extra or missing findings
        // fail here first.
        ASSERT_EQ(g_findings.finding_total, int(c.findings.size()));
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Expected& e = c.findings[i];
            expect_finding(int(i), {e.page, float(e.n), float(e.p), e.fault, e.tweak, e.detail, e.kind, e.weight,
                                    float(e.proposed)});
        }
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Expected& e = c.findings[i];
            SCOPED_TRACE("T/U on finding " + std::to_string(i) + ": " + e.fault);
            // Snapshot taken before every T. After the previous finding's U, this is the state the
            // following comparisons must match.
            const MapGrid igl_before = g_datafile.igl_map, igt_before = g_datafile.igt_map;
            // Cleared so that a refusal message can only come from this T.
            g_ui.message_text.clear();
            // After each press the key must be consumed, which leaves key_pressed as an empty Key.
            press_on_finding(int(i), 'T');
            EXPECT_EQ(g_findings.findings[i].status, e.refused ? FindingOpen : FindingTweaked);
            EXPECT_EQ(m.key_pressed, plat::Key{});
            EXPECT_EQ(g_datafile.igl_map(e.n, e.p), e.igl_t);
            EXPECT_EQ(g_datafile.igt_map(e.n, e.p), e.igt_t);
            // Passes the scan's own finding count, so findings at that index and beyond count as
            // taken in by the T.
            expect_only_cell_changed(igl_before, igt_before, e.n, e.p, int(c.findings.size()));
            // A refused T leaves the cell as it was and the finding open. There is nothing to
            // undo, so U is skipped.
            if (e.refused) {
                EXPECT_EQ(g_ui.message_text, "Not possible - the file cannot hold a value that mends this");
                continue;
            }
            // U must reopen the finding and restore the after-U values. For the SplitTo4 case that
            // means 38 and 33 again after T had set 38 and 34.
            press_on_finding(int(i), 'U');
            EXPECT_EQ(g_findings.findings[i].status, FindingOpen);
            EXPECT_EQ(m.key_pressed, plat::Key{});
            EXPECT_EQ(g_datafile.igl_map(e.n, e.p), e.igl_u);
            EXPECT_EQ(g_datafile.igt_map(e.n, e.p), e.igt_u);
            expect_only_cell_changed(igl_before, igt_before, e.n, e.p, int(c.findings.size()));
        }
    }
}

}  // namespace
}  // namespace igntest
