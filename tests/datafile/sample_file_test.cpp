// Our shipped sample data file: it loads cleanly as a stock car with
// plausible maps, and a scan through the main loop with the real ignition
// pages finds exactly its few weak spots, whose tweaks leave nothing to find.
#include <gtest/gtest.h>

#include "../support/ignition_fixture.h"
#include "../support/main_loop_fixture.h"
#include "config/config_state.h"
#include "datafile/datafile.h"
#include "datafile/sample_file.h"
#include "mainloop/file_writes.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "ui/palette.h"

namespace {

TEST(SampleFile, LoadsCleanlyAsAStockCarWithPlausibleMaps) {
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    EXPECT_EQ(data_file_notice(), "");
    EXPECT_EQ(g_datafile.missing_record_count, 0);
    const DataFileState& d = g_datafile;
    EXPECT_EQ(d.ecu_model_text, "13B-REW ");
    EXPECT_EQ(d.boost_row, 9);
    EXPECT_EQ(d.high_boost_row, 15);

    // The stock setup: every flag clear, thermostat type 2; an FC3S.
    const CarConfig& c = g_config.car_config;
    EXPECT_TRUE(c.fc3s_model);
    EXPECT_EQ(c.thermostat_type, 2);
    EXPECT_EQ(c.air_flow_mods, 0);
    EXPECT_EQ(c.ignition_type, 0);
    for (bool flag : {c.isc_valve_status, c.fuel_octane, c.turbo_setup, c.iat_sensor_location,
                      c.fuel_rail_temp_sensor, c.water_injection, c.oil_metering, c.boost_limiter,
                      c.lower_intake_manifold, c.flywheel_type, c.turbo_heat_shields, c.radiator_size,
                      c.intercooler_type, c.two_step_launch})
        EXPECT_FALSE(flag);

    // Leading advance: idle 10..16, 38 at light load and high RPM, little on
    // full boost; it never falls with RPM nor rises with load above idle.
    EXPECT_EQ(d.igl_map(0, 5), 10);
    EXPECT_EQ(d.igl_map(3, 5), 16);
    EXPECT_EQ(d.igl_map(14, 3), 38);
    EXPECT_EQ(d.igl_map(19, 19), 17);
    for (int p = 3; p < 20; ++p)
        for (int n = 4; n < 20; ++n) {
            if (n > 4) {
                EXPECT_GE(d.igl_map(n, p), d.igl_map(n - 1, p)) << "N" << n << " P" << p;
            }
            if (p > 3) {
                EXPECT_LE(d.igl_map(n, p), d.igl_map(n, p - 1)) << "N" << n << " P" << p;
            }
        }
    // Split 0..4 off boost, growing to 15 on boost.
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            const float split = d.igl_map(n, p) - d.igt_map(n, p);
            EXPECT_GE(split, 0) << "N" << n << " P" << p;
            EXPECT_LE(split, p <= 9 ? 4 : 15) << "N" << n << " P" << p;
        }
    EXPECT_EQ(d.igl_map(10, 19) - d.igt_map(10, 19), 15);

    EXPECT_EQ(d.injector_data[6], 550);
    EXPECT_EQ(d.injector_data[7], 850);
    EXPECT_EQ(d.boost_sensor_index, 0);
    EXPECT_FLOAT_EQ(d.injector_correction_map(5, 5), 1.0f);
    EXPECT_NEAR(d.base_fuel_map(0, 0), 1.4, 0.0025);
    EXPECT_NEAR(d.base_fuel_map(19, 19), 1.4 + 0.55 * 19 + 0.04 * 19, 0.0025);  // stored in 4-microsecond steps
    for (int n = 0; n < 20; ++n)
        for (int p = 1; p < 20; ++p) EXPECT_GT(d.base_fuel_map(n, p), d.base_fuel_map(n, p - 1));
}

class SampleScan : public mltest::MainLoop {
protected:
    void SetUp() override {
        MainLoop::SetUp();
        file = sample_data_file();
        load_file();
        set_series_colours();
        set_page_routine(1, nullptr);  // the real ignition pages
        set_page_routine(2, nullptr);
    }
};

// Tab scans every page; the ignition pages find the sample's four weak spots
// in order. T on each, export, read back: a second scan finds nothing.
TEST_F(SampleScan, FindsItsWeakSpotsAndTheirTweaksClearThem) {
    using W = Weight;
    struct Expected {
        int page, n, p;
        const char* fault;
        W kind;
        float weight;
    };
    const Expected expected[] = {
        {1, 1, 9, "IGL low for starting cell P: 10 N: 2", W::Performance, 0.2f},
        {1, 6, 1, "Too low IGL at P: 2 N: 7", W::Performance, 0.5f},
        {2, 19, 19, "Low split at P: 20 N: 20", W::Safety, 1.0f},
        {2, 13, 7, "Sharp split drop at P: 8 N: 14", W::Performance, 0.5f},
    };
    pass_with(plat::Key::ch(9));
    while (g_main.scan_running) main_loop_pass();
    const MainState& m = g_main;
    ASSERT_EQ(g_findings.finding_total, 4) << g_findings.findings[0].fault_text;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.fault);
        EXPECT_EQ(g_findings.findings[i].page, float(e.page));
        EXPECT_EQ(g_findings.findings[i].item, float(e.n));
        EXPECT_EQ(g_findings.findings[i].second_index, float(e.p));
        EXPECT_EQ(g_findings.findings[i].fault_text, e.fault);
        EXPECT_FLOAT_EQ(safety_weight(g_findings.findings[i]), e.kind == W::Safety ? e.weight : 0.0f);
        EXPECT_FLOAT_EQ(performance_weight(g_findings.findings[i]), e.kind == W::Performance ? e.weight : 0.0f);
    }
    EXPECT_EQ(mltest::g_reports, 1);
    EXPECT_EQ(m.current_page, 1);

    for (int i = 0; i < g_findings.finding_total; ++i) {
        igntest::press_on_finding(i, 'T');
        ASSERT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked) << g_findings.findings[size_t(i)].fault_text;
    }
    std::string message;
    ASSERT_TRUE(export_tuned_file(0, 0, message)) << message;
    ASSERT_TRUE(igntest::load_ignition_file(slurp(dir / "DATFILES" / g_datafile.data_file_name)));
    EXPECT_EQ(g_datafile.igl_map(1, 9), 10);
    EXPECT_EQ(g_datafile.igl_map(6, 1), 32);
    EXPECT_EQ(g_datafile.igl_map(19, 19) - g_datafile.igt_map(19, 19), 15);
    EXPECT_EQ(g_datafile.igl_map(13, 7) - g_datafile.igt_map(13, 7), 3);
    igntest::scan_pages();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
}

}  // namespace
