// State of the main loop and the scan: the key of the pass, the page and the
// views of the findings, the scan's flags, the ratings, the report's and the
// tweak log's working values. The finding table itself is the pages'
// (pages/findings.h); the values derived from the car configuration and the
// injector data are worked out for each pass from the data
// (derive_pass_figures, pages/page_table.h).
#pragma once
#include <string>

#include "platform/keys.h"

// How the loop goes on after a pass: it stays, goes back to the restart point
// ("Q") or ends the program (Esc).
enum class LeaveLoop { Stay, Reload, Exit };

struct MainState {
    bool tweak_view = false;        // the findings view is on (Tab)
    bool unsaved_tweaks = false;    // "T" applied a tweak since the last export
    bool boost_calibration_note = false, hardware_issue_note = false;  // read by the report

    // The loop.
    plat::Key key_pressed;          // the key of the pass (upper-cased), or none
    bool redraw_requested = false;
    int current_page = 0;           // 0..16
    bool tweak_allowed = false;     // a finished scan and the findings view: T and U act
    bool scan_banner_shown = false;
    LeaveLoop leave_loop = LeaveLoop::Stay;

    // The scan.
    bool scan_running = false, scan_finished = false;
    int scan_number = 0, scan_progress_squares = 0;
    bool report_requested = false;

    // Ratings and report.
    float safety_rating = 0, performance_rating = 0;
    int resolved_finding_count = 0;
    float progress_fraction = 0;
    int report_page_fault_count = 0, log_page_tweak_count = 0;

    // Tweak log and the keys around it.
    bool logfile_written = false;
    bool tweak_log_started = false;  // the log of the loaded file has its header
    std::string log_heading_text, log_page_name, log_total_line;
    bool log_page_heading_pending = false;
    int notepad_result = 0;
    std::string dialog_file_path;
};

extern MainState g_main;
