// T keeps its promise: a tweak marked "Ready" clears its finding, and where no
// value the data can hold would, T changes nothing and says why.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/idle_special_fixture.h"
#include "../support/page_scan.h"
#include "fuel_fixture.h"
#include "pages/pages_state.h"
#include "pages/settle.h"
#include "pages/special_functions_page.h"
#include "mainloop/main_loop.h"
#include "ui/ui_state.h"

namespace {

class TweakResults : public dftest::WorkFolder {
protected:
    void SetUp() override {
        WorkFolder::SetUp();
        plat::screen_open(plat::ScreenMode::Headless);
        ASSERT_TRUE(plat::fonts_load(QV_FONT_PATH));
    }
    void TearDown() override {
        reset_page_routines();
        WorkFolder::TearDown();
    }
    static bool load(const DataFileBuilder& f) {
        const bool ok = igntest::load_ignition_file(f.text());
        return ok;
    }
    // The index of the finding with this fault text, -1 when there is none.
    static int finding_named(const std::string& fault) {
        for (int i = 0; i < g_findings.finding_total; ++i)
            if (g_findings.findings[size_t(i)].fault_text == fault) return i;
        return -1;
    }
};

// Where no value can clear the finding: T leaves the data as it was, the
// finding "Fault", and the message line says why.
TEST_F(TweakResults, RefusedWhereNoValueClearsTheFinding) {
    struct Case {
        const char* name;
        DataFileBuilder file;
        int page;
        const char* fault;
        const char* message;
    };
    DataFileBuilder tiny_sensor = idletest::clean_file();
    tiny_sensor.set_word("BC", 0, 15110);  // a boost cut below 0.25 kg/cm2
    // Both rotors' factors 0 with 500 cc/min primaries (no scaling finding to
    // hide the bias check) and the 1 % bias wanted for a car without heat shields.
    DataFileBuilder no_injection = fueltest::fuel_file();
    no_injection.set_word("8D", 0, 0);
    no_injection.set_word("8D", 2, 0);
    no_injection.set_word("8D", 12, 500);
    // Secondaries so large that their lag word would pass 65535.
    DataFileBuilder huge_secondaries = fueltest::fuel_file();
    huge_secondaries.set_word("8D", 14, 60000);
    huge_secondaries.set_word("8D", 4, 32773);  // the primaries' lag as it should be
    const Case cases[] = {
        {"the top row cannot get richer than 262.14 ms",
         fueltest::fuel_file({{'B', 19, 19, 0, 18, 262.14}, {'B', 19, 19, 19, 19, 200}}), 4,
         "Lean fuel cell at P:20 N: 20", "Not possible - the map cannot hold a rich enough pulse for this cell"},
        {"a boost cut below any boost target", tiny_sensor, 6, "Activate Boost cut protection",
         "Not possible - the boost cut is below any boost target"},
        {"a boost cut below the least target of the sequential twins (0.55 kg/cm2) plus 0.25", fueltest::fuel_file(),
         6, "Activate Boost cut protection", "Not possible - the boost cut is below any boost target"},
        {"neither rotor has any injection", no_injection, 14, "Wrong rear to front rotor bias",
         "Not possible - neither rotor has any injection to bias"},
        {"a lag word past what record 8D holds", huge_secondaries, 14, "No electrical lag compensation",
         "Not possible - the file cannot hold a value that mends this"},
        {"a recalc that cannot fold a cell past 262.14 ms",
         fueltest::fuel_file({{'B', 19, 19, 19, 19, 262.14}, {'C', 19, 19, 19, 19, 200}}), 3,
         "Recalc map on export", "Not possible - a cell would pass the longest base pulse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.file));
        scan_pages_of({c.page});
        const int i = finding_named(c.fault);
        ASSERT_GE(i, 0);
        const std::string before = data_file_text(g_datafile, build_written_file(g_datafile, {}).records);
        auto findings_now = [] {
            std::vector<std::pair<FindingStatus, float>> all;
            for (int j = 0; j < g_findings.finding_total; ++j)
                all.emplace_back(g_findings.findings[size_t(j)].status, g_findings.findings[size_t(j)].proposed_value);
            return all;
        };
        const auto findings_before = findings_now();
        g_ui.message_text.clear();
        igntest::press_on_finding(i, 'T');
        EXPECT_EQ(findings_now(), findings_before);
        EXPECT_EQ(g_findings.findings[size_t(i)].status, FindingOpen);
        EXPECT_EQ(g_ui.message_text, c.message);
        EXPECT_EQ(data_file_text(g_datafile, build_written_file(g_datafile, {}).records), before);
        EXPECT_FALSE(g_pages.recalc_on_export);
    }
}

// Load rows that fall and rise again (P11..P19 in every RPM column, on a load
// axis of 1000 steps): T on every finding of page 4, then page 4's checks on
// the data as exported. Lean cells tweaked between falling neighbours land
// above the check's line, and neighbours tweaked after them do not undo them:
// no "Ready" finding comes back and the count does not grow.
TEST_F(TweakResults, FallingLoadRowsTweakedTogetherStayCleared) {
    const double rows[9] = {12.5, 12.2, 12.4, 12.45, 12.5, 12.6, 12.7, 12.8, 14.0};  // P11..P19
    std::vector<fueltest::Edit> edits;
    for (int p = 0; p < 9; ++p) edits.push_back({'B', 0, 19, 10 + p, 10 + p, rows[p]});
    ASSERT_TRUE(load(fueltest::fuel_file(edits)));
    ASSERT_EQ(g_datafile.pim_axis[11] - g_datafile.pim_axis[10], 1000);
    scan_pages_of({4});
    const int before = g_findings.finding_total;
    ASSERT_GE(before, 20);
    ASSERT_GE(finding_named("Lean fuel cell at P: 12 N: 5"), 0);
    std::vector<std::string> ready;
    for (int i = 0; i < before; ++i) {
        igntest::press_on_finding(i, 'T');
        const Finding& f = g_findings.findings[size_t(i)];
        EXPECT_EQ(f.status, FindingTweaked) << f.fault_text << " " << g_ui.message_text;
        ready.push_back(f.fault_text);
    }
    const std::vector<Finding> exported = findings_on_export(PagePass{}, 4);
    EXPECT_LE(int(exported.size()), before);
    for (const Finding& f : exported)
        EXPECT_EQ(std::count(ready.begin(), ready.end(), f.fault_text), 0) << f.fault_text;
}

// The proposed actuator duty never passes the check's bound of 80, however
// high the target (and so never more than the record's byte holds).
TEST_F(TweakResults, ActuatorDutyProposalWithinTheCheck) {
    ASSERT_TRUE(load(idletest::clean_file()));
    for (const float target : {0.7f, 2.0f, 2.5f, 10.0f, 12.75f})
        for (int stage = 0; stage < 4; ++stage) {
            g_datafile.boost_target_kgcm2[size_t(stage)] = target;
            const float duty = proposed_actuator_duty(stage);
            EXPECT_GE(duty, 48) << target;
            EXPECT_LE(duty, 80) << target;
        }
    g_datafile.boost_target_kgcm2[1] = 2.5f;
    EXPECT_EQ(proposed_actuator_duty(1), 80);
}

}  // namespace
