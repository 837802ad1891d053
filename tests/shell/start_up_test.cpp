#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "shell/directory_listing.h"
#include "shell/palette.h"
#include "shell/pending_state.h"
#include "shell/reference_tables.h"
#include "shell/shell_state.h"

TEST(ShellRestart, WipeAndDefaultsAfterQuitAndReload) {
    // State as a session leaves it: findings, a tuned limit, a listing, a message up.
    restart_point_reset();
    g_autotune.autotune_limit = 9;
    g_autotune.autotune_active = -1;
    g_views.graph3d_base_y = 1;
    g_config.launch_hard_cut_rpm = 7000;
    g_main.finding_total = 3;
    g_main.finding_fault_text[2] = "Lean";
    g_main.finding_status[2] = 1;
    g_datalog.datalog_verdict_flags[7] = -1;
    g_datalog.datalog_fault_messages[40] = "left over";
    g_autotune.autotune_cell_marks[3][4] = 1;
    g_shell.listing_count = 4;
    g_shell.listing_cursor = 2;
    g_shell.listing_names[1] = "old.dat";
    g_shell.message_text = "Saved";
    plat::clipboard_set("map");
    plat::timer_on();

    restart_point_reset();

    EXPECT_FALSE(plat::timer_is_on());
    EXPECT_EQ(g_shell.message_timer, 1);
    EXPECT_EQ(plat::clipboard_get(), "");
    EXPECT_EQ(g_shell.message_text, "");
    EXPECT_EQ(g_main.finding_total, 0);
    EXPECT_EQ(g_main.finding_fault_text[2], "");
    EXPECT_EQ(g_main.finding_status[2], 0);
    EXPECT_EQ(g_datalog.datalog_verdict_flags[7], 0);
    EXPECT_EQ(g_autotune.autotune_cell_marks[3][4], 0);
    EXPECT_EQ(g_shell.listing_count, 0);
    EXPECT_EQ(list_directory(""), "");

    EXPECT_EQ(g_autotune.autotune_limit, 5);
    EXPECT_EQ(g_autotune.autotune_limit_effective, 5);
    EXPECT_EQ(g_autotune.autotune_limit_auto, -1);
    EXPECT_EQ(g_autotune.autotune_smoothing, -1);
    EXPECT_EQ(g_autotune.autotune_active, 0);
    EXPECT_EQ(g_autotune.lean_afr_threshold, 17.8f);
    EXPECT_EQ(g_views.graph3d_base_y, 680);
    EXPECT_EQ(g_views.graph3d_left_x, 60);
    EXPECT_EQ(g_views.graph3d_x_scale, 23);
    EXPECT_EQ(g_views.graph3d_height_scale, 38);
    EXPECT_EQ(g_views.graph3d_depth_step, 0.7f);
    EXPECT_EQ(g_shell.program_version_text, "32.5");
    EXPECT_EQ(g_shell.program_version, 32.5f);
    EXPECT_EQ(g_views.graph3d_rpm_caption, "RPM \xF9Nx\xF9");
    EXPECT_EQ(g_views.graph3d_pim_caption, "PIM \xF9Px\xF9");
    const int launch[7] = {g_config.launch_rpm_column, g_config.launch_igl,
                             g_config.launch_igt_split, g_config.launch_pim_row_low,
                             g_config.launch_pim_row_high, g_config.launch_fuel_enrichment,
                             g_config.launch_hard_cut_rpm};
    const int want_launch[7] = {16, 0, 15, 8, 14, 10, 8300};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(launch[i], want_launch[i]) << "launch value " << i;
    EXPECT_EQ(g_update.download_via_shell, 0);

    const auto& texts = g_datalog.datalog_fault_messages;
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "   Missing Wideband data");
    EXPECT_EQ(texts[13], "Alternator voltage off spec");
    EXPECT_EQ(texts[28], " Injectors duty exceeds 90%");
    EXPECT_EQ(texts[29], "");
    EXPECT_EQ(texts[40], "");
}

TEST(ShellRestart, MessageTimerEndsTheMessageOnce) {
    restart_point_reset();
    g_shell.message_text = " File saved ";
    plat::timer_on();
    on_message_timer();
    EXPECT_EQ(g_shell.timer_key, std::string(1, char(255)));
    EXPECT_EQ(g_shell.message_text, "");
    EXPECT_FALSE(plat::timer_is_on());
}

TEST(ShellPalette, ColoursCopiesAndStateTables) {
    prog_clear_variables();
    set_palette();
    set_series_colours();
    set_state_colours();
    const ShellState& s = g_shell;

    struct Case { const char* name; plat::Color got, want; } cases[] = {
        {"charcoal", s.colour_charcoal, 0xFF212121},     {"black", s.colour_black, 0xFF000000},
        {"highlight", s.colour_highlight, 0xFF1CB7E3},   {"fault_red", s.colour_fault_red, 0xFFAC0000},
        {"background", s.colour_background, 0xFF1E1E1E}, {"light_blue", s.colour_light_blue, 0xFF3285FF},
        {"orange", s.colour_orange, 0xFFFF9B43},         {"olive", s.colour_olive, 0xFF404000},
        {"blue_alt", s.colour_blue_alt, 0xFF0064FF},     {"violet_alt", s.colour_violet_alt, 0xFF520791},
        {"series 0", s.series_colours[0], 0xFF00CC80},   {"series 11", s.series_colours[11], 0xFFFF0000},
        {"series 19", s.series_colours[19], 0xFFFFCC00},
        {"current page marker", s.current_page_marker_colour, 0xFF0B596F},
        {"page marker", s.page_marker_colour, s.colour_panel},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    EXPECT_EQ(s.colour_blue_alt, s.colour_blue);
    EXPECT_EQ(s.colour_violet_alt, s.colour_violet);

    const std::array<plat::Color, 3> states = {0xFFAC0000, 0xFF007800, 0xFF005000};
    EXPECT_EQ(s.page_state_colours, states);
    EXPECT_EQ(s.finding_status_colours, states);
    EXPECT_EQ(s.finding_status_names[0], "Fault");
    EXPECT_EQ(s.finding_status_names[1], "Ready");
    EXPECT_EQ(s.finding_status_names[2], "Masked");
    EXPECT_EQ(s.grid_top_row, 9);
    EXPECT_EQ(s.grid_row_origin, 12);
    EXPECT_EQ(s.grid_column_origin, 4);
}

TEST(ShellReferenceTables, ListedCellsOnlyAndAxesInTheirOrder) {
    prog_clear_variables();
    set_reference_tables();
    const ShellState& s = g_shell;

    EXPECT_EQ(s.ref_table_j[7][0], 0);
    EXPECT_EQ(s.ref_table_j[8][3], 0);
    EXPECT_EQ(s.ref_table_j[8][1], 11);
    EXPECT_EQ(s.ref_table_j[10][2], 10);
    float j_sum = 0;
    for (const auto& row : s.ref_table_j) for (float v : row) j_sum += v;
    EXPECT_EQ(j_sum, 9 + 11 + 12 + 9 + 10 + 11 + 9 + 9 + 10);  // only the nine cells
    EXPECT_EQ(s.decel_min_igl[3], 0);
    EXPECT_EQ(s.decel_min_igl[4], 31);
    EXPECT_EQ(s.decel_min_igl[9], 37);
    EXPECT_EQ(s.decel_min_igl[10], 0);

    EXPECT_EQ(s.default_pim_axis[0], 1000);
    EXPECT_EQ(s.default_pim_axis[13], 14000);
    EXPECT_EQ(s.default_pim_axis[15], 16000);
    EXPECT_EQ(s.default_pim_axis[16], 18000);
    EXPECT_EQ(s.default_pim_axis[19], 24000);
    EXPECT_EQ(s.default_rpm_axis[0], 400);
    EXPECT_EQ(s.default_rpm_axis[19], 8000);
    EXPECT_EQ(s.dwell_rpm_axis[0], 10000);
    EXPECT_EQ(s.dwell_rpm_axis[5], 480);
    EXPECT_EQ(s.coolant_temp_points[0], 80);
    EXPECT_EQ(s.coolant_temp_points[5], -30);
    EXPECT_EQ(s.dwell_voltage_axis[4], 9);
    EXPECT_EQ(s.lag_voltage_axis[4], 8);

    EXPECT_EQ(s.ref_table_i[2][0], 32);   // stock intake
    EXPECT_EQ(s.ref_table_i[2][1], 40);   // modified air flow
    EXPECT_EQ(s.ref_table_i[5][1], 104.2f);
    EXPECT_EQ(s.ref_table_h[0][0], 0);    // columns start at 1
    EXPECT_EQ(s.ref_table_h[2][5], 1.254f);
    EXPECT_EQ(s.ref_table_g[5], 2.078125f);
    EXPECT_EQ(s.ref_table_a[2], 25.5f);
    EXPECT_EQ(s.default_igl_dwell_angle[1][0], 150);
    EXPECT_EQ(s.default_igt_dwell_angle[1][1], 192);
    EXPECT_EQ(s.default_dwell_factor[0][0], 82.81f);  // (row, type)
    EXPECT_EQ(s.default_dwell_factor[5][0], 276.56f);
    EXPECT_EQ(s.default_dwell_factor[3][1], 150);
    EXPECT_EQ(s.default_dwell_factor[5][3], 240.63f);
    EXPECT_EQ(s.terminal_page_names[0], "");
    EXPECT_EQ(s.terminal_page_names[1], "1:  IGL Map");
    EXPECT_EQ(s.terminal_page_names[10], "10: Rev/Idle");

    EXPECT_EQ(g_config.car_config.thermostat_type, 2);
    EXPECT_EQ(g_config.car_config.air_flow_mods, 0);
    EXPECT_EQ(g_config.config_row, -1);
    EXPECT_EQ(g_views.base_fuel_min, 100);
    EXPECT_EQ(g_views.effective_pulse_max, -100);
    EXPECT_EQ(g_pages.soft_cut_map_timing_limit, 5);
}

TEST(ShellReferenceTables, StockDwellOverwriteLastsUntilTheNextRestart) {
    prog_clear_variables();
    set_reference_tables();
    for (int r = 0; r < 6; ++r) {  // what the ignition page does during a scan
        g_shell.default_igl_dwell_angle[0][r] = 30;
        g_shell.default_dwell_factor[r][0] = 100;
    }
    restart_point_reset();
    set_reference_tables();
    EXPECT_EQ(g_shell.default_igl_dwell_angle[0][0], 123);
    EXPECT_EQ(g_shell.default_igl_dwell_angle[0][5], 9);
    EXPECT_EQ(g_shell.default_dwell_factor[0][0], 82.81f);
    EXPECT_EQ(g_shell.default_dwell_factor[5][0], 276.56f);
}
