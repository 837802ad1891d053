// Decoding the image into the working maps, axes and settings.
#include <array>
#include <string>

#include "datafile/datafile.h"
#include "platform/numbers.h"

namespace {

const std::string& rec(const char* id) { return g_datafile.data_file_records[record_slot_of(id)]; }

// Byte n of a record; an absent byte reads 0 (an accepted file has them all).
double b(const std::string& r, int n) {
    int v = record_byte(r, n);
    return v < 0 ? 0 : v;
}
// Little-endian word at payload bytes n, n + 1.
double w(const std::string& r, int n) { return b(r, n) + 256 * b(r, n + 1); }


template <size_t K>
void copy_loaded(const std::array<float, K>& from, std::array<float, K>& to) { to = from; }

// The four records of a byte map, RPM column after RPM column (P fastest).
template <class F>
void decode_byte_map(const char* const (&ids)[4], MapGrid& m, MapGrid& loaded, F value) {
    DataFileState& d = g_datafile;
    d.cell_n = 0;
    d.cell_p = 0;
    for (const char* id : ids) {
        const std::string& r = rec(id);
        for (int k = 0; k < 100; ++k) {
            m(d.cell_n, d.cell_p) = float(value(b(r, k)));
            loaded(d.cell_n, d.cell_p) = m(d.cell_n, d.cell_p);
            if (++d.cell_p > 19) { d.cell_p = 0; ++d.cell_n; }
        }
    }
}

void decode_maps() {
    DataFileState& d = g_datafile;
    decode_byte_map({"76", "77", "78", "79"}, d.igl_map, d.igl_map_loaded,
                    [](double v) { return v - 25; });
    decode_byte_map({"81", "82", "83", "84"}, d.igt_map, d.igt_map_loaded,
                    [](double v) { return v - 25; });
    decode_byte_map({"86", "87", "88", "89"}, d.injector_correction_map,
                    d.injector_correction_map_loaded,
                    [](double v) { return (v - 128) / 256 + 1; });
    d.cell_n = 0;
    d.cell_p = 0;
    for (const char* id : {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7"}) {
        const std::string& r = rec(id);
        for (int k = 0; k < 50; ++k) {
            d.base_fuel_map(d.cell_n, d.cell_p) = float(w(r, 2 * k) * 4 / 1000);
            d.base_fuel_map_loaded(d.cell_n, d.cell_p) = d.base_fuel_map(d.cell_n, d.cell_p);
            if (++d.cell_p > 19) { d.cell_p = 0; ++d.cell_n; }
        }
    }
    const std::string& axes = rec("8A");
    for (int x = 0; x < 20; ++x) {
        d.pim_axis[x] = float(w(axes, 2 * x));
        d.rpm_axis[x] = float(w(axes, 40 + 2 * x));
    }
}

void decode_settings() {
    DataFileState& d = g_datafile;

    const std::string& r9d = rec("9D");
    d.dashpot_rpm_offset_high = float(b(r9d, 0) * 4);
    d.dashpot_rpm_offset_low = float(b(r9d, 1) * 4);
    d.dashpot_rpm_offset_mid = float((double(d.dashpot_rpm_offset_high) + d.dashpot_rpm_offset_low) / 2);

    const std::string& rb8 = rec("B8");
    d.rev_limit_rpm = d.rev_limit_rpm_loaded = float(w(rb8, 0));
    d.idle_rpm_no_load = d.idle_rpm_no_load_loaded = float(w(rb8, 8));
    d.idle_rpm_el_load = d.idle_rpm_el_load_loaded = float(w(rb8, 10));
    d.idle_rpm_ac_load = d.idle_rpm_ac_load_loaded = float(w(rb8, 12));
    d.fc_recovery_rpm_no_load = d.fc_recovery_rpm_no_load_loaded = float(w(rb8, 2));
    d.fc_recovery_rpm_el_load = d.fc_recovery_rpm_el_load_loaded = float(w(rb8, 4));
    d.fc_recovery_rpm_ac_load = d.fc_recovery_rpm_ac_load_loaded = float(w(rb8, 6));

    const std::string& r8e = rec("8E");
    for (int i = 0; i < 6; ++i) d.cranking_pw_ms[i] = float(w(r8e, 2 * i) / 250);
    copy_loaded(d.cranking_pw_ms, d.cranking_pw_ms_loaded);

    const std::string& rd6 = rec("D6");
    for (int i = 0; i < 5; ++i) d.special_function_on[i] = b(rd6, i) != 255;
    d.special_function_on_loaded = d.special_function_on;

    const std::string& rab = rec("AB");
    d.boost_selection = d.boost_selection_loaded = float(b(rab, 2));
    for (int i = 0; i < 4; ++i) d.boost_target_kgcm2[i] = float(b(rab, 3 + i) / 20);
    copy_loaded(d.boost_target_kgcm2, d.boost_target_kgcm2_loaded);
    for (int i = 0; i < 4; ++i) d.actuator_duty_pct[i] = float(b(rab, 7 + i));
    copy_loaded(d.actuator_duty_pct, d.actuator_duty_pct_loaded);

    const std::string& rbc = rec("BC");
    for (int k = 0; k < 5; ++k) d.boost_sensor_scale[k] = float(w(rbc, 4 * k) / 6.6667);
    for (int k = 0; k < 5; ++k) d.boost_sensor_offset_word[k] = float(w(rbc, 4 * k + 2));
    copy_loaded(d.boost_sensor_offset_word, d.boost_sensor_offset_word_loaded);

    int index = int(b(rec("CB"), 0));
    d.boost_sensor_index = index > 3 ? 4 : index;
    refresh_boost_sensor_offset();

    const std::string& r7d = rec("7D");
    for (int i = 0; i < 3; ++i) d.twin_tps_v[i] = float(b(r7d, i) * 5 / 256);
    copy_loaded(d.twin_tps_v, d.twin_tps_v_loaded);
    for (int i = 0; i < 3; ++i) d.twin_off_rpm[i] = float(b(r7d, 3 + i) * 40);
    copy_loaded(d.twin_off_rpm, d.twin_off_rpm_loaded);
    for (int i = 0; i < 3; ++i) d.twin_on_rpm[i] = float(b(r7d, 6 + i) * 40);
    copy_loaded(d.twin_on_rpm, d.twin_on_rpm_loaded);

    const std::string& ra8 = rec("A8");
    const std::string& ra9 = rec("A9");
    d.inj_duty_alarm_pct = d.inj_duty_alarm_pct_loaded = float((b(ra8, 2) * 256 + b(ra8, 1)) / 10);
    d.knock_warning_level = float(b(ra9, 2) * 256 + b(ra9, 1));
    d.a8_setting_byte = float(b(ra8, 3));
    d.a9_setting_byte = float(b(ra9, 3));

    const std::string& raa = rec("AA");
    d.o2_feedback_limit = float(b(raa, 1) * 0.003904 + b(raa, 2));

    const std::string& r8f = rec("8F");
    for (int i = 0; i < 6; ++i) d.water_temp_factor_low_pim[i] = float(b(r8f, i) / 64);
    copy_loaded(d.water_temp_factor_low_pim, d.water_temp_factor_low_pim_loaded);
    for (int i = 0; i < 6; ++i) d.water_temp_factor_high_pim[i] = float(b(r8f, 6 + i) / 64);
    copy_loaded(d.water_temp_factor_high_pim, d.water_temp_factor_high_pim_loaded);
    d.water_temp_pim_low = float(b(r8f, 12) * 256);
    d.water_temp_pim_high = float(b(r8f, 13) * 256);

    const std::string& rb9 = rec("B9");
    for (int i = 0; i < 6; ++i) d.air_temp_factor[i] = float(b(rb9, 2 * i) / 256 + b(rb9, 2 * i + 1));
    copy_loaded(d.air_temp_factor, d.air_temp_factor_loaded);

    const std::string& r7c = rec("7C");
    for (int x = 0; x < 3; ++x) d.fuel_temp_points[x] = float(b(r7c, 3 * x) - 80);
    copy_loaded(d.fuel_temp_points, d.fuel_temp_points_loaded);
    for (int x = 0; x < 3; ++x)
        d.fuel_temp_factor[x] = float(b(r7c, 3 * x + 1) / 256 + b(r7c, 3 * x + 2));
    copy_loaded(d.fuel_temp_factor, d.fuel_temp_factor_loaded);

    const std::string& r93 = rec("93");
    for (int i = 0; i < 5; ++i) d.ae_rpm[i] = float(b(r93, i) * 40);
    copy_loaded(d.ae_rpm, d.ae_rpm_loaded);
    for (int i = 0; i < 5; ++i) d.ae_max_pw_ms[i] = float(w(r93, 5 + 2 * i) / 250);
    copy_loaded(d.ae_max_pw_ms, d.ae_max_pw_ms_loaded);
    for (int i = 0; i < 5; ++i) d.ae_decay_ms[i] = float(w(r93, 15 + 2 * i) / 250);
    copy_loaded(d.ae_decay_ms, d.ae_decay_ms_loaded);

    const std::string& r94 = rec("94");
    for (int x = 0; x < 3; ++x) d.tps_dot_threshold[x] = float(b(r94, 3 * x) / 256 * 50);
    copy_loaded(d.tps_dot_threshold, d.tps_dot_threshold_loaded);
    for (int x = 0; x < 3; ++x) d.tps_dot_ae_factor_pct[x] = float(w(r94, 3 * x + 1) / 256 * 100);
    copy_loaded(d.tps_dot_ae_factor_pct, d.tps_dot_ae_factor_pct_loaded);

    const std::string& rba = rec("BA");
    for (int x = 0; x < 6; ++x) d.pe_tps_fraction[x] = float(b(rba, 2 * x) / 256);
    copy_loaded(d.pe_tps_fraction, d.pe_tps_fraction_loaded);
    for (int x = 0; x < 6; ++x) d.pe_factor_pct[x] = float(b(rba, 2 * x + 1) * 100 / 128);
    copy_loaded(d.pe_factor_pct, d.pe_factor_pct_loaded);

    const std::string& rcb = rec("CB");
    for (int x = 0; x < 8; ++x)
        d.global_injection_adj_rpm[7 - x] = float(((b(rcb, 91 + x) - 128) / 256 + 1) * 100);
    for (int x = 0; x < 8; ++x)
        d.global_injection_adj_pimv[x] = float(((b(rcb, 99 + x) - 128) / 256 + 1) * 100);

    const std::string& r7e = rec("7E");
    for (int x = 0; x < 3; ++x) d.oil_temp_points[x] = float(b(r7e, 2 * x) - 80);
    copy_loaded(d.oil_temp_points, d.oil_temp_points_loaded);
    for (int x = 0; x < 3; ++x) d.oil_rate_pct[x] = float((b(r7e, 2 * x + 1) - 128) * 100 / 128 + 100);
    copy_loaded(d.oil_rate_pct, d.oil_rate_pct_loaded);

    const std::string& r7f = rec("7F");
    for (int i = 1; i <= 3; ++i) d.fan_temp[i] = float(b(r7f, i - 1) - 80);
    copy_loaded(d.fan_temp, d.fan_temp_loaded);

    const std::string& r96 = rec("96");
    for (int x = 0; x < 2; ++x) d.cold_timing_temp_points[x] = float(b(r96, 2 * x) - 80);
    copy_loaded(d.cold_timing_temp_points, d.cold_timing_temp_points_loaded);
    for (int x = 0; x < 2; ++x) d.cold_timing_retard[x] = float(b(r96, 2 * x + 1));
    copy_loaded(d.cold_timing_retard, d.cold_timing_retard_loaded);

    const std::string& r9a = rec("9A");
    for (int x = 0; x < 3; ++x) d.air_temp_timing_points[x] = float(b(r9a, 2 * x) - 80);
    copy_loaded(d.air_temp_timing_points, d.air_temp_timing_points_loaded);
    for (int x = 0; x < 3; ++x) d.air_temp_timing_value[x] = float(b(r9a, 2 * x + 1));
    copy_loaded(d.air_temp_timing_value, d.air_temp_timing_value_loaded);

    const std::string& r9c = rec("9C");
    for (int i = 0; i < 6; ++i) d.dwell_voltage_factor[i] = float(b(r9c, i) * 100 / 64);
    copy_loaded(d.dwell_voltage_factor, d.dwell_voltage_factor_loaded);
    const std::string& r9b = rec("9B");
    for (int i = 0; i < 6; ++i) d.igl_dwell_angle[i] = float(b(r9b, i));
    copy_loaded(d.igl_dwell_angle, d.igl_dwell_angle_loaded);
    const std::string& r9e = rec("9E");
    for (int i = 0; i < 6; ++i) d.igt_dwell_angle[i] = float(b(r9e, i));
    copy_loaded(d.igt_dwell_angle, d.igt_dwell_angle_loaded);

    const std::string& r8d = rec("8D");
    for (int i = 0; i < 10; ++i) d.injector_data[i] = float(w(r8d, 2 * i));
    copy_loaded(d.injector_data, d.injector_data_loaded);

    const std::string& r92 = rec("92");
    const std::string& r9f = rec("9F");
    for (int i = 0; i < 6; ++i) d.primary_lag_ms[i] = float(w(r92, 2 * i) / 250);
    for (int i = 0; i < 6; ++i) d.secondary_lag_ms[i] = float(w(r9f, 2 * i) / 250);

    const std::string& r7b = rec("7B");
    for (int x = 0; x < 3; ++x) d.injector_overlap_pim[x] = float(b(r7b, 2 * x) * 256);
    copy_loaded(d.injector_overlap_pim, d.injector_overlap_pim_loaded);
    for (int x = 0; x < 3; ++x) d.injector_overlap[x] = float(b(r7b, 2 * x + 1));
    copy_loaded(d.injector_overlap, d.injector_overlap_loaded);

    // Shortest pulse the primary injectors deliver linearly.
    double flow = d.injector_data[6];
    if (flow > 500) {
        float dv = float((flow - 850) / 6000);
        d.min_stable_pulse = float(double(plat::round_even((0.7 + dv) * 100)) * 0.01);
    } else {
        d.min_stable_pulse = 0.7f;
    }

    const std::string& rad = rec("AD");
    d.fcbox_v2_options = d.config_char_1_loaded = record_chars(rad, 0, 1);
    d.fcbox_antilag_option_a = d.config_char_2_loaded = record_chars(rad, 1, 1);
    d.fcbox_antilag_option_b = d.config_char_3_loaded = record_chars(rad, 2, 1);
    d.car_config_text = record_chars(rad, 3, 5);
    d.ecu_model_text = record_chars(rec("F3"), 0, 8);
    d.ecu_version_text = record_chars(rec("F5"), 0, 5);
}

void derive_map_values() {
    DataFileState& d = g_datafile;
    d.correction_sum = 0;
    for (int p = 0; p < 20; ++p)
        for (int n = 0; n < 20; ++n) d.correction_sum += d.injector_correction_map(n, p);
    if (d.correction_sum == 400) d.map_recalced = true;

    d.correction_sum = 0;
    float limit = float(double(d.o2_feedback_limit) + 0.002);
    for (int p = 10; p < 20; ++p)
        for (int n = 0; n < 20; ++n) {
            float c = d.injector_correction_map(n, p);
            if (c >= 1 && c <= limit) d.o2_feedback_in_boost = true;
        }

    d.pim_scaling_suspect = false;
    d.min_pim_step = 2000;
    for (int p = 0; p < 19; ++p) {
        float step = d.pim_axis[p + 1] - d.pim_axis[p];
        if (step < d.min_pim_step) d.min_pim_step = step;
    }
    if (d.min_pim_step < 10) d.pim_scaling_suspect = true;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p)
            if (d.injector_correction_map(n, p) <= 0) d.pim_scaling_suspect = true;

    d.boost_row = 0;
    for (int k = 0; k < 20; ++k)
        if (d.pim_axis[k] >= 10000) { d.boost_row = k; break; }
    if (d.boost_row == 0) d.boost_row = 9;

    d.high_boost_row = 0;
    for (int k = 0; k < 20; ++k)
        if (d.pim_axis[k] >= 16000) { d.high_boost_row = k; break; }
    if (d.high_boost_row < d.boost_row) d.high_boost_row = 15;

    d.pim_scaling_corrupt = false;
    d.rpm_scaling_corrupt = false;
    for (int k = 0; k < 19; ++k) {
        if (d.pim_axis[k] >= d.pim_axis[k + 1]) d.pim_scaling_corrupt = true;
        if (d.rpm_axis[k] >= d.rpm_axis[k + 1]) d.rpm_scaling_corrupt = true;
    }
    if (d.pim_scaling_corrupt) {
        d.boost_row = 9;
        d.high_boost_row = 15;
    }
}

}  // namespace

void refresh_boost_sensor_offset() {
    DataFileState& d = g_datafile;
    const size_t i = boost_sensor_slot(d);
    const float s = float(double(d.boost_sensor_scale[i]) * 5);
    const double steps = (double(s) - d.boost_sensor_offset_word[i] - 10332.3) / 10000 * 100 / 5;
    d.boost_sensor_offset = float(double(plat::round_even(steps)) * 0.05);
}

void decode_data_file() {
    decode_maps();
    decode_settings();
    derive_map_values();
}
