// From the zone key to the exported "+<name>-Auto.dat" through the main loop:
// the tuned base cells are what the file holds, the fuel map is certified only
// after a good tune on boost, no tweak log is written and the marks are gone.
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "../support/main_loop_fixture.h"
#include "autotune/autotune.h"
#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "datalog/datalog.h"
#include "datalog/datalog_state.h"
#include "datalog/log_generator.h"

namespace {

class AutotuneExport : public mltest::MainLoop {
protected:
    // The sample loaded where "A" and the datalog viewer leave a usable log:
    // page 4 in the 2D view, the editor on, waiting for the zone.
    void start() {
        file = sample_data_file();
        load_file();
        g_autotune.autotune_active = true;
        g_views.map_editor_on = true;
        g_views.map_view_mode = ViewGraph2D;
        g_main.current_page = 4;
    }
    // Cells N 4..4 + count - 1 of load row P logged `ratio` times their loaded pulse.
    static void log_row(int p, int count, double ratio) {
        const DataFileState& d = g_datafile;
        for (int n = 4; n < 4 + count; ++n)
            g_datalog.measured_fuel_map(n, p) =
                float(double(d.base_fuel_map_loaded(n, p)) * d.injector_correction_map_loaded(n, p) * ratio);
    }
};

TEST_F(AutotuneExport, ZoneKeyThenExportWritesTheTunedAndCertifiedFile) {
    struct Case {
        const char* name;
        int boost_cells;  // above the high boost row
        double ratio;     // logged against loaded
        bool certified;
    };
    const Case cases[] = {
        {"7 cells on boost, 1 % off: score 100", 7, 1.01, true},
        {"6 cells are not enough", 6, 1.01, false},
        {"7 cells, 4 % off: score 81.5", 7, 1.04, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        std::filesystem::remove("DATFILES/+mymap-Auto.dat");
        const int p = g_datafile.high_boost_row + 1;
        log_row(p, c.boost_cells, c.ratio);
        log_row(p - 4, 3, 1.06);  // cruise cells 6 % lean: held to 5 %

        pass_with('a');
        ASSERT_TRUE(g_autotune.map_autotuned);
        EXPECT_TRUE(plat::screen_contains("Auto Tune successfully tuned your maps & ready to export"));
        EXPECT_EQ(g_autotune.certification_cell_count, c.boost_cells);
        EXPECT_EQ(g_datafile.base_fuel_map(4, p - 4), float(g_datafile.base_fuel_map_loaded(4, p - 4) * 1.05));
        const WorkGrid tuned = g_autotune.autotuned_base_map;
        // One run per loaded file: the zone keys do nothing after it.
        pass_with_ext(plat::scan::AltB);
        EXPECT_EQ(g_autotune.autotune_zone, AutotuneZone::IdleProtect);

        pass_with('x');
        ASSERT_TRUE(std::filesystem::exists("DATFILES/+mymap-Auto.dat"));
        EXPECT_EQ(g_datafile.data_file_name, "+mymap-Auto.dat");
        EXPECT_FALSE(std::filesystem::exists("Logfile.txt"));
        EXPECT_EQ(g_config.car_config.fuel_map_certified, c.certified);
        EXPECT_EQ(g_autotune.autotune_cell_marks, WorkGrid{});
        EXPECT_FALSE(g_autotune.map_autotuned);
        EXPECT_FALSE(g_autotune.autotune_active);
        EXPECT_EQ(g_main.current_page, 4);
        // The written base pulses are the tuned ones, to the record's 0.004 ms.
        for (int n = 0; n < 20; ++n)
            for (int q = 0; q < 20; ++q)
                EXPECT_NEAR(g_datafile.base_fuel_map(n, q), tuned[size_t(n)][size_t(q)], 0.0021) << n << " " << q;
    }
}

// A new user's first tune of our sample pair: the sample log judged against
// the generated target map, zone A with the default limit and smoothing. It
// certifies, and a scan of the export (loaded as the selector loads it) finds
// nothing that a scan of the sample does not.
TEST_F(AutotuneExport, TheSamplesFirstTuneCertifiesAndItsExportScansNoWorse) {
    auto scan_faults = [this](const std::string& bytes) {
        file_bytes = bytes;
        load_with_real_pages({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        scan();
        std::multiset<std::string> faults;
        for (int i = 0; i < g_findings.finding_total; ++i) faults.insert(g_findings.findings[size_t(i)].fault_text);
        return faults;
    };
    const std::string sample = sample_data_file_text();
    const std::multiset<std::string> sample_faults = scan_faults(sample);
    ASSERT_FALSE(sample_faults.empty());

    file_bytes = sample;
    start();
    const DataFileState& f = g_datafile;
    const CarConfig& car = g_config.car_config;
    const DatalogSetup setup = datalog_setup(f, car);
    const MapGrid target{generated_target_map(f.rpm_axis, f.pim_axis, car, g_config.session_options)};
    DatalogState& dl = g_datalog;
    analyse_datalog_bytes(sample_datalog_text(setup, target), setup, target, g_autotune.lean_afr_threshold, dl);
    ASSERT_FALSE(blocks_autotune(dl.datalog_verdict_flags));
    build_measured_maps(dl, setup, target, dl.measured_fuel_map, dl.measured_knock_map);
    pass_with('a');
    ASSERT_TRUE(g_autotune.map_autotuned);
    EXPECT_GE(g_autotune.afr_tune_score, 85);
    EXPECT_GT(g_autotune.certification_cell_count, 6);
    pass_with('x');
    EXPECT_TRUE(g_config.car_config.fuel_map_certified);

    const std::multiset<std::string> export_faults = scan_faults(slurp("DATFILES/+mymap-Auto.dat"));
    for (const std::string& fault : export_faults)
        EXPECT_LE(export_faults.count(fault), sample_faults.count(fault)) << fault;
}

}  // namespace
