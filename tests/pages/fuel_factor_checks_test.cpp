// Every check of the fuel factor tables page (8) as one table of cases over
// the clean baseline: the bytes changed, the car configuration, the exact
// findings in order, then T and U on each finding with the table value and
// the warm-up merge requests after each.
#include <gtest/gtest.h>

#include <functional>

#include "config/config_state.h"
#include "../support/factor_fixture.h"
#include "../support/finding_fields.h"
#include "pages/pages_state.h"

namespace factortest {
namespace {

// One character of code 248, placed between the temperature and the C in every expected tweak text
// that warm and air build.
const std::string kDeg(1, char(248));
// The detail texts are compared exactly with what the page reports, so any change in the page's
// wording must be copied here word for word.
const char* const kIdleHighDetail = "Too much compensation at idle hurts idling after heat soak";
const char* const kIdleLowDetail = "Not enough compensation for proper cold engine fuel mixture combustion";
const char* const kBoostHighDetail = "Too much compensation results in overly rich mixture while driving";
const char* const kBoostLowDetail = "Not enough compensation results in misfires during engine warm-up";
const char* const kRatioHighDetail =
    "Too much compensation results in overly rich mixture while driving during warmup";
const char* const kRatioLowDetail =
    "Too little compensation results in overly lean mixture while driving during warmup";
const char* const kOperatingDetail =
    "No compensation factor must be applied after engine reaches its operating temperature";
const char* const kFuel2Detail = "Wrong fuel temperature compensation will negatively impact all you fuel map cells";
const char* const kFuel1Detail =
    "Wrong fuel temperature compensation will lean out your fuel mixture when fuel gets warmer";
const char* const kFuel0Detail =
    "Wrong fuel temperature compensation will lean out your fuel mixture when fuel gets hotter";
const char* const kNoSensorDetail = "This car has no fuel temperature sensor, so this entry is not required";
const char* const kAirDetail = "Correct air temperature compensation keeps the tune stable throughout all seasons";

// Short aliases that keep each expected finding on one line of the case table.
constexpr Weight S = Weight::Safety;
constexpr Weight P = Weight::Performance;

// One expected finding. Item picks the table as column() maps it: 1 and 2 are the two water
// columns, 4 is the air column and any other value is the fuel factors. Row indexes that table.
struct Expected {
    int item, row;
    std::string fault, tweak, detail;
    Weight kind;
    float weight;
    // The value that column(item)[row] must hold right after T.
    float proposed;
    // Loaded values are written in 1/256 steps where the edit is not exact. Fuel factor 1.05 gives
    // 268.8, which is held as 269/256.
    float loaded;  // the value after U
};

// A scenario: edits to the baseline file, a setup run on the loaded state, and every finding page
// 8 must report, in report order.
struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::function<void()> setup;  // car configuration, after loading
    std::vector<Expected> findings;
};

// Setup that changes nothing, so the car configuration stays as it was loaded.
void stock() {}

// Positive temperatures are passed with a leading space, such as " 10" against "-30". So
// warm(kIdleHigh, " 10") expects "Corrected Too high idling water temp factor @Temp= 10", then
// kDeg and "C".
std::string warm(const std::string& fault, const char* temp) { return "Corrected " + fault + " @Temp=" + temp + kDeg + "C"; }
std::string air(const char* temp) { return "Optimized air temp factor @Temp=" + std::string(temp) + kDeg + "C"; }

const std::string kIdleHigh = "Too high idling water temp factor", kIdleLow = "Too low idling water temp factor";
const std::string kBoostHigh = "Too high on-boost water temp factor", kBoostLow = "Too low on-boost water temp factor";
const std::string kOperating = "Must be 1.0 at operating temperature";
const std::string kWrongFuel = "Wrong fuel temperature compensation";

// The first case must give no finding, so every other case shows only what its edits cause. Within
// one check, the expected order lists higher rows first, for example row 5 (-30) before row 4
// (-10).
std::vector<Case> cases() {
    return {
        {"clean baseline", {}, stock, {}},
        {"1: too high idling factor at 10 C; a factor of exactly 3 passes",
         {warm_low(3, 3.5), warm_low(4, 3), warm_high(4, 3)},
         stock,
         {{1, 3, kIdleHigh, warm(kIdleHigh, " 10"), kIdleHighDetail, P, 2, 1.40625f, 3.5f}}},
        {"1-4: all six tests of row 5 before row 4",
         {warm_low(5, 0.9375), warm_high(5, 3.5), warm_high(4, 0.96875), warm_low(4, 3.5)},
         stock,
         {{1, 5, kIdleLow, warm(kIdleLow, "-30"), kIdleLowDetail, S, 2, 2.03125f, 0.9375f},
          {2, 5, kBoostHigh, warm(kBoostHigh, "-30"), kBoostHighDetail, P, 2, 2.078125f, 3.5f},
          {1, 4, kIdleHigh, warm(kIdleHigh, "-10"), kIdleHighDetail, P, 2, 1.703125f, 3.5f},
          {2, 4, kBoostLow, warm(kBoostLow, "-10"), kBoostLowDetail, S, 2, 1.75f, 0.96875f}}},
        {"5: on-boost factor too far above the idling one at 30 C (ratio 1.125 > 1.1024)",
         {warm_low(2, 1.25), warm_high(2, 1.40625)},
         stock,
         {{2, 2, kBoostHigh, warm(kBoostHigh, " 30"), kRatioHighDetail, P, 2, 1.325f, 1.40625f}}},
        {"5: a ratio of 1.075 passes", {warm_low(2, 1.25), warm_high(2, 1.34375)}, stock, {}},
        {"6: on-boost factor below the idling one (ratio 0.95)",
         {warm_low(2, 1.25), warm_high(2, 1.1875)},
         stock,
         {{2, 2, kBoostLow, warm(kBoostLow, " 30"), kRatioLowDetail, P, 2, 1.25f, 1.1875f}}},
        {"6, 7, 8: rows 5 then 1, then the operating temperature of both columns",
         {warm_high(1, 1.0), warm_high(5, 2.0), warm_low(0, 1.0625), warm_high(0, 0.984375)},
         stock,
         {{2, 5, kBoostLow, warm(kBoostLow, "-30"), kRatioLowDetail, P, 2, 2.03125f, 2.0f},
          {2, 1, kBoostLow, warm(kBoostLow, " 50"), kRatioLowDetail, P, 2, 1.078125f, 1.0f},
          {1, 0, kOperating, "Corrected idling water temp compensation - " + kOperating, kOperatingDetail, S, 5, 1,
           1.0625f},
          {2, 0, kOperating, "Corrected on-boost water temp compensation - " + kOperating, kOperatingDetail, S, 5, 1,
           0.984375f}}},
        {"9, 11 with the sensor; a point of exactly 30 C is not checked by 10",
         {fuel_factor(2, 1.0625), fuel_point(1, 30), fuel_factor(1, 1.1), fuel_factor(0, 1.0)},
         stock,
         {{3, 2, kWrongFuel, "Corrected " + kWrongFuel, kFuel2Detail, S, 1, 1, 1.0625f},
          {3, 0, kWrongFuel, "Corrected " + kWrongFuel, kFuel0Detail, S, 1, 1.04f, 1}}},
        {"10: factor outside 1.01..1.03 at 40 C",
         {fuel_factor(1, 1.05)},
         stock,
         {{3, 1, kWrongFuel, "Corrected " + kWrongFuel, kFuel1Detail, S, 1, 1.02f, 269 / 256.0f}}},
        {"12: sensor deleted: every factor other than 1",
         {},
         [] { g_config.car_config.fuel_rail_temp_sensor = true; },
         {{3, 1, "No sensor : no Inj factor required", "Deleted fuel temp compensation since sensor is not present",
           kNoSensorDetail, P, 1, 1, 261 / 256.0f},
          {3, 0, "No sensor : no Inj factor required", "Deleted fuel temp compensation since sensor is not present",
           kNoSensorDetail, P, 1, 1, 266 / 256.0f}}},
        {"12: the FC3S has no fuel temperature sensor",
         {fuel_factor(1, 1.0), fuel_factor(2, 0.9)},
         [] { g_config.car_config.fc3s_model = true; },
         {{3, 2, "No sensor : no Inj factor required", "Deleted fuel temp compensation since sensor is not present",
           kNoSensorDetail, P, 1, 1, 230 / 256.0f},
          {3, 0, "No sensor : no Inj factor required", "Deleted fuel temp compensation since sensor is not present",
           kNoSensorDetail, P, 1, 1, 266 / 256.0f}}},
        {"13: compared with the stock column (30 C factor 1.0156 lies in the window)",
         {air_factor(2, 1.015625), air_factor(5, 1.1)},
         stock,
         {{4, 5, "Air temp factor not optimized", air("-30"), kAirDetail, P, 3, 1.148f, 282 / 256.0f}}},
        {"13: sensor before the elbow picks column 2",
         {},
         [] { g_config.car_config.iat_sensor_location = true; },
         {{4, 5, "Air temp factor not optimized", air("-30"), kAirDetail, P, 3, 1.254f, 294 / 256.0f},
          {4, 4, "Air temp factor not optimized", air("-10"), kAirDetail, P, 3, 1.164f, 282 / 256.0f},
          {4, 3, "Air temp factor not optimized", air(" 10"), kAirDetail, P, 3, 1.086f, 270 / 256.0f},
          {4, 0, "Air temp factor not optimized", air(" 80"), kAirDetail, P, 3, 0.945f, 245 / 256.0f}}},
        {"14: 30 C factor outside the window: range checks only, with the column-3 reference",
         {air_factor(2, 1.02), air_factor(5, 1.3), air_factor(1, 0.05)},
         [] {
             // Together with the sensor location, this gives the column-3 reference that the case
             // name states.
             g_config.car_config.air_flow_mods = 2;
             g_config.car_config.iat_sensor_location = true;
         },
         {{4, 1, "Air temp factor off range", air(" 50"), kAirDetail, P, 3, 0.957f, 13 / 256.0f}}},
    };
}

// Each test starts from the shared page-test fixture.
class FuelFactorChecks : public igntest::PageTest {};

// Items 1, 2 and 4 return the live table. Any other item copies the fuel factors into one static
// array that is reused, so that reference is a snapshot taken at call time and not the data file
// itself.
std::array<float, 6>& column(int item) {
    DataFileState& d = g_datafile;
    static std::array<float, 6> fuel;
    switch (item) {
        case 1: return d.water_temp_factor_low_pim;
        case 2: return d.water_temp_factor_high_pim;
        case 4: return d.air_temp_factor;
        default:
            // Only three fuel factors are copied. Entries 3 to 5 of the static array stay at their
            // zero start.
            for (int k = 0; k < 3; ++k) fuel[size_t(k)] = d.fuel_temp_factor[size_t(k)];
            return fuel;
    }
}

// The four tables as one list of values, to see that T and U touch one.
std::vector<float> all_factors() {
    // Joins the water, air and fuel tables in a fixed order, so the lists taken before and after a
    // tweak can be compared entry by entry.
    const DataFileState& d = g_datafile;
    std::vector<float> v;
    for (const auto* t : {&d.water_temp_factor_low_pim, &d.water_temp_factor_high_pim, &d.air_temp_factor})
        v.insert(v.end(), t->begin(), t->end());
    v.insert(v.end(), d.fuel_temp_factor.begin(), d.fuel_temp_factor.end());
    return v;
}

TEST_F(FuelFactorChecks, EveryCheckFindingsThenTweakAndUndo) {
    // Every case loads its own edited file, so edits from one case do not reach the next.
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load_ignition_file(factor_file(c.edits).text()));
        // Runs after loading and before the scan, so the configuration is in place when the checks
        // run.
        c.setup();
        scan_page(8);
        // The count is checked first, so the loop below never indexes past the findings. On a
        // mismatch, the first finding's fault text is printed to show what was found.
        ASSERT_EQ(g_findings.finding_total, int(c.findings.size())) << g_findings.findings[0].fault_text;
        for (size_t i = 0; i < c.findings.size(); ++i) {
            const Expected& e = c.findings[i];
            // Item and row are passed as floats, the form expect_finding takes, together with page
            // 8.
            expect_finding(int(i), {8, float(e.item), float(e.row), e.fault, e.tweak, e.detail, e.kind, e.weight,
                                    e.proposed});
        }
        // The first lambda runs after T on finding i and the second after U on the same finding;
        // all_factors gives the helper the state to compare.
        tweak_and_undo_each(
            c.findings.size(), all_factors,
            [&](size_t i) {
                const Expected& e = c.findings[i];
                // Only row 0, the operating temperature, of the two water columns raises a merge
                // request. In the "6, 7, 8" case this holds for the last two findings only.
                const bool merges = e.row == 0 && (e.item == 1 || e.item == 2);
                // An exact float compare: the value T writes must match the expected one bit for
                // bit.
                EXPECT_EQ(column(e.item)[size_t(e.row)], e.proposed);
                // Only the merge flag of the finding's own column may be set; the other must stay
                // false.
                EXPECT_EQ(g_pages.water_factor_merge_low, merges && e.item == 1);
                EXPECT_EQ(g_pages.water_factor_merge_high, merges && e.item == 2);
            },
            [&](size_t i) {
                const Expected& e = c.findings[i];
                // After U the entry must hold its loaded value again, and both merge requests must
                // be cleared whatever T set.
                EXPECT_EQ(column(e.item)[size_t(e.row)], e.loaded);
                EXPECT_FALSE(g_pages.water_factor_merge_low);
                EXPECT_FALSE(g_pages.water_factor_merge_high);
            });
    }
}

}  // namespace
}  // namespace factortest
