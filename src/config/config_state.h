// Car configuration and session options: the car's setup, the page-0 toggles
// that reset at every start, and the two-step launch parameters.
#pragma once
#include <string>

// The car's setup (sixteen saved fields) plus what travels only in the data
// file's car configuration record.
// The flags are saved (Myconfig.bin) as -1 for true and 0 for false.
struct CarConfig {
    int air_flow_mods = 0;          // 0..7
    int thermostat_type = 2;        // 0..3
    bool isc_valve_status = false;  // true: the idle control valve is disabled
    int ignition_type = 0;          // 0..3
    bool fuel_octane = false;       // true: 98 RON
    bool turbo_setup = false;       // true: single or non-sequential turbo
    bool iat_sensor_location = false;    // true: before the intake elbow
    bool fuel_rail_temp_sensor = false;  // true: deleted
    bool water_injection = false;
    bool oil_metering = false;      // true: premix
    bool boost_limiter = false;     // true: external
    bool lower_intake_manifold = false;  // true: symmetric
    bool flywheel_type = false;     // true: lightweight
    bool turbo_heat_shields = false;     // true: not present
    bool radiator_size = false;     // true: upgraded
    bool intercooler_type = false;  // true: front mount
    // From the data file only, never saved with the setup.
    bool fc3s_model = false;
    bool two_step_launch = false;
    bool fuel_map_certified = false;
    bool operator==(const CarConfig&) const = default;
};

// Page-0 options that reset at every start.
struct SessionToggles {
    bool two_step_requested = false;
    bool recalc_fuel_map = false;
    bool store_config_in_file = true;
    bool soft_rev_limiter = false;
    bool soft_boost_limiter = false;
    bool map_calibration_done = true;
    bool rear_rotor_protection = false;
    bool operator==(const SessionToggles&) const = default;
};

// Calls f(s.member...) for every member of the car setup, or of the session
// switches, the same member of each side by side. A member added to either
// struct is added here too: a U takes back what its T changed through these.
template <class F, class... S>
void for_each_car_config_member(F&& f, S&... s) {
    f(s.air_flow_mods...), f(s.thermostat_type...), f(s.isc_valve_status...), f(s.ignition_type...);
    f(s.fuel_octane...), f(s.turbo_setup...), f(s.iat_sensor_location...), f(s.fuel_rail_temp_sensor...);
    f(s.water_injection...), f(s.oil_metering...), f(s.boost_limiter...), f(s.lower_intake_manifold...);
    f(s.flywheel_type...), f(s.turbo_heat_shields...), f(s.radiator_size...), f(s.intercooler_type...);
    f(s.fc3s_model...), f(s.two_step_launch...), f(s.fuel_map_certified...);
}
template <class F, class... S>
void for_each_session_toggle_member(F&& f, S&... s) {
    f(s.two_step_requested...), f(s.recalc_fuel_map...), f(s.store_config_in_file...);
    f(s.soft_rev_limiter...), f(s.soft_boost_limiter...), f(s.map_calibration_done...);
    f(s.rear_rotor_protection...);
}

// The saved session preferences (Options.bin). The two-step launch values saved
// in the same record are the launch_* members of ConfigState; the saved map
// view options are kept with the map views (g_views) and the date of the last
// update check with the update status line (g_update_status). The options file
// reads and writes them there.
// The flags are saved (Options.bin) as -1 for true and 0 for false.
struct SessionOptions {
    bool allow_negative_split = false;
    bool cruise_tune_performance = true;
    int boost_tune_level = 0;          // 0..2
    bool ignore_imported_target = true;
    bool idle_tune_emissions = false;
};

// The tabs of the page-0 form (numbered 0, -1 and -2 where a number is shown).
enum class ConfigTab { Setup = 0, Options = -1, Launch = -2 };

struct ConfigState {
    CarConfig car_config;
    SessionToggles session_toggles;
    SessionOptions session_options;
    // The name the form shows for the setup: "Mazda stock config", "My Config",
    // "Modified Config", or "User data" (the setup came from the data file).
    std::string config_name;
    int config_row = -1;               // -1: the tab bar
    bool config_editing = false;       // the form is open
    ConfigTab config_tab = ConfigTab::Setup;
    int config_last_row = 0;           // of the current tab
    bool config_changed = false;       // the setup was changed or saved
    // Derived from the setup each time page 0 runs.
    int thermostat_temperature = 0;    // 70, 75, 80, or 0 for no thermostat
    std::string thermostat_text, flow_setup_text, option_value_text;
    int config_fields_read = 0, config_fields_expected = 0;
    bool config_incomplete = false;
    // Two-step launch parameters (saved with the session options, whose file
    // may replace these defaults).
    int launch_rpm_column = 16, launch_igl = 0, launch_igt_split = 15, launch_pim_row_low = 8,
        launch_pim_row_high = 14, launch_fuel_enrichment = 10, launch_hard_cut_rpm = 8300;
};

extern ConfigState g_config;
