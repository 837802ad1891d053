// Pages 5 to 7 beyond their check tables: the map scaling page's values and
// colours, the lookups that clamp the boost selection, the boost cut flag
// recomputed on every run, the drawn pages (golden images), and a scan through
// the main loop with every finding tweaked, exported and read back.
#include <gtest/gtest.h>

#include <cmath>

#include "../support/main_loop_fixture.h"
#include "../support/golden.h"
#include "../support/idle_special_fixture.h"
#include "mainloop/tweak_log.h"
#include "ui/ui_state.h"

namespace idletest {
namespace {

// Runs a page routine with the pass the main loop would give it.
void show_page(PageRoutine routine) {
    PagePass pass = current_page_pass();
    routine(pass);
}

constexpr const char* kGoldenFolder = "tests/pages/golden";
using igntest::press_on_finding;

class ScalingPage : public ::testing::Test {
protected:
    void SetUp() override {
        igntest::open_screen();
        ASSERT_TRUE(igntest::load_ignition_file(clean_file().text()));
    }
    // The colour the load of cell p is printed in, in the table.
    static plat::Color pim_colour(int p) {
        const int row = g_ui.grid_row_origin + 2 + 2 * p;
        for (const plat::TextRun& r : plat::text_runs())
            if (r.row == row && r.col == g_ui.grid_column_origin + 20) return r.fg;
        return 0;
    }
};

TEST_F(ScalingPage, AxisValuesUnitsAndScales) {
    std::array<float, 20> axis{};
    for (int i = 0; i < 20; ++i) axis[size_t(i)] = float(400 * (i + 1));
    axis[18] = 7499;
    EXPECT_EQ(highest_mappable(axis), 8250);  // 8250.5 floored
    EXPECT_EQ(scaling_graph_max(axis), 8000);
    EXPECT_EQ(scaling_graph_max({}), 1000);   // an all-zero axis
    EXPECT_EQ(highest_mappable({}), 0);

    const GaugeUnits u = gauge_units(20332.3);
    EXPECT_NEAR(u.kgcm2, 1.0, 1e-9);
    EXPECT_NEAR(u.psi, 14.22, 1e-9);
    EXPECT_NEAR(u.kpa, 98.0665, 1e-9);
    EXPECT_NEAR(u.mmhg, 735.56, 1e-9);
    EXPECT_NEAR(gauge_units(0).kgcm2, -1.03323, 1e-9);

    show_page(show_map_scaling_page);
    // P20: 20000 kg/m2 is 0.97 kg/cm2, 13.75 psi, 94.8 kPa and 711 mmHg above sea level.
    const std::string row = plat::screen_row(g_ui.grid_row_origin + 2 + 2 * 19);
    EXPECT_EQ(row.substr(3, 70),
              "N20   8000     P20   20000    +0.97   +13.75    +94.8    +711");
    EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 2).substr(3, 10), "N01   400 ");
    EXPECT_TRUE(plat::screen_contains("Max mappable RPM: 8200 "));
    EXPECT_TRUE(plat::screen_contains("Max mappable PIM: 20500 "));
}

TEST_F(ScalingPage, OverBoostLoadsWithTheUnitsOwnLimiterOnly) {
    // Twins on stage 0: the fuel cut follows target 1 (0.70): 19832.3 kg/m2.
    show_page(show_map_scaling_page);
    EXPECT_EQ(pim_colour(18), g_ui.colour_blue);
    EXPECT_EQ(pim_colour(19), g_ui.colour_yellow);
    EXPECT_TRUE(plat::screen_contains("Overboost region"));
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "scaling_load_chart_overboost", 550, 426, 636, 311));

    g_config.car_config.boost_limiter = true;
    plat::cls(0);
    show_page(show_map_scaling_page);
    EXPECT_EQ(pim_colour(19), g_ui.colour_blue);
    EXPECT_FALSE(plat::screen_contains("Overboost region"));

    // An all-zero axis draws on a scale of 1000.
    g_datafile.rpm_axis = {};
    plat::cls(0);
    show_page(show_map_scaling_page);
    EXPECT_EQ(g_pages.scaling_graph_rpm_max, 1000);
    EXPECT_TRUE(plat::screen_contains("Max mappable RPM: 0 "));
}

class IdleSpecialValues : public ::testing::Test {
protected:
    void SetUp() override {
        igntest::open_screen();
        ASSERT_TRUE(igntest::load_ignition_file(clean_file().text()));
    }
};

// Every lookup of a boost target clamps the selection to 0..3; the stored
// byte stays.
TEST_F(IdleSpecialValues, BoostSelectionLookupsAreClamped) {
    DataFileState& d = g_datafile;
    d.boost_target_kgcm2 = {0.5f, 0.6f, 0.7f, 0.8f};
    struct Case {
        bool sequential, single_turbo;
        float selection, limiter;
        int stage;
    };
    const Case cases[] = {
        {false, true, 0, 0.75f, 0},   {false, true, 2, 0.95f, 2},   {false, true, 9, 1.05f, 3},
        {false, true, 255, 1.05f, 3}, {true, false, 1, 0.85f, 1},   {true, false, 2, 1.05f, 3},
        {true, false, 200, 1.05f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        d.special_function_on[0] = c.sequential;
        g_config.car_config.turbo_setup = c.single_turbo;
        d.boost_selection = c.selection;
        EXPECT_FLOAT_EQ(map_limiter_kgcm2(), c.limiter);
        EXPECT_EQ(injector_check_stage(), c.stage);
        EXPECT_EQ(d.boost_selection, c.selection);
    }
    // The larger of a pair, equal targets included.
    d.boost_target_kgcm2 = {0.9f, 0.6f, 0.7f, 0.7f};
    d.special_function_on[0] = true;
    d.boost_selection = 0;
    EXPECT_FLOAT_EQ(map_limiter_kgcm2(), 1.15f);
    d.boost_selection = 2;
    EXPECT_FLOAT_EQ(map_limiter_kgcm2(), 0.95f);
}

// The flag follows the targets and the limiter on every run: switching to an
// external limiter drops the boost cut finding and opens page 7's checks.
TEST_F(IdleSpecialValues, BoostCutFlagIsRecomputedOnEveryRun) {
    for (auto* t : {&g_datafile.boost_target_kgcm2, &g_datafile.boost_target_kgcm2_loaded}) (*t)[2] = (*t)[3] = 0.8f;
    scan_idle_special();
    ASSERT_EQ(g_findings.finding_total, 1);
    EXPECT_EQ(g_findings.findings[0].fault_text, "Activate Boost cut protection");
    EXPECT_TRUE(g_pages.boost_cut_missing);

    g_config.car_config.boost_limiter = true;
    g_main.scan_finished = 0;
    scan_idle_special();
    EXPECT_FALSE(g_pages.boost_cut_missing);
    EXPECT_EQ(g_findings.finding_total, 2);  // page 7 check 8 on stages 0 and 1
    EXPECT_EQ(g_findings.findings[0].page, 7);

    // The item-10 tweak acts through the targets: the flag is clear after it
    // and set again after the undo.
    g_config.car_config.boost_limiter = 0;
    g_main.scan_finished = 0;
    scan_idle_special();
    ASSERT_EQ(g_findings.findings[0].item, 10);
    press_on_finding(0, 'T');
    EXPECT_FALSE(g_pages.boost_cut_missing);
    EXPECT_EQ(g_datafile.boost_target_kgcm2, (std::array<float, 4>{0.7f, 0.7f, 0.75f, 0.75f}));
    press_on_finding(0, 'U');
    EXPECT_TRUE(g_pages.boost_cut_missing);
}

// Every run takes the sensor's ceiling afresh from its words, as another page
// may have changed them since the file was decoded; the cut is the lower of
// the ceiling and the highest mappable load.
TEST_F(IdleSpecialValues, BoostSensorCeilingAndCutFollowEveryRun) {
    DataFileState& d = g_datafile;
    EXPECT_FLOAT_EQ(d.boost_sensor_offset, 1.6f);
    show_page(show_idle_cranking_page);
    EXPECT_FLOAT_EQ(g_pages.boost_cut_kgcm2, 1.0f);  // 20500 kg/m2 mappable
    d.boost_sensor_offset_word[0] = 8000;             // 0.80 kg/cm2 less
    show_page(show_idle_cranking_page);
    EXPECT_FLOAT_EQ(d.boost_sensor_offset, 0.8f);
    EXPECT_FLOAT_EQ(g_pages.boost_cut_kgcm2, 0.8f);
    EXPECT_TRUE(g_pages.boost_cut_missing);           // targets of 0.70 and 0.75 pass 0.80 - 0.25
}

// Sequential control switched on keeps to a pair of stages; its undo puts the
// selection back.
TEST_F(IdleSpecialValues, SequentialSwitchNormalisesTheSelection) {
    DataFileState& d = g_datafile;
    for (float loaded : {1.0f, 3.0f}) {
        d.special_function_on = d.special_function_on_loaded = {0, 1, 1, 1, 1};
        d.boost_selection = d.boost_selection_loaded = loaded;
        g_main.scan_finished = 0;
        scan_idle_special();
        ASSERT_EQ(g_findings.findings[0].item, 8);
        press_on_finding(0, 'T');
        EXPECT_EQ(d.special_function_on[0], 1);
        EXPECT_EQ(d.boost_selection, loaded > 1 ? 2 : 0);
        press_on_finding(0, 'U');
        EXPECT_EQ(d.special_function_on[0], 0);
        EXPECT_EQ(d.boost_selection, loaded);
    }
}

// The alarm threshold is shown as stored, then held to 100 in storage; a
// switch byte of FF reads "OFF ", 00 "ON  ".
TEST(SpecialFunctionsPage, AlarmShownThenHeldAndSwitchWords) {
    igntest::open_screen();
    DataFileBuilder f = clean_file();
    f.set_word("A8", 1, 1200);
    set_switch(f, 2, false);
    ASSERT_TRUE(igntest::load_ignition_file(f.text()));
    g_main.current_page = 7;
    show_page(show_special_functions_page);
    const int c = g_ui.grid_column_origin;
    EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 14).substr(size_t(c + 62), 5), " 120 ");
    EXPECT_EQ(g_datafile.inj_duty_alarm_pct, 100);
    EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 1).substr(size_t(c + 22), 4), "ON  ");
    EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 2).substr(size_t(c + 22), 4), "OFF ");
    plat::cls(0);
    show_page(show_special_functions_page);
    EXPECT_EQ(plat::screen_row(g_ui.grid_row_origin + 14).substr(size_t(c + 62), 5), " 100 ");
}

// The boost panel's mode column: the sequential stages pair a primary with
// the twins, on every drawing; without sequential control each is single.
TEST(SpecialFunctionsPage, BoostModesByStage) {
    igntest::open_screen();
    ASSERT_TRUE(igntest::load_ignition_file(clean_file().text()));
    const int c = g_ui.grid_column_origin;
    auto mode = [c](int stage) { return plat::screen_row(g_ui.grid_row_origin + 2 + stage).substr(size_t(c + 49), 6); };
    for (bool sequential : {true, false}) {
        g_datafile.special_function_on[0] = sequential;
        for (int drawing = 0; drawing < 2; ++drawing) {
            SCOPED_TRACE(testing::Message() << sequential << " " << drawing);
            plat::cls(0);
            show_page(show_special_functions_page);
            EXPECT_EQ(mode(0), sequential ? "Prim  " : "Single");
            EXPECT_EQ(mode(1), sequential ? "Twin  " : "Single");
            EXPECT_EQ(mode(2), sequential ? "Prim  " : "Single");
            EXPECT_EQ(mode(3), sequential ? "Twin  " : "Single");
        }
    }
}

class IdleSpecialLoop : public mltest::MainLoop {
protected:
    void use(const DataFileBuilder& f) {
        file = f;
        load_with_real_pages({5, 6, 7});
    }
};

// The cranking graph with the finding of row 5 under the cursor, and the
// functions panel with a 00 byte in a name (a blank glyph, the name goes on).
TEST_F(IdleSpecialLoop, PagesDrawnWithAMarkedFinding) {
    DataFileBuilder f = clean_file();
    f.set_word("8E", 10, 27500);
    f.set_byte("D6", 5 + 16 * 2 + 5, 0x00);
    use(f);
    scan();
    ASSERT_EQ(g_findings.finding_total, 1);
    EXPECT_EQ(g_main.current_page, 6);
    redraw_pass();
    EXPECT_EQ(row(g_ui.grid_row_origin + 26).substr(g_ui.grid_column_origin + 31, 5), "110.0");
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "cranking_graph_finding", 430, 430, 497, 251));

    g_main.current_page = 7;
    redraw_pass();
    EXPECT_EQ(row(g_ui.grid_row_origin + 2).substr(g_ui.grid_column_origin - 1, 28),
              std::string("Knock", 5) + std::string(1, '\0') + "warning   " + "       ON  " + char(254));
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "special_functions_panel", 15, 94, 246, 151));
}

// Faults on pages 6 and 7: scan, T on each through the keys, export, read the
// file back: the records hold the tweaked values, the soft cuts and the launch
// are programmed into the maps, the log holds both pages' blocks, and a second
// scan finds nothing.
TEST_F(IdleSpecialLoop, TweakAllExportAndReadBack) {
    DataFileBuilder f = clean_file();
    f.set_word("B8", 0, 8201);    // rev limit past the map
    f.set_word("8E", 10, 27500);  // cranking at -30 C: 110 ms
    set_switch(f, 1, false);      // no duty warning
    set_switch(f, 4, false);      // no idle ignition control
    f.set_word("A8", 1, 950);     // alarm at 95 %
    f.set_byte("7D", 2, 82);      // threshold 1.60 V
    f.set_byte("7D", 5, 85);      // disengaging at 3400
    f.set_byte("AB", 9, 45);      // stage 2 duty 45
    use(f);
    g_config.session_toggles.soft_rev_limiter = true;
    g_config.session_toggles.soft_boost_limiter = true;
    g_config.session_toggles.two_step_requested = true;

    scan();
    const std::vector<std::pair<int, int>> expected = {{6, 1}, {6, 8}, {6, 9}, {6, 16}, {7, 9},  {7, 12},
                                                       {7, 25}, {7, 22}, {7, 19}, {7, 4}, {7, 24}};
    ASSERT_EQ(g_findings.finding_total, int(expected.size())) << g_findings.findings[0].fault_text;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_findings.findings[i].page, expected[i].first) << i;
        EXPECT_EQ(g_findings.findings[i].item, expected[i].second) << i;
    }
    for (int i = 0; i < g_findings.finding_total; ++i) {
        pass_with('T');
        ASSERT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked) << g_findings.findings[size_t(i)].fault_text;
        pass_with_ext('M');
    }
    pass_with('X');
    const std::string name = g_datafile.data_file_name;
    EXPECT_EQ(name, "~mymap-Drag.dat");
    ASSERT_TRUE(dftest::load(slurp(dir / "DATFILES" / name), name));
    const DataFileState& d = g_datafile;
    EXPECT_EQ(d.rev_limit_rpm, 8300);                // the launch's hard cut
    EXPECT_FLOAT_EQ(d.cranking_pw_ms[5], 104.2f);
    EXPECT_EQ(d.special_function_on, (std::array<bool, 5>{true, true, true, true, true}));
    auto record = [&](const char* id) { return d.data_file_records[size_t(record_slot_of(id))]; };
    EXPECT_EQ(record("D6").substr(0, 12), "D60000000000");
    EXPECT_EQ(record("A8").substr(0, 10), "A800840319");
    EXPECT_EQ(record("7D").substr(0, 20), "7D9966335A5A5A5E5F5F");
    EXPECT_EQ(record("AB").substr(16, 8), "32343439");
    EXPECT_TRUE(g_config.car_config.two_step_launch);
    for (int p = 0; p < 20; ++p) {
        EXPECT_EQ(d.igl_map(19, p), 8) << p;  // soft-cut rev limiter: the last RPM column
        EXPECT_EQ(d.igt_map(19, p), -7) << p;
    }
    EXPECT_EQ(d.igl_map(10, 18), 8);           // soft-cut boost limiter from row 18 (19000 kg/m2)
    EXPECT_EQ(d.igt_map(10, 18), -7);
    EXPECT_EQ(d.igl_map(10, 17), 38);
    EXPECT_EQ(d.igl_map(16, 10), 0);           // launch column at the launch advance
    const std::string log = slurp(dir / kTweakLogName);
    EXPECT_NE(log.find("Idling, decel control & Cranking"), std::string::npos);
    EXPECT_NE(log.find("Corrected Rev limiter speed out of map range"), std::string::npos);
    EXPECT_NE(log.find("Special functions & boost setup"), std::string::npos);
    EXPECT_NE(log.find("Activated Enable two step launch control"), std::string::npos);
    EXPECT_NE(log.find("Total number of applied tweaks on this scan: 11"), std::string::npos);

    igntest::load_ignition_file(slurp(dir / "DATFILES" / name), name);
    scan_idle_special();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
}

}  // namespace
}  // namespace idletest
