// Every check of the injector correction page (3) and the base fuel page (4)
// as tables of cases over the clean baseline: the change, the exact findings
// in order, then what T and U do; page 4's tweaked cells pass a rescan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "config/config_state.h"
#include "datafile/record_fields.h"
#include "fuel_fixture.h"
#include "../support/finding_fields.h"
#include "pages/pages_state.h"
#include "ui/ui_state.h"

namespace fueltest {
namespace {

constexpr Weight S = Weight::Safety;
constexpr Weight P = Weight::Performance;

class FuelChecks : public igntest::PageTest {};

// --- Page 3 -------------------------------------------------------------------

struct Page3Case {
    const char* name;
    FuelSetup setup;
    std::vector<Edit> edits;
    bool recalc_asked;  // the page-0 option "recalc fuel map"
    // The one finding, or none when fault is empty.
    std::string fault, tweak, detail;
    Weight kind;
    float weight;
    int proposed;
};

// A correction map that is not recalced: one cell off 1.0 below the boost rows.
const Edit kNotRecalced{'C', 0, 0, 0, 0, 130};
// Boost rows richer than the O2 window (factor 1.047): O2 feedback never acts on boost.
const Edit kRichBoost{'C', 0, 19, 10, 19, 140};

std::vector<Page3Case> page3_cases() {
    const FuelSetup off{}, on{true};
    const char* const kRecalcDetail = "You can safely recalc map since O2FB is disabled. Reduces ECU processor load.";
    const char* const kBoostDetail =
        "O2 feedback control must be turned off since it's being activated in the boost area!";
    return {
        {"O2 off, recalced map", off, {}, false, "", "", "", P, 0, 0},
        {"O2 off, recalced map, recalc asked", off, {}, true, "", "", "", P, 0, 0},
        {"1: O2 off, map not recalced", off, {kNotRecalced}, false, "Recalc map on export",
         "Recalced map since O2FB is not enabled", kRecalcDetail, P, 6, RecalcOnly},
        {"1: O2 off, map not recalced, recalc asked", off, {kNotRecalced, kRichBoost}, true,
         "Recalc map on export", "Recalced map since O2FB is not enabled", kRecalcDetail, P, 6, RecalcOnly},
        {"2: O2 on, recalced map", on, {}, false, "O2 Feedback to be disabled on Recalc",
         "Disabled O2 feedback since map has been recalced",
         "You cannot have O2 feedback control active on a recalced map", P, 2, RecalcAndO2Off},
        {"3: O2 on, window cells in the boost rows, not recalced", on, {kNotRecalced}, false,
         "O2 Feedback active in boost area!", "Disabled O2 feedback since it was active in boost area!",
         kBoostDetail, S, 10, RecalcAndO2Off},
        {"3 and not 4: O2 on in the boost rows, recalc asked", on, {kNotRecalced}, true,
         "O2 Feedback active in boost area!", "Disabled O2 feedback since it was active in boost area!",
         kBoostDetail, S, 10, RecalcAndO2Off},
        {"4: O2 on, boost rows clear, recalc asked", on, {kNotRecalced, kRichBoost}, true,
         "O2 FB must be turned off for recalc", "Disabled O2 feedback to perform recalc.",
         "O2 feedback control must be turned off to create a recalced map", P, 6, RecalcAndO2Off},
        {"O2 on, boost rows clear, no recalc asked", on, {kNotRecalced, kRichBoost}, false, "", "", "", P, 0, 0},
    };
}

TEST_F(FuelChecks, InjectorCorrectionPageFindingsThenTweakAndUndo) {
    for (const Page3Case& c : page3_cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load_fuel_file(fuel_file(c.edits, c.setup)));
        g_config.session_toggles.recalc_fuel_map = c.recalc_asked;
        scan_pages_of({3});
        const MainState& m = g_main;
        if (c.fault.empty()) {
            EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
            continue;
        }
        ASSERT_EQ(g_findings.finding_total, 1);
        // The finding names no cell (item and second index -1), so no cell of
        // any view is marked as it.
        expect_finding(0, {3, -1, -1, c.fault, c.tweak, c.detail, c.kind, c.weight, float(c.proposed)});

        const bool o2_loaded = g_datafile.special_function_on[3];
        igntest::press_on_finding(0, 'T');
        EXPECT_EQ(g_findings.findings[0].status, FindingTweaked);
        EXPECT_EQ(m.key_pressed, plat::Key::ch('T'));  // the page leaves the key
        EXPECT_EQ(g_datafile.special_function_on[3], c.proposed == RecalcAndO2Off ? false : o2_loaded);
        EXPECT_TRUE(g_pages.recalc_on_export);
        igntest::press_on_finding(0, 'T');  // tweaked already: nothing more
        EXPECT_TRUE(g_pages.recalc_on_export);
        igntest::press_on_finding(0, 'U');
        EXPECT_EQ(g_findings.findings[0].status, FindingOpen);
        EXPECT_EQ(g_datafile.special_function_on[3], o2_loaded);
        EXPECT_FALSE(g_pages.recalc_on_export);
    }
}

// --- Page 4 -------------------------------------------------------------------

struct Expected {
    int n, p;
    std::string fault, tweak, detail;
    float weight;
    int kind;
    float base_t, base_u;  // the cell's base pulse after T and after U
    // Where the T is refused: the message, and the cell keeps base_u.
    const char* refusal = nullptr;
};

struct Page4Case {
    const char* name;
    std::vector<Edit> edits;
    bool two_step;
    std::vector<Expected> findings;
};

const char* const kUnstable = "Your injectors are being driven below their linear operating range";
const char* const kLeanAnomaly = "Lean cell anomalies can damage your engine";
const char* const kLeanTop = "Lean cells can damage your engine";
const char* const kRaisesMore = "Not possible - this tweak raises more faults than it clears";

// Base pulses as the data file holds them (4-microsecond steps).
float word_ms(double ms) { return float(std::lround(ms * 250) * 4 / 1000.0); }

std::vector<Page4Case> page4_cases() {
    // Row 11 (P 10), two cells that drop with RPM and lie below their load neighbours.
    const std::vector<Edit> drop_and_lean = {{'B', 8, 8, 10, 10, 5.5}};
    const float e7_10 = word_ms(baseline_pulse(7, 10)), e8_9 = word_ms(baseline_pulse(8, 9)),
                e8_11 = word_ms(baseline_pulse(8, 11));
    return {
        {"clean baseline", {}, false, {}},
        {"1: a pulse below the shortest stable pulse (exactly 0.647 passes)",
         {{'B', 5, 5, 2, 2, 0.6}, {'B', 6, 6, 2, 2, 0.648}},
         false,
         {{5, 2, "Unstable injection at P: 3 N: 6", "Corrected Unstable injection at P: 3 N: 6", kUnstable, 0.3f,
           FuelMinStablePulse, 0.65f, 0.6f}}},
        // At the shortest stable pulse each cell would still drop sharply from
        // its RPM neighbour and lie lean: a T that raises two findings for the
        // one it clears is refused.
        {"1 and not 2: rows 4 and 5 below the shortest stable pulse",
         {{'B', 8, 8, 3, 3, 0.6}, {'B', 12, 12, 4, 4, 0.6}},
         false,
         {{8, 3, "Unstable injection at P: 4 N: 9", "Corrected Unstable injection at P: 4 N: 9", kUnstable, 0.3f,
           FuelMinStablePulse, 0.6f, 0.6f, kRaisesMore},
          {12, 4, "Unstable injection at P: 5 N: 13", "Corrected Unstable injection at P: 5 N: 13", kUnstable,
           0.3f, FuelMinStablePulse, 0.6f, 0.6f, kRaisesMore}}},
        {"2 and not 1: row 6 is never unstable, it drops sharply",
         {{'B', 8, 8, 5, 5, 0.6}},
         false,
         {{8, 5, "Sharp drop in fuel at P: 6 N: 9", "Corrected Sharp drop in fuel at P: 6 N: 9", kLeanAnomaly,
           0.5f, FuelMatchLowerRpm, float(0.94 * word_ms(baseline_pulse(7, 5))), 0.6f}}},
        {"2: no sharp drop into the idle region (N 3..4 of P 4..7), none at N 1",
         {{'S', 2, 19, 3, 6, 0.9}, {'B', 0, 0, 0, 18, 0.7}, {'B', 0, 0, 19, 19, 0.8}},
         false,
         {}},
        {"2 then 3: a sharp drop and a lean cell on one cell",
         drop_and_lean,
         false,
         {{8, 10, "Sharp drop in fuel at P: 11 N: 9", "Corrected Sharp drop in fuel at P: 11 N: 9", kLeanAnomaly,
           0.5f, FuelMatchLowerRpm, float(0.94 * e7_10), 5.5f},
          {8, 10, "Lean fuel cell at P: 11 N: 9", "Enriched Lean fuel cell at P: 11 N: 9", kLeanAnomaly, 0.25f,
           FuelInterpolateLoad, float(e8_9 + (e8_11 - e8_9) * (0.46 + 0.3 * 10 / 18) * 0.5), 5.5f}}},
        {"4: the top row leaner than row 19 carried on",
         {{'B', 5, 5, 19, 19, 10.2}},
         false,
         {{5, 19, "Lean fuel cell at P:20 N: 6", "Enriched Lean fuel cell at P:20 N: 6", kLeanTop, 0.5f,
           FuelInterpolateLoad, float(word_ms(10.2) * (19000 + 0.76 * 1000) / 19000), 10.2f}}},
        {"two-step launch: only checks 1 and 4",
         {{'B', 5, 5, 2, 2, 0.6}, {'B', 8, 8, 10, 10, 5.5}, {'B', 5, 5, 19, 19, 10.2}},
         true,
         {{5, 2, "Unstable injection at P: 3 N: 6", "Corrected Unstable injection at P: 3 N: 6", kUnstable, 0.3f,
           FuelMinStablePulse, 0.65f, 0.6f},
          {5, 19, "Lean fuel cell at P:20 N: 6", "Enriched Lean fuel cell at P:20 N: 6", kLeanTop, 0.5f,
           FuelInterpolateLoad, float(word_ms(10.2) * (19000 + 0.76 * 1000) / 19000), 10.2f}}},
    };
}

// All other base cells, and every correction, as they were.
void expect_only_base_cell_changed(const MapGrid& base_before, const MapGrid& corr_before, int n, int p) {
    EXPECT_EQ(g_datafile.injector_correction_map, corr_before);
    for (int nn = 0; nn < 20; ++nn)
        for (int pp = 0; pp < 20; ++pp)
            if (nn != n || pp != p) {
                ASSERT_EQ(g_datafile.base_fuel_map(nn, pp), base_before(nn, pp)) << "N" << nn << " P" << pp;
            }
}

// A scan of page 4 alone, on a copy of the findings: the faults it finds.
std::vector<std::string> rescan_faults() {
    const MainState saved = g_main;
    const FindingsState saved_findings = g_findings;
    scan_pages_of({4});
    std::vector<std::string> faults;
    for (int i = 0; i < g_findings.finding_total; ++i) faults.push_back(g_findings.findings[size_t(i)].fault_text);
    g_main = saved;
    g_findings = saved_findings;
    return faults;
}

TEST_F(FuelChecks, BaseFuelPageFindingsThenTweakAndUndo) {
    for (const Page4Case& c : page4_cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load_fuel_file(fuel_file(c.edits)));
        g_config.car_config.two_step_launch = c.two_step;
        scan_pages_of({4});
        const MainState& m = g_main;
        ASSERT_EQ(g_findings.finding_total, int(c.findings.size())) << g_findings.findings[0].fault_text;
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Expected& e = c.findings[i];
            expect_finding(int(i), {4, float(e.n), float(e.p), e.fault, e.tweak, e.detail, Weight::Safety, e.weight,
                                    float(e.kind)});
        }
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Expected& e = c.findings[i];
            SCOPED_TRACE("T/U on finding " + std::to_string(i) + ": " + e.fault);
            const MapGrid base_before = g_datafile.base_fuel_map, corr_before = g_datafile.injector_correction_map;
            g_ui.message_text.clear();
            igntest::press_on_finding(int(i), 'T');
            if (e.refusal) {
                EXPECT_EQ(g_findings.findings[i].status, FindingOpen);
                EXPECT_EQ(g_ui.message_text, e.refusal);
                EXPECT_EQ(g_datafile.base_fuel_map, base_before);
                continue;
            }
            EXPECT_EQ(g_findings.findings[i].status, FindingTweaked);
            EXPECT_FLOAT_EQ(g_datafile.base_fuel_map(e.n, e.p), e.base_t);
            EXPECT_LE(g_datafile.base_fuel_map(e.n, e.p), float(field_range("base_fuel_map").high));
            expect_only_base_cell_changed(base_before, corr_before, e.n, e.p);
            // Each threshold lies short of its tweak: the tweaked cell passes
            // that check now, unless the data file cannot hold a richer pulse.
            if (e.base_t < float(field_range("base_fuel_map").high)) {
                for (const std::string& f : rescan_faults()) EXPECT_NE(f, e.fault);
            }
            igntest::press_on_finding(int(i), 'U');
            EXPECT_EQ(g_findings.findings[i].status, FindingOpen);
            EXPECT_TRUE(m.key_pressed.none());
            EXPECT_FLOAT_EQ(g_datafile.base_fuel_map(e.n, e.p), e.base_u);
            expect_only_base_cell_changed(base_before, corr_before, e.n, e.p);
        }
    }
}

// Kind 1 takes the previous RPM cell as loaded or, when its own tweak made it
// richer, as tweaked (else the cell would drop from it again); undo goes back
// to the loaded value after several tweaks.
TEST_F(FuelChecks, MatchLowerRpmTakesTheRicherNeighbour) {
    ASSERT_TRUE(load_fuel_file(fuel_file({{'B', 8, 8, 10, 10, 5.5}, {'B', 9, 9, 10, 10, 5.0}})));
    // A whole scan: a U holds the export to no more findings than the file's scan.
    scan_pages_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    ASSERT_GT(g_findings.finding_total, 4);
    EXPECT_EQ(g_findings.findings[4].page, 6);
    EXPECT_EQ(g_findings.findings[0].fault_text, "Sharp drop in fuel at P: 11 N: 9");
    EXPECT_EQ(g_findings.findings[2].fault_text, "Sharp drop in fuel at P: 11 N: 10");
    MapGrid& base = g_datafile.base_fuel_map;
    igntest::press_on_finding(0, 'T');
    EXPECT_FLOAT_EQ(base(8, 10), float(0.94 * word_ms(baseline_pulse(7, 10))));
    igntest::press_on_finding(2, 'T');
    EXPECT_FLOAT_EQ(base(9, 10), float(0.94 * double(base(8, 10))));
    for (const std::string& f : rescan_faults()) EXPECT_NE(f, "Sharp drop in fuel at P: 11 N: 10");
    igntest::press_on_finding(3, 'T');  // the lean cell, interpolated over the working maps
    // Undone as loaded: the lean cell's tweak on the same cell no longer holds
    // and is undone with it.
    igntest::press_on_finding(2, 'U');
    EXPECT_FLOAT_EQ(base(9, 10), 5.0f);
    EXPECT_EQ(g_findings.findings[3].status, FindingOpen);
    EXPECT_EQ(g_ui.message_text, "Undone - 1 more tweak no longer held and was undone");
}

// Page 4's look at one finding says what its checks say of that finding, for
// every cell and check of jagged maps (cells too short for the primaries
// among them), with and without a two-step launch; nothing it does not name.
TEST_F(FuelChecks, BaseFuelFiresAsItsChecksDo) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jag(0.4, 1.6);
    for (const bool two_step : {false, true}) {
        SCOPED_TRACE(two_step ? "two-step launch" : "no two-step launch");
        std::vector<Edit> edits;
        for (int n = 0; n < 20; ++n)
            for (int p = 0; p < 20; ++p) edits.push_back({'S', n, n, p, p, jag(rng)});
        ASSERT_TRUE(load_fuel_file(fuel_file(edits)));
        g_config.car_config.two_step_launch = two_step;
        std::vector<Finding> found;
        PagePass pass;
        pass.checks_due = true;
        pass.sink = {&found, true};
        const CheckData in = working_check_data();
        base_fuel_checks(in, pass);
        int fired = 0;
        for (int check : {FuelMatchLowerRpm, FuelInterpolateLoad, FuelMinStablePulse})
            for (int n = 0; n < 20; ++n)
                for (int p = 0; p < 20; ++p) {
                    const Finding f{.page = 4, .item = float(n), .second_index = float(p), .check = check};
                    const bool raised =
                        std::any_of(found.begin(), found.end(), [&](const Finding& g) { return same_finding(g, f); });
                    EXPECT_EQ(base_fuel_fires(in, f), raised) << "check " << check << " N " << n << " P " << p;
                    fired += raised;
                }
        EXPECT_EQ(fired, int(found.size()));
        EXPECT_GT(fired, two_step ? 5 : 40);  // a two-step launch silences all but the short pulses
        for (const Finding& f : {Finding{.page = 3, .item = 5, .second_index = 5, .check = FuelMinStablePulse},
                                 Finding{.page = 4, .item = 5.5f, .second_index = 5, .check = FuelInterpolateLoad},
                                 Finding{.page = 4, .item = 20, .second_index = 5, .check = FuelInterpolateLoad},
                                 Finding{.page = 4, .item = std::nanf(""), .second_index = 5, .check = 2},
                                 Finding{.page = 4, .item = 5, .second_index = 5, .check = 0}})
            EXPECT_FALSE(base_fuel_fires(in, f));
    }
}

}  // namespace
}  // namespace fueltest
