// Every subsystem's state in one include, and the state of the datalog and
// autotune subsystems, which are not written yet, cut down to what the restart
// point sets (the work tables it sizes and the defaults it gives). Each of
// those two structs moves to its own subsystem's header once it exists; the
// names of the members stay.
#pragma once
#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "pages/pages_state.h"
#include "mainloop/main_state.h"
#include "update/update_state.h"
#include "views/views_state.h"
#include <array>
#include <string>

// A 20 x 20 table with the index ranges 0..20 x 0..20 (cells 0..19 used).
using WorkGrid = std::array<std::array<float, 21>, 21>;

// Datalog processing.
struct DatalogState {
    std::array<std::string, 51> datalog_fault_messages{};  // 0..50, 1..28 used
    std::array<float, 101> datalog_verdict_flags{};        // 0..100, 1..28 used
    WorkGrid measured_fuel_map{}, measured_knock_map{}, egt1_max_map{}, egt2_max_map{},
        egt1_avg_map{}, egt2_avg_map{};
};

// Autotune and target air-fuel maps.
struct AutotuneState {
    int autotune_active = 0, autotune_zone = 0;
    float autotune_limit = 0, autotune_limit_effective = 0;
    int autotune_limit_auto = 0, autotune_smoothing = 0;
    float lean_afr_threshold = 0;
    WorkGrid autotune_cell_marks{}, autotuned_base_map{};
    WorkGrid target_afr_map{};  // target air-fuel ratio per cell (N, P)
};

extern DatalogState g_datalog;
extern AutotuneState g_autotune;
