// Every check of the acceleration enrichment page (9): one table of cases
// over the clean baseline (stock air flow, or modification 6) with the exact
// findings in order and T and U on each, and one table of the TPS-dot checks
// on decoded values for every air flow setting.
#include <gtest/gtest.h>

#include <functional>

#include "config/config_state.h"
#include "../support/factor_fixture.h"
#include "../support/finding_fields.h"
#include "pages/pages_state.h"

namespace factortest {
namespace {

// Description expected on findings for items below 21; kD2, the high-load text, is expected from
// item 21 onward.
const char* const kD1 = "This entry may negatively affect your drivablility during acceleration";
const char* const kD2 = "This entry may negatively affect your drivablility during acceleration at high loads";

// One expected finding: the weight and proposed value are compared against the scan's output, and
// loaded is the value as decoded from the file.
struct Expected {
    int item;  // the finding's second index
    std::string fault;
    float weight;
    float proposed;
    float loaded;  // the value after U
};

// The edits and the air_flow setting build the test file; findings are listed in the exact order
// the scan of page 9 must produce them.
struct Case {
    const char* name;
    std::vector<Edit> edits;
    int air_flow;
    std::vector<Expected> findings;
};

// Maps a fault to the tweak text the finding must carry. The two power-enrichment faults have
// their own wording; every other fault gets "Corrected " prepended, e.g. kRpm gives "Corrected
// Incorrect AE generator RPM".
std::string tweak_text(const std::string& fault) {
    if (fault == "TPSV table not optimized") return "Optimized TPSV entry for power enrichment";
    if (fault == "Enrichment factor not optimized") return "Optimized enrichment factor entry for power enrichment";
    return "Corrected " + fault;
}

// Fault texts shared by several cases; each must match the finding's fault_text exactly.
const std::string kRpm = "Incorrect AE generator RPM", kHigh = "AE generator PW too high",
                  kLow = "AE generator PW too low", kDecay = "Bad EA pulse decay duration",
                  kThreshold = "Bad TPS dot AE threshold", kTpsv = "TPSV table not optimized",
                  kPe = "Enrichment factor not optimized";

// Item numbers follow element(): an edit to row r of ae_rpm is item 6+r, so rpm rows 0 and 4 give
// items 6 and 10, with 10 reported first. Loaded values are what the file stores and decodes back,
// e.g. a threshold of 6 reloads as 31*50/256.
std::vector<Case> cases() {
    return {
        {"clean stock baseline", {}, 0, {}},
        {"clean baseline for air flow 6", {}, 6, {}},
        {"1: rows in another order, one finding per differing row",
         {ae_rpm(0, 1000), ae_rpm(4, 5000)},
         0,
         {{10, kRpm, 2, 1000, 5000}, {6, kRpm, 2, 5000, 1000}}},
        {"2-7 rows 4..0, upper before lower; 8 targets row 4's proposal (2.0, not 1.9)",
         {ae_pw(1, 7.4), ae_pw(2, 8.6), ae_pw(3, 7.9), ae_pw(4, 5.9)},
         0,
         {{15, kLow, 2, 6, 5.9f},
          {14, kLow, 2, 8, 7.9f},
          {13, kHigh, 2, 8.5f, 8.6f},
          {12, kLow, 2, 7.5f, 7.4f},
          {20, kDecay, 2, 2.0f, 2.9f}}},
        {"2, 3: a row at its limits passes; above them fails",
         {ae_pw(0, 8.004), ae_pw(3, 9.2)},
         0,
         {{14, kHigh, 2, 9, 9.2f}, {11, kHigh, 2, 8, 8.004f}}},
        {"8: the decay meets the proposed pulse width of the same scan",
         {ae_pw(0, 10), ae_decay(0, 1.1)},
         0,
         {{11, kHigh, 2, 8, 10}}},
        {"8: and is proposed from it",
         {ae_pw(0, 10), ae_decay(0, 1.9)},
         0,
         {{11, kHigh, 2, 8, 10}, {16, kDecay, 2, 1.1f, 1.9f}}},
        {"8: a decay of 0", {ae_decay(1, 0)}, 0, {{17, kDecay, 2, 1.1f, 0}}},
        {"8: targets grow with the air flow", {ae_decay(4, 0.7)}, 6, {{20, kDecay, 2, 0.9f, 0.7f}}},
        {"9-11: thresholds for stock air flow, slow row first",
         {tps_threshold(2, 6), tps_threshold(1, 10), tps_threshold(0, 30)},
         0,
         {{5, kThreshold, 2, 3.92f, 31 * 50 / 256.0f},
          {4, kThreshold, 2, 7.24f, 51 * 50 / 256.0f},
          {3, kThreshold, 2, 20.12f, 154 * 50 / 256.0f}}},
        {"12 weight grows with the error; 13, 14",
         {tps_factor(2, 50), tps_factor(1, 80), tps_factor(0, 90)},
         0,
         {{2, "Invalid TPS dot AE factor", 8.04f, 9.8f, 50},
          {1, "Invalid TPS dot AE factor", 2, 89.8f, 205 / 2.56f},
          {0, "Invalid TPS dot AE factor", 2, 100, 230 / 2.56f}}},
        {"12 with air flow 6", {tps_factor(2, 50)}, 6, {{2, "Invalid TPS dot AE factor", 2, 40, 50}}},
        {"15 for all rows before 16",
         {pe_factor(5, 101), pe_tps(1, 0.7)},
         0,
         {{22, kTpsv, 2, 3.984f / 5, 179 / 256.0f}, {32, kPe, 2, 100, 129 / 1.28f}}},
        {"16 with air flow 6 (target 106.25)", {pe_factor(0, 100.78125)}, 6, {{27, kPe, 2, 106.25f, 129 / 1.28f}}},
    };
}

// Fixture type only; all setup comes from igntest::PageTest.
class AccelEnrichmentChecks : public igntest::PageTest {};

// Maps the 33 item indices onto the data-file arrays: 0-2 factor, 3-5 threshold, 6-10 rpm, 11-15
// max pulse width, 16-20 decay, 21-26 PE TPS fraction, 27-32 PE factor. For example, item 22 is
// pe_tps_fraction[1]. It returns a reference so the live value can be read after a tweak or undo.
float& element(int item) {
    DataFileState& d = g_datafile;
    if (item >= 27) return d.pe_factor_pct[size_t(item - 27)];
    if (item >= 21) return d.pe_tps_fraction[size_t(item - 21)];
    if (item >= 16) return d.ae_decay_ms[size_t(item - 16)];
    if (item >= 11) return d.ae_max_pw_ms[size_t(item - 11)];
    if (item >= 6) return d.ae_rpm[size_t(item - 6)];
    if (item >= 3) return d.tps_dot_threshold[size_t(item - 3)];
    return d.tps_dot_ae_factor_pct[size_t(item)];
}

// Snapshot of items 0 to 32 in index order, handed to tweak_and_undo_each.
std::vector<float> all_values() {
    std::vector<float> v;
    for (int item = 0; item <= 32; ++item) v.push_back(element(item));
    return v;
}

TEST_F(AccelEnrichmentChecks, EveryCheckFindingsThenTweakAndUndo) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // The file is built from the case's edits and air flow; the next assertion confirms the
        // setting came through the load.
        ASSERT_TRUE(load_ignition_file(factor_file(c.edits, c.air_flow).text()));
        ASSERT_EQ(g_config.car_config.air_flow_mods, c.air_flow);
        scan_page(9);
        // On a count mismatch the message prints the first finding's fault text.
        ASSERT_EQ(g_findings.finding_total, int(c.findings.size())) << g_findings.findings[0].fault_text;
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Expected& e = c.findings[i];
            // Findings belong to page 9 with first index 0 and the item as the second index; all
            // use the Performance weight class.
            expect_finding(int(i), {9, 0, float(e.item), e.fault, tweak_text(e.fault), e.item >= 21 ? kD2 : kD1,
                                    Weight::Performance, e.weight, e.proposed});
        }
        // After each tweak the element must equal the proposed value exactly; after the undo it
        // must return to the loaded value within float tolerance.
        tweak_and_undo_each(
            c.findings.size(), all_values,
            [&](size_t i) { EXPECT_EQ(element(c.findings[i].item), g_findings.findings[i].proposed_value); },
            [&](size_t i) { EXPECT_FLOAT_EQ(element(c.findings[i].item), c.findings[i].loaded); });
    }
}

// The TPS-dot checks on decoded values: thresholds in V/s and factors in %
// (slow row 2, middle 1, fast 0); the findings as (item, proposal, weight).
TEST_F(AccelEnrichmentChecks, TpsDotTargetsFollowTheAirFlow) {
    // Arrays are indexed fast 0, middle 1, slow 2.
    struct Found {
        int item;
        float proposed, weight;
    };
    struct TpsCase {
        const char* name;
        int air_flow;
        std::array<float, 3> threshold, factor;
        std::vector<Found> findings;
    };
    // Boundary pairs pin the rules: 19.8 % passes, while 19.6 % fails with proposal 20 and weight
    // 0.08; at air flow 7, 0.78125 V/s passes and 0.390625 fails.
    const TpsCase tps_cases[] = {
        {"stock targets met", 0, {20.12f, 7.24f, 3.92f}, {100, 89.8f, 9.8f}, {}},
        {"air flow 7: 0.0195 V/t passes", 7, {20.12f, 4.88f, 0.78125f}, {100, 89.8f, 40}, {}},
        {"air flow 7: 0.0098 V/t fails", 7, {20.12f, 4.88f, 0.390625f}, {100, 89.8f, 40}, {{5, 0.8f, 2}}},
        {"each air flow's middle and slow targets", 3, {20.12f, 7.24f, 3.92f}, {100, 89.8f, 30},
         {{5, 3.32f, 2}, {4, 6.44f, 2}}},
        {"air flow 4", 4, {20.12f, 6.04f, 2.72f}, {100, 89.8f, 30}, {}},
        {"air flow 5", 5, {20.12f, 5.68f, 2.16f}, {100, 89.8f, 30}, {}},
        {"fast threshold 0.06 V/t off", 0, {22.6f, 7.24f, 3.92f}, {100, 89.8f, 9.8f}, {{3, 20.12f, 2}}},
        {"19.8 % is 0.2 from a multiple of 10", 1, {20.12f, 7.24f, 3.92f}, {100, 89.8f, 19.8f}, {}},
        {"19.6 % is not", 1, {20.12f, 7.24f, 3.92f}, {100, 89.8f, 19.6f}, {{2, 20, 0.08f}}},
        {"slow factor outside its range", 2, {20.12f, 7.24f, 3.92f}, {100, 89.8f, 40}, {{2, 30, 2}}},
        {"middle factor 95.3 % is above 95", 0, {20.12f, 7.24f, 3.92f}, {100, 95.3f, 9.8f}, {{1, 89.8f, 2}}},
    };
    for (const TpsCase& c : tps_cases) {
        SCOPED_TRACE(c.name);
        // The default file is loaded and its air flow and TPS arrays are then overwritten in
        // memory, so the check sees these exact decoded values without any file round trip.
        ASSERT_TRUE(load_ignition_file(factor_file().text()));
        g_config.car_config.air_flow_mods = c.air_flow;
        g_datafile.tps_dot_threshold = c.threshold;
        g_datafile.tps_dot_ae_factor_pct = c.factor;
        // Reset so that only this check's findings are counted; this counter is separate from
        // finding_total used by the scan test.
        g_findings.finding_count = 0;
        PagePass pass;
        // A fresh PagePass with checks_due and sink.open set; check_tps_dot_table is called
        // directly instead of scanning the whole page.
        pass.checks_due = pass.sink.open = true;
        check_tps_dot_table(pass);
        ASSERT_EQ(g_findings.finding_count, int(c.findings.size())) << g_findings.findings[0].fault_text;
        for (size_t i = 0; i < c.findings.size(); ++i) {
            EXPECT_EQ(g_findings.findings[i].second_index, float(c.findings[i].item));
            EXPECT_FLOAT_EQ(g_findings.findings[i].proposed_value, c.findings[i].proposed);
            // The weight comes from performance_weight on the stored finding, so fractional
            // weights such as 0.08 can be compared within 1e-6.
            EXPECT_NEAR(performance_weight(g_findings.findings[i]), c.findings[i].weight, 1e-6);
        }
    }
}

}  // namespace
}  // namespace factortest
