/*
 * Puts the pages, views and car configuration back to their start values, then fills g_shell's
 * reference tables with constants. set_reference_tables is the only entry point and calls
 * set_start_values first. Most tables are assigned whole, so any entry not listed becomes zero.
 * dwell_factor is written one table per row and transposed into default_dwell_factor, and the RPM
 * and PIM axes are built by arithmetic.
 */
#include "shell/reference_tables.h"

#include <array>

#include "shell/pending_state.h"
#include "shell/shell_state.h"

namespace {

void set_start_values() {
    g_datafile.min_stable_pulse = 1.2f;
    g_pages.soft_cut_rev_timing_limit = 5;
    g_pages.soft_cut_map_timing_limit = 5;
    g_pages.soft_cut_rev_requested = 0;
    g_pages.soft_cut_map_requested = 0;
    g_pages.soft_cut_rev_missing = 0;
    g_pages.soft_cut_map_missing = 0;

    ViewsState& v = g_views;
    // Every minimum starts at 100 and every maximum at -100, so each minimum starts above its
    // maximum.
    v.igl_min = v.igt_min = v.split_min = v.injector_correction_min = v.base_fuel_min =
        v.effective_pulse_min = 100;
    v.igl_max = v.igt_max = v.split_max = v.injector_correction_max = v.base_fuel_max =
        v.effective_pulse_max = -100;

    g_config.config_row = -1;
    g_config.config_editing = 0;
    g_pages.boost_calibration_mode = 0;

    // The whole configuration is reset to its defaults before thermostat_type is set, so no field
    // from a previous run survives a restart.
    g_config.car_config = CarConfig{};
    g_config.car_config.thermostat_type = 2;
}

}  // namespace

void set_reference_tables() {
    set_start_values();
    ShellState& s = g_shell;

    // The table is cleared first, so only rows 8 to 10 hold values.
    s.ref_table_j = {};
    s.ref_table_j[8] = {9, 11, 12};
    s.ref_table_j[9] = {9, 10, 11};
    s.ref_table_j[10] = {9, 9, 10};

    s.decel_min_igl = {0, 0, 0, 0, 31, 32, 32, 33, 35, 37, 0};

    constexpr float crank_stock[6] = {12, 17.3f, 32, 59, 87.2f, 104.2f};
    constexpr float crank_modified[6] = {12, 17.3f, 40, 63, 87.2f, 104.2f};
    // Each of the six rows pairs a stock and a modified value; the two differ only in rows 2 and 3
    // (32 against 40, 59 against 63).
    for (int k = 0; k < 6; ++k) s.ref_table_i[k] = {crank_stock[k], crank_modified[k]};

    s.coolant_temp_points = {80, 50, 30, 10, -10, -30};
    s.ref_table_f = {1, 1.078125f, 1.203125f, 1.40625f, 1.703125f, 2.03125f};
    s.ref_table_g = {1, 1.15625f, 1.234375f, 1.453125f, 1.75f, 2.078125f};
    // Row 0 is all zero, and only rows 1 to 3 carry values.
    s.ref_table_h[0] = {};
    s.ref_table_h[1] = {0.957f, 0.977f, 1.012f, 1.055f, 1.102f, 1.148f};
    s.ref_table_h[2] = {0.945f, 0.965f, 1.012f, 1.086f, 1.164f, 1.254f};
    s.ref_table_h[3] = {0.922f, 0.957f, 1.012f, 1.078f, 1.156f, 1.223f};

    s.ref_table_a = {32, 32, 25.5f, 22, 12};
    s.ref_sensor_volts = {4.492f, 3.984f, 3.496f, 2.988f, 1.504f, 0.508f};
    s.ref_table_e = {11, 11, 10, 9, 7, 0};

    s.default_igl_dwell_angle[0] = {123, 114, 74, 37, 18, 9};
    s.default_igl_dwell_angle[1] = {150, 136, 102, 48, 24, 12};
    s.default_igl_dwell_angle[2] = {123, 116, 80, 40, 20, 9};
    s.default_igl_dwell_angle[3] = {123, 118, 86, 43, 21, 10};
    s.default_igt_dwell_angle[0] = {123, 120, 75, 37, 18, 9};
    s.default_igt_dwell_angle[1] = {240, 192, 96, 48, 24, 12};
    s.default_igt_dwell_angle[2] = {123, 120, 76, 38, 19, 9};
    s.default_igt_dwell_angle[3] = {123, 120, 76, 38, 19, 9};
    constexpr float dwell_factor[4][6] = {
        {82.81f, 100, 126.56f, 165.63f, 204.69f, 276.56f},
        {82.81f, 100, 120.31f, 150, 173.44f, 209.38f},
        {82.81f, 100, 128.13f, 175, 203.13f, 240.63f},
        {82.81f, 100, 126.56f, 176.56f, 218.75f, 240.63f},
    };
    // dwell_factor[t][r] lists table t over six rows, and default_dwell_factor is indexed by row
    // first: default_dwell_factor[2][1] gets 120.31.
    for (int r = 0; r < 6; ++r)
        for (int t = 0; t < 4; ++t) s.default_dwell_factor[r][t] = dwell_factor[t][r];

    s.dwell_rpm_axis = {10000, 8000, 4000, 2000, 1000, 480};
    s.dwell_voltage_axis = {16, 14, 12, 10, 9, 8};
    s.lag_voltage_axis = {16, 14, 12, 10, 8, 6};

    // The RPM axis runs 400, 800, up to 8000 across its 20 entries.
    for (int i = 0; i < 20; ++i) s.default_rpm_axis[i] = float(400 * (i + 1));
    // The first 14 PIM entries run 1000 to 14000; entries 14 to 19 take the six values of pim_top,
    // from 15000 to 24000.
    for (int i = 0; i < 14; ++i) s.default_pim_axis[i] = float(1000 * (i + 1));
    constexpr float pim_top[6] = {15000, 16000, 18000, 20000, 22000, 24000};
    for (int i = 0; i < 6; ++i) s.default_pim_axis[14 + i] = pim_top[i];

    // Entry 0 is empty, so page numbers 1 to 10 index their names directly.
    s.terminal_page_names = {"",           "1:  IGL Map",    "2:  IGT Map",    "3:  Inj Map",
                             "4:  PIM Volt", "5:  Injector", "6:  Boost",      "7:  Accelerate",
                             "8:  IGL/T,FI", "9:  Water Temp", "10: Rev/Idle"};
}
