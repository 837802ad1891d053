// Pages 10 to 13 beyond the single checks: the boost sensor calibration
// through the main loop with its keys, the pages as drawn (golden images), and
// a scan of faults on pages 11 to 13 tweaked, exported and read back through
// the main loop with its report and tweak log.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>

#include "../support/main_loop_fixture.h"
#include "../support/golden.h"
#include "../support/boost_fixture.h"
#include "datafile/datafile.h"
#include "mainloop/ratings_report.h"
#include "mainloop/tweak_log.h"
#include "pages/pages_state.h"
#include "ui/ui_state.h"

namespace boosttest {
namespace {

constexpr const char* kGoldenFolder = "tests/pages/golden";

std::string record(const char* id) { return g_datafile.data_file_records[size_t(record_slot_of(id))]; }

// A main loop over a file of ours with the real pages 10 to 13 (the others
// record nothing) and the car configuration derived as page 0 does.
class BoostScan : public mltest::MainLoop {
protected:
    void use_file(const DataFileBuilder& f) {
        file = f;
        load_with_real_pages({10, 11, 12, 13});
        derive_configuration();
    }
    static void press(plat::Key k, int times) {
        for (int i = 0; i < times; ++i) pass_with(k);
    }
};

// The calibration with the page-0 option on: Down at 0 stays 0, T waits for a
// reading (and, having changed nothing, leaves the title without "*" and the
// datalog in use), Up stops where reading + 2 reaches the offset (and opens no
// report), S picks the mode but not with suspect PIM scaling, T lowers the
// offset and the dialogue goes; U puts everything back; a new reading, T and
// X: record BC holds the new offset, the maps are regenerated with the log's
// four notes, and a new scan has nothing for page 10.
TEST_F(BoostScan, CalibrationThroughTheMainLoop) {
    use_file(boost_file({sensor_offset(0, 600)}));
    g_config.session_toggles.map_calibration_done = false;
    scan();
    MainState& m = g_main;
    PagesState& g = g_pages;
    ASSERT_EQ(g_findings.finding_total, 1);
    EXPECT_EQ(m.current_page, 10);
    EXPECT_EQ(mltest::g_reports, 1);
    EXPECT_TRUE(plat::screen_contains("Smart map calibration selection"));
    EXPECT_TRUE(plat::screen_contains("Set your present value "));

    pass_with_ext(plat::scan::Down);
    EXPECT_EQ(g.boost_reading_mmhg, 0);
    g_datafile.has_datalog = true;
    pass_with('T');
    EXPECT_EQ(g_findings.findings[0].status, FindingOpen);
    EXPECT_EQ(g_datafile.boost_sensor_offset_word[0], 600);
    EXPECT_FALSE(m.unsaved_tweaks);
    EXPECT_NE(row(2).find("Dat file: mymap"), std::string::npos);
    EXPECT_TRUE(g_datafile.has_datalog);
    EXPECT_TRUE(plat::screen_contains("Set your present value "));

    press(plat::Key::ext(plat::scan::Up), 50);  // 600 kg/m2 is 44.1 mmHg
    EXPECT_EQ(g.boost_reading_mmhg, 43);
    EXPECT_TRUE(g.boost_reading_entered);
    EXPECT_EQ(mltest::g_reports, 1);
    press(plat::Key::ext(plat::scan::Down), 13);
    EXPECT_EQ(g.boost_reading_mmhg, 30);

    g_datafile.pim_scaling_suspect = true;
    pass_with('S');
    EXPECT_FALSE(g.boost_calibration_mode);
    EXPECT_FALSE(plat::screen_contains("Boost offset correction with map recalibration"));
    g_datafile.pim_scaling_suspect = false;
    pass_with('S');
    EXPECT_TRUE(g.boost_calibration_mode);
    EXPECT_TRUE(plat::screen_contains("Boost offset correction with map recalibration"));

    pass_with('T');
    EXPECT_EQ(g_findings.findings[0].status, FindingTweaked);
    EXPECT_TRUE(m.unsaved_tweaks);  // in the frame of the T
    EXPECT_NE(row(2).find("Dat file*: mymap"), std::string::npos);
    EXPECT_FALSE(g_datafile.has_datalog);
    EXPECT_FLOAT_EQ(g_datafile.boost_sensor_offset_word[0], 600 - 32 * 13.5951f);
    EXPECT_TRUE(g_config.session_toggles.map_calibration_done);
    EXPECT_TRUE(g.boost_offset_changed);
    EXPECT_FALSE(plat::screen_contains("Smart map calibration selection"));
    pass_with_ext(plat::scan::Up);  // the report's key again
    EXPECT_EQ(mltest::g_reports, 2);

    pass_with('U');
    EXPECT_EQ(g_findings.findings[0].status, FindingOpen);
    EXPECT_EQ(g_datafile.boost_sensor_offset_word[0], 600);
    EXPECT_EQ(g.boost_reading_mmhg, 0);
    EXPECT_FALSE(g_config.session_toggles.map_calibration_done);
    EXPECT_FALSE(g.boost_offset_changed);
    EXPECT_TRUE(plat::screen_contains("Smart map calibration selection"));

    press(plat::Key::ext(plat::scan::Up), 10);
    pass_with('T');
    ASSERT_EQ(g_findings.findings[0].status, FindingTweaked);
    const MapGrid base = g_datafile.base_fuel_map, igt = g_datafile.igt_map;
    pass_with('X');
    EXPECT_EQ(g_datafile.data_file_name, "~mymap.dat");
    // 600 - 12 mmHg x 13.5951 = 436.86, word 437 (01B5) in entry 0.
    EXPECT_EQ(record("BC").substr(6, 4), "B501");
    EXPECT_EQ(g_datafile.boost_sensor_offset_word[0], 437);
    EXPECT_NE(g_datafile.base_fuel_map, base);
    EXPECT_NE(g_datafile.igt_map, igt);
    EXPECT_FALSE(g.boost_calibration_mode);
    const std::string log = slurp(dir / kTweakLogName);
    for (const char* note : {"** Base fuel map regenerated for new Boost offset calibration **\r\n\r\n",
                             "** IGL Map regenerated for new Boost offset calibration **\r\n\r\n",
                             "** IGT Map regenerated for new Boost offset calibration **\r\n\r\n",
                             "** Boost Targets revised for new Boost offset calibration **\r\n\r\n",
                             "Boost sensor setup\r\n", "(1) Calibrated boost sensor\r\n"})
        EXPECT_NE(log.find(note), std::string::npos) << note << log;

    scan();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
}

// Faults on pages 11 to 13 (the boost-against-ignition record missing among
// them): Tab scans, the report counts them per page, M, T and U act on a
// finding, T on each, X exports:
// the records hold the baseline's values again (record 97 the unit's default
// table), the tweak log lists the three pages, and a new scan finds nothing.
TEST_F(BoostScan, FaultsOfPages11To13TweakedAndExported) {
    DataFileBuilder f = boost_file({oil_temp(2, 85), fan(2, 95), cold_retard(1, 10), air_temp(0, 85), igl_dwell(0, 130),
                                    igt_dwell(5, 6), dwell_factor(4, 128)});
    f.r("97").clear();
    use_file(f);
    scan();
    MainState& m = g_main;
    ASSERT_EQ(g_findings.finding_total, 8);
    EXPECT_EQ(m.current_page, 11);
    plat::cls(g_ui.colour_black);
    draw_report_page();
    auto report_row = [](int page, const std::string& name, int faults) {
        std::string row = "    Settings Page:" + std::to_string(page);
        row.resize(24, ' ');
        row += name;
        row.resize(58, ' ');
        row += " " + std::to_string(faults);
        row.resize(67, ' ');
        return row + " 0";
    };
    EXPECT_EQ(row(37).substr(0, 69), report_row(11, "Peripherals control data", 2));
    EXPECT_EQ(row(39).substr(0, 69), report_row(12, "Ignition timing factors", 3));
    EXPECT_EQ(row(41).substr(0, 69), report_row(13, "Electronic ignition setup", 3));

    // M masks the first finding, T applies it even so, U puts the loaded 85 back.
    mask_tweak_undo_first(g_datafile.oil_temp_points[2], 80, 85);
    ASSERT_NO_FATAL_FAILURE(tweak_each(8));
    pass_with('X');
    ASSERT_EQ(g_datafile.data_file_name, "~mymap.dat");
    const std::string exported = slurp(dir / "DATFILES" / "~mymap.dat");
    const DataFileBuilder clean = boost_file();
    for (const char* id : {"7E", "7F", "96", "9A", "97", "9C", "9B", "9E"})
        EXPECT_NE(exported.find(clean.rec[size_t(record_slot_of(id))] + "\r\n"), std::string::npos) << id;

    const std::string log = slurp(dir / kTweakLogName);
    for (const char* line : {"Peripherals control data\r\n", "(1) Corrected Oiler Temp lower range correction\r\n",
                             "(2) Optimized fan triggering temperature for best performance\r\n",
                             "Ignition timing factors\r\n",
                             "(3) Recovered default Boost vs IGN table which was found missing\r\n",
                             "Electronic ignition setup\r\n",
                             "(3) Optimized IGT spark dwell time for optimal spark energy\r\n",
                             "Total number of applied tweaks on this scan: 8\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;

    scan();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
}

// One finding on a page, drawn in the findings view with it under the
// cursor, against its golden image (the canvas region x, y, w, h).
struct GoldenCase {
    const char* name;
    const char* golden;
    int page;
    std::function<std::string()> file;
    std::function<void()> setup;        // the car configuration, after loading
    std::function<void()> before_draw;  // the page's state as the scene wants it
    int x, y, w, h;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

std::string file_with(std::initializer_list<Edit> edits) { return boost_file(edits).text(); }
void none() {}

const GoldenCase kGoldenCases[] = {
    // Page 10's calibration dialogue (a reading of 25 mmHg, the recalibration
    // mode) over the sensor table, and the adjustment chart with a few
    // adjustments off 100 %.
    {"BoostSensorDialogueAndChart", "boost_sensor_dialogue_chart", 10,
     [] { return file_with({adj_rpm(0, 140), adj_rpm(5, 120), adj_pimv(7, 116), adj_pimv(2, 136)}); },
     [] { g_config.session_toggles.map_calibration_done = false; },
     [] {
         g_pages.boost_reading_mmhg = 25;
         g_pages.boost_calibration_mode = -1;
     },
     15, 94, 1171, 582},
    // Page 11's fan table and chart with the second fan's finding outlined.
    {"PeripheralsFanFinding", "peripherals_fan_finding", 11, [] { return file_with({fan(2, 99)}); }, none, none, 15,
     372, 846, 225},
    // Page 12's connectors and tables with the missing boost-against-ignition
    // table highlighted.
    {"IgnitionFactorsMissingTable", "ignition_factors_missing_table", 12,
     [] {
         DataFileBuilder f = boost_file();
         f.r("97").clear();
         return f.text();
     },
     none, none, 95, 94, 1011, 556},
    // Page 13's lower half: a leading-coil angle whose duty is held at 100 %,
    // its row and chart points marked, and both duty charts' ramps.
    {"ElectronicIgnitionCappedDuty", "electronic_ignition_capped_duty", 13,
     [] { return file_with({igl_dwell(0, 255)}); }, none, none, 15, 304, 1171, 433},
};

class BoostGolden : public igntest::PageTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(BoostGolden, PageWithItsFinding) {
    const GoldenCase& c = GetParam();
    ASSERT_TRUE(load_boost_file(c.file(), c.setup));
    scan_page(c.page);
    ASSERT_EQ(g_findings.finding_total, 1);
    c.before_draw();
    g_findings.finding_cursor = 0;
    g_main.tweak_allowed = true;
    plat::cls(g_ui.colour_black);
    run_page(c.page);
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, c.golden, c.x, c.y, c.w, c.h));
}

INSTANTIATE_TEST_SUITE_P(Pages, BoostGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return info.param.name; });

}  // namespace
}  // namespace boosttest
