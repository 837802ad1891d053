#include "shell/shell_state.h"

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "datalog/datalog_state.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "pages/pages_state.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "ui/message_box.h"
#include "ui/ui_state.h"
#include "update/update_state.h"
#include "update/update_status.h"
#include "views/views_state.h"

ShellState g_shell;

void prog_clear_variables() {
    g_shell = {};
    g_ui = {};
    g_datafile = {};
    g_main = {};
    g_findings = {};
    g_config = {};
    g_views = {};
    g_pages = {};
    g_datalog = {};
    g_autotune = {};
    g_update = {};
    g_update_status = {};
}

namespace {

// The start values of the pages, the views and the car configuration form.
void set_start_values() {
    g_datafile.min_stable_pulse = 1.2f;
    g_pages.soft_cut_rev_timing_limit = 5;
    g_pages.soft_cut_map_timing_limit = 5;
    g_pages.soft_cut_rev_requested = false;
    g_pages.soft_cut_map_requested = false;
    g_pages.soft_cut_rev_missing = false;
    g_pages.soft_cut_map_missing = false;

    ViewsState& v = g_views;
    v.igl_min = v.igt_min = v.split_min = v.injector_correction_min = v.base_fuel_min =
        v.effective_pulse_min = 100;
    v.igl_max = v.igt_max = v.split_max = v.injector_correction_max = v.base_fuel_max =
        v.effective_pulse_max = -100;

    g_config.config_row = -1;
    g_config.config_editing = false;
    g_pages.boost_calibration_mode = false;

    g_config.car_config = CarConfig{};
    g_config.car_config.thermostat_type = 2;
}

}  // namespace

void set_defaults() {
    g_shell.program_version_text = "32.5";
    g_shell.program_version = 32.5f;
    g_main.boost_calibration_note = false;
    g_main.hardware_issue_note = false;

    const std::string dot(1, char(249));
    g_views.graph3d_base_y = 680;
    g_views.graph3d_left_x = 60;
    g_views.graph3d_x_scale = 23;
    g_views.graph3d_height_scale = 38;
    g_views.graph3d_depth_step = 0.7f;
    g_views.graph3d_rpm_caption = "RPM " + dot + "Nx" + dot;
    g_views.graph3d_pim_caption = "PIM " + dot + "Px" + dot;
    g_views.map_editor_on = false;
    g_views.map_cursor_n = 0;
    g_views.map_cursor_p = 0;
    g_views.map_edits_pending = false;
    g_views.saved_map_view_mode = ViewTable;

    config_restart_defaults();

    g_update.download_via_shell = 0;
    g_config.config_fields_read = 0;
    g_config.config_fields_expected = 0;
    g_config.config_incomplete = false;

    // The start values that follow the reference tables at every restart.
    set_start_values();
}

void restart_point_reset() {
    prog_clear_variables();
    plat::clipboard_set("");
    plat::timer_create(5.0, on_message_timer);
    plat::timer_off();
    g_ui.message_timer = 1;
    // The work tables are the fixed tables of the wiped state: sized and empty.
    set_defaults();
}
