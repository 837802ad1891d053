// T keeps its promise: a tweak marked "Ready" clears its finding, and where no
// value the data can hold would, T changes nothing and says why.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/idle_special_fixture.h"
#include "../support/page_scan.h"
#include "fuel_fixture.h"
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
        compute_derived_values();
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
    const Case cases[] = {
        {"the top row cannot get richer than 262.14 ms",
         fueltest::fuel_file({{'B', 19, 19, 0, 18, 262.14}, {'B', 19, 19, 19, 19, 200}}), 4,
         "Lean fuel cell at P:20 N: 20", "Not possible - the map cannot hold a rich enough pulse for this cell"},
        {"a boost cut below any boost target", tiny_sensor, 6, "Activate Boost cut protection",
         "Not possible - the boost cut is below any boost target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.file));
        scan_pages_of({c.page});
        const int i = finding_named(c.fault);
        ASSERT_GE(i, 0);
        const std::string before = data_file_text(g_datafile, build_written_file(g_datafile, {}).records);
        g_ui.message_text.clear();
        igntest::press_on_finding(i, 'T');
        EXPECT_EQ(g_findings.findings[size_t(i)].status, FindingOpen);
        EXPECT_EQ(g_ui.message_text, c.message);
        EXPECT_EQ(data_file_text(g_datafile, build_written_file(g_datafile, {}).records), before);
    }
}

// Falling load neighbours (P13 below P11): the lean cell's tweak lands on the
// check's line or above it, so the cell passes the next scan.
TEST_F(TweakResults, LeanCellWithFallingNeighboursPassesItsCheck) {
    const double rows[9] = {12.5, 12.2, 12.4, 12.45, 12.5, 12.6, 12.7, 12.8, 14.0};  // P11..P19
    std::vector<fueltest::Edit> edits;
    for (int p = 0; p < 9; ++p) edits.push_back({'B', 4, 4, 10 + p, 10 + p, rows[p]});
    ASSERT_TRUE(load(fueltest::fuel_file(edits)));
    scan_pages_of({4});
    const int i = finding_named("Lean fuel cell at P: 12 N: 5");
    ASSERT_GE(i, 0);
    igntest::press_on_finding(i, 'T');
    ASSERT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked);
    scan_pages_of({4});
    EXPECT_EQ(finding_named("Lean fuel cell at P: 12 N: 5"), -1);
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
