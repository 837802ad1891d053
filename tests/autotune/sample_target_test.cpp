// Our sample datalog judged against the target map a new user gets on the
// sample file: the generated map of the default car and session options.
#include <gtest/gtest.h>

#include "../support/datafile_fixture.h"
#include "../support/datalog_fixture.h"
#include "autotune/autotune.h"
#include "config/config_state.h"

namespace {

TEST(SampleTargetMap, TheSampleDatalogRaisesNoFaultAgainstTheGeneratedMap) {
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    const CarConfig& car = g_config.car_config;
    const DatalogSetup setup = datalog_setup(g_datafile, car);
    // The defaults of a new user: stock car, the session options as they start.
    TargetMapSetup target_setup;
    target_setup.rpm_axis = g_datafile.rpm_axis;
    target_setup.pim_axis = g_datafile.pim_axis;
    target_setup.car = target_car(car, "");
    target_setup.levels = target_tune_levels(g_config.session_options);
    const MapGrid target{generate_target_afr_map(target_setup)};

    const DatalogState& s = dltest::run(sample_datalog_text(setup), setup, target);
    EXPECT_EQ(dltest::faults(s.datalog_verdict_flags), std::vector<int>{});
    EXPECT_FALSE(fault_raised(s.datalog_verdict_flags, 28));
    EXPECT_GE(s.cell_counts.valid_cell_count, 50);
}

}  // namespace
