// The fuel pages through the running main loop: a scan reports their
// findings, T tweaks each one, X exports the tweaked base pulses, the O2
// feedback switch and the merged maps and logs the tweaks, and a second scan
// of the exported file finds nothing; and the view keys of both pages.
#include <gtest/gtest.h>

#include <filesystem>

#include "../pages/fuel_fixture.h"
#include "../support/main_loop_fixture.h"
#include "mainloop/file_writes.h"
#include "mainloop/tweak_log.h"
#include "pages/pages_state.h"
#include "platform/numbers.h"
#include "ui/ui_state.h"

namespace mltest {
namespace {

class FuelPagesLoop : public MainLoop {
protected:
    void SetUp() override {
        MainLoop::SetUp();
        fueltest::FuelSetup setup;
        setup.o2_on = true;  // acting on the boost rows, whose factors are 1.0
        file = fueltest::fuel_file({{'C', 0, 0, 0, 0, 130},      // not recalced
                                    {'B', 5, 5, 2, 2, 0.6},      // unstable injection
                                    {'B', 8, 8, 10, 10, 5.5},    // a sharp drop and a lean cell
                                    {'B', 5, 5, 19, 19, 10.2}},  // a lean top row cell
                                   setup);
        load_with_real_pages({3, 4});  // the real fuel pages
    }
};

TEST_F(FuelPagesLoop, ScanTweakAllExportAndRescan) {
    scan();
    const MainState& m = g_main;
    const std::vector<std::string> faults = {"O2 Feedback active in boost area!", "Unstable injection at P: 3 N: 6",
                                             "Sharp drop in fuel at P: 11 N: 9", "Lean fuel cell at P: 11 N: 9",
                                             "Lean fuel cell at P:20 N: 6"};
    ASSERT_NO_FATAL_FAILURE(expect_faults(faults));
    EXPECT_EQ(g_reports, 1);
    EXPECT_EQ(m.current_page, 3);
    EXPECT_NE(row(g_ui.grid_top_row).find(" O2-FB "), std::string::npos);

    for (int i = 0; i < 5; ++i) {
        pass_with('T');
        EXPECT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked) << faults[size_t(i)];
        EXPECT_EQ(m.current_page, i == 0 ? 3 : 4);
        pass_with_ext(plat::scan::Right);
    }
    EXPECT_FALSE(g_datafile.special_function_on[3]);
    EXPECT_TRUE(g_pages.recalc_on_export);
    const MapGrid tweaked = g_datafile.base_fuel_map;
    const MapGrid correction = g_datafile.injector_correction_map;

    pass_with('X');
    ASSERT_EQ(g_datafile.data_file_name, "~mymap.dat");
    EXPECT_FALSE(g_pages.recalc_on_export);
    // The export decoded the written file again: a second scan finds nothing.
    scan();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;

    const std::string exported = slurp(dir / "DATFILES" / "~mymap.dat");
    // The O2 feedback switch (the fourth) off in record D6 and in record AA's switch byte.
    EXPECT_NE(exported.find("\r\nD600FF00FFFF"), std::string::npos);
    EXPECT_EQ(exported.substr(exported.find("\r\nAA") + 4, 2), "FF");

    // Read back: the correction merged into the base pulses, which hold the
    // tweaked effective pulses in 4-microsecond steps.
    ASSERT_TRUE(dftest::load(exported, "~mymap.dat"));
    const DataFileState& d = g_datafile;
    EXPECT_TRUE(d.map_recalced);
    EXPECT_FALSE(d.special_function_on[3]);
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            ASSERT_EQ(d.injector_correction_map(n, p), 1.0f) << "N" << n << " P" << p;
            const double merged = double(tweaked(n, p)) * correction(n, p);
            ASSERT_FLOAT_EQ(d.base_fuel_map(n, p), float(double(plat::round_even(merged * 250)) * 4 / 1000))
                << "N" << n << " P" << p;
        }
    EXPECT_FLOAT_EQ(d.base_fuel_map(5, 2), 0.648f);  // 0.65 ms in 4-microsecond steps
    EXPECT_FLOAT_EQ(d.base_fuel_map(0, 0), 1.008f);  // 1.0 ms x 1.0078
    EXPECT_GT(d.base_fuel_map(8, 10), 6.1f);
    EXPECT_FLOAT_EQ(d.base_fuel_map(5, 19), 10.608f);

    // The tweak log lists both pages' tweaks under their report names.
    const std::string log = slurp(dir / kTweakLogName);
    EXPECT_NE(log.find("Inj correction map\r\n==================\r\r\n"
                       "(1) Disabled O2 feedback since it was active in boost area!\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Base Fuel Map\r\n=============\r\r\n"
                       "(1) Corrected Unstable injection at P: 3 N: 6\r\n"
                       "(2) Corrected Sharp drop in fuel at P: 11 N: 9\r\n"
                       "(3) Enriched Lean fuel cell at P: 11 N: 9\r\n"
                       "(4) Enriched Lean fuel cell at P:20 N: 6\r\n"),
              std::string::npos)
        << log;
}

// The view keys: L, R and C choose page 3's unit in the table; B, I, F (again
// for the injector group), R and P page 4's quantity; Space cycles the views,
// C switches the 3D colour code and O the 2D markers.
TEST_F(FuelPagesLoop, ViewKeysOfBothPages) {
    ViewsState& v = g_views;
    v.map_view_mode = ViewTable;
    for (int i = 0; i < 3; ++i) pass_with_ext(plat::scan::Right);
    ASSERT_EQ(g_main.current_page, 3);
    struct Step {
        char key;
        int unit_or_quantity;  // of the page in view
        MapViewMode mode;
        const char* shown;  // on the title row
    };
    const auto walk = [&](std::initializer_list<Step> steps, const auto& unit_or_quantity) {
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(1, s.key));
            pass_with(s.key);
            EXPECT_EQ(int(unit_or_quantity), s.unit_or_quantity);
            EXPECT_EQ(v.map_view_mode, s.mode);
            EXPECT_NE(row(g_ui.grid_top_row).find(s.shown), std::string::npos) << row(g_ui.grid_top_row);
        }
    };
    walk({{'L', 1, ViewTable, "[L]ambda"},
          {'R', 2, ViewTable, "[R]atio A/F"},
          {'C', 0, ViewTable, "Injector correction map"},
          {' ', 0, ViewGraph2D, "AFR Target Graphs"},
          {' ', 0, ViewGraph3D, "3D AFR Graph"}},
         v.injector_map_unit);
    const bool colour_code = v.graph3d_colour_code;
    pass_with('C');
    EXPECT_NE(v.graph3d_colour_code, colour_code);
    pass_with(' ');
    ASSERT_EQ(v.map_view_mode, ViewTable);

    pass_with_ext(plat::scan::Right);
    ASSERT_EQ(g_main.current_page, 4);
    walk({{'I', 1, ViewTable, "Fuel Base Map"},
          {'F', 2, ViewTable, "G%"},
          {'F', 2, ViewTable, "P%"},
          {'R', 3, ViewTable, "Unstable cell"},
          {'P', 4, ViewTable, "[P]ower WHP"},
          {'B', 0, ViewTable, "[B]asemap ms"},
          {' ', 0, ViewGraph2D, "2D Fuel Map"},
          {' ', 0, ViewGraph3D, "3D Fuel Map"}},
         v.fuel_table_mode);
    pass_with(' ');
    pass_with(' ');
    ASSERT_EQ(v.map_view_mode, ViewGraph2D);
    const bool markers = v.graph_markers;
    pass_with('O');
    EXPECT_NE(v.graph_markers, markers);
}

// The decoder's map flags describe the file just exported: a recalced map with
// O2 feedback acting in boost loses its recalc with one changed correction,
// and the rescan in the same session says what a fresh load would.
class ExportedFlags : public MainLoop {};

TEST_F(ExportedFlags, DescribeTheWrittenFile) {
    fueltest::FuelSetup setup;
    setup.o2_on = true;
    file = fueltest::fuel_file({}, setup);
    load_with_real_pages({3, 4});
    ASSERT_TRUE(g_datafile.map_recalced);
    ASSERT_TRUE(g_datafile.o2_feedback_in_boost);
    g_datafile.injector_correction_map(0, 0) = 1.25f;
    std::string message;
    ASSERT_TRUE(export_tuned_file(0, 0, message)) << message;
    const bool recalced = g_datafile.map_recalced, in_boost = g_datafile.o2_feedback_in_boost;
    ASSERT_TRUE(dftest::load(slurp(dir / "DATFILES" / g_datafile.data_file_name)));
    EXPECT_FALSE(recalced);
    EXPECT_EQ(recalced, g_datafile.map_recalced);
    EXPECT_EQ(in_boost, g_datafile.o2_feedback_in_boost);
}

}  // namespace
}  // namespace mltest
