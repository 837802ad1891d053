/*
 * Checks how a loaded data file is decoded into g_datafile and g_config, and how record AD is
 * packed back by the writer. Each test starts from a FileBuilder's default records, overwrites a
 * few bytes or words, and loads through dftest::load, which clears the shared globals before
 * reading. The expectations then pin down byte layouts, scalings and derived values. Two tests
 * instead prepare g_config by hand and call open_data_file_bytes, because a prepared configuration
 * must survive the read.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "../support/datafile_fixture.h"
#include "config/config_state.h"
#include "mainloop/file_writes.h"

using dftest::FileBuilder;

namespace {

// Cell (N, P) sits at byte N*20+P of a map, so byte 20 is (1, 0). Timing bytes decode as byte
// minus 25 (0x00 gives -25, 0xFF gives 230). Correction bytes decode as 0.5 + byte/256 (0x80 gives
// 1.0, 0xFF gives 1.49609375). Base fuel words count 250 per ms, so 0xFFFF gives 262.14.
TEST(DataFileDecoder, MapCellsInColumnOrderWithLoadedCopies) {
    FileBuilder f;
    f.set_byte("76", 0, 0x00);
    f.set_byte("76", 20, 0xFF);   // cell (N 1, P 0)
    f.set_byte("84", 99, 0x40);   // IGT (19, 19)
    f.set_byte("86", 0, 0x80);
    f.set_byte("86", 1, 0x00);
    f.set_byte("89", 99, 0xFF);
    // Base fuel cells are two-byte words, so word 0 of B1 is cell 50, which is (2, 10), and byte 2
    // of B0 is cell 1, which is (0, 1).
    f.set_word("B1", 0, 0xFFFF);  // base cell (N 2, P 10)
    f.set_word("B0", 2, 250);     // base cell (0, 1): 1 ms
    ASSERT_TRUE(dftest::load(f.text()));
    const DataFileState& d = g_datafile;
    EXPECT_EQ(d.igl_map(0, 0), -25);
    EXPECT_EQ(d.igl_map(1, 0), 230);
    EXPECT_EQ(d.igt_map(19, 19), 0x40 - 25);
    EXPECT_EQ(d.injector_correction_map(0, 0), 1.0f);
    EXPECT_EQ(d.injector_correction_map(0, 1), 0.5f);
    EXPECT_EQ(d.injector_correction_map(19, 19), 1.49609375f);
    EXPECT_EQ(d.base_fuel_map(2, 10), 262.14f);
    EXPECT_EQ(d.base_fuel_map(0, 1), 1.0f);
    // Right after a read, every loaded copy equals its working map.
    EXPECT_EQ(d.igl_map_loaded, d.igl_map);
    EXPECT_EQ(d.igt_map_loaded, d.igt_map);
    EXPECT_EQ(d.injector_correction_map_loaded, d.injector_correction_map);
    EXPECT_EQ(d.base_fuel_map_loaded, d.base_fuel_map);
    // These come from the fixture's default axes: PIM 1000*(x+1) and RPM 400*(x+1).
    EXPECT_EQ(d.pim_axis[3], 4000);
    EXPECT_EQ(d.rpm_axis[19], 8000);
}

// Every correction byte of 0x80 decodes to exactly 1.0 in all 400 cells, and such a flat map sets
// map_recalced.
TEST(DataFileDecoder, FlatCorrectionMapIsRecalced) {
    FileBuilder f;
    for (const char* id : {"86", "87", "88", "89"})
        for (int k = 0; k < 100; ++k) f.set_byte(id, k, 0x80);
    ASSERT_TRUE(dftest::load(f.text()));
    EXPECT_TRUE(g_datafile.map_recalced);
}

// pim gives the PIM word for axis point x. corrupt and suspect are nonzero where that flag is
// expected.
struct AxisCase {
    const char* name;
    std::function<int(int)> pim;
    int boost_row, high_boost_row, corrupt, suspect;
};

class DataFileAxes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(DataFileAxes, BoostRows) {
    const AxisCase& c = GetParam();
    FileBuilder f;
    // Only the twenty PIM words at the start of 8A change. The RPM words from byte 40 keep the
    // fixture's values.
    for (int x = 0; x < 20; ++x) f.set_word("8A", 2 * x, c.pim(x));
    ASSERT_TRUE(dftest::load(f.text()));
    EXPECT_EQ(g_datafile.boost_row, c.boost_row);
    EXPECT_EQ(g_datafile.high_boost_row, c.high_boost_row);
    EXPECT_EQ(g_datafile.pim_scaling_corrupt, c.corrupt != 0);
    EXPECT_EQ(g_datafile.pim_scaling_suspect, c.suspect != 0);
}

// The default axis puts 10000 at index 9 and 16000 at index 15, and starting one point higher
// moves both rows down to 8 and 14. EqualNeighbours repeats 5000 at indexes 4 and 5, which sets
// both flags. SmallStep rises by only 5 per point over the first ten, which is suspect but not
// corrupt, and its boost_row is 10, the first point above 10000.
const AxisCase kAxes[] = {
    {"TenthPointAt10000", [](int x) { return 1000 * (x + 1); }, 9, 15, 0, 0},
    {"NinthPointAt10000", [](int x) { return 1000 * (x + 2); }, 8, 14, 0, 0},
    {"FirstPointAbove10000", [](int x) { return 11000 + 1000 * x; }, 9, 15, 0, 0},
    {"No16000", [](int x) { return 500 * (x + 1); }, 19, 15, 0, 0},
    {"EqualNeighbours", [](int x) { return x == 5 ? 5000 : 1000 * (x + 1); }, 9, 15, -1, -1},
    {"SmallStep", [](int x) { return x < 10 ? 1000 + 5 * x : 1000 * (x + 1); }, 10, 15, 0, -1},
};

INSTANTIATE_TEST_SUITE_P(DataFileDecoder, DataFileAxes, ::testing::ValuesIn(kAxes),
                         [](const auto& info) { return std::string(info.param.name); });

// Every step here is 2100, yet the expected minimum is still 2000.
TEST(DataFileDecoder, MinPimStepStaysAt2000ForWideSteps) {
    FileBuilder f;
    for (int x = 0; x < 20; ++x) f.set_word("8A", 2 * x, 2100 * (x + 1));
    ASSERT_TRUE(dftest::load(f.text()));
    EXPECT_EQ(g_datafile.min_pim_step, 2000);
}

// The flow word sits at byte 12 of 8D. Pulses are compared exactly as floats. A flow of 500 gives
// 0.7 while 501 gives 0.64, so the result changes between those two flows.
TEST(DataFileDecoder, MinStablePulseAtTheGivenFlows) {
    const struct { int flow; float pulse; } cases[] = {{500, 0.7f}, {501, 0.64f}, {550, 0.65f}, {1000, 0.73f}};
    for (auto c : cases) {
        FileBuilder f;
        f.set_word("8D", 12, c.flow);
        ASSERT_TRUE(dftest::load(f.text()));
        EXPECT_EQ(g_datafile.min_stable_pulse, c.pulse) << c.flow;
    }
}

// For the special-function switches only 0xFF reads as off, so 0x01 and 0x80 both count as on.
TEST(DataFileDecoder, SettingsSpotChecks) {
    FileBuilder f;
    const int sw[5] = {0x00, 0x01, 0xFF, 0x80, 0xFF};
    for (int i = 0; i < 5; ++i) f.set_byte("D6", i, sw[i]);
    // A CB byte 0 of 7 is expected to give boost_sensor_index 4.
    f.set_byte("CB", 0, 7);
    for (int x = 0; x < 8; ++x) f.set_byte("CB", 91 + x, 0x80 + x);
    f.set_byte("AA", 1, 0x00);
    f.set_byte("AA", 2, 0x01);
    // BC holds four-byte entries, a scale word then an offset word, so entry 4 starts at byte 16.
    // That is the entry boost_sensor_index 4 selects.
    f.set_word("BC", 16, 35000);  // entry 4: scale 35000, offset 0
    f.set_word("BC", 18, 0);
    f.set_byte("7F", 0, 0xA5);
    // 62 units at 250 per ms gives 0.248 ms, the same unit as the base fuel map.
    f.set_word("8E", 0, 62);
    ASSERT_TRUE(dftest::load(f.text()));
    const DataFileState& d = g_datafile;
    // The parentheses keep the commas of the braced array from splitting the macro arguments.
    EXPECT_EQ(d.special_function_on, (std::array<bool, 5>{true, true, false, true, false}));
    EXPECT_EQ(d.boost_sensor_index, 4);
    EXPECT_EQ(d.global_injection_adj_rpm[7], 100);
    EXPECT_EQ(d.global_injection_adj_rpm[0], 102.734375f);
    EXPECT_EQ(d.o2_feedback_limit, 1.0f);
    EXPECT_NEAR(d.boost_sensor_scale[4], 5249.97, 0.01);
    EXPECT_FLOAT_EQ(d.boost_sensor_offset, 1.6f);
    EXPECT_EQ(d.fan_temp[1], 85);
    EXPECT_EQ(d.fan_temp[0], 0);
    EXPECT_FLOAT_EQ(d.cranking_pw_ms[0], 0.248f);
    // The model and version texts are the fixture's F3 and F5. "A" and "C" are bytes 0 and 2 of
    // the fixture's "ABC" in AD.
    EXPECT_EQ(d.ecu_model_text, "13B-REW ");
    EXPECT_EQ(d.ecu_version_text, "5.07 ");
    EXPECT_EQ(d.fcbox_v2_options, "A");
    EXPECT_EQ(d.config_char_3_loaded, "C");

    // The same builder is reloaded with only AA byte 1 changed from 0x00 to 0xFF.
    f.set_byte("AA", 1, 0xFF);
    ASSERT_TRUE(dftest::load(f.text()));
    EXPECT_NEAR(g_datafile.o2_feedback_limit, 1.99552, 1e-5);
}

// Adding 8 to AD byte 4 and 2 to byte 7 sets both ignition bits, which is type 3. A dwell of 20 at
// 9B byte 4 lowers this to 2, while 21 keeps 3.
TEST(DataFileDecoder, IgnitionTypeThreeFromTheFileWithShortDwellIsTwo) {
    for (int dwell : {20, 21}) {
        FileBuilder f;
        f.set_byte("AD", 4, 48 + 8);  // ignition bit 1
        f.set_byte("AD", 7, 48 + 2);  // ignition bit 0
        f.set_byte("9B", 4, dwell);
        ASSERT_TRUE(dftest::load(f.text()));
        EXPECT_EQ(g_config.car_config.ignition_type, dwell < 21 ? 2 : 3) << dwell;
    }
    // The same from a saved configuration stays 3.
    FileBuilder f;
    // An all-space AD carries no configuration, so the hand-set type 3 survives even with the
    // short dwell.
    f.r("AD") = "AD2020202020202020";
    f.set_byte("9B", 4, 20);
    // fresh_state is used instead of dftest::load so the configuration set below is in place
    // before the read.
    dftest::fresh_state();
    g_config.car_config.ignition_type = 3;
    g_config.config_name = "My Config";
    ASSERT_TRUE(open_data_file_bytes(f.text()));
    EXPECT_EQ(g_config.car_config.ignition_type, 3);
}

// Record AD as the writer makes it of the loaded state and the program's setup.
std::string written_ad() {
    // Builds the writer's records from the current state and picks the one at AD's slot.
    return build_written_file(g_datafile, current_writer_requests()).records[size_t(record_slot_of("AD"))];
}

// A file loaded and left unchanged writes back exactly the AD line it was read from.
TEST(DataFileDecoder, CarConfigurationPacksBackIntoRecordAD) {
    FileBuilder f;
    ASSERT_TRUE(dftest::load(f.text()));
    EXPECT_EQ(written_ad(), f.r("AD"));

    // Every field set: the bit table, packed and unpacked again.
    dftest::fresh_state();
    // Aggregate initialisation in member order, with every flag true and the numeric fields at 7
    // and 3.
    CarConfig all{7, 3, true, 3, true, true, true, true, true, true, true, true, true, true, true, true, true, true, true};
    ASSERT_TRUE(dftest::load(f.text()));
    g_config.car_config = all;
    EXPECT_EQ(written_ad(), "AD41424333AF7EAFAF");
    // The written records are turned back into file text and read again, so the packing must
    // round-trip.
    std::string written = data_file_text(g_datafile, build_written_file(g_datafile, current_writer_requests()).records);
    ASSERT_TRUE(dftest::load(written));
    EXPECT_EQ(g_config.car_config.air_flow_mods, 7);
    EXPECT_EQ(g_config.car_config.thermostat_type, 3);
    EXPECT_EQ(g_config.car_config.ignition_type, 3);
    EXPECT_TRUE(g_config.car_config.intercooler_type);
    EXPECT_TRUE(g_config.car_config.water_injection);
    EXPECT_TRUE(g_config.car_config.two_step_launch);
    EXPECT_TRUE(g_config.car_config.fuel_map_certified);

    g_config.session_toggles.store_config_in_file = false;
    EXPECT_EQ(written_ad(), "AD2020202020202020");
}

}  // namespace
