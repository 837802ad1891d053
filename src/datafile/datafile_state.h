// State of the unit's data file: the loaded image, the reader's verdict, the decoded
// maps, axes and settings with their `_loaded` copies, and the writer's work
// values of the last write.
#pragma once
#include <algorithm>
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

// What a data file can hold of an ignition advance (a byte less 25: -25..230
// degrees) and of a base pulse (a word x 4 / 1000: up to 262.14 ms).
inline constexpr double kAdvanceLow = -25, kAdvanceHigh = 230;
inline constexpr double kBasePulseHigh = 262.14;
// An advance limited to what the file can hold (-25..230).
inline float within_file_advance(double v) { return float(std::clamp(v, kAdvanceLow, kAdvanceHigh)); }

// A 20 x 20 work table of the datalog and autotune with the index ranges
// 0..20 x 0..20 (cells 0..19 used), indexed [N][P].
using WorkGrid = std::array<std::array<float, 21>, 21>;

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

struct DataFileState {
    // The image (DataFileImage).
    std::array<std::string, kImageSlots> data_file_records{};
    std::array<std::string, kImageSlots> raw_file_lines{};
    int note_line_count = 0;
    std::string data_file_name;        // base name + ".dat", no folder
    // The loaded file's datalog (base name + ".txt"), when there is one.
    bool has_datalog = false;
    std::string datalog_file_name;

    // Reader verdict.
    int f5_line_index = 0;
    int record_length_excess = 0;
    bool file_corrupt = false;
    int missing_record_count = 0;
    bool model_mismatch = false;
    bool tables_locked = false;
    int config_bits_1 = 0, config_bits_2 = 0, config_bits_4 = 0, config_bits_5 = 0;

    // Maps and axes.
    MapGrid igl_map, igl_map_loaded, igt_map, igt_map_loaded;
    MapGrid injector_correction_map, injector_correction_map_loaded;
    MapGrid base_fuel_map, base_fuel_map_loaded;
    MapGrid work_map;
    std::array<float, 20> pim_axis{}, rpm_axis{};
    int cell_n = 0, cell_p = 0;
    double correction_sum = 0;
    bool map_recalced = false;
    bool o2_feedback_in_boost = false;
    float min_pim_step = 0;
    bool pim_scaling_suspect = false;
    int boost_row = 0, high_boost_row = 0;
    bool pim_scaling_corrupt = false, rpm_scaling_corrupt = false;

    // Page settings.
    float dashpot_rpm_offset_high = 0, dashpot_rpm_offset_low = 0, dashpot_rpm_offset_mid = 0;
    float rev_limit_rpm = 0, rev_limit_rpm_loaded = 0;
    float idle_rpm_no_load = 0, idle_rpm_el_load = 0, idle_rpm_ac_load = 0;
    float idle_rpm_no_load_loaded = 0, idle_rpm_el_load_loaded = 0, idle_rpm_ac_load_loaded = 0;
    float fc_recovery_rpm_no_load = 0, fc_recovery_rpm_el_load = 0, fc_recovery_rpm_ac_load = 0;
    float fc_recovery_rpm_no_load_loaded = 0, fc_recovery_rpm_el_load_loaded = 0,
          fc_recovery_rpm_ac_load_loaded = 0;
    std::array<float, 6> cranking_pw_ms{}, cranking_pw_ms_loaded{};
    std::array<bool, 5> special_function_on{}, special_function_on_loaded{};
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
    float min_stable_pulse = 1.2f;     // until a file is decoded

    // Writer work values.
    int min_pim_step_mmhg = 0;
    double pim_shift_remaining_mmhg = 0;
    double pim_shift_mmhg = 0;
    std::string name_prefix;

    bool operator==(const DataFileState&) const = default;
};

extern DataFileState g_datafile;

// Calls f(s.member...) for every member of DataFileState in declaration order,
// the same member of each state side by side. A member added to the struct is
// added here too: a U takes back what its T changed through this walk.
template <class F, class... S>
void for_each_datafile_member(F&& f, S&... s) {
    f(s.data_file_records...), f(s.raw_file_lines...), f(s.note_line_count...), f(s.data_file_name...);
    f(s.has_datalog...), f(s.datalog_file_name...);
    f(s.f5_line_index...), f(s.record_length_excess...), f(s.file_corrupt...), f(s.missing_record_count...);
    f(s.model_mismatch...), f(s.tables_locked...);
    f(s.config_bits_1...), f(s.config_bits_2...), f(s.config_bits_4...), f(s.config_bits_5...);
    f(s.igl_map...), f(s.igl_map_loaded...), f(s.igt_map...), f(s.igt_map_loaded...);
    f(s.injector_correction_map...), f(s.injector_correction_map_loaded...);
    f(s.base_fuel_map...), f(s.base_fuel_map_loaded...), f(s.work_map...);
    f(s.pim_axis...), f(s.rpm_axis...), f(s.cell_n...), f(s.cell_p...), f(s.correction_sum...);
    f(s.map_recalced...), f(s.o2_feedback_in_boost...), f(s.min_pim_step...), f(s.pim_scaling_suspect...);
    f(s.boost_row...), f(s.high_boost_row...), f(s.pim_scaling_corrupt...), f(s.rpm_scaling_corrupt...);
    f(s.dashpot_rpm_offset_high...), f(s.dashpot_rpm_offset_low...), f(s.dashpot_rpm_offset_mid...);
    f(s.rev_limit_rpm...), f(s.rev_limit_rpm_loaded...);
    f(s.idle_rpm_no_load...), f(s.idle_rpm_el_load...), f(s.idle_rpm_ac_load...);
    f(s.idle_rpm_no_load_loaded...), f(s.idle_rpm_el_load_loaded...), f(s.idle_rpm_ac_load_loaded...);
    f(s.fc_recovery_rpm_no_load...), f(s.fc_recovery_rpm_el_load...), f(s.fc_recovery_rpm_ac_load...);
    f(s.fc_recovery_rpm_no_load_loaded...), f(s.fc_recovery_rpm_el_load_loaded...);
    f(s.fc_recovery_rpm_ac_load_loaded...);
    f(s.cranking_pw_ms...), f(s.cranking_pw_ms_loaded...);
    f(s.special_function_on...), f(s.special_function_on_loaded...);
    f(s.boost_selection...), f(s.boost_selection_loaded...);
    f(s.boost_target_kgcm2...), f(s.boost_target_kgcm2_loaded...);
    f(s.actuator_duty_pct...), f(s.actuator_duty_pct_loaded...);
    f(s.boost_sensor_scale...), f(s.boost_sensor_offset_word...), f(s.boost_sensor_offset_word_loaded...);
    f(s.boost_sensor_index...), f(s.boost_sensor_offset...);
    f(s.twin_tps_v...), f(s.twin_tps_v_loaded...), f(s.twin_off_rpm...), f(s.twin_off_rpm_loaded...);
    f(s.twin_on_rpm...), f(s.twin_on_rpm_loaded...);
    f(s.inj_duty_alarm_pct...), f(s.inj_duty_alarm_pct_loaded...), f(s.knock_warning_level...);
    f(s.a8_setting_byte...), f(s.a9_setting_byte...), f(s.o2_feedback_limit...);
    f(s.water_temp_factor_low_pim...), f(s.water_temp_factor_low_pim_loaded...);
    f(s.water_temp_factor_high_pim...), f(s.water_temp_factor_high_pim_loaded...);
    f(s.water_temp_pim_low...), f(s.water_temp_pim_high...);
    f(s.air_temp_factor...), f(s.air_temp_factor_loaded...);
    f(s.fuel_temp_points...), f(s.fuel_temp_points_loaded...), f(s.fuel_temp_factor...), f(s.fuel_temp_factor_loaded...);
    f(s.ae_rpm...), f(s.ae_rpm_loaded...), f(s.ae_max_pw_ms...), f(s.ae_max_pw_ms_loaded...);
    f(s.ae_decay_ms...), f(s.ae_decay_ms_loaded...);
    f(s.tps_dot_threshold...), f(s.tps_dot_threshold_loaded...);
    f(s.tps_dot_ae_factor_pct...), f(s.tps_dot_ae_factor_pct_loaded...);
    f(s.pe_tps_fraction...), f(s.pe_tps_fraction_loaded...), f(s.pe_factor_pct...), f(s.pe_factor_pct_loaded...);
    f(s.global_injection_adj_rpm...), f(s.global_injection_adj_pimv...);
    f(s.oil_temp_points...), f(s.oil_temp_points_loaded...), f(s.oil_rate_pct...), f(s.oil_rate_pct_loaded...);
    f(s.fan_temp...), f(s.fan_temp_loaded...);
    f(s.cold_timing_temp_points...), f(s.cold_timing_temp_points_loaded...);
    f(s.cold_timing_retard...), f(s.cold_timing_retard_loaded...);
    f(s.air_temp_timing_points...), f(s.air_temp_timing_points_loaded...);
    f(s.air_temp_timing_value...), f(s.air_temp_timing_value_loaded...);
    f(s.dwell_voltage_factor...), f(s.dwell_voltage_factor_loaded...);
    f(s.igl_dwell_angle...), f(s.igl_dwell_angle_loaded...), f(s.igt_dwell_angle...), f(s.igt_dwell_angle_loaded...);
    f(s.injector_data...), f(s.injector_data_loaded...), f(s.primary_lag_ms...), f(s.secondary_lag_ms...);
    f(s.injector_overlap_pim...), f(s.injector_overlap_pim_loaded...);
    f(s.injector_overlap...), f(s.injector_overlap_loaded...);
    f(s.fcbox_v2_options...), f(s.fcbox_antilag_option_a...), f(s.fcbox_antilag_option_b...);
    f(s.config_char_1_loaded...), f(s.config_char_2_loaded...), f(s.config_char_3_loaded...);
    f(s.car_config_text...), f(s.ecu_model_text...), f(s.ecu_version_text...), f(s.min_stable_pulse...);
    f(s.min_pim_step_mmhg...), f(s.pim_shift_remaining_mmhg...), f(s.pim_shift_mmhg...), f(s.name_prefix...);
}

// The image's text of a record id ("76" .. "F5"); slot 0, always empty, for
// any other text.
inline std::string& record_of(DataFileState& d, const std::string& id) {
    return d.data_file_records[size_t(record_slot_of(id))];
}
inline const std::string& record_of(const DataFileState& d, const std::string& id) {
    return d.data_file_records[size_t(record_slot_of(id))];
}

// The boost sensor in use as an index into the sensor tables (boost_sensor_index held to 0..4).
inline size_t boost_sensor_slot(const DataFileState& d) { return size_t(std::clamp(d.boost_sensor_index, 0, 4)); }

