// Car configuration and session options: the car's setup, the page-0 toggles
// that reset at every start, and the two-step launch parameters.
#pragma once
#include <string>

// The car's setup (sixteen saved fields) plus what travels only in the data
// file's car configuration record.
struct CarConfig {
    int air_flow_mods = 0;          // 0..7
    int thermostat_type = 0;        // 0..3
    int isc_valve_status = 0;       // flags: -1 true, 0 false
    int ignition_type = 0;          // 0..3
    int fuel_octane = 0;
    int turbo_setup = 0;
    int iat_sensor_location = 0;
    int fuel_rail_temp_sensor = 0;
    int water_injection = 0;
    int oil_metering = 0;
    int boost_limiter = 0;
    int lower_intake_manifold = 0;
    int flywheel_type = 0;
    int turbo_heat_shields = 0;
    int radiator_size = 0;
    int intercooler_type = 0;
    // From the data file only, never saved with the setup.
    int fc3s_model = 0;
    int two_step_launch = 0;
    int fuel_map_certified = 0;
};

// Page-0 options that reset at every start (flags -1 / 0).
struct SessionToggles {
    int two_step_requested = 0;
    int recalc_fuel_map = 0;
    int store_config_in_file = 0;   // restart default -1
    int soft_rev_limiter = 0;
    int soft_boost_limiter = 0;
    int map_calibration_done = 0;   // restart default -1
    int rear_rotor_protection = 0;
};

// The saved session preferences (Options.bin). The two-step launch values saved
// in the same record are the launch_* members of ConfigState; the saved map
// view options are kept with the map views (g_views) and the date of the last
// update check with the update status line (g_update_status). The options file
// reads and writes them there.
struct SessionOptions {
    int allow_negative_split = 0;      // flags -1 / 0
    int cruise_tune_performance = 0;
    int boost_tune_level = 0;          // 0..2
    int ignore_imported_target = 0;
    int idle_tune_emissions = 0;
};

struct ConfigState {
    CarConfig car_config;
    SessionToggles session_toggles;
    SessionOptions session_options;
    int config_row = 0, config_editing = 0;
    // The page-0 form: the tab (0, -1, -2) and the last row of the current tab.
    int config_tab = 0, config_last_row = 0;
    int config_changed = 0;            // -1 once the setup was changed or saved
    // Derived from the setup each time page 0 runs.
    int thermostat_temperature = 0;    // 70, 75, 80, or 0 for no thermostat
    std::string thermostat_text, flow_setup_text, option_value_text;
    int config_fields_read = 0, config_fields_expected = 0, config_incomplete = 0;
    // Two-step launch parameters (saved with the session options).
    int launch_rpm_column = 0, launch_igl = 0, launch_igt_split = 0, launch_pim_row_low = 0,
        launch_pim_row_high = 0, launch_fuel_enrichment = 0, launch_hard_cut_rpm = 0;
};

extern ConfigState g_config;

// The values the restart point gives the launch parameters and the page-0
// toggles (the session options file may replace the launch values later).
void config_restart_defaults();
