// State of the subsystems that are not written yet, cut down to what the
// restart point sets: the work tables it sizes and the defaults and start
// values it gives. Each struct moves to its own subsystem's header once that
// subsystem exists; the names of the members stay.
#pragma once
#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "pages/pages_state.h"
#include "mainloop/main_state.h"
#include "update/update_state.h"
#include <array>
#include <string>

// A 20 x 20 table with the index ranges 0..20 x 0..20 (cells 0..19 used).
using WorkGrid = std::array<std::array<float, 21>, 21>;

// Map views and map editing.
struct ViewsState {
    float graph3d_base_y = 0, graph3d_left_x = 0, graph3d_x_scale = 0, graph3d_height_scale = 0,
          graph3d_depth_step = 0;
    std::string graph3d_rpm_caption, graph3d_pim_caption;
    int map_editor_on = 0, map_cursor_n = 0, map_cursor_p = 0, map_edits_pending = 0;
    std::string clipboard_label;  // name of the map last copied to the clipboard, "" when none
    int saved_map_view_mode = 0;
    // Start values of the graph range searches.
    float igl_min = 0, igt_min = 0, split_min = 0, injector_correction_min = 0, base_fuel_min = 0,
          effective_pulse_min = 0;
    float igl_max = 0, igt_max = 0, split_max = 0, injector_correction_max = 0, base_fuel_max = 0,
          effective_pulse_max = 0;
};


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
};

// Software update.
extern ViewsState g_views;
extern DatalogState g_datalog;
extern AutotuneState g_autotune;
