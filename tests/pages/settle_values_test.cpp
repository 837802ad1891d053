// The numbered values a U takes back through: every member of the state they
// stand for is walked, and a value goes back only while it holds what it was
// changed to.
#include <gtest/gtest.h>

#include "../support/datafile_fixture.h"
#include "datafile/sample_file.h"
#include "pages/settle_values.h"

namespace {

// A value the walk left out would stay at its default here.
TEST(SettleValues, EveryValueOfTheStateIsWalked) {
    ASSERT_TRUE(dftest::load(sample_data_file().text()));
    g_config.car_config.two_step_launch = true;
    g_config.session_toggles.map_calibration_done = false;
    g_pages.recalc_on_export = g_pages.boost_reading_entered = true;
    g_pages.boost_reading_mmhg = 12;
    const World loaded = take_world();
    put_world(World{});
    const std::vector<ValueChange> changes = changes_since(loaded);
    std::vector<int> ids;
    for (const ValueChange& c : changes) ids.push_back(c.id);
    ASSERT_TRUE(unchanged_since(changes, ids));
    put_back(changes, ids);
    EXPECT_TRUE(g_datafile == loaded.data);
    EXPECT_TRUE(g_config.car_config == loaded.car);
    EXPECT_TRUE(g_config.session_toggles == loaded.toggles);
    EXPECT_TRUE(g_pages.recalc_on_export && g_pages.boost_reading_entered);
    EXPECT_EQ(g_pages.boost_reading_mmhg, 12);
    EXPECT_TRUE(changes_since(loaded).empty());
}

// A value changed again since goes nowhere, and a change that was undone
// and made again looks like no change at all.
TEST(SettleValues, OnlyValuesNobodyChangedSinceGoBack) {
    ASSERT_TRUE(dftest::load(sample_data_file().text()));
    const World before = take_world();
    g_datafile.base_fuel_map(3, 4) += 1;
    g_datafile.fcbox_v2_options = "x";
    const std::vector<ValueChange> changes = changes_since(before);
    ASSERT_EQ(changes.size(), 2u);
    std::vector<int> ids = {changes[0].id, changes[1].id};
    g_datafile.base_fuel_map(3, 4) += 1;  // a later change
    EXPECT_FALSE(unchanged_since(changes, ids));
    EXPECT_TRUE(unchanged_since(changes, {ids[1]}));
    put_back(changes, {ids[1]});
    EXPECT_EQ(g_datafile.fcbox_v2_options, before.data.fcbox_v2_options);
}

// A look after an earlier one names what changed in between: a value changed
// again, one put back, one changed anew, and not one that stayed as it was;
// and it then holds the changes since the start, as a first look would.
TEST(SettleValues, ALookNamesWhatChangedSinceTheLastOne) {
    ASSERT_TRUE(dftest::load(sample_data_file().text()));
    const World before = take_world();
    g_datafile.igl_map(1, 1) += 1;
    g_datafile.base_fuel_map(3, 4) += 1;
    g_datafile.fcbox_v2_options = "x";
    std::vector<ValueChange> looked = changes_since(before);
    ASSERT_EQ(looked.size(), 3u);
    const int igl = looked[0].id, base = looked[1].id, text = looked[2].id;
    g_datafile.base_fuel_map(3, 4) += 1;
    g_datafile.fcbox_v2_options = before.data.fcbox_v2_options;
    g_datafile.rev_limit_rpm += 100;
    const std::vector<int> between = update_changes(before, looked);
    const std::vector<ValueChange> anew = changes_since(before);
    ASSERT_EQ(anew.size(), 3u);
    const int rev = anew[2].id;
    ASSERT_TRUE(base < rev && rev < text);
    EXPECT_EQ(between, std::vector<int>({base, rev, text}));
    ASSERT_EQ(looked.size(), anew.size());
    for (size_t k = 0; k < anew.size(); ++k) {
        EXPECT_EQ(looked[k].id, anew[k].id);
        EXPECT_TRUE(looked[k].before == anew[k].before);
        EXPECT_TRUE(looked[k].after == anew[k].after);
    }
    EXPECT_EQ(looked[0].id, igl);
    EXPECT_TRUE(update_changes(before, looked).empty());
}

}  // namespace
