// State of the datalog processing: the last log read with its sample tables,
// the cell statistics (the exhaust-gas maps among them), the counts, ratings
// and verdict, the measured maps for the autotune and the dashboard options.
//
// The sample tables live on the heap inside `datalog`, so the restart wipe
// (one assignment of a fresh value) never copies them through the stack.
#pragma once
#include <array>
#include <string>

#include "datalog/datalog.h"

// The fault texts at their places 1..28 of the 51 message slots.
inline std::array<std::string, 51> datalog_fault_message_table() {
    std::array<std::string, 51> m{};
    for (int k = 1; k <= kDatalogFaultCount; ++k) m[size_t(k)] = kDatalogFaultTexts[size_t(k)];
    return m;
}

// CellStats holds cell_hits ... egt1_avg_map, egt1_max_map, egt2_avg_map and
// egt2_max_map, which the autotune reads as members of this state.
struct DatalogState : CellStats {
    std::array<std::string, 51> datalog_fault_messages = datalog_fault_message_table();  // 1..28 used
    DatalogFaultFlags datalog_verdict_flags{};  // 0..100, 1..28 used
    MapGrid measured_fuel_map, measured_knock_map;

    Datalog datalog;
    LogChecks log_checks;
    LogRatings log_ratings;
    CellCounts cell_counts;
    bool log_has_warnings = false;
    bool log_blocks_autotune = false;
    bool dashboard_quit = false;
    std::string datalog_display_name;  // the loaded datalog's name as the screens show it

    // Dashboard options for the autotune, kept from one log to the next.
    bool knock_timing_correction = false;
    bool egt_timing_correction = false;
};

extern DatalogState g_datalog;
