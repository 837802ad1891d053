// Our sample datalog, judged against the target map a new user gets on the
// sample file (the generated map of the car's setup and the session options
// as a first start has them): it fits the sample data file, runs through idle,
// cruise and boost and holds every break point from 3600 to 6800 rpm on boost
// up to 20000 PIM, a couple of percent off that target in places, raises no
// fault, and is the file the build puts beside the sample.
//
// Of the sample's settings besides its maps, axes and injectors it relies on
// the O2 feedback switch being off (fault 27 would block the log); the log
// passes with the idle valve and the fuel temperature sensor fitted or not,
// and with any rev limit and knock warning level.
#include <fstream>
#include <iterator>

#include "../support/datafile_fixture.h"
#include "../support/datalog_fixture.h"
#include "autotune/autotune.h"
#include "config/config_state.h"

namespace {

TEST(SampleDatalog, FitsTheSampleFileAndItsTargetAndRaisesNoFault) {
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    const DataFileState& f = g_datafile;
    const DatalogSetup setup = datalog_setup(f, g_config.car_config);
    const MapGrid target{generated_target_map(f.rpm_axis, f.pim_axis, g_config.car_config, g_config.session_options)};
    const std::string text = sample_datalog_text(setup, target);
    const DatalogState& s = dltest::run(text, setup, target);

    EXPECT_EQ(dltest::faults(s.datalog_verdict_flags), std::vector<int>{});
    EXPECT_EQ(s.datalog.log_ms_per_sample, 50);
    EXPECT_GT(s.datalog.log_duration_min, 10);

    MapGrid fuel, knock;
    build_measured_maps(s, setup, target, fuel, knock);
    int idle = 0, cruise = 0, boost = 0, lean = 0, rich = 0;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            const bool held = f.rpm_axis[size_t(n)] >= 3600 && f.rpm_axis[size_t(n)] <= 6800 &&
                              f.pim_axis[size_t(p)] >= 10000 && f.pim_axis[size_t(p)] <= 20000;
            EXPECT_TRUE(!held || fuel(n, p) > 0) << "no data at a hold: N" << n << " P" << p;
            if (fuel(n, p) == 0) continue;
            (n <= 2 && p <= 3 ? idle : p > setup.boost_row ? boost : cruise) += 1;
            // Measured against the loaded pulse: how far the logged mixture was off the target.
            const double ratio = fuel(n, p) / (setup.base_fuel_map_loaded(n, p) * setup.injector_correction_map_loaded(n, p));
            EXPECT_NEAR(ratio, 1, 0.03) << "N" << n << " P" << p;
            lean += ratio > 1.015;
            rich += ratio < 0.985;
        }
    EXPECT_GE(idle, 1);
    EXPECT_GE(cruise, 30);
    EXPECT_GE(boost, 90);
    EXPECT_GE(lean, 10);
    EXPECT_GE(rich, 10);

    std::ifstream built(QV_APP_DIR "/DATFILES/Sample-FC3S.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(built), {}), text) << "the build's sample datalog";
}

}  // namespace
