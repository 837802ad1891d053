// The data-file selector: the list of ".\DATFILES\*.dat" with its colours,
// paging and scroll bar, loading the chosen file, import, delete, the
// documents, the revision history and the update check.
#pragma once
#include <string>

#include "mainloop/main_state.h"
#include "platform/keys.h"

// What a pass of the selector's key loop led to.
enum class SelectorOutcome {
    Idle,       // no key and no timer event
    Redraw,     // a key was handled: draw the selector again
    FullEntry,  // list the folder again and start from the first file
    Loaded,     // a good file was read and decoded: on into the main loop
    Ended,      // the program's exit ran (it returns only in tests)
};

// Fills data_file_names, data_file_listed_names, data_file_has_log and
// data_file_count from the listing of ".\DATFILES\*.dat".
void list_data_files();

// List the folder, wipe the panel in and select the first file. With no data
// file: the notice, a key, and the fade-out (then false).
bool selector_full_entry();
// The redraw point: panel, selected name, caption, legends, the list, the
// scroll bar and a pending reader notice.
void draw_selector();
// One pass of the key loop (frame limit, one key, the key's action).
SelectorOutcome selector_pass();
// One key through the key table (the key already upper-cased, the overdue
// check already applied).
SelectorOutcome selector_handle_key(plat::Key key);
// Enter: read the selected file; false (with the reader's flags set) when it
// is missing or rejected.
bool selector_load();

// From the full entry until a file was loaded and the main loop returned for a
// restart (Loaded) or the program's exit ran (Ended), after Esc in the main
// loop too.
SelectorOutcome run_data_file_selector();

// The main loop and the import's file chooser as the selector calls them;
// tests replace them.
using MainLoopHook = LeaveLoop (*)();
using ChooseFileHook = std::string (*)(const std::string& kind);
extern MainLoopHook g_run_main_loop;
extern ChooseFileHook g_choose_file_to_open;
