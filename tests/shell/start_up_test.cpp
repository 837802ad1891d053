/*
 * Tests what a fresh start does to a session's leftovers. restart_point_reset must wipe findings,
 * datalog flags, listings, the clipboard, the message and the timer, and put back the defaults.
 * The message timer handler is called directly. clean_up_leftovers must remove the temporary files
 * of a process that has ended and restore its parked datalogs, leaving alone files tagged with a
 * running process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../support/killed_run.h"
#include "../support/temp_folder.h"

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "datalog/datalog_state.h"
#include "pages/findings.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "shell/directory_listing.h"
#include "shell/shell_state.h"
#include "shell/start_up.h"
#include "ui/message_box.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "update/update_state.h"
#include "views/views_state.h"

TEST(ShellRestart, WipeAndDefaultsAfterQuitAndReload) {
    // State as a session leaves it: findings, a tuned limit, a listing, a message up.
    restart_point_reset();
    // Every value set here differs from its default, so each expectation after the reset shows a
    // real change.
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

    // The wiped values come first. Note that message_timer comes back as 1, not 0.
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
    // An empty listing also makes list_directory return nothing.
    EXPECT_EQ(list_directory(""), "");

    // Then the defaults. The hard-cut rpm of 7000 set above must come back as 8300.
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
    // The version text and number must agree, as the title screen and the update check use them.
    EXPECT_EQ(g_shell.program_version_text, "32.5");
    EXPECT_EQ(g_shell.program_version, 32.5f);
    EXPECT_EQ(g_views.graph3d_rpm_caption, "RPM \xF9Nx\xF9");
    EXPECT_EQ(g_views.graph3d_pim_caption, "PIM \xF9Px\xF9");
    // The seven launch values are gathered in a fixed order, so a failure names the index that
    // differs.
    const int launch[7] = {g_config.launch_rpm_column, g_config.launch_igl,
                             g_config.launch_igt_split, g_config.launch_pim_row_low,
                             g_config.launch_pim_row_high, g_config.launch_fuel_enrichment,
                             g_config.launch_hard_cut_rpm};
    const int want_launch[7] = {16, 0, 15, 8, 14, 10, 8300};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(launch[i], want_launch[i]) << "launch value " << i;
    EXPECT_EQ(g_update.download_via_shell, 0);

    // Slots 1, 13 and 28 hold texts and 0 and 29 are empty. The leftover text in 40 must be
    // cleared too.
    const auto& texts = g_datalog.datalog_fault_messages;
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1], "   Missing Wideband data");
    EXPECT_EQ(texts[13], "Alternator voltage off spec");
    EXPECT_EQ(texts[28], " Injectors duty exceeds 90%");
    EXPECT_EQ(texts[29], "");
    EXPECT_EQ(texts[40], "");
}

TEST(ShellRestart, MessageTimerEndsTheMessageOnce) {
    // The reset gives the handler a known timer state to start from.
    restart_point_reset();
    g_ui.message_text = " File saved ";
    plat::timer_on();
    // Called directly rather than through timer_poll. It must clear the message, set the key byte
    // 255 and stop the timer.
    on_message_timer();
    EXPECT_EQ(g_ui.timer_key, std::string(1, char(255)));
    EXPECT_EQ(g_ui.message_text, "");
    EXPECT_FALSE(plat::timer_is_on());
}

// A run killed in the middle of its writes leaves temporary files and parked
// datalogs: the next start removes the temporaries and puts every datalog
// back, under "<name>-recovered.txt" when its name is taken. What a running
// process has made stays.
TEST(ShellStartUp, LeftoversOfAKilledRunAreCleanedUp) {
    TempFolder folder;
    // Files tagged with this ended process's id are leftovers. Those tagged with process 1, which
    // is always running on Unix, must stay.
    const std::string gone = std::to_string(ended_process());
    const std::map<std::string, std::map<std::string, std::string>> before = {
        {".", {{".qv-" + gone + "-1.tmp", "t"}, {"Logfile.txt", "log"}}},
        {"DATFILES",
         {{"Car.dat", "d"}, {"Car.txt", "newer"}, {"Car-recovered.txt", "taken too"},
          {".qv-park-" + gone + "-1-Car.txt", "parked car"}, {".qv-park-" + gone + "-7-Solo.txt", "parked solo"},
          {".qv-park-1-2-Busy.txt", "parked by a running process"}, {".qv-" + gone + "-2.tmp", "t"}}},
        {"Resources", {{".qv-fetch-" + gone + "-3.part", "t"}, {".qv-fetch-1-4.part", "running"}}},
    };
    // Car.txt and Car-recovered.txt are taken, so the parked Car datalog goes to
    // Car-recovered-2.txt, while Solo.txt is free and gets its own name back. The .tmp and .part
    // files of the ended process are gone.
    const std::map<std::string, std::map<std::string, std::string>> after = {
        {".", {{"Logfile.txt", "log"}}},
        {"DATFILES",
         {{"Car.dat", "d"}, {"Car.txt", "newer"}, {"Car-recovered.txt", "taken too"},
          {"Car-recovered-2.txt", "parked car"}, {"Solo.txt", "parked solo"},
          {".qv-park-1-2-Busy.txt", "parked by a running process"}}},
        {"Resources", {{".qv-fetch-1-4.part", "running"}}},
    };
    for (const auto& [sub, files] : before) {
        std::filesystem::create_directories(sub);
        // Binary writes keep each file's content exactly as listed, so the comparison after
        // clean-up is byte for byte.
        for (const auto& [name, data] : files) std::ofstream(sub + "/" + name, std::ios::binary) << data;
    }
    clean_up_leftovers();
    // Each folder is compared as a whole listing, and a failure names the folder.
    for (const auto& [sub, files] : after) EXPECT_EQ(files_in(sub), files) << sub;
}
