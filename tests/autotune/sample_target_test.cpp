// Our sample datalog judged against the target map a new user gets on the
// sample file: the generated map of the default car and session options.
#include <gtest/gtest.h>

#include "../datafile/datafile_fixture.h"
#include "../datalog/datalog_fixture.h"
#include "autotune/autotune.h"

namespace {

TEST(SampleTargetMap, TheSampleDatalogRaisesNoFaultAgainstTheGeneratedMap) {
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    const DatalogSetup setup = datalog_setup(g_datafile, g_config.car_config);
    TargetMapSetup target_setup =
        target_map_setup(g_datafile.rpm_axis, g_datafile.pim_axis, g_config.car_config, g_config.session_options);
    target_setup.boost_tune_level = usable_boost_tune_level(target_setup.boost_tune_level, g_config.car_config);
    const MapGrid target{generate_target_afr_map(target_setup)};

    const DatalogState& s = dltest::run(sample_datalog_text(setup), setup, target);
    EXPECT_EQ(dltest::faults(s.datalog_verdict_flags), std::vector<int>{});
    EXPECT_FALSE(fault_raised(s.datalog_verdict_flags, 28));
    EXPECT_GE(s.cell_counts.valid_cell_count, 50);
}

}  // namespace
