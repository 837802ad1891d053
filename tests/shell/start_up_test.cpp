#include <gtest/gtest.h>

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "datalog/datalog_state.h"
#include "pages/findings.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "shell/directory_listing.h"
#include "shell/shell_state.h"
#include "ui/message_box.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "update/update_state.h"
#include "views/views_state.h"

TEST(ShellRestart, WipeAndDefaultsAfterQuitAndReload) {
    // State as a session leaves it: findings, a tuned limit, a listing, a message up.
    restart_point_reset();
    g_autotune.autotune_limit = 9;
    g_autotune.autotune_active = true;
    g_views.graph3d_base_y = 1;
    g_config.launch_hard_cut_rpm = 7000;
    g_findings.finding_total = 3;
    g_findings.findings[2].fault_text = "Lean";
    g_findings.findings[2].status = FindingTweaked;
    g_datalog.datalog_verdict_flags[7] = true;
    g_datalog.datalog_fault_messages[40] = "left over";
    g_autotune.autotune_cell_marks[3][4] = 1;
    g_shell.listing_count = 4;
    g_shell.listing_cursor = 2;
    g_shell.listing_names[1] = "old.dat";
    g_ui.message_text = "Saved";
    plat::clipboard_set("map");
    plat::timer_on();

    restart_point_reset();

    EXPECT_FALSE(plat::timer_is_on());
    EXPECT_EQ(g_ui.message_timer, 1);
    EXPECT_EQ(plat::clipboard_get(), "");
    EXPECT_EQ(g_ui.message_text, "");
    EXPECT_EQ(g_findings.finding_total, 0);
    EXPECT_EQ(g_findings.findings[2].fault_text, "");
    EXPECT_EQ(g_findings.findings[2].status, FindingOpen);
    EXPECT_FALSE(g_datalog.datalog_verdict_flags[7]);
    EXPECT_EQ(g_autotune.autotune_cell_marks[3][4], 0);
    EXPECT_EQ(g_shell.listing_count, 0);
    EXPECT_EQ(list_directory(""), "");

    EXPECT_EQ(g_autotune.autotune_limit, 5);
    EXPECT_EQ(g_autotune.autotune_limit_effective, 5);
    EXPECT_TRUE(g_autotune.autotune_limit_auto);
    EXPECT_TRUE(g_autotune.autotune_smoothing);
    EXPECT_FALSE(g_autotune.autotune_active);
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
    g_ui.message_text = " File saved ";
    plat::timer_on();
    on_message_timer();
    EXPECT_EQ(g_ui.timer_key, std::string(1, char(255)));
    EXPECT_EQ(g_ui.message_text, "");
    EXPECT_FALSE(plat::timer_is_on());
}
