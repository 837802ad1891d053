/*
 * Holds the shell's one state value and the wipe that returns every subsystem's state to its
 * defaults each time the restart point runs.
 */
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
    // Each assignment replaces the whole value with a default-constructed one, so initialised
    // members such as program_version_text come back too.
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

void restart_point_reset() {
    prog_clear_variables();
    plat::clipboard_set("");
    // The message timer is created with on_message_timer as its handler and switched off at once,
    // so it only runs after a message box switches it on.
    plat::timer_create(5.0, on_message_timer);
    plat::timer_off();
    g_ui.message_timer = 1;
}
