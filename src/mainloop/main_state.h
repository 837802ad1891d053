// State of the main loop, the scan and the findings: the key of the pass, the
// finding table with its counters, the scan's flags, the ratings, the report's
// and the tweak log's working values, and the values derived each pass from the
// car configuration and the injector data.
#pragma once
#include <array>
#include <string>

#include "platform/keys.h"

inline constexpr int kFindingSlots = 2001;  // findings 0..2000

// How the loop goes on after a pass: it stays, goes back to the restart point
// ("Q") or ends the program (Esc).
enum class LeaveLoop { Stay, Reload, Exit };

// Status of a finding (the table holds it as a number).
inline constexpr float FindingOpen = 0, FindingTweaked = 1, FindingMasked = 2;

struct MainState {
    // The finding table: ten parallel tables, entries 0..2000.
    std::array<float, kFindingSlots> finding_page{}, finding_item{}, finding_second_index{},
        finding_status{}, finding_safety_weight{}, finding_performance_weight{},
        finding_proposed_value{};
    std::array<std::string, kFindingSlots> finding_fault_text{}, finding_tweak_text{},
        finding_detail_text{};
    int finding_count = 0, finding_total = 0, finding_cursor = 0;
    int tweak_view = 0, unsaved_tweaks = 0;
    int boost_calibration_note = 0, hardware_issue_note = 0;  // flags read by the report

    // The loop.
    plat::Key key_pressed;     // the key of the pass (upper-cased), or none
    int redraw_requested = 0;
    int current_page = 0;      // 0..16
    int tweak_allowed = 0;
    int scan_banner_shown = 0;
    LeaveLoop leave_loop = LeaveLoop::Stay;

    // Values derived at the start of every pass.
    float fuel_cut_pressure = 0;
    float secondary_unstable_pw_ms = 0;
    float transition_stability = 0;

    // The scan.
    int scan_running = 0, scan_finished = 0, scan_number = 0, scan_progress_squares = 0;
    int report_requested = 0;

    // Ratings and report.
    float safety_rating = 0, performance_rating = 0;
    int resolved_finding_count = 0;
    float progress_fraction = 0;
    int report_page_fault_count = 0, log_page_tweak_count = 0;

    // Tweak log and the keys around it.
    int logfile_written = 0;
    int tweak_log_started = 0;  // -1 once the log of the loaded file has its header
    std::string log_heading_text, log_page_name, log_total_line;
    int log_page_heading_pending = 0;
    int notepad_result = 0;
    std::string dialog_file_path;
};

extern MainState g_main;
