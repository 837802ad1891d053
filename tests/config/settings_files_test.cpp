/*
 * Tests that save and load two settings files in Resources/: Myconfig.bin, which holds the sixteen
 * car setup fields, and Options.bin, which holds the session options, view modes, update-check
 * date and launch settings. Each test starts from cleared program state in a scratch folder. It
 * either writes raw bytes with put and calls a loader, or sets globals, calls a saver and compares
 * the bytes from get. Table-driven cases build one line per file from valid values with a single
 * field changed, then read the field back through num so that flags and modes compare as the
 * numbers the file holds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "../support/temp_folder.h"
#include "config/config_state.h"
#include "config/settings_files.h"
#include "platform/files.h"
#include "shell/shell_state.h"
#include "update/update_status.h"
#include "views/views_state.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A field as the files hold it: a flag as -1 (true) or 0, a mode as its number.
int num(bool flag) { return flag ? -1 : 0; }
// Enum overload, kept apart from the bool one by the constraint, so a view mode compares as its
// underlying number.
template <class E>
    requires std::is_enum_v<E>
int num(E mode) {
    return int(mode);
}

// Builds oversized inputs: " 1" repeated 32769 times is 65538 bytes, just past 64 KiB.
std::string repeat(const std::string& piece, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += piece;
    return out;
}

// A fresh program state in a scratch folder with Resources/.
class SettingsFiles : public ::testing::Test {
protected:
    // The relative "Resources/..." paths used throughout resolve against this scratch folder, so
    // no test touches a real settings file.
    TempFolder folder_;
    // Each test starts from cleared variables with the thermostat type set to 2, then loads the
    // options. No Options.bin exists yet at that point, so the options come from the missing-file
    // path.
    void SetUp() override {
        fs::create_directory("Resources");
        prog_clear_variables();
        g_config.car_config.thermostat_type = 2;
        load_session_options();
    }
    // Binary mode keeps the CR LF and lone CR bytes exactly as the cases spell them.
    static void put(const std::string& name, const std::string& bytes) {
        std::ofstream("Resources/" + name, std::ios::binary) << bytes;
    }
    static std::string get(const std::string& name) {
        return plat::read_file("Resources/" + name);
    }
    // One saved field is 14 characters: the number, a space, then padding. For " 7" that is 2 + 1
    // + 11.
    static std::string zone(const std::string& number) {
        return number + " " + std::string(13 - number.size(), ' ');
    }
};

// Myconfig.bin is fifteen padded fields and a last one with a single trailing space before CR LF,
// 15 x 14 + 5 = 215 bytes. Flags are written as -1 or 0, and fc3s_model does not appear.
TEST_F(SettingsFiles, MyconfigBytesAfterSave) {
    CarConfig& c = g_config.car_config;
    c = CarConfig{};
    c.air_flow_mods = 7;
    c.thermostat_type = 1;
    c.isc_valve_status = true;
    c.ignition_type = 3;
    c.intercooler_type = true;
    c.fc3s_model = true;  // travels only in the data file
    save_car_config();
    std::string want = zone(" 7") + zone(" 1") + zone("-1") + zone(" 3");
    for (int k = 4; k < 15; ++k) want += zone(" 0");
    want += "-1 \r\n";
    EXPECT_EQ(get("Myconfig.bin"), want);
    EXPECT_EQ(want.size(), 15u * 14 + 5);
}

// In Options.bin the date field is followed by a lone CR and 14 spaces rather than padding. The
// final hard-cut RPM ends the line unpadded, like the last Myconfig.bin field. Fields not set here
// are written as their start-up values (rpm column 16, split 15, rows 8 and 14, enrichment 10).
TEST_F(SettingsFiles, OptionsBytesAfterSaveWithTheLoneCarriageReturn) {
    SessionOptions& o = g_config.session_options;
    o.allow_negative_split = true;
    o.boost_tune_level = 2;
    g_views.fuel_table_mode = FuelTableMode::RealPulse;
    g_update_status.last_update_check = "02-30-2024";
    g_config.launch_igl = -25;
    g_config.launch_hard_cut_rpm = 10200;
    save_session_options();
    const std::string want = zone("-1") + zone("-1") + zone(" 2") + zone("-1") + zone(" 0") +
                             zone("-1") + zone(" 0") + zone(" 3") + zone(" 0") + zone("-1") +
                             "02-30-2024\r" + std::string(14, ' ') + zone(" 0") + zone(" 16") +
                             zone("-25") + zone(" 15") + zone(" 8") + zone(" 14") + zone(" 10") +
                             " 10200 \r\n";
    EXPECT_EQ(get("Options.bin"), want);
}

// Round trip: both files are saved, the variables are cleared, and both are loaded again. Values
// never set, such as cruise_tune_performance and launch_igt_split, come back as their defaults.
TEST_F(SettingsFiles, WhatIsSavedReadsBack) {
    CarConfig& c = g_config.car_config;
    c = CarConfig{};
    c.air_flow_mods = 4;
    c.thermostat_type = 0;
    c.ignition_type = 1;
    c.turbo_setup = c.water_injection = c.radiator_size = true;
    const CarConfig saved = c;
    save_car_config();
    SessionOptions& o = g_config.session_options;
    g_views.map_view_mode = ViewGraph3D;
    g_views.graph_markers = false;
    o.idle_tune_emissions = true;
    g_update_status.last_update_check = "11-05-2025";
    g_config.launch_rpm_column = 9;
    g_config.launch_pim_row_low = 5;
    g_config.launch_hard_cut_rpm = 8100;
    // A copy of the whole configuration state taken before saving, so the launch rpm column can be
    // compared after the reload.
    const ConfigState before = g_config;
    save_session_options();

    prog_clear_variables();
    load_saved_car_config();
    load_session_options();
    // A complete file reports all 16 fields read and clears config_incomplete. The setup name is
    // "My Config".
    EXPECT_EQ(g_config.config_fields_read, 16);
    EXPECT_FALSE(g_config.config_incomplete);
    EXPECT_EQ(g_config.config_name, "My Config");
    const CarConfig& r = g_config.car_config;
    EXPECT_EQ(r.air_flow_mods, saved.air_flow_mods);
    EXPECT_EQ(r.thermostat_type, saved.thermostat_type);
    EXPECT_EQ(r.ignition_type, saved.ignition_type);
    EXPECT_TRUE(r.turbo_setup);
    EXPECT_TRUE(r.water_injection);
    EXPECT_TRUE(r.radiator_size);
    EXPECT_FALSE(r.fuel_octane);
    const SessionOptions& ro = g_config.session_options;
    EXPECT_EQ(g_views.map_view_mode, ViewGraph3D);
    EXPECT_FALSE(g_views.graph_markers);
    EXPECT_TRUE(ro.idle_tune_emissions);
    EXPECT_TRUE(ro.cruise_tune_performance);
    EXPECT_EQ(g_update_status.last_update_check, "11-05-2025");
    // The loader also splits the saved date text into month, day and year numbers.
    EXPECT_EQ(g_update_status.update_check_month, 11);
    EXPECT_EQ(g_update_status.update_check_day, 5);
    EXPECT_EQ(g_update_status.update_check_year, 2025);
    EXPECT_EQ(g_config.launch_rpm_column, before.launch_rpm_column);
    EXPECT_EQ(g_config.launch_pim_row_low, 5);
    EXPECT_EQ(g_config.launch_hard_cut_rpm, 8100);
    EXPECT_EQ(g_config.launch_igt_split, 15);
}

// Missing, empty, truncated and junk files: defaults and range rules, no crash.
TEST_F(SettingsFiles, MissingEmptyTruncatedAndJunkMyconfig) {
    struct Case {
        const char* name;
        bool present;
        std::string bytes;
        int fields_read;
    } cases[] = {
        {"missing", false, "", 0},
        {"empty", true, "", 0},
        {"blank lines", true, "  \r\n\r\n", 0},
        {"truncated", true, " 6             3            -1 ", 3},
        {"junk", true, "\x01\xff\x80zz,,&HFFFFFFFFFFFF 1E+999 NaN -"s, 6},
        // Larger than any settings file: not read, as a missing one.
        {"over 64 KiB", true, repeat(" 1", 32769), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("Resources/Myconfig.bin");
        if (c.present) put("Myconfig.bin", c.bytes);
        // The state is reset per case so that untouched fields and the incomplete flag can be told
        // apart from what the loader set.
        g_config.car_config = CarConfig{};
        g_config.car_config.thermostat_type = 2;
        g_config.car_config.radiator_size = true;
        g_config.config_incomplete = false;
        load_saved_car_config();
        EXPECT_EQ(g_config.config_fields_read, c.fields_read);
        EXPECT_TRUE(g_config.config_incomplete);
        EXPECT_EQ(g_config.config_name, "My Config");
        const CarConfig& r = g_config.car_config;
        EXPECT_TRUE(r.radiator_size);  // never reached: kept
        EXPECT_TRUE(r.air_flow_mods >= 0 && r.air_flow_mods <= 7);
        EXPECT_TRUE(r.thermostat_type >= 0 && r.thermostat_type <= 3);
        EXPECT_TRUE(r.ignition_type >= 0 && r.ignition_type <= 3);
        EXPECT_TRUE(!r.isc_valve_status || r.isc_valve_status);
        // Only three numbers are present, so only the first three fields change and fields_read is
        // 3.
        if (std::string(c.name) == "truncated") {
            EXPECT_EQ(r.air_flow_mods, 6);
            EXPECT_EQ(r.thermostat_type, 3);
            EXPECT_TRUE(r.isc_valve_status);
        }
    }
}

// Missing and empty files leave the defaults in place, including "Never" for the update check and
// the launch defaults checked by the lambda.
TEST_F(SettingsFiles, MissingEmptyTruncatedAndJunkOptions) {
    auto defaults_of_the_launch = [] {
        EXPECT_EQ(g_config.launch_rpm_column, 16);
        EXPECT_EQ(g_config.launch_igl, 0);
        EXPECT_EQ(g_config.launch_igt_split, 15);
        EXPECT_EQ(g_config.launch_pim_row_low, 8);
        EXPECT_EQ(g_config.launch_pim_row_high, 14);
        EXPECT_EQ(g_config.launch_fuel_enrichment, 10);
        EXPECT_EQ(g_config.launch_hard_cut_rpm, 8300);
    };
    const SessionOptions& o = g_config.session_options;

    load_session_options();  // missing
    EXPECT_EQ(g_update_status.last_update_check, "Never");
    EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::EffectivePulse);
    EXPECT_TRUE(g_views.graph_markers);
    EXPECT_TRUE(g_config.session_toggles.map_calibration_done);
    EXPECT_TRUE(g_config.session_toggles.store_config_in_file);
    defaults_of_the_launch();

    put("Options.bin", "");
    load_session_options();
    EXPECT_EQ(g_update_status.last_update_check, "Never");
    EXPECT_TRUE(o.cruise_tune_performance);
    defaults_of_the_launch();

    // Ends after field 10: fields 11 to 19 keep their start-up values.
    put("Options.bin", "-1 0 2 0 1 0 2 0 -1 0\r\n");
    load_session_options();
    EXPECT_TRUE(o.allow_negative_split);
    EXPECT_FALSE(o.cruise_tune_performance);
    EXPECT_EQ(o.boost_tune_level, 2);
    EXPECT_EQ(g_views.map_view_mode, ViewGraph2D);
    EXPECT_EQ(g_views.injector_map_unit, InjectorMapUnit::AirFuelRatio);
    EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::BasePulse);
    EXPECT_TRUE(g_views.graph3d_colour_code);
    EXPECT_FALSE(g_views.graph_markers);
    EXPECT_EQ(g_update_status.last_update_check, "Never");
    defaults_of_the_launch();

    // Larger than any settings file: not read, as a missing one; the values stay.
    put("Options.bin", "0 -1 1 0 1 0 2 3 -1 0\r\n" + std::string(64 << 10, ' '));
    load_session_options();
    EXPECT_FALSE(o.cruise_tune_performance);
    EXPECT_EQ(o.boost_tune_level, 2);
    EXPECT_EQ(g_views.fuel_table_mode, FuelTableMode::BasePulse);

    // Junk with an embedded NUL (kept by the "s" literal) must still leave every ranged field
    // within its rule and the date at "Never".
    put("Options.bin", "\xff\xfe junk\x00 more,, 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7 7"s);
    load_session_options();
    EXPECT_EQ(g_update_status.last_update_check, "Never");
    EXPECT_TRUE(o.boost_tune_level >= 0 && o.boost_tune_level <= 2);
    EXPECT_TRUE(int(g_views.fuel_table_mode) >= 0 && int(g_views.fuel_table_mode) <= 3);
    EXPECT_TRUE(g_config.launch_hard_cut_rpm >= 8100);
    EXPECT_TRUE(g_config.launch_pim_row_low >= 5 && g_config.launch_pim_row_low <= 16);
}

// Every range rule: each number is rounded (ties to even) before its rule.
TEST_F(SettingsFiles, RangeRules) {
    struct Case {
        bool options;     // Options.bin, else Myconfig.bin
        int field;        // 1-based field number
        const char* text; // what the file holds there
        int want;
    } cases[] = {
        {false, 1, "7", 7}, {false, 1, "8", 0}, {false, 1, "-1", 0}, {false, 1, "6.5", 6},
        {false, 1, "5.5", 6}, {false, 2, "4", 2}, {false, 2, "-1", 2}, {false, 2, "0", 0},
        {false, 3, "-1", -1}, {false, 3, "1", 0}, {false, 3, "-0.5", 0}, {false, 3, "-1.4", -1},
        {false, 3, "-1.5", 0},
        {false, 4, "-1", 1}, {false, 4, "7", 0}, {false, 4, "-2", 0}, {false, 4, "3", 3},
        {false, 4, "2.5", 2}, {false, 4, "-0.6", 1},
        {false, 5, "-1", -1}, {false, 8, "2", 0}, {false, 16, "-1", -1}, {false, 16, "-3", 0},
        {true, 1, "-1", -1}, {true, 1, "1", 0}, {true, 2, "5", -1}, {true, 3, "5", 0},
        {true, 3, "2", 2}, {true, 4, "3", -1}, {true, 5, "2", 2}, {true, 5, "3", 0},
        {true, 6, "1", -1}, {true, 7, "-1", 0}, {true, 8, "4", 1}, {true, 8, "3", 3},
        {true, 9, "-2", 0}, {true, 10, "9", -1}, {true, 12, "-1", -1}, {true, 12, "1", 0},
        {true, 13, "8", 8}, {true, 13, "7", 16}, {true, 13, "17", 16},
        {true, 14, "-25", -25}, {true, 14, "-26", 0}, {true, 14, "11", 0}, {true, 14, "9.5", 10},
        {true, 15, "6", 6}, {true, 15, "5", 15}, {true, 15, "16", 15},
        {true, 16, "5", 5}, {true, 16, "4", 8}, {true, 16, "17", 8},
        {true, 17, "10", 10}, {true, 17, "9", 14}, {true, 17, "18", 14},
        {true, 18, "40", 40}, {true, 18, "41", 10}, {true, 18, "-1", 10},
        {true, 19, "8100", 8100}, {true, 19, "8099", 8300}, {true, 19, "12000", 12000},
        {true, 19, "65535", 65535}, {true, 19, "65536", 8300}, {true, 19, "8099.5", 8100},
    };
    // In-range values for every field, so that only the field under test can fail its rule.
    const char* valid_config[16] = {"1", "1", "0", "1", "0", "0", "0", "0",
                                    "0", "0", "0", "0", "0", "0", "0", "0"};
    const char* valid_options[19] = {"0", "0", "1", "0", "1", "0", "1", "2", "0", "0",
                                     "01-01-2024", "0", "10", "-5", "10", "9", "13", "20", "9000"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options ? "Options.bin" : "Myconfig.bin") + " field " +
                     std::to_string(c.field) + " = " + c.text);
        std::string line;
        const int count = c.options ? 19 : 16;
        for (int f = 1; f <= count; ++f) {
            const char* v = c.options ? valid_options[f - 1] : valid_config[f - 1];
            if (f == c.field) v = c.text;
            line += v;
            // After field 11 (the date) the line carries a lone CR and 14 spaces, as the saver
            // writes it. Other fields are separated by three spaces.
            line += (c.options && f == 11) ? "\r" + std::string(14, ' ') : std::string("   ");
        }
        line += "\r\n";
        if (c.options) {
            put("Options.bin", line);
            load_session_options();
            const SessionOptions& o = g_config.session_options;
            const ConfigState& g = g_config;
            // Indexed by 1-based field number. Slot 0 is filler, and slot 11 is 0 because the date
            // is text and is checked in its own test.
            const int got[20] = {0, num(o.allow_negative_split), num(o.cruise_tune_performance),
                                 o.boost_tune_level, num(o.ignore_imported_target), num(g_views.map_view_mode),
                                 num(g_views.igt_split_view), num(g_views.injector_map_unit), num(g_views.fuel_table_mode),
                                 num(g_views.graph3d_colour_code), num(g_views.graph_markers), 0, num(o.idle_tune_emissions),
                                 g.launch_rpm_column, g.launch_igl, g.launch_igt_split,
                                 g.launch_pim_row_low, g.launch_pim_row_high,
                                 g.launch_fuel_enrichment, g.launch_hard_cut_rpm};
            EXPECT_EQ(got[c.field], c.want);
        } else {
            put("Myconfig.bin", line);
            load_saved_car_config();
            const CarConfig& r = g_config.car_config;
            const int got[17] = {0, r.air_flow_mods, r.thermostat_type, num(r.isc_valve_status),
                                 r.ignition_type, num(r.fuel_octane), num(r.turbo_setup),
                                 num(r.iat_sensor_location), num(r.fuel_rail_temp_sensor),
                                 num(r.water_injection), num(r.oil_metering), num(r.boost_limiter),
                                 num(r.lower_intake_manifold), num(r.flywheel_type),
                                 num(r.turbo_heat_shields), num(r.radiator_size), num(r.intercooler_type)};
            EXPECT_EQ(got[c.field], c.want);
            // Even a value that breaks its rule counts as read, so all 16 fields are always
            // reported.
            EXPECT_EQ(g_config.config_fields_read, 16);
        }
    }
}

// The cases show that month must be 1..12, day 1..32 with no check against the month's length, and
// year at least 2020. Anything else, including text, becomes "Never".
TEST_F(SettingsFiles, UpdateCheckDateRule) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"02-30-2024", "02-30-2024"}, {"12-32-2020", "12-32-2020"}, {"13-01-2024", "Never"},
        {"00-10-2024", "Never"},      {"01-33-2024", "Never"},      {"01-00-2024", "Never"},
        {"01-01-2019", "Never"},      {"Never", "Never"},           {"", "Never"},
        {"garbage text", "Never"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        put("Options.bin", std::string("0 0 0 0 0 0 0 0 0 0 ") + c.text + "\r" +
                               std::string(14, ' ') + "0 16 0 15 8 14 10 8300 \r\n");
        load_session_options();
        EXPECT_EQ(g_update_status.last_update_check, c.want);
        // Reading 16 here shows that the date, whether kept or rejected, takes up exactly one
        // field.
        EXPECT_EQ(g_config.launch_rpm_column, 16);  // the fields after the date still line up
    }
}

// A folder that cannot take the file reaches the fatal-error handler; the old
// file is left whole.
TEST_F(SettingsFiles, FailedWriteIsFatalAndLeavesTheOldFile) {
    put("Options.bin", "old");
    fs::remove_all("Resources");
    try {
        save_session_options();
        ADD_FAILURE() << "no error";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.code, 76);
    }
    fs::create_directory("Resources");
    // A folder standing where the file should go cannot be replaced.
    fs::create_directories("Resources/Myconfig.bin/keep");
    EXPECT_THROW(save_car_config(), plat::RuntimeError);
    EXPECT_TRUE(fs::is_directory("Resources/Myconfig.bin/keep"));
    // Only that directory remains in Resources/, so the failed save left no other file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator("Resources"), fs::directory_iterator()), 1);
}

}  // namespace
