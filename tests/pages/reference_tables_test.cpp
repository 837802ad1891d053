/*
 * Checks the defaults that prog_clear_variables writes into g_pages, g_autotune, g_config and
 * g_views: sparse reference tables, axes and their order, and starting values. The second test
 * overwrites the type-0 dwell entries and expects restart_point_reset to write the defaults back.
 */
#include <gtest/gtest.h>

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "pages/pages_state.h"
#include "shell/shell_state.h"
#include "views/views_state.h"

TEST(ReferenceTables, ListedCellsOnlyAndAxesInTheirOrder) {
    // Runs first so the test reads the freshly written defaults, not whatever an earlier test left
    // behind.
    prog_clear_variables();
    const PagesState& s = g_pages;

    EXPECT_EQ(s.ref_table_j[7][0], 0);
    EXPECT_EQ(s.ref_table_j[8][3], 0);
    EXPECT_EQ(s.ref_table_j[8][1], 11);
    EXPECT_EQ(s.ref_table_j[10][2], 10);
    // Summing every cell catches a stray nonzero cell that the spot checks above would miss; the
    // nine listed cells add up to 90.
    float j_sum = 0;
    for (const auto& row : s.ref_table_j) for (float v : row) j_sum += v;
    EXPECT_EQ(j_sum, 9 + 11 + 12 + 9 + 10 + 11 + 9 + 9 + 10);  // only the nine cells
    // Only indices 4 through 9 of decel_min_igl are filled, so the neighbours 3 and 10 must stay
    // 0.
    EXPECT_EQ(s.decel_min_igl[3], 0);
    EXPECT_EQ(s.decel_min_igl[4], 31);
    EXPECT_EQ(s.decel_min_igl[9], 37);
    EXPECT_EQ(s.decel_min_igl[10], 0);

    // The PIM axis steps by 1000 up to index 15 (16000), then by 2000: index 16 is 18000 and index
    // 19 is 24000.
    EXPECT_EQ(g_autotune.default_pim_axis[0], 1000);
    EXPECT_EQ(g_autotune.default_pim_axis[13], 14000);
    EXPECT_EQ(g_autotune.default_pim_axis[15], 16000);
    EXPECT_EQ(g_autotune.default_pim_axis[16], 18000);
    EXPECT_EQ(g_autotune.default_pim_axis[19], 24000);
    EXPECT_EQ(g_autotune.default_rpm_axis[0], 400);
    EXPECT_EQ(g_autotune.default_rpm_axis[19], 8000);
    // These axes run downward: the dwell RPM axis from 10000 to 480, the coolant points from 80 to
    // -30.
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
    // Slot 0 is empty, so a page number indexes its own name directly.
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

TEST(ReferenceTables, RestartPutsChangedDwellTablesBack) {
    prog_clear_variables();
    // default_igl_dwell_angle is indexed [type][row] while default_dwell_factor is [row][type], so
    // the same six type-0 entries are reached with swapped subscripts.
    for (int r = 0; r < 6; ++r) {  // the type-0 entries written over
        g_pages.default_igl_dwell_angle[0][r] = 30;
        g_pages.default_dwell_factor[r][0] = 100;
    }
    restart_point_reset();
    EXPECT_EQ(g_pages.default_igl_dwell_angle[0][0], 123);
    EXPECT_EQ(g_pages.default_igl_dwell_angle[0][5], 9);
    EXPECT_EQ(g_pages.default_dwell_factor[0][0], 82.81f);
    EXPECT_EQ(g_pages.default_dwell_factor[5][0], 276.56f);
}
