// State of the datalog processing: the fault texts and verdict flags of the
// datalog check, the measured maps, and the name the loaded datalog is shown by.
#pragma once
#include <array>
#include <string>

#include "datafile/datafile_state.h"

// The 28 datalog fault texts at entries 1..28 of the 51, the others empty.
std::array<std::string, 51> datalog_fault_texts();

struct DatalogState {
    std::array<std::string, 51> datalog_fault_messages = datalog_fault_texts();  // 0..50
    std::array<float, 101> datalog_verdict_flags{};                              // 0..100, 1..28 used
    WorkGrid measured_fuel_map{}, measured_knock_map{}, egt1_max_map{}, egt2_max_map{},
        egt1_avg_map{}, egt2_avg_map{};
    std::string datalog_display_name;
};

extern DatalogState g_datalog;
