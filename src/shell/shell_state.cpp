#include "shell/shell_state.h"

#include "platform/clipboard.h"
#include "platform/clock.h"
#include "shell/pending_state.h"

ShellState g_shell;

void prog_clear_variables() {
    g_shell = {};
    g_datafile = {};
    g_main = {};
    g_config = {};
    g_views = {};
    g_pages = {};
    g_datalog = {};
    g_autotune = {};
    g_update = {};
}

void set_defaults() {
    g_shell.program_version_text = "32.5";
    g_shell.program_version = 32.5f;
    g_main.boost_calibration_note = 0;
    g_main.hardware_issue_note = 0;

    const std::string dot(1, char(249));
    g_views.graph3d_base_y = 680;
    g_views.graph3d_left_x = 60;
    g_views.graph3d_x_scale = 23;
    g_views.graph3d_height_scale = 38;
    g_views.graph3d_depth_step = 0.7f;
    g_views.graph3d_rpm_caption = "RPM " + dot + "Nx" + dot;
    g_views.graph3d_pim_caption = "PIM " + dot + "Px" + dot;
    g_views.map_editor_on = 0;
    g_views.map_cursor_n = 0;
    g_views.map_cursor_p = 0;
    g_views.map_edits_pending = 0;

    g_autotune.autotune_active = 0;
    g_autotune.autotune_zone = 0;
    g_autotune.autotune_limit = 5;
    g_autotune.autotune_limit_effective = 5;
    g_autotune.autotune_limit_auto = -1;
    g_autotune.autotune_smoothing = -1;
    g_autotune.lean_afr_threshold = 17.8f;
    g_views.saved_map_view_mode = 0;

    config_restart_defaults();

    g_update.download_via_shell = 0;
    g_config.config_fields_read = 0;
    g_config.config_fields_expected = 0;
    g_config.config_incomplete = 0;
}

void on_message_timer() {
    g_shell.timer_key = std::string(1, char(255));
    plat::timer_off();
    g_shell.message_text.clear();
}

void restart_point_reset() {
    prog_clear_variables();
    plat::clipboard_set("");
    plat::timer_create(5.0, on_message_timer);
    plat::timer_off();
    g_shell.message_timer = 1;
    // The work tables are the fixed tables of the wiped state: sized and empty.
    set_defaults();
}
