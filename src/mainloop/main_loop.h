// The loop the program lives in once a data file is loaded, and the pieces of
// one pass: the wait, the scan step (mainloop/scan.h), the key
// dispatch (mainloop/key_dispatch.h), the redraw, the message box and the
// analysis report (mainloop/ratings_report.h).
#pragma once
#include <cstddef>
#include <string>

#include "mainloop/main_state.h"
#include "pages/page_table.h"
#include "views/views_state.h"

// Runs passes until "Q" (Reload: the caller goes back to the restart point) or
// Esc (Exit: the caller runs the shut-down).
LeaveLoop run_main_loop();

// One pass: wait for an event, scan step, key dispatch, redraw, message box, export alert, report, and the
// repeats of held keys that queued meanwhile dropped.
void main_loop_pass();

// What the map views need to know of this pass.
MapPass current_map_pass();
// What the page routine of this pass gets, the pass's key with it.
PagePass current_page_pass();
// Runs the current page's routine and takes what it reports: the key it used
// up or put back, a tweak a T made (tweaks are unsaved), findings it gave up
// (no scan counts as finished), a file it decoded again (nothing unsaved is
// left).
void run_current_page();

// Waits (at most 50 passes a second, sleeping while nothing happens) until a
// scan runs, a key is read, a redraw is asked for or the message timer fired;
// the timer runs only here. A pending close request becomes Esc once neither
// the car configuration form nor a scan would swallow it.
void wait_for_event();

// The whole main screen (title bar to key help lines).
void redraw_main_screen();
void draw_fault_line();
void draw_tweak_key_help();
void draw_configuration_key_help();
void draw_general_key_help();

// Routines of other parts that the loop calls through a replaceable pointer,
// so that tests can stand in for the modal screens.
struct MainLoopCalls {
    std::string (*choose_save_path)(const std::string& default_name);
    bool (*run_clone_menu)();
    void (*show_analysis_report)();
};
extern MainLoopCalls g_main_calls;
