// State of the PFC data file: the loaded image, the reader's verdict, the decoded
// maps, axes and settings with their `_loaded` copies, and the requests the writer
// folds in before it encodes the file again.
#pragma once
#include <array>
#include <string>

// A 20 x 20 map indexed (N, P): N the RPM column, P the load row. The table has
// the fixed range 0..20 x 0..20; cells 0..19 are used.
struct MapGrid {
    std::array<std::array<float, 21>, 21> cell{};
    float& operator()(int n, int p) { return cell[n][p]; }
    float operator()(int n, int p) const { return cell[n][p]; }
    bool operator==(const MapGrid&) const = default;
};

inline constexpr int kImageSlots = 2001;     // slots 0..2000
inline constexpr int kRecordCount = 60;      // record slots 1..60
inline constexpr int kFirstNoteSlot = 61;    // note slots 61..101
inline constexpr int kMaxNoteLines = 41;
inline constexpr int kSlot97 = 47;           // the one record that may be missing

// Record ids in slot order (index 1..60), and "TT" for the note lines at 61.
extern const std::array<const char*, 62> record_id_table;
// Expected length in characters (id included) of each slot's record (1..60).
extern const std::array<int, 61> record_size_table;
// Slot of a record id ("76" .. "F5"), 0 when the text is not one of the 60 ids.
int record_slot_of(const std::string& id);

// The car setup of the configuration page. Declared with the data file for now:
// the reader unpacks it from record AD and the writer packs it back.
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

// The page-0 Session Options toggles and two-step launch values that the writer
// reads (flags -1 / 0).
struct SessionToggles {
    int two_step_requested = 0;
    int recalc_fuel_map = 0;
    int store_config_in_file = 0;   // restart default -1
    int soft_rev_limiter = 0;
    int soft_boost_limiter = 0;
    int map_calibration_done = 0;   // restart default -1
    int launch_rpm_column = 0;      // restart defaults: 16, 0, 15, 8, 14, 10, 8300
    int launch_igl = 0;
    int launch_igt_split = 0;
    int launch_pim_row_low = 0;
    int launch_pim_row_high = 0;
    int launch_fuel_enrichment = 0;
    int launch_hard_cut_rpm = 0;
};

// Requests and inputs that settings pages set and the writer carries out.
struct PageSettings {
    int recalc_on_export = 0;          // injector correction page
    int water_factor_merge_low = 0;    // fuel factor tables page
    int water_factor_merge_high = 0;
    int injector_rescale_pending = 0;  // fuel injectors page
    int boost_offset_changed = 0;      // boost sensor page
    int boost_calibration_mode = 0;    // 0 offset only, -1 with map recalibration
    double boost_reading_mmhg = 0;     // hand-controller reading, engine off
    int soft_cut_rev_requested = 0;    // idling page
    int soft_cut_map_requested = 0;
    float soft_cut_rev_timing_limit = 0;   // restart default 5
    float soft_cut_map_timing_limit = 0;   // restart default 5
    int soft_cut_map_first_row = 0;
    int maps_regenerated = 0;          // target AFR map screen
    int map_autotuned = 0;             // autotune
};

struct DataFileState {
    // The image (DataFileImage).
    std::array<std::string, kImageSlots> data_file_records{};
    std::array<std::string, kImageSlots> raw_file_lines{};
    int note_line_count = 0;
    std::string data_file_name;        // base name + ".dat", no folder

    // Reader verdict.
    int f5_line_index = 0;
    int record_length_excess = 0;
    int file_corrupt = 0;
    int missing_record_count = 0;
    int model_mismatch = 0;
    int tables_locked = 0;
    int config_bits_1 = 0, config_bits_2 = 0, config_bits_4 = 0, config_bits_5 = 0;
    std::string config_name;

    // Maps and axes.
    MapGrid igl_map, igl_map_loaded, igt_map, igt_map_loaded;
    MapGrid injector_correction_map, injector_correction_map_loaded;
    MapGrid base_fuel_map, base_fuel_map_loaded;
    MapGrid work_map;
    std::array<float, 20> pim_axis{}, rpm_axis{};
    int cell_n = 0, cell_p = 0;
    double correction_sum = 0;
    int map_recalced = 0;
    int o2_feedback_in_boost = 0;
    float min_pim_step = 0;
    int pim_scaling_suspect = 0;
    int boost_row = 0, high_boost_row = 0;
    int pim_scaling_corrupt = 0, rpm_scaling_corrupt = 0;

    // Page settings.
    float dashpot_rpm_offset_high = 0, dashpot_rpm_offset_low = 0, dashpot_rpm_offset_mid = 0;
    float rev_limit_rpm = 0, rev_limit_rpm_loaded = 0;
    float idle_rpm_no_load = 0, idle_rpm_el_load = 0, idle_rpm_ac_load = 0;
    float idle_rpm_no_load_loaded = 0, idle_rpm_el_load_loaded = 0, idle_rpm_ac_load_loaded = 0;
    float fc_recovery_rpm_no_load = 0, fc_recovery_rpm_el_load = 0, fc_recovery_rpm_ac_load = 0;
    float fc_recovery_rpm_no_load_loaded = 0, fc_recovery_rpm_el_load_loaded = 0,
          fc_recovery_rpm_ac_load_loaded = 0;
    std::array<float, 6> cranking_pw_ms{}, cranking_pw_ms_loaded{};
    std::array<int, 5> special_function_on{}, special_function_on_loaded{};
    float boost_selection = 0, boost_selection_loaded = 0;
    std::array<float, 4> boost_target_kgcm2{}, boost_target_kgcm2_loaded{};
    std::array<float, 4> actuator_duty_pct{}, actuator_duty_pct_loaded{};
    std::array<float, 5> boost_sensor_scale{};
    std::array<float, 5> boost_sensor_offset_word{}, boost_sensor_offset_word_loaded{};
    int boost_sensor_index = 0;        // 0..4
    float boost_sensor_offset = 0;
    std::array<float, 3> twin_tps_v{}, twin_tps_v_loaded{};
    std::array<float, 3> twin_off_rpm{}, twin_off_rpm_loaded{};
    std::array<float, 3> twin_on_rpm{}, twin_on_rpm_loaded{};
    float inj_duty_alarm_pct = 0, inj_duty_alarm_pct_loaded = 0;
    float knock_warning_level = 0;
    float a8_setting_byte = 0, a9_setting_byte = 0;
    float o2_feedback_limit = 0;
    std::array<float, 6> water_temp_factor_low_pim{}, water_temp_factor_low_pim_loaded{};
    std::array<float, 6> water_temp_factor_high_pim{}, water_temp_factor_high_pim_loaded{};
    float water_temp_pim_low = 0, water_temp_pim_high = 0;
    std::array<float, 6> air_temp_factor{}, air_temp_factor_loaded{};
    std::array<float, 3> fuel_temp_points{}, fuel_temp_points_loaded{};
    std::array<float, 3> fuel_temp_factor{}, fuel_temp_factor_loaded{};
    std::array<float, 5> ae_rpm{}, ae_rpm_loaded{};
    std::array<float, 5> ae_max_pw_ms{}, ae_max_pw_ms_loaded{};
    std::array<float, 5> ae_decay_ms{}, ae_decay_ms_loaded{};
    std::array<float, 3> tps_dot_threshold{}, tps_dot_threshold_loaded{};
    std::array<float, 3> tps_dot_ae_factor_pct{}, tps_dot_ae_factor_pct_loaded{};
    std::array<float, 6> pe_tps_fraction{}, pe_tps_fraction_loaded{};
    std::array<float, 6> pe_factor_pct{}, pe_factor_pct_loaded{};
    std::array<float, 8> global_injection_adj_rpm{}, global_injection_adj_pimv{};
    std::array<float, 3> oil_temp_points{}, oil_temp_points_loaded{};
    std::array<float, 3> oil_rate_pct{}, oil_rate_pct_loaded{};
    std::array<float, 4> fan_temp{}, fan_temp_loaded{};   // elements 1..3
    std::array<float, 2> cold_timing_temp_points{}, cold_timing_temp_points_loaded{};
    std::array<float, 2> cold_timing_retard{}, cold_timing_retard_loaded{};
    std::array<float, 3> air_temp_timing_points{}, air_temp_timing_points_loaded{};
    std::array<float, 3> air_temp_timing_value{}, air_temp_timing_value_loaded{};
    std::array<float, 6> dwell_voltage_factor{}, dwell_voltage_factor_loaded{};
    std::array<float, 6> igl_dwell_angle{}, igl_dwell_angle_loaded{};
    std::array<float, 6> igt_dwell_angle{}, igt_dwell_angle_loaded{};
    std::array<float, 10> injector_data{}, injector_data_loaded{};
    std::array<float, 6> primary_lag_ms{}, secondary_lag_ms{};
    std::array<float, 3> injector_overlap_pim{}, injector_overlap_pim_loaded{};
    std::array<float, 3> injector_overlap{}, injector_overlap_loaded{};

    // Texts of records AD, F3 and F5.
    std::string fcbox_v2_options, fcbox_antilag_option_a, fcbox_antilag_option_b;
    std::string config_char_1_loaded, config_char_2_loaded, config_char_3_loaded;
    std::string car_config_text;       // AD bytes 3-7
    std::string ecu_model_text;        // F3, 8 characters
    std::string ecu_version_text;      // F5, 5 characters
    int fcbox_v2_bits = 0;
    float min_stable_pulse = 0;        // restart default 1.2

    // Writer work values.
    int min_pim_step_mmhg = 0;
    double pim_shift_remaining_mmhg = 0;
    double pim_shift_mmhg = 0;
    std::string name_prefix;

    // State owned by other subsystems, held here until those land.
    CarConfig car;
    SessionToggles session;
    PageSettings pages;
};

extern DataFileState g_datafile;

// The values the restart point gives this subsystem after the wipe.
void datafile_restart_defaults();
