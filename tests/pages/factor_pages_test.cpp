// The fuel factor (8) and acceleration enrichment (9) pages beyond the single
// checks: a proposed pulse width that lasts for the run, what the tables show
// (golden images with a finding marked), tweak-all, export and read-back, and
// a scan through the main loop with its report, tweak log and export.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/factor_fixture.h"
#include "../support/golden.h"
#include "../support/main_loop_fixture.h"
#include "config/config_state.h"
#include "datafile/datafile.h"
#include "mainloop/file_writes.h"
#include "mainloop/ratings_report.h"
#include "mainloop/tweak_log.h"
#include "pages/findings.h"
#include "pages/pages_state.h"
#include "ui/ui_state.h"

namespace factortest {
namespace {

constexpr const char* kGoldenFolder = "tests/pages/golden";

class FactorPages : public igntest::PageTest {};

// A pulse width proposed by one scan is the decay target's base in later
// scans of the run, even after the row's pulse width moved within its limits;
// the restart point forgets it.
TEST_F(FactorPages, ProposedPulseWidthLastsForTheRun) {
    ASSERT_TRUE(load_ignition_file(factor_file({ae_pw(0, 10), ae_decay(0, 1.1)}).text()));
    scan_page(9);
    ASSERT_EQ(g_findings.finding_total, 1);
    EXPECT_EQ(g_findings.findings[0].fault_text, "AE generator PW too high");
    EXPECT_EQ(g_pages.ae_recommended_pw_ms[0], 8);

    // The row now holds 7.6 ms and a decay of 0.85 ms: right for 7.6 (target
    // 1.0), too short for the proposed 8 (target 1.1).
    g_datafile.ae_max_pw_ms[0] = 7.6f;
    g_datafile.ae_decay_ms[0] = 0.85f;
    scan_page(9);
    ASSERT_EQ(g_findings.finding_total, 1);
    EXPECT_EQ(g_findings.findings[0].fault_text, "Bad EA pulse decay duration");
    EXPECT_EQ(g_findings.findings[0].second_index, 16);
    EXPECT_FLOAT_EQ(g_findings.findings[0].proposed_value, 1.1f);

    ASSERT_TRUE(load_ignition_file(factor_file({ae_pw(0, 7.6), ae_decay(0, 0.85)}).text()));
    EXPECT_EQ(g_pages.ae_recommended_pw_ms[0], 0);
    scan_page(9);
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
}

// Generator rows: a decay of 0 shows 0 cycles, no decay time and "0.0" in the
// total; an RPM of 0 gives no decay time. The protect tables show the file's
// bytes, a factor byte of 128 as "1.000".
TEST_F(FactorPages, TablesShowTheirEdgeValues) {
    ASSERT_TRUE(load_ignition_file(factor_file({ae_decay(1, 0), ae_rpm(2, 0)}).text()));
    const UiState& s = g_ui;
    show_page(9);
    auto cell = [&](int row, int col, size_t len) {
        return plat::screen_row(s.grid_row_origin + row).substr(size_t(s.grid_column_origin + col - 1), len);
    };
    EXPECT_EQ(cell(5, 0, 4), "4000");
    EXPECT_EQ(cell(5, 23, 5), "0.000");
    EXPECT_EQ(cell(5, 37, 4), "0.00");
    EXPECT_EQ(cell(5, 47, 5), " 0.00");
    EXPECT_EQ(cell(5, 58, 3), "0.0");
    EXPECT_EQ(cell(4, 0, 4), "   0");
    EXPECT_EQ(cell(4, 37, 4), "2.67");   // 8 x 0.5 / 1.5
    EXPECT_EQ(cell(4, 47, 5), " 0.00");
    EXPECT_EQ(cell(4, 58, 5), " 25.5");  // 6 pulses: 8 + 6.5 + 5 + 3.5 + 2 + 0.5

    plat::cls(s.colour_black);
    show_page(8);
    const std::string deg(1, char(248));
    EXPECT_EQ(cell(35, 1, 39), "+110   (+230)      1.000          1.125");
    EXPECT_EQ(cell(36, 1, 39), "+100   (+212)      1.000          1.000");
    EXPECT_EQ(cell(39, 1, 42), "PIM LO        5120  Kg/m" + std::string(1, char(253)) + "    Low Boost PIM");
    EXPECT_EQ(cell(40, 1, 43), "PIM HI        15360 Kg/m" + std::string(1, char(253)) + "    High Boost PIM");
    EXPECT_EQ(cell(0, 1, 12), "T " + deg + "C    (" + deg + "F)");
    EXPECT_EQ(cell(10, 53, 37), "Your fuel rail temp sensor is enabled");
    EXPECT_EQ(cell(10, 99, 44), "Your IAT is configured at its stock location");
}

// Page 8 with the findings view on a warm-up finding: the cell on its status
// colour and the marker on the low-load curve. Page 9 after one tweak of the
// slow TPS-dot factor: its marker on the present curve above the dashed
// loaded one, the flowchart and the generator's decay circles.
TEST_F(FactorPages, GoldenImagesWithAFindingMarked) {
    ASSERT_TRUE(load_ignition_file(factor_file(known_factor_faults()).text()));
    scan_page({8, 9});
    ASSERT_EQ(g_findings.finding_total, 12);
    ASSERT_EQ(g_findings.findings[0].fault_text, "Too high idling water temp factor");
    g_findings.finding_cursor = 0;
    g_main.tweak_allowed = true;
    plat::cls(g_ui.colour_black);
    show_page(8);
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "fuel_factor_warm_up_finding", 15, 94, 1171, 643));

    ASSERT_EQ(g_findings.findings[9].second_index, 2);  // slow TPS-dot factor 50 %
    press_on_finding(9, 'T');
    ASSERT_EQ(g_datafile.tps_dot_ae_factor_pct[2], 9.8f);
    plat::cls(g_ui.colour_black);
    show_page(9);
    EXPECT_TRUE(golden::matches_in(kGoldenFolder, "accel_enrichment_tps_dot_tweaked", 15, 94, 1171, 643));
}

class FactorExport : public dftest::WorkFolder {
protected:
    void SetUp() override {
        WorkFolder::SetUp();
        open_screen();
    }
};

// Every finding of both pages tweaked, exported and read back: the records
// hold the proposals as the scales store them, the protect tables are as
// read, the low-load warm-up factor went into the base map at low load only,
// and no finding returns.
TEST_F(FactorExport, TweakAllExportAndReadBack) {
    const DataFileBuilder original = factor_file(known_factor_faults());
    ASSERT_TRUE(load_ignition_file(original.text()));
    const MapGrid base = g_datafile.base_fuel_map;
    scan_page({8, 9});
    ASSERT_EQ(g_findings.finding_total, 12);
    for (int i = 0; i < g_findings.finding_total; ++i) {
        press_on_finding(i, 'T');
        ASSERT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked) << g_findings.findings[size_t(i)].fault_text;
    }
    EXPECT_TRUE(g_pages.water_factor_merge_low);
    EXPECT_FALSE(g_pages.water_factor_merge_high);

    std::string message;
    ASSERT_TRUE(export_tuned_file(0, 0, message)) << message;
    const std::string name = g_datafile.data_file_name;
    ASSERT_TRUE(load_ignition_file(slurp(dir / "DATFILES" / name), name));
    auto record = [](const char* id) { return g_datafile.data_file_records[size_t(record_slot_of(id))]; };
    DataFileBuilder tweaked = factor_file();  // the clean baseline but where a proposal differs
    tweaked.set_byte("8F", 8, 77);            // on-boost 30 C raised to the idling 1.203125
    tweaked.set_byte("93", 1, 100);
    tweaked.set_word("93", 11, 2250);
    tweaked.set_word("93", 15, 275);
    EXPECT_EQ(record("8F"), tweaked.r("8F"));
    EXPECT_EQ(record("7C"), tweaked.r("7C"));
    EXPECT_EQ(record("B9"), tweaked.r("B9"));
    EXPECT_EQ(record("93"), tweaked.r("93"));
    EXPECT_EQ(record("94"), tweaked.r("94"));
    EXPECT_EQ(record("BA"), tweaked.r("BA"));
    EXPECT_EQ(record("90"), original.rec[size_t(record_slot_of("90"))]);
    EXPECT_EQ(record("91"), original.rec[size_t(record_slot_of("91"))]);
    // PIM 1000..5000 lie at or below the low break point (5120): x 1.0625;
    // from 15360 up the high column (not tweaked) counts 1.
    EXPECT_NEAR(g_datafile.base_fuel_map(3, 0), base(3, 0) * 1.0625, 0.002);
    EXPECT_NEAR(g_datafile.base_fuel_map(3, 4), base(3, 4) * 1.0625, 0.002);
    EXPECT_EQ(g_datafile.base_fuel_map(3, 16), base(3, 16));
    EXPECT_EQ(g_datafile.base_fuel_map(3, 19), base(3, 19));

    scan_page({8, 9});
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
}

class FactorScan : public mltest::MainLoop {
protected:
    void SetUp() override {
        MainLoop::SetUp();
        file = factor_file(known_factor_faults());
        load_with_real_pages({8, 9});
    }
};

// Tab scans with the real pages 8 and 9; the report rows count their faults;
// M, T and U act on a finding; Right walks the findings and T tweaks each; X exports: the tweak log lists
// them under the report names with the degree sign in UTF-8, the records hold
// the tweaks, and a second scan of the export finds nothing.
TEST_F(FactorScan, ScanTweakExportThroughTheMainLoop) {
    scan();
    const MainState& m = g_main;
    ASSERT_EQ(g_findings.finding_total, 12);
    EXPECT_EQ(mltest::g_reports, 1);
    EXPECT_EQ(m.current_page, 8);
    draw_report_page();
    EXPECT_EQ(row(31).substr(0, 69), "    Settings Page: 8    Fuel factor tables                 5        0");
    EXPECT_EQ(row(33).substr(0, 69), "    Settings Page: 9    Acceleration enrichment            7        0");

    // M masks the first finding, T applies it even so, U puts the loaded 3.5 back.
    mask_tweak_undo_first(g_datafile.water_temp_factor_low_pim[3], 1.40625f, 3.5f);
    ASSERT_NO_FATAL_FAILURE(tweak_each(12));
    EXPECT_EQ(m.current_page, 9);
    pass_with('X');
    EXPECT_EQ(g_datafile.data_file_name, "~mymap.dat");
    EXPECT_EQ(g_findings.finding_total, 0);

    const std::string log = slurp(dir / kTweakLogName);
    const std::string deg = "\xC2\xB0";
    for (const std::string& line : std::vector<std::string>{
             "Fuel factor tables\r\n", "(1) Corrected Too high idling water temp factor @Temp= 10" + deg + "C\r\n",
          "(2) Corrected Too low on-boost water temp factor @Temp= 30" + deg + "C\r\n",
          "(3) Corrected idling water temp compensation - Must be 1.0 at operating temperature\r\n",
          "(4) Corrected Wrong fuel temperature compensation\r\n",
          "(5) Optimized air temp factor @Temp=-10" + deg + "C\r\n", "Acceleration enrichment\r\n",
          "(1) Corrected Incorrect AE generator RPM\r\n", "(3) Corrected Bad EA pulse decay duration\r\n",
          "(7) Optimized enrichment factor entry for power enrichment\r\n",
          "Total number of applied tweaks on this scan: 12\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find(char(248)), std::string::npos);

    const std::string exported = slurp(dir / "DATFILES" / "~mymap.dat");
    DataFileBuilder tweaked = factor_file();
    tweaked.set_byte("8F", 8, 77);
    tweaked.set_byte("93", 1, 100);
    tweaked.set_word("93", 11, 2250);
    for (const char* id : {"8F", "7C", "B9", "93", "94", "BA", "90", "91"})
        EXPECT_NE(exported.find(tweaked.r(id) + "\r\n"), std::string::npos) << id;

    // The loop read the export back; a new scan finds nothing on either page.
    scan();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
}

}  // namespace
}  // namespace factortest
