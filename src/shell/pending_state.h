// State of the subsystems that are not written yet, cut down to what the
// restart point sets: the work tables it sizes and the defaults and start
// values it gives. Each struct moves to its own subsystem's header once that
// subsystem exists; the names of the members stay.
#pragma once
#include "update/update_state.h"
#include <array>
#include <string>

// A 20 x 20 table with the index ranges 0..20 x 0..20 (cells 0..19 used).
using WorkGrid = std::array<std::array<float, 21>, 21>;

inline constexpr int kFindingSlots = 2001;  // findings 0..2000

// The loaded data file, cut down to what the title bar reads.
struct DataFileState {
    std::string data_file_name;   // base name + ".dat"
    std::string car_config_text;  // the five car cells of the car configuration record
};

// Main loop, scan and findings.
struct MainState {
    std::array<float, kFindingSlots> finding_page{}, finding_item{}, finding_second_index{},
        finding_status{}, finding_safety_weight{}, finding_performance_weight{},
        finding_proposed_value{};
    std::array<std::string, kFindingSlots> finding_fault_text{}, finding_tweak_text{},
        finding_detail_text{};
    int finding_count = 0, finding_total = 0, finding_cursor = 0;
    int tweak_view = 0, unsaved_tweaks = 0;  // flags read by the title bar
    int boost_calibration_note = 0, hardware_issue_note = 0;  // flags read by the report
};

// The car's setup.
struct CarConfig {
    int air_flow_mods = 0, thermostat_type = 0, isc_valve_status = 0, ignition_type = 0,
        fuel_octane = 0, turbo_setup = 0, iat_sensor_location = 0, fuel_rail_temp_sensor = 0,
        water_injection = 0, oil_metering = 0, boost_limiter = 0, lower_intake_manifold = 0,
        flywheel_type = 0, turbo_heat_shields = 0, radiator_size = 0, intercooler_type = 0;
    int fc3s_model = 0, two_step_launch = 0, fuel_map_certified = 0;
};

// Car configuration and options.
struct ConfigState {
    CarConfig car_config;
    int config_row = 0, config_editing = 0;
    int config_fields_read = 0, config_fields_expected = 0, config_incomplete = 0;
    // Two-step launch parameters (saved with the session options).
    float launch_rpm_column = 0, launch_igl = 0, launch_igt_split = 0, launch_pim_row_low = 0,
          launch_pim_row_high = 0, launch_fuel_enrichment = 0, launch_hard_cut_rpm = 0;
};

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

// Settings pages 5 to 16.
struct PagesState {
    float soft_cut_rev_timing_limit = 0, soft_cut_map_timing_limit = 0;
    int soft_cut_rev_requested = 0, soft_cut_map_requested = 0, soft_cut_rev_missing = 0,
        soft_cut_map_missing = 0;
    int boost_calibration_mode = 0;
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
extern DataFileState g_datafile;
extern MainState g_main;
extern ConfigState g_config;
extern ViewsState g_views;
extern PagesState g_pages;
extern DatalogState g_datalog;
extern AutotuneState g_autotune;
