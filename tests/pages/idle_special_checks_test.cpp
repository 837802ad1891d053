// Every check of the idling and cranking page (6) and the special functions
// page (7) as tables of cases over the clean baseline: the file edits, the car
// configuration or option, the exact findings in order, and the value of each
// finding's item after T and after U.
#include <gtest/gtest.h>

#include <functional>

#include "../support/finding_fields.h"
#include "../support/idle_special_fixture.h"

namespace idletest {
namespace {

using igntest::press_on_finding;
// Shorthand for the two finding kinds, so the case tables below stay one entry per finding.
constexpr Weight S = Weight::Safety;
constexpr Weight P = Weight::Performance;
// A one-character string of byte 248, spliced between the temperature and the C in the cranking
// tweak texts so they match the program's text byte for byte.
const std::string kDeg(1, char(248));

// One expected finding: where it sits (page, item), the three texts, its kind, weight and proposed
// value, and what the item reads once T and then U are pressed on it.
struct Expected {
    int page, item;
    std::string fault, tweak, detail;
    Weight kind;
    float weight, proposed;
    // after_u is the value the item had as loaded, since U must give back exactly what the file
    // held; after_t is the proposed value unless T is refused or the stored value differs from the
    // proposal (the alarm case stores 100 for a proposal of 90).
    float after_t, after_u;  // the item's value after T, then after U
    // T alone is refused (the value stays as loaded): the finding's check
    // would fire again on the export, with its other text.
    bool refused_alone = false;
};

// One table row: the edit runs on a fresh clean file before loading, setup runs after loading and
// before the scan, and findings must match the scan's list in the same order and count.
struct Case {
    const char* name;
    // Applied to the builder's text, so it reaches the program only through loading.
    std::function<void(DataFileBuilder&)> edit;           // the file
    // Runs on the loaded state, so it can override values the file produced or set configuration
    // and session toggles the file does not hold.
    std::function<void()> setup;                          // configuration or values, after loading
    std::vector<Expected> findings;
};

// No-op edit and no-op setup, for cases that change only the other half or nothing at all.
void as_is(DataFileBuilder&) {}
void stock() {}

// Texts of page 6.
const char* const kOutOfMap = "An out of map RPM limiter leaves your engine unprotected against self destruction";
// The three no-ISC tweak texts differ in more than the load word, so they are kept whole and
// compared character for character.
const char* const kNoIscTweakNo = "Disabled No load idle control since ISC is not being used on this car";
const char* const kNoIscTweakEl = "Disabled EL loads-on  control since ISC is not being used on this car";
const char* const kNoIscTweakAc = "Disabled A/C load-on control since ISC is not being used on this car";
const char* const kCrankDetail = "Correct cranking fuel factor improves engine starting";
// The fault text names the load as "No Load", "EL" or "A/C", while the detail texts below take a
// lower-case or longer load word, so callers pass each form separately.
std::string low_rec(const char* load) { return std::string("F/C Recovery ") + load + " RPM too low"; }
std::string no_isc_rec(const char* load) {
    return std::string("This car has its ISC disabled and needs higher ") + load +
           " F/C recovery RPM to avoid stalling on deceleration";
}
std::string dashpot_low(const char* load) {
    return std::string("Too low ") + load + " F/C recovery RPM will disable dashpot function & stall upon deceleration";
}

// Each case name starts with the numbers of the page 6 checks it drives; the first case proves the
// clean file raises nothing, so every finding below comes from its own edit or setup.
std::vector<Case> page6_cases() {
    // Writes word n of block B8; the cases use word 0 for the rev limiter, words 2, 4, 6 for the
    // no-load, EL and A/C recovery speeds and words 8, 10, 12 for the idle targets.
    auto word = [](int n, int v) { return [=](DataFileBuilder& f) { f.set_word("B8", n, v); }; };
    // Writes cranking rows of block 8E, two bytes per row, so row r lands at offset 2 * r; row 5
    // is the -30 C entry and row 0 the 80 C entry in the expected texts.
    auto crank = [](std::vector<std::pair<int, int>> rows) {
        return [=](DataFileBuilder& f) {
            for (auto [row, v] : rows) f.set_word("8E", 2 * row, v);
        };
    };
    return {
        {"clean baseline", as_is, stock, {}},
        {"1: rev limit at the highest mappable RPM is fine", word(0, 8200), stock, {}},
        {"1: one rpm above the map",
         word(0, 8201),
         stock,
         {{6, 1, "Rev limiter speed out of map range", "Corrected Rev limiter speed out of map range", kOutOfMap, S,
           12, 8200, 8200, 8201}}},
        {"1: a programmed two-step launch may rev past the map", word(0, 8201),
         [] { g_config.car_config.two_step_launch = true; }, {}},
        {"2: limiter below the last RPM cell weighs 0.03",
         word(0, 7999),
         stock,
         {{6, 1, "Rev limiter speed too low", "Corrected Rev limiter speed too low",
           "Your engine is cutting off power at a low RPM setting", S, 0.03f, 8200, 8200, 7999}}},
        {"3: a target past the cut of the unit's own limiter (decision 4)",
         [](DataFileBuilder& f) { f.set_byte("AB", 6, 16); },
         stock,
         {{6, 10, "Activate Boost cut protection", "Activated boost cut protection",
           "Current map settings have no or partly missing overboost protection", S, 12, 0, 0.75f, 0.8f}}},
        {"3: the same target with an external limiter raises nothing",
         [](DataFileBuilder& f) { f.set_byte("AB", 6, 16); },
         [] { g_config.car_config.boost_limiter = true; },
         {{7, 13, "PFC interferes with boost limiter!",
           "Increased PFC boost limiting to avoid interference with external boost limiter",
           "The PFC boost cut has to be increased so as not to interfere with the external boost limiter", P, 2,
           0.75f, 0.75f, 0.7f},
          {7, 14, "PFC interferes with boost limiter!",
           "Increased PFC boost limiting to avoid interference with external boost limiter",
           "The PFC boost cut has to be increased so as not to interfere with the external boost limiter", P, 2,
           0.75f, 0.75f, 0.7f}}},
        {"4, 5: both soft cuts asked for",
         as_is,
         [] {
             // Both toggles are session choices, not file data: each finding proposes 1 over a
             // stored 0, and U puts the 0 back.
             g_config.session_toggles.soft_rev_limiter = true;
             g_config.session_toggles.soft_boost_limiter = true;
         },
         {{6, 8, "Activate soft cut rev limiter", "Activated soft cut rev limiter",
           "Soft cut RPM limiter offers a smoother acting protection against redlining", S, 3, 0, 1, 0},
          {6, 9, "Activate soft cut boost limiter", "Activated soft cut boost limiter",
           "Soft cut boost limiter offers a smoother acting protection against overboosting", S, 3, 0, 1, 0}}},
        {"6-8, 15-17: a lightweight flywheel wants 50 rpm more idle and recovery above the dashpot",
         as_is,
         [] { g_config.car_config.flywheel_type = true; },
         {{6, 2, "No Load idle speed too low", "Corrected No load idle speed",
           "Current idling setting may result in unstable idling under no-EL load", P, 2, 850, 850, 800},
          {6, 3, "EL ON idle speed too low", "Corrected Electrical loads-on idle speed",
           "Current idling setting may result in unstable idling under EL loads on", P, 2, 900, 900, 850},
          {6, 4, "A/C Load ON idle speed too low", "Corrected A/C load-on idle speed",
           "Current idling setting may result in unstable idling under A/C load", P, 2, 950, 950, 900},
          // Raised above the idle minimum while the idle target is still
          // below it, the recovery speed would be too high.
          {6, 5, low_rec("No Load"), "Corrected " + low_rec("No Load"), dashpot_low("no load"), P, 3, 1250, 1100,
           1100, true},
          {6, 6, low_rec("EL"), "Corrected " + low_rec("EL"), dashpot_low("EL load"), P, 3, 1300, 1150, 1150, true},
          {6, 7, low_rec("A/C"), "Corrected " + low_rec("A/C"), dashpot_low("A/C load"), P, 3, 1350, 1200, 1200,
           true}}},
        {"12, 19: recovery below the dashpot band, then one above it (lows before highs)",
         [](DataFileBuilder& f) {
             // Worked number: the EL band ends at 850 + 400 = 1250, so 1300 is too high and the
             // proposal is 1250.
             f.set_word("B8", 4, 1300);  // EL load: above 850 + 400
             // Worked number: 800 + 0.8666667 x 300 = 1060, so 1000 is too low and 1100 is
             // proposed; the low finding is listed before the high one.
             f.set_word("B8", 2, 1000);  // no load: below 800 + 0.8666667 x 300
         },
         stock,
         {{6, 5, low_rec("No Load"), "Corrected " + low_rec("No Load"), dashpot_low("no load"), P, 3, 1100, 1100,
           1000},
          {6, 6, "F/C Recovery EL RPM too high", "Corrected F/C Recovery EL RPM too high",
           "Too high EL load F/C recovery RPM wil result in sticking idle", P, 3, 1250, 1250, 1300}}},
        {"9-11, 21-23: no idle valve, idle targets set and recovery below 1300",
         [](DataFileBuilder& f) { set_switch(f, 4, false); },
         [] { g_config.car_config.isc_valve_status = true; },
         {{6, 2, "Your car has no ISC", kNoIscTweakNo,
           "No load idle setting to be deleted since this car has no functional ISC", P, 1, 0, 0, 800},
          {6, 3, "Your car has no ISC", kNoIscTweakEl,
           "EL-load idle setting to be deleted since this car has no functional ISC", P, 1, 0, 0, 850},
          {6, 4, "Your car has no ISC", kNoIscTweakAc,
           "A/C load idle setting to be deleted since this car has no functional ISC", P, 1, 0, 0, 900},
          {6, 5, low_rec("No Load"), "Corrected " + low_rec("No Load"), no_isc_rec("no load"), P, 2, 1300, 1300,
           1100},
          {6, 6, low_rec("EL"), "Corrected " + low_rec("EL"), no_isc_rec("EL load"), P, 2, 1300, 1300, 1150},
          {6, 7, low_rec("A/C"), "Corrected " + low_rec("A/C"), no_isc_rec("A/C load"), P, 2, 1300, 1300, 1200}}},
        {"9-11, 21-23: no idle valve with idle targets 0 and recovery 1300 raises nothing",
         [](DataFileBuilder& f) {
             // With the idle valve switch off, recovery speeds already at 1300 and idle targets at
             // 0, every no-ISC check finds the values it would propose and stays silent.
             set_switch(f, 4, false);
             for (int n : {2, 4, 6}) f.set_word("B8", n, 1300);
             for (int n : {8, 10, 12}) f.set_word("B8", n, 0);
         },
         [] { g_config.car_config.isc_valve_status = true; },
         {}},
        {"24: a stock file's cranking rows off the reference, row 5 (-30 C) first",
         crank({{5, 27500}, {0, 2000}}),
         stock,
         {{6, 16, "Cranking fuel not optimized", "Optimized cranking fuel factor @Temp=-30" + kDeg + "C",
           kCrankDetail, P, 3, 104.2f, 104.2f, 110},
          {6, 11, "Cranking fuel not optimized", "Optimized cranking fuel factor @Temp= 80" + kDeg + "C",
           kCrankDetail, P, 3, 12, 12, 8}}},
        {"24: a modified intake takes the second reference column",
         as_is,
         [] { g_config.car_config.air_flow_mods = 1; },
         {{6, 14, "Cranking fuel not optimized", "Optimized cranking fuel factor @Temp= 10" + kDeg + "C",
           kCrankDetail, P, 3, 63, 63, 59},
          {6, 13, "Cranking fuel not optimized", "Optimized cranking fuel factor @Temp= 30" + kDeg + "C",
           kCrankDetail, P, 3, 40, 40, 32}}},
        {"25: a non-stock file is only held within 1 to 150 ms",
         crank({{1, 5000}, {5, 40000}, {0, 200}}),
         stock,
         {{6, 16, "Cranking fuel off range", "Optimized cranking fuel factor @Temp=-30" + kDeg + "C", kCrankDetail,
           P, 3, 104.2f, 104.2f, 160},
          {6, 11, "Cranking fuel off range", "Optimized cranking fuel factor @Temp= 80" + kDeg + "C", kCrankDetail,
           P, 3, 12, 12, 0.8f}}},
        {"24, 25: no primary flow is not stock and is never divided by (decision 2)",
         [](DataFileBuilder& f) {
             // Zeroing word 12 of 8D removes the primary flow; the 27500 in cranking row 5, which
             // raised a finding in the stock file, must now raise nothing because the flow is
             // never divided by.
             f.set_word("8D", 12, 0);
             f.set_word("8E", 10, 27500);
         },
         stock,
         {}},
    };
}

// The special functions page: names again carry check numbers, and the expected order is the
// page's own order, not the order of the check numbers.
std::vector<Case> page7_cases() {
    // Writes one byte of the named block; used here only to set the whole first byte of B8.
    auto byte = [](const char* id, int n, int v) { return [=](DataFileBuilder& f) { f.set_byte(id, n, v); }; };
    // Each of these texts is shared by the two findings of its case, one per boost stage.
    const char* const kLowTarget = "The sequential turbo control requires a minimum of 8psi boost to work properly";
    const char* const kPrimary =
        "The primary turbo should preferably reach the final boost target before activating the secondary unit";
    const char* const kTps = "Bad TPS threshold results in slugishness during gear shifting under boost";
    return {
        {"1: sequential control on a single turbo",
         as_is,
         [] { g_config.car_config.turbo_setup = true; },
         {{7, 8, "Your car has a Single Turbo unit",
           "Disabled sequential turbo control since this car is configured for non-sequential or single turbo "
           "operation",
           "This car is not configured for sequential twin turbos, therefore sequential turbo control must be "
           "disabled",
           S, 2, 0, 0, 1}}},
        {"2, 7: twins with sequential control off and stage 1 selected",
         [](DataFileBuilder& f) {
             // Switch 0 off on a twin setup raises the sequential-control finding, and selection
             // byte AB 2 set to 1 raises the invalid-selection finding proposing 0.
             set_switch(f, 0, false);
             f.set_byte("AB", 2, 1);
         },
         stock,
         {{7, 8, "Your car has a Twin Turbo unit",
           "Enabled sequential turbo control since this car is configured for sequential turbo operation",
           "This car is configured for sequential twin turbos, therefore sequential turbo control must be turned on",
           S, 4, 1, 1, 0},
          {7, 1, "Invalid Boost Selection", "Corrected invalid boost selection",
           "An invalid boost selection may result in wrong boost targets and possibly overboosting", S, 2, 0, 0,
           1}}},
        {"3 (D6 byte FF), 6, 7, 21: the page's order",
         [](DataFileBuilder& f) {
             // Three edits and one toggle give four findings whose listed order (9, 25, 1, 24)
             // checks the page order: duty warning, launch control, boost selection, alarm
             // threshold.
             set_switch(f, 1, false);
             f.set_byte("AB", 2, 3);
             // Word 1 of A8 at 950 reads back as 95 after U; T first stores the proposed 90.
             f.set_word("A8", 1, 950);
         },
         [] { g_config.session_toggles.two_step_requested = true; },
         {{7, 9, "No injector duty warning enabled", "Enabled injector duty warning for engine & PFC driver chip safety",
           "Early warning of excessive injector duty can save your engine & PFC injector driver chip from "
           "irreversible damage",
           S, 3, 1, 1, 0},
          {7, 25, "Enable two step launch control", "Activated Enable two step launch control",
           "Two step launch control holds the engine at a set launch RPM while waiting for the start, for "
           "repeatable drag launches",
           P, 3, 0, 1, 0},
          {7, 1, "Invalid Boost Selection", "Corrected invalid boost selection",
           "An invalid boost selection may result in wrong boost targets and possibly overboosting", S, 2, 2, 2, 3},
          {7, 24, "Excessive alarm threshold limit", "Corrected Excessive alarm threshold limit",
           "Excessive alarm threshold can drive the injectors into their non linear zone & damage the PFC driver "
           "chip without any warning!",
           S, 3, 0, 90, 95}}},
        {"4: idle ignition control off with a working idle valve",
         [](DataFileBuilder& f) { set_switch(f, 4, false); },
         stock,
         {{7, 12, "Required for smooth idle control",
           "Enabled automatic ignition timing control at idle for smoother idling",
           "This car has a functional ISC to regulate idle RPM, so turning on IG-ctrl is highly recommended for a "
           "smooth idle",
           P, 2, 1, 1, 0}}},
        {"5: idle ignition control on without an idle valve",
         byte("B8", 0, 0x40),  // the idle targets stay: page 6 asks to delete them
         [] {
             // Zeroing the loaded idle targets and putting all three recovery speeds at 1300
             // silences the page 6 checks, leaving only page 7's idle ignition finding for item
             // 12.
             g_config.car_config.isc_valve_status = true;
             g_datafile.idle_rpm_no_load = g_datafile.idle_rpm_el_load = g_datafile.idle_rpm_ac_load = 0;
             for (float* r : {&g_datafile.fc_recovery_rpm_no_load, &g_datafile.fc_recovery_rpm_el_load,
                              &g_datafile.fc_recovery_rpm_ac_load})
                 *r = 1300;
         },
         {{7, 12, "Not required for disabled ISC setups",
           "Disabled automatic ignition timing control at idle since there is no ISC",
           "This car has no functional ISC to regulate idle RPM, so IG-ctrl may be safely turned off", P, 1, 0, 0,
           1}}},
        {"9, 10: low twin targets; check 10 on stage 0, check 9 on stage 1",
         [](DataFileBuilder& f) {
             // Both twin target bytes at 10 fall below the 8 psi minimum, giving one finding per
             // item, 13 then 14, each proposing 0.55.
             f.set_byte("AB", 3, 10);
             f.set_byte("AB", 4, 10);
         },
         stock,
         {{7, 13, "Boost target below limits!", "Increased boost target above minimum requirement of 8 PSI",
           kLowTarget, P, 8, 0.55f, 0.55f, 0.5f},
          {7, 14, "Boost target below limits!", "Increased boost target above minimum requirement of 8 PSI",
           kLowTarget, P, 8, 0.55f, 0.55f, 0.5f}}},
        {"11, 12: primary targets below their twin stage",
         [](DataFileBuilder& f) {
             // Targets at 12 sit below their twin stage, so items 13 and 15 are both raised with
             // different proposals, 0.7 and 0.75.
             f.set_byte("AB", 3, 12);
             f.set_byte("AB", 5, 12);
         },
         stock,
         {{7, 13, "Primary boost target below optimal",
           "Increased primary turbo boost target for better sequential operation", kPrimary, P, 4, 0.7f, 0.7f, 0.6f},
          {7, 15, "Primary boost target below optimal",
           "Increased primary turbo boost target for better sequential operation", kPrimary, P, 4, 0.75f, 0.75f,
           0.6f}}},
        {"13: a single turbo's out-of-range selection looks at stage 3 (decision 1)",
         [](DataFileBuilder& f) {
             set_switch(f, 0, false);
             f.set_byte("AB", 2, 9);
             f.set_fuel_word(19, 16, 5000);  // 20 ms at 8000 rpm: about 105 % duty at 17000 kg/m2
         },
         [] { g_config.car_config.turbo_setup = true; },
         {{7, 16, "Boost target results in static inj", "Lowered boost target due to excessive inj duty",
           "Boost setting will be lowered to avoid excessive injector duty", S, 30, 0.6f, 0.6f, 0.75f}}},
        {"14, 15: actuator duties outside 48..80",
         [](DataFileBuilder& f) {
             // Byte 9 at 45 is under 48 and byte 10 at 85 is over 80, raising items 22 and 23 with
             // proposals 52 and 54.
             f.set_byte("AB", 9, 45);
             f.set_byte("AB", 10, 85);
         },
         stock,
         {{7, 22, "Actuator duty below limits!", "Wrong initial actuator duty",
           "Low duty can result in lazy turbo and large transition boost dips", P, 8, 52, 52, 45},
          {7, 23, "Actuator duty above limits!", "Wrong initial actuator duty",
           "Excessive duty can result in boost spikes or creep", P, 8, 54, 54, 85}}},
        {"16, 19, 20: thresholds first, then one loop over the rows from 2 down",
         [](DataFileBuilder& f) {
             f.set_byte("7D", 2, 82);  // 1.60 V
             f.set_byte("7D", 5, 85);  // 3400 rpm
         },
         [] {
             // Both engaging speed tables get 3790 in every row, just under the 3800 proposed, so
             // rows 2 and 1 (items 7 then 6) are raised after the threshold findings, each
             // weighing only 0.1.
             for (auto* a : {&g_datafile.twin_on_rpm, &g_datafile.twin_on_rpm_loaded}) *a = {3790, 3790, 3790};
         },
         {{7, 19, "Twin mode TPS threshold out of range", "Corrected Twin mode TPS threshold out of range", kTps, P,
           3, 0.996f, 0.996f, 1.6015625f},
          {7, 4, "Twin mode disangaging RPM too low", "Corrected Twin mode disangaging RPM too low",
           "A low twin mode disengaging RPM will make the car feel slugish during gear shifting under boost", P, 1,
           3600, 3600, 3400},
          {7, 7, "Twin mode engaging RPM too low", "Corrected Twin mode engaging RPM too low",
           "A low twin mode engaging RPM means that your second turbo is engaged into action before it has been "
           "spooled appropriately",
           P, 0.1f, 3800, 3800, 3790},
          {7, 6, "Twin mode engaging RPM too low", "Corrected Twin mode engaging RPM too low",
           "A low twin mode engaging RPM means that your second turbo is engaged into action before it has been "
           "spooled appropriately",
           P, 0.1f, 3800, 3800, 3790}}},
        {"16-20 are for twins only; 19, 20 need the four speeds above 2500",
         [](DataFileBuilder& f) {
             // The same TPS edit that raised item 19 for twins raises nothing here, and 2000 rpm
             // keeps the speeds from reaching checks 19 and 20.
             f.set_byte("7D", 2, 82);
             f.set_byte("7D", 4, 50);  // 2000 rpm: the transition is locked
         },
         [] { g_config.car_config.turbo_setup = true, g_datafile.special_function_on[0] = 0; },
         {}},
        {"21: an alarm at 120 % is shown, then stored as 100",
         [](DataFileBuilder& f) { f.set_word("A8", 1, 1200); },
         stock,
         {{7, 24, "Excessive alarm threshold limit", "Corrected Excessive alarm threshold limit",
           "Excessive alarm threshold can drive the injectors into their non linear zone & damage the PFC driver "
           "chip without any warning!",
           S, 3, 0, 90, 100}}},
    };
}

// Drives a table of cases through load, scan, finding comparison and a T/U round trip on each
// finding.
class IdleSpecialChecks : public igntest::PageTest {
protected:

    static void run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case starts from a fresh clean file, so no edit leaks into the next case.
            DataFileBuilder f = clean_file();
            c.edit(f);
            ASSERT_TRUE(igntest::load_ignition_file(f.text()));
            // Setup runs after loading so its values win over what the file produced, and before
            // the scan so the checks see them.
            c.setup();
            scan_idle_special();
            // On a count mismatch the first finding's fault text is printed to show what the scan
            // raised instead.
            ASSERT_EQ(g_findings.finding_total, int(c.findings.size())) << g_findings.findings[0].fault_text;
            for (size_t i = 0; i < c.findings.size(); ++i) {
                const Expected& e = c.findings[i];
                // The item goes in as a float with 0 as the third field, matching the finding
                // record's layout.
                expect_finding(int(i), {e.page, float(e.item), 0, e.fault, e.tweak, e.detail, e.kind, e.weight,
                                        e.proposed});
            }
            // The round trips run only after every finding has been compared, in list order; each
            // U gives back the loaded value, so the next finding's T starts from the file as
            // loaded.
            for (size_t i = 0; i < c.findings.size(); ++i) {
                const Expected& e = c.findings[i];
                SCOPED_TRACE(e.fault);
                press_on_finding(int(i), 'T');
                EXPECT_FLOAT_EQ(item_value(e.page, e.item), e.after_t);
                // A refused T leaves the finding open with the refusal message, and U is skipped
                // since nothing changed.
                if (e.refused_alone) {
                    EXPECT_EQ(g_findings.findings[i].status, FindingOpen);
                    EXPECT_EQ(g_ui.message_text, "Not possible - the file cannot hold a value that mends this");
                    continue;
                }
                // A T that went through marks the finding tweaked, and U must both reopen it and
                // restore the loaded value.
                EXPECT_EQ(g_findings.findings[i].status, FindingTweaked);
                press_on_finding(int(i), 'U');
                EXPECT_EQ(g_findings.findings[i].status, FindingOpen);
                EXPECT_FLOAT_EQ(item_value(e.page, e.item), e.after_u);
            }
        }
    }
};

// The idling and cranking page's table of cases.
TEST_F(IdleSpecialChecks, IdlingPageFindingsThenTweakAndUndo) { run(page6_cases()); }

// The special functions page's table of cases.
TEST_F(IdleSpecialChecks, SpecialFunctionsPageFindingsThenTweakAndUndo) { run(page7_cases()); }

}  // namespace
}  // namespace idletest
