// Every check of the fuel injectors page (14) as one table of cases over the
// clean baseline: the words, lags, overlaps or cranking pulses changed, the
// car configuration, the exact findings in order, then T and U on each
// finding with the injector words, the overlaps and the rescale request after
// each.
#include <gtest/gtest.h>

#include <functional>

#include "../support/finding_fields.h"
#include "config/config_state.h"
#include "injector_fixture.h"
#include "pages/pages_state.h"

namespace injtest {
namespace {

// Detail texts that expect_finding compares with each finding's detail word for word; a change of
// wording in the page shows up here as a failed case.
const char* const kScalingDetail =
    "Wrong scaling will adversely affect many other tables resulting in problematic starting, and wrong fuel "
    "compensation";
const char* const kBiasDetail = "Incorrect rear to front injection bias can result in damage to rear rotor";
const char* const kPrimaryLagDetail =
    "Proper electrical lag compensation is very important so that the primary injectors spray the correct amount "
    "of fuel";
const char* const kSecondaryLagDetail =
    "Proper electrical lag compensation is very important so that the secondary injectors spray the correct "
    "amount of fuel";
const char* const kStockLagDetail =
    "APEXi has internally compensated for the electrical lag of stock injectors, so no extra lag is required";
const char* const kFlowDetail =
    "PFC cannot work properly if secondary injectors flow rate is set equal to or lower than that of the primaries";
const char* const kStagingDetail =
    "Wrong injector staging will create havoc during injector transition and can result in dangerously high knock";
const char* const kHighPulseDetail =
    "Too high turn-on injection amount may result in a temporary overly rich mixture when the secondary injectors "
    "come online";
const char* const kLowPulseDetail =
    "Current pulse width limit allows your injectors to operate within their non-linear zone";
const char* const kLongOverlapDetail = "Unnecessarily long injector overlap is of no benefit";
const char* const kShortOverlapDetail =
    "Too short injector overlap may temporarily lean out your fuel during injector transition";

// Fault texts shared by several cases; the expected tweak texts are built from them by prefixing
// "Corrected ", "Adjusted ..." or "Deleted ... - ".
const std::string kNoLag = "No electrical lag compensation", kNotRequired = "Not required for stock injectors";
const std::string kStaging = "Wrong injector staging";

// Only S selects Weight::Safety in the check below; P and None both pass Weight::Performance, so a
// None finding differs from a P finding only by the weight of 0 its case lists.
enum Kind { S, P, None };  // None: the staging finding without any weight (type "P", weight 0)

// One expected finding, in the order the scan must produce it. Its item is both the page's item
// number and the key that picks which stored value after_t is compared with.
struct Expected {
    int item;
    std::string fault, tweak;
    const char* detail;
    Kind kind;
    float weight;
    // The proposed value the finding must carry, passed to expect_finding as the last field.
    float proposed;
    float after_t;      // the word (items 2..9), word 0 (items 0, 1) or overlap (10..12) after T
    float after_t1 = 0;  // word 1 after T (items 0, 1)
};

// One scenario: edits laid over the clean baseline, an optional setup, and the complete ordered
// list of findings page 14 must report for it.
struct Case {
    const char* name;
    // Applied by injector_file in order after the baseline is written, so a later edit of the same
    // byte or word wins.
    std::vector<Edit> edits;
    std::function<void()> setup;  // car configuration or option, after loading
    std::vector<Expected> findings;
};

// Setup that changes nothing, for cases whose faults come only from the file's bytes.
void stock() {}

std::vector<Case> cases() {
    // Scaling case arithmetic: 199 × 163.84 = 32604.16 and 201 × 163.84 = 32931.84, so T leaves
    // words 0 and 1 as floats next to the baseline's 32604 and 32932, not as the edited 36000.
    return {
        {"clean baseline", {}, stock, {}},
        {"scaling: both factors at 110 % for 550 cc/min primaries; the bias check is suppressed",
         {word(0, 36000), word(1, 36000)},
         stock,
         {{0, "Wrong primary injector scaling", "Corrected Wrong primary injector scaling", kScalingDetail, S, 20, 0,
           float(199 * 163.84), float(201 * 163.84)}}},
        {"no scaling test with cranking pulses not stock: the bias split keeps the average factor",
         {word(0, 36000), word(1, 36000), {"8E", 0, 2750, true}},
         stock,
         {{1, "Wrong rear to front rotor bias", "Corrected Wrong rear to front rotor bias", kBiasDetail, S, 40, 0,
           float(2186 * 16.384), float(2208 * 16.384)}}},
        {"bias target 0 without heat shields",
         {},
         [] { g_config.car_config.turbo_heat_shields = true; },
         {{1, "Wrong rear to front rotor bias", "Corrected Wrong rear to front rotor bias", kBiasDetail, S, 40, 0,
           32768, 32768}}},
        {"rear rotor protection keeps the 1 % target",
         {},
         [] {
             // Both flags are set in the same setup; with them together the case expects no bias
             // finding, unlike the heat-shields-only case before it, which proposes a 0 target.
             g_config.car_config.turbo_heat_shields = true;
             g_config.session_toggles.rear_rotor_protection = true;
         },
         {}},
        {"1750 cc/min together on the stock intake keep the 1 % target",
         {word(7, 1200), word(3, 32793), word(5, 32793), word(9, 175)},
         [] { g_config.car_config.turbo_heat_shields = true; },
         {}},
        {"primary lag table not stock: an adjustment below the target is raised, one equal to it passes",
         {primary_lag_14v(190), word(4, 32773)},
         stock,
         {{2, kNoLag, "Adjusted primary injector electrical lag compensation", kPrimaryLagDetail, S, 3, 32773,
           32773}}},
        {"primaries above 850 cc/min get no primary lag finding; the rear secondaries follow the front word",
         {word(0, 19988), word(1, 20152), word(6, 900), word(7, 1000), primary_lag_14v(200), secondary_lag_14v(200), word(4, 32800), word(9, 175),
          overlap(2, 3)},
         stock,
         {{3, kNoLag, "Adjusted secondary injector electrical lag compensation", kSecondaryLagDetail, S, 3, 32783,
           32783},
          {5, "Inadequate lag adjustment", "Corrected Inadequate lag adjustment", kSecondaryLagDetail, S, 2, 32783,
           32783}}},
        {"stock injectors with their stock lag tables need no adjustment",
         {word(2, 32800), word(3, 32780), word(4, 32800), word(5, 32780)},
         stock,
         {{2, kNotRequired, "Deleted primary injector electrical lag - " + kNotRequired, kStockLagDetail, P, 1, 32768,
           32768},
          {3, kNotRequired, "Deleted secondary injector electrical lag - " + kNotRequired, kStockLagDetail, P, 1,
           32768, 32768},
          {4, kNotRequired, "Deleted primary injector electrical lag - " + kNotRequired, kStockLagDetail, P, 1, 32768,
           32768},
          {5, kNotRequired, "Deleted secondary injector electrical lag - " + kNotRequired, kStockLagDetail, P, 1,
           32768, 32768}}},
        {"the rear secondaries' rule reads the front word: a front word at its target clears both",
         {secondary_lag_14v(200), word(3, 32778)},
         stock,
         {}},
        {"equal flows pass",
         {word(6, 560), word(7, 560), secondary_lag_14v(200), word(3, 32773), word(5, 32773)},
         stock,
         {}},
        {"secondaries below the primaries: the tweak makes them equal",
         {word(6, 560), word(7, 555), secondary_lag_14v(200), word(3, 32773), word(5, 32773)},
         stock,
         {{7, "Invalid secondary injectors flow rate", "Corrected Invalid secondary injectors flow rate", kFlowDetail,
           S, 40, 560, 560}}},
        {"staging at 35 % with a positive margin: performance 2",
         {word(8, 350)},
         stock,
         {{8, kStaging, "Corrected " + kStaging, kStagingDetail, P, 2, 30, 300}}},
        {"staging at 10 % with a margin of -0.1 ms: safety 60",
         {word(8, 100)},
         stock,
         {{8, kStaging, "Corrected " + kStaging, kStagingDetail, S, 60, 30, 300}}},
        {"staging at 15 % with a margin of exactly 0: no weight",
         {word(8, 150)},
         stock,
         {{8, kStaging, "Corrected " + kStaging, kStagingDetail, None, 0, 30, 300}}},
        {"minimum secondary pulse too high",
         {word(9, 200)},
         stock,
         {{9, "High turn-on secondary Inj amount", "Corrected High turn-on secondary Inj amount", kHighPulseDetail, S,
           2, 0, 150}}},
        {"minimum secondary pulse too low",
         {word(9, 100)},
         stock,
         {{9, "No unstable injection protection", "Corrected No unstable injection protection", kLowPulseDetail, S, 4,
           0, 150}}},
        {"overlap rows from the highest load down; row 2 held at 7",
         {overlap(0, 8), overlap(1, 1), overlap_pim(2, 255), overlap(2, 8)},
         stock,
         {{12, "Too long injector overlap event", "Corrected Too long injector overlap event", kLongOverlapDetail, S, 2,
           7, 7},
          {11, "Too abrupt injector overlap event", "Corrected Too abrupt injector overlap event",
           kShortOverlapDetail, S, 3, 2, 2},
          {10, "Too long injector overlap event", "Corrected Too long injector overlap event", kLongOverlapDetail, S, 2,
           3, 3}}},
        {"overlap targets at no load: at least 3, 2 and 1",
         {overlap_pim(0, 0), overlap_pim(1, 0), overlap_pim(2, 0), overlap(2, 0)},
         stock,
         {{12, "Too abrupt injector overlap event", "Corrected Too abrupt injector overlap event",
           kShortOverlapDetail, S, 3, 1, 1}}},
    };
}

// Reuses the ignition page fixture, so loading, scanning and pressing keys on findings work as in
// the ignition page tests.
class InjectorChecks : public igntest::PageTest {};

// Runs every case in one test: load the edited baseline, apply the setup, scan page 14, match the
// findings field by field, then press T and U on each finding and compare the injector words,
// overlaps and rescale flag with what is expected.
TEST_F(InjectorChecks, EveryCheckFindingsThenTweakAndUndo) {
    // Cases run one after another in the same fixture; each load replaces the previous file, so a
    // case does not start from the edits of the one before.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load_injector_file(injector_file(c.edits).text()));
        // Runs after the load and before the scan, so the checks read the case's configuration
        // rather than what the load left.
        c.setup();
        // Only page 14 is scanned, so findings of other pages cannot appear in the count.
        scan_pages_of({14});
        const DataFileState& d = g_datafile;
        // The count is asserted before the loops because both index findings by the expected list.
        ASSERT_EQ(g_findings.finding_total, int(c.findings.size())) << g_findings.findings[0].fault_text;
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Expected& e = c.findings[i];
            expect_finding(int(i), {14, float(e.item), 0, e.fault, e.tweak, e.detail,
                                    e.kind == S ? Weight::Safety : Weight::Performance, e.weight, e.proposed});
        }
        // A second loop, so every finding is matched against the untouched scan before any tweak
        // changes the data.
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Expected& e = c.findings[i];
            SCOPED_TRACE("T/U on finding " + std::to_string(i) + ": " + e.fault);
            // Copies of the current data; only the finding's target is then replaced. Because each
            // finding's U below restores the loaded data, these copies equal the loaded values on
            // every pass.
            std::array<float, 10> words = d.injector_data;
            std::array<float, 3> overlaps = d.injector_overlap;
            // Items 0 and 1 (scaling and bias) both rewrite words 0 and 1, so both expected words
            // are set.
            if (e.item <= 1) {
                words[0] = e.after_t;
                words[1] = e.after_t1;
            } else if (e.item <= 9) {
                // Items 2 to 9 each own the word of their own index, e.g. item 8 (staging) expects
                // word 8 to become 300.
                words[size_t(e.item)] = e.after_t;
            } else {
                // Items 10 to 12 are overlap rows 0 to 2, e.g. item 12 checks overlaps[2].
                overlaps[size_t(e.item - 10)] = e.after_t;
            }
            press_on_finding(int(i), 'T');
            EXPECT_EQ(g_findings.findings[i].status, FindingTweaked);
            // Whole arrays are compared, so a tweak that touches any word or overlap other than
            // its target fails here.
            EXPECT_EQ(d.injector_data, words);
            EXPECT_EQ(d.injector_overlap, overlaps);
            // Only the scaling finding asks for a rescale; a bias tweak changes the same two words
            // without setting the flag.
            EXPECT_EQ(g_pages.injector_rescale_pending, e.item == 0);
            press_on_finding(int(i), 'U');
            EXPECT_EQ(g_findings.findings[i].status, FindingOpen);
            // U must restore every word and overlap to the loaded copies, not only the finding's
            // target.
            EXPECT_EQ(d.injector_data, d.injector_data_loaded);
            EXPECT_EQ(d.injector_overlap, d.injector_overlap_loaded);
            // Undo also withdraws the rescale request, so the next finding's T starts with the
            // flag clear.
            EXPECT_FALSE(g_pages.injector_rescale_pending);
        }
    }
}

}  // namespace
}  // namespace injtest
