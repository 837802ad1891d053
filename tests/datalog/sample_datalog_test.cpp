// Our sample datalog: it fits the sample data file, runs through idle, cruise
// and boost a few percent off a plausible target in places, raises no fault,
// so a new user goes straight on to the zone choice, and is the file the
// build puts beside the sample.
//
// Of the sample's settings besides its maps, axes and injectors it relies on
// the O2 feedback switch being off (fault 27 would block the log); the log
// passes with the idle valve and the fuel temperature sensor fitted or not,
// and with any rev limit and knock warning level.
#include <fstream>
#include <iterator>

#include "../support/datafile_fixture.h"
#include "../support/datalog_fixture.h"

namespace {

TEST(SampleDatalog, FitsTheSampleFileAndRaisesNoFault) {
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    const DatalogSetup setup = datalog_setup(g_datafile, g_config.car_config);
    const std::string text = sample_datalog_text(setup);
    // The verdict and the measured maps divide by a target map: here a
    // plausible stock one (SampleTargetMap judges the log against the map the
    // generator makes for the sample).
    const MapGrid target = stock_like_target_map(setup.rpm_axis, setup.pim_axis);
    const DatalogState& s = dltest::run(text, setup, target);

    EXPECT_EQ(dltest::faults(s.datalog_verdict_flags), std::vector<int>{});
    EXPECT_EQ(s.datalog.log_ms_per_sample, 50);
    EXPECT_GT(s.datalog.log_duration_min, 10);

    MapGrid fuel, knock;
    build_measured_maps(s, setup, target, fuel, knock);
    int idle = 0, cruise = 0, boost = 0, lean = 0, rich = 0;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            if (fuel(n, p) == 0) continue;
            (n <= 2 && p <= 3 ? idle : p > setup.boost_row ? boost : cruise) += 1;
            const double ratio = fuel(n, p) / (setup.base_fuel_map_loaded(n, p) * setup.injector_correction_map_loaded(n, p));
            EXPECT_NEAR(ratio, 1, 0.04) << "N" << n << " P" << p;
            lean += ratio > 1.02;
            rich += ratio < 0.98;
        }
    EXPECT_GE(idle, 1);
    EXPECT_GE(cruise, 30);
    EXPECT_GE(boost, 15);
    EXPECT_GE(lean, 10);
    EXPECT_GE(rich, 5);

    std::ifstream built(QV_APP_DIR "/DATFILES/Sample-FC3S.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(built), {}), text) << "the build's sample datalog";
}

}  // namespace
