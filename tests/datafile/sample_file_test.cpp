// Our shipped sample data file: it loads cleanly as a stock car with
// plausible maps and stock settings in every record, it is written back
// unchanged, and a scan through the main loop with the real ignition pages
// finds exactly its few weak spots, whose tweaks leave nothing to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../pages/fuel_fixture.h"
#include "../support/idle_special_fixture.h"
#include "../support/ignition_fixture.h"
#include "../support/main_loop_fixture.h"
#include "config/config_state.h"
#include "datafile/datafile.h"
#include "datafile/sample_file.h"
#include "mainloop/file_writes.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "ui/palette.h"

namespace {

TEST(SampleFile, LoadsCleanlyAsAStockCarWithPlausibleMaps) {
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    EXPECT_EQ(data_file_notice(), "");
    EXPECT_EQ(g_datafile.missing_record_count, 0);
    const DataFileState& d = g_datafile;
    EXPECT_EQ(d.ecu_model_text, "13B-REW ");
    // Every record holds the sample's own values, none the builder's filler
    // (the axes, the locks and the two texts are real values in both).
    const DataFileBuilder filler, sample = sample_data_file();
    for (int s = 1; s <= kRecordCount; ++s) {
        const std::string id = record_id_table[size_t(s)];
        if (id != "8A" && id != "AC" && id != "F3" && id != "F5") {
            EXPECT_NE(sample.rec[size_t(s)], filler.rec[size_t(s)]) << "record " << id;
        }
    }
    EXPECT_EQ(d.boost_row, 9);
    EXPECT_EQ(d.high_boost_row, 15);

    // The stock setup: every flag clear, thermostat type 2; an FC3S.
    const CarConfig& c = g_config.car_config;
    EXPECT_TRUE(c.fc3s_model);
    EXPECT_EQ(c.thermostat_type, 2);
    EXPECT_EQ(c.air_flow_mods, 0);
    EXPECT_EQ(c.ignition_type, 0);
    for (bool flag : {c.isc_valve_status, c.fuel_octane, c.turbo_setup, c.iat_sensor_location,
                      c.fuel_rail_temp_sensor, c.water_injection, c.oil_metering, c.boost_limiter,
                      c.lower_intake_manifold, c.flywheel_type, c.turbo_heat_shields, c.radiator_size,
                      c.intercooler_type, c.two_step_launch})
        EXPECT_FALSE(flag);

    // Leading advance: idle 10..16, 38 at light load and high RPM, little on
    // full boost; it never falls with RPM nor rises with load above idle.
    EXPECT_EQ(d.igl_map(0, 5), 10);
    EXPECT_EQ(d.igl_map(3, 5), 16);
    EXPECT_EQ(d.igl_map(14, 3), 38);
    EXPECT_EQ(d.igl_map(19, 19), 17);
    for (int p = 3; p < 20; ++p)
        for (int n = 4; n < 20; ++n) {
            if (n > 4) {
                EXPECT_GE(d.igl_map(n, p), d.igl_map(n - 1, p)) << "N" << n << " P" << p;
            }
            if (p > 3) {
                EXPECT_LE(d.igl_map(n, p), d.igl_map(n, p - 1)) << "N" << n << " P" << p;
            }
        }
    // Split 0..4 off boost, growing to 15 on boost.
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            const float split = d.igl_map(n, p) - d.igt_map(n, p);
            EXPECT_GE(split, 0) << "N" << n << " P" << p;
            EXPECT_LE(split, p <= 9 ? 4 : 15) << "N" << n << " P" << p;
        }
    EXPECT_EQ(d.igl_map(10, 19) - d.igt_map(10, 19), 15);

    EXPECT_EQ(d.injector_data[6], 550);
    EXPECT_EQ(d.injector_data[7], 850);
    EXPECT_EQ(d.boost_sensor_index, 0);
    // No correction up to atmospheric pressure, a little enrichment on boost
    // that grows with the load, up to factor 1.078 (AFR 13.6).
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            const float c = d.injector_correction_map(n, p);
            if (p <= 9) {
                EXPECT_FLOAT_EQ(c, 1.0f) << "N" << n << " P" << p;
            } else {
                EXPECT_GT(c, d.injector_correction_map(n, p - 1)) << "N" << n << " P" << p;
                EXPECT_LE(c, 1.08f) << "N" << n << " P" << p;
            }
        }
    EXPECT_EQ(d.map_recalced, 0);
    EXPECT_NEAR(d.base_fuel_map(0, 0), 1.4, 0.0025);
    EXPECT_NEAR(d.base_fuel_map(19, 19), 1.4 + 0.55 * 19 + 0.04 * 19, 0.0025);  // stored in 4-microsecond steps
    for (int n = 0; n < 20; ++n)
        for (int p = 1; p < 20; ++p) EXPECT_GT(d.base_fuel_map(n, p), d.base_fuel_map(n, p - 1));
}

// Each setting as the decoder reads it, against the stock value or range it
// must have (the stock reference rows, the stock parts and the limits the
// settings pages check it against).
TEST(SampleFile, SettingsAreThoseOfAStockCar) {
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    const DataFileState& d = g_datafile;
    struct Row {
        std::string what;
        double value, lo, hi;
    };
    std::vector<Row> rows = {
        {"rev limit: top RPM cell .. highest mappable", d.rev_limit_rpm, 8000, 8200},
        {"idle, no load", d.idle_rpm_no_load, 800, 900},
        {"idle, electrical load", d.idle_rpm_el_load, 850, 950},
        {"idle, A/C load", d.idle_rpm_ac_load, 900, 1000},
        // Fuel-cut recovery within the dashpot band above idle (7/8 of its middle
        // up to its top).
        {"recovery above idle, no load", d.fc_recovery_rpm_no_load - d.idle_rpm_no_load, 260, 400},
        {"recovery above idle, electrical load", d.fc_recovery_rpm_el_load - d.idle_rpm_el_load, 260, 400},
        {"recovery above idle, A/C load", d.fc_recovery_rpm_ac_load - d.idle_rpm_ac_load, 260, 400},
        {"dashpot upper offset", d.dashpot_rpm_offset_high, 400, 400},
        {"dashpot lower offset", d.dashpot_rpm_offset_low, 200, 200},
        {"boost selection (the stock pair)", d.boost_selection, 0, 0},
        {"twin TPS 0 (V)", d.twin_tps_v[0], 2.5, 3.5},
        {"twin TPS 1 (V)", d.twin_tps_v[1], 1.5, 2.5},
        {"twin TPS 2 (V)", d.twin_tps_v[2], 0.5, 1.5},
        {"twin on 0 (rpm)", d.twin_on_rpm[0], 3760, 4500},
        {"injector duty alarm (%)", d.inj_duty_alarm_pct, 80, 90},
        {"knock warning level", d.knock_warning_level, 40, 80},
        {"lamp blink (x 20 ms)", d.a8_setting_byte, 25, 25},
        {"O2 feedback limit", d.o2_feedback_limit, 1.0, 1.05},
        {"warm-up PIM, low (idle)", d.water_temp_pim_low, 4000, 5000},
        {"warm-up PIM, high (boost)", d.water_temp_pim_high, 15000, 16000},
        {"boost sensor entry (stock)", double(d.boost_sensor_index), 0, 0},
        {"stock sensor scale", d.boost_sensor_scale[0], 5262, 5480},
        {"stock sensor offset word", d.boost_sensor_offset_word[0], 301, 10000},
        {"stock sensor full scale (kg/cm2)", d.boost_sensor_offset, 1.0, 1.5},
        {"shortest stable primary pulse (ms)", d.min_stable_pulse, 0.65f, 0.65f},
        {"primary flow (cc/min)", d.injector_data[6], 550, 550},
        {"secondary flow (cc/min)", d.injector_data[7], 850, 850},
        {"average rotor factor", (d.injector_data[0] + d.injector_data[1]) / 2 / 32768, 1, 1},
        {"rear to front bias (%)",
         (d.injector_data[1] - d.injector_data[0]) / (d.injector_data[0] + d.injector_data[1]) * 200, 0.3, 1.7},
        {"secondaries from primary duty (%)", d.injector_data[8] / 10, 30, 30},
        {"shortest secondary pulse (ms)", d.injector_data[9] / 250, 0.55, 0.65},
        {"primary lag at 14 V (ms)", d.primary_lag_ms[1], 0.728f, 0.728f},
        {"secondary lag at 14 V (ms)", d.secondary_lag_ms[1], 0.768f, 0.768f},
    };
    const double cranking[6] = {12, 17.3, 32, 59, 87.2, 104.2};
    const double warm_low[6] = {1, 1.078125, 1.203125, 1.40625, 1.703125, 2.03125};
    const double warm_high[6] = {1, 1.15625, 1.234375, 1.453125, 1.75, 2.078125};
    const double air[6] = {0.957, 0.977, 1.012, 1.055, 1.102, 1.148};
    const double pe_volts[6] = {4.492, 3.984, 3.496, 2.988, 1.504, 0.508};
    const double ae_pw[5][2] = {{7.5, 8}, {7.5, 8}, {7.5, 8.5}, {8, 9}, {6, 8}};
    const double ae_decay[5] = {1.1, 1.1, 1.5, 2.0, 2.9};
    const double overlap[3] = {3, 2, 2};
    const double oil_temp[3] = {120, 90, 80}, oil_rate[3] = {113.28125, 105.46875, 100};
    for (int i = 0; i < 6; ++i) {
        const std::string k = " " + std::to_string(i);
        rows.push_back({"cranking pulse, stock row" + k, d.cranking_pw_ms[i], cranking[i] - 0.01, cranking[i] + 0.01});
        rows.push_back({"warm-up factor, low load" + k, d.water_temp_factor_low_pim[i], warm_low[i], warm_low[i]});
        rows.push_back({"warm-up factor, high load" + k, d.water_temp_factor_high_pim[i], warm_high[i], warm_high[i]});
        rows.push_back({"air temperature factor" + k, d.air_temp_factor[i], air[i] - 0.012, air[i] + 0.012});
        rows.push_back({"power enrichment TPS (V)" + k, d.pe_tps_fraction[i] * 5, pe_volts[i] - 0.01, pe_volts[i] + 0.01});
        rows.push_back({"power enrichment (%)" + k, d.pe_factor_pct[i], 100, 100.78125});
        rows.push_back({"dwell factor (%)" + k, d.dwell_voltage_factor[i], 100, 100});
        rows.push_back({"leading dwell angle" + k, d.igl_dwell_angle[i], 30, 30});
        rows.push_back({"trailing dwell angle" + k, d.igt_dwell_angle[i], 30, 30});
        if (i >= 2) rows.push_back({"lag adjustment word" + k, d.injector_data[size_t(i)], 32768, 32768});
    }
    for (int i = 0; i < 5; ++i) {
        const std::string k = " " + std::to_string(i);
        rows.push_back({"AE generator RPM" + k, d.ae_rpm[i], 5000 - 1000.0 * i, 5000 - 1000.0 * i});
        rows.push_back({"AE generator pulse (ms)" + k, d.ae_max_pw_ms[i], ae_pw[i][0], ae_pw[i][1]});
        rows.push_back({"AE generator decay (ms)" + k, d.ae_decay_ms[i], ae_decay[i] - 0.001, ae_decay[i] + 0.001});
    }
    for (int i = 0; i < 4; ++i) {
        const std::string k = " " + std::to_string(i);
        rows.push_back({"boost target (kg/cm2)" + k, d.boost_target_kgcm2[i], 0.7 - 1e-6, 0.75});
        rows.push_back({"actuator duty (%)" + k, d.actuator_duty_pct[i], 48, 52});
    }
    for (int i = 0; i < 3; ++i) {
        const std::string k = " " + std::to_string(i);
        rows.push_back({"twin off (rpm)" + k, d.twin_off_rpm[i], 3500, 4000});
        rows.push_back({"twin on above off (rpm)" + k, d.twin_on_rpm[i] - d.twin_off_rpm[i], 200, 600});
        rows.push_back({"fuel temperature factor (no sensor)" + k, d.fuel_temp_factor[i], 1, 1});
        rows.push_back({"oil metering point (C)" + k, d.oil_temp_points[i], oil_temp[i], oil_temp[i]});
        rows.push_back({"oil metering rate (%)" + k, d.oil_rate_pct[i], oil_rate[i] - 0.01, oil_rate[i] + 0.01});
        // Fans just above an 80-degree thermostat: 92, 92 and 94 C.
        rows.push_back({"fan on (C)" + k, d.fan_temp[size_t(i + 1)], 90.0 + 2 * (i / 2), 94.0 + 2 * (i / 2)});
        rows.push_back({"intake air retard point (C)" + k, d.air_temp_timing_points[i], 80 - 10.0 * i, 80 - 10.0 * i});
        rows.push_back({"injector overlap (cycles)" + k, d.injector_overlap[i], overlap[i], overlap[i]});
    }
    rows.push_back({"intake air retard (deg) 0", d.air_temp_timing_value[0], 3, 3});
    rows.push_back({"intake air retard (deg) 1", d.air_temp_timing_value[1], 1, 1});
    rows.push_back({"intake air retard (deg) 2", d.air_temp_timing_value[2], 0, 0});
    rows.push_back({"cold retard upper point (C)", d.cold_timing_temp_points[0], 65, 65});
    rows.push_back({"cold retard lower point (C)", d.cold_timing_temp_points[1], 60, 60});
    rows.push_back({"cold retard upper (deg)", d.cold_timing_retard[0], 0, 0});
    rows.push_back({"cold retard lower (deg), stock converter", d.cold_timing_retard[1], 15, 15});
    rows.push_back({"TPS-dot threshold 0 (V/t)", d.tps_dot_threshold[0] * 0.025, 0.503 - 0.06, 0.503 + 0.06});
    rows.push_back({"TPS-dot threshold 1 (V/t)", d.tps_dot_threshold[1] * 0.025, 0.181 - 0.008, 0.181 + 0.008});
    rows.push_back({"TPS-dot threshold 2 (V/t)", d.tps_dot_threshold[2] * 0.025, 0.098 - 0.008, 0.098 + 0.008});
    rows.push_back({"TPS-dot factor 0 (%)", d.tps_dot_ae_factor_pct[0], 100, 100});
    rows.push_back({"TPS-dot factor 1 (%)", d.tps_dot_ae_factor_pct[1], 89.7, 90.3});
    rows.push_back({"TPS-dot factor 2 (%)", d.tps_dot_ae_factor_pct[2], 9.7, 10.3});
    for (int i = 0; i < 8; ++i) {
        rows.push_back({"global adjustment by RPM " + std::to_string(i), d.global_injection_adj_rpm[i], 100, 100});
        rows.push_back({"global adjustment by PIM V " + std::to_string(i), d.global_injection_adj_pimv[i], 100, 100});
    }
    for (const Row& r : rows) {
        EXPECT_GE(r.value, r.lo) << r.what;
        EXPECT_LE(r.value, r.hi) << r.what;
    }
    // The injector lags grow as the battery voltage falls (16 V first).
    for (int i = 1; i < 6; ++i) {
        EXPECT_GT(d.primary_lag_ms[i], d.primary_lag_ms[i - 1]) << i;
        EXPECT_GT(d.secondary_lag_ms[i], d.secondary_lag_ms[i - 1]) << i;
    }
    // The switches: sequential turbo control and knock warning on; the duty
    // warning, O2 feedback and idle ignition control off; no switch-box option.
    EXPECT_EQ(d.special_function_on, (std::array<bool, 5>{true, false, true, false, false}));
    EXPECT_EQ(d.fcbox_v2_options + d.fcbox_antilag_option_a + d.fcbox_antilag_option_b, "   ");
    EXPECT_EQ(record_chars(d.data_file_records[size_t(record_slot_of("D6"))], 5, 16), "Twin Turbo Ctrl ");
    EXPECT_EQ(record_chars(d.data_file_records[size_t(record_slot_of("CB"))], 2, 16), "Stock MAP 1.2kg ");
    EXPECT_EQ(record_chars(d.data_file_records[size_t(record_slot_of("DD"))], 0, 8), "PIM VTA1");
    EXPECT_EQ(record_byte(d.data_file_records[size_t(record_slot_of("F4"))], 0), 2);
}

// The base fuel checks on the sample's effective pulses (base x correction):
// no unstable pulse and no sharp drop; one boost cell lean against its load
// neighbours, which its tweak (interpolation at 0.46 against the check's 0.4)
// mends. The fuel system figures of a stock car: over the boost cut only the
// top load rows, injector duty below 91 % at the boost target and below 90 %
// in every cell under the cut, power at the cut below what the stock pump
// feeds (330 WHP).
TEST(SampleFile, BaseMapHasOneSlightlyLeanBoostCellAndStockFuelFigures) {
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    DataFileState& d = g_datafile;
    auto e = [&](int n, int p) { return double(d.base_fuel_map(n, p)) * d.injector_correction_map(n, p); };
    auto pim = [&](int p) { return double(d.pim_axis[size_t(p)]); };
    auto interpolated = [&](int n, int p, double share) {
        return e(n, p - 1) + (e(n, p + 1) - e(n, p - 1)) * (share + 0.3 * p / 18) * (pim(p) - pim(p - 1)) /
                                 (pim(p + 1) - pim(p - 1));
    };
    auto weak_cells = [&] {
        const double low = d.min_stable_pulse - 0.003, high = d.min_stable_pulse + 0.003;
        std::vector<std::string> found;
        for (int p = 0; p < 5; ++p)
            for (int n = 0; n < 20; ++n)
                if (e(n, p) < low) found.push_back("unstable N" + std::to_string(n) + " P" + std::to_string(p));
        for (int p = 3; p < 19; ++p)
            for (int n = 0; n < 20; ++n) {
                const bool idle = n >= 1 && n <= 3 && p >= 2 && p <= 6;
                const int prev = n == 0 || idle ? n : n - 1;
                if (!(p < 5 && e(n, p) < low) && e(n, p) < 0.93 * e(prev, p))
                    found.push_back("drop N" + std::to_string(n) + " P" + std::to_string(p));
                if (p < 18 && e(n, p) >= low && e(n, p - 1) > high && interpolated(n, p, 0.4) > e(n, p))
                    found.push_back("lean N" + std::to_string(n) + " P" + std::to_string(p));
            }
        for (int n = 0; n < 20; ++n)
            if (e(n, 19) >= low && e(n, 18) * (pim(18) + 0.75 * (pim(19) - pim(18))) / pim(18) > e(n, 19))
                found.push_back("lean N" + std::to_string(n) + " P19");
        return found;
    };
    EXPECT_EQ(weak_cells(), std::vector<std::string>{"lean N12 P14"});
    EXPECT_GT(e(12, 14), 0.97 * interpolated(12, 14, 0.4)) << "only slightly lean";
    d.base_fuel_map(12, 14) = float(interpolated(12, 14, 0.46) / d.injector_correction_map(12, 14));
    EXPECT_EQ(weak_cells(), std::vector<std::string>{});
    d.base_fuel_map(12, 14) = d.base_fuel_map_loaded(12, 14);

    // The stock car (sequential twins, selection 0) cuts fuel at target 1 plus
    // 0.25 kg/cm2; the figures of a load row come from the row above it.
    const double fuel_cut = 10000.0 * d.boost_target_kgcm2[1] + 12832.3;
    const double f0 = d.injector_data[0], fp = d.injector_data[6], fs = d.injector_data[7];
    auto duty = [&](int n, int p) { return f0 / 32768 * fp * e(n, p) * d.rpm_axis[size_t(n)] / (fp + fs + 0.1) / 600; };
    double power_at_cut = 0, duty_at_cut = 0, duty_at_target = 0, duty_under_cut = 0;
    int rows_over_cut = 0;
    for (int p = 0; p < 20; ++p) {
        rows_over_cut += pim(p) > fuel_cut;
        for (int n = 0; n < 20; ++n) {
            const int q = std::min(p + 1, 19);
            const double r = d.rpm_axis[size_t(n)];
            const double power = 2 * r * e(n, q) * f0 * fp / 32768 / 10.49 / 0.65 / 1.165 / 60000;
            if (pim(p) <= fuel_cut) {
                power_at_cut = std::max(power_at_cut, power);
                duty_at_cut = std::max(duty_at_cut, duty(n, q));
            }
            if (pim(p) <= fuel_cut - 2500) duty_at_target = std::max(duty_at_target, duty(n, q));
            if (pim(p) < fuel_cut) duty_under_cut = std::max(duty_under_cut, duty(n, p));
        }
    }
    EXPECT_EQ(rows_over_cut, 1);
    EXPECT_NEAR((fuel_cut - 10332.3 - 2500) * 0.001422, 10, 0.1) << "target boost in psi";
    EXPECT_LT(std::nearbyint(power_at_cut / 5) * 5, 331) << power_at_cut;
    EXPECT_GT(power_at_cut, 150) << "a plausible power at the boost cut";
    EXPECT_LT(duty_at_target, 90.5);
    EXPECT_LT(duty_at_cut, 99.5);
    EXPECT_LE(duty_under_cut, 90);
}

// The sample goes through the writer unchanged: an export of the file as
// loaded writes every record and note back as it was (in the writer's order).
class SampleExport : public dftest::WorkFolder {};

TEST_F(SampleExport, WritesEveryValueBackUnchanged) {
    ASSERT_TRUE(dftest::load(sample_data_file_text(), "Sample-FC3S.dat"));
    ASSERT_TRUE(write_loaded_file());
    EXPECT_EQ(g_datafile.data_file_name, "~Sample-FC3S.dat");
    EXPECT_EQ(slurp(dir / "DATFILES" / "~Sample-FC3S.dat"), sample_data_file().written_text());
}

class SampleScan : public mltest::MainLoop {
protected:
    void SetUp() override {
        MainLoop::SetUp();
        file = sample_data_file();
        load_file();
        set_series_colours();
        // The real pages, after a first pass of the real page 0 as the loop
        // begins (it works out the thermostat temperature).
        for (int page = 0; page <= 16; ++page) set_page_routine(page, nullptr);
        redraw_pass();
    }
};

// Tab scans every page; the map pages find the sample's six weak spots in
// order, and the special functions page the two switches a stock car leaves
// off. T on each, export, read back: a second scan finds nothing.
TEST_F(SampleScan, FindsItsWeakSpotsAndTheirTweaksClearThem) {
    using W = Weight;
    struct Expected {
        int page, n, p;
        const char* fault;
        W kind;
        float weight;
    };
    const Expected expected[] = {
        {1, 1, 9, "IGL low for starting cell P: 10 N: 2", W::Performance, 0.2f},
        {1, 6, 1, "Too low IGL at P: 2 N: 7", W::Performance, 0.5f},
        {2, 19, 19, "Low split at P: 20 N: 20", W::Safety, 1.0f},
        {2, 13, 7, "Sharp split drop at P: 8 N: 14", W::Performance, 0.5f},
        {3, -1, -1, "Recalc map on export", W::Performance, 6},
        {4, 12, 14, "Lean fuel cell at P: 15 N: 13", W::Safety, 0.25f},
        {7, 9, 0, "No injector duty warning enabled", W::Safety, 3},
        {7, 12, 0, "Required for smooth idle control", W::Performance, 2},
    };
    scan();
    const MainState& m = g_main;
    ASSERT_EQ(g_findings.finding_total, int(std::size(expected))) << g_findings.findings[0].fault_text;
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.fault);
        EXPECT_EQ(g_findings.findings[i].page, float(e.page));
        EXPECT_EQ(g_findings.findings[i].item, float(e.n));
        EXPECT_EQ(g_findings.findings[i].second_index, float(e.p));
        EXPECT_EQ(g_findings.findings[i].fault_text, e.fault);
        EXPECT_FLOAT_EQ(safety_weight(g_findings.findings[i]), e.kind == W::Safety ? e.weight : 0.0f);
        EXPECT_FLOAT_EQ(performance_weight(g_findings.findings[i]), e.kind == W::Performance ? e.weight : 0.0f);
    }
    EXPECT_EQ(mltest::g_reports, 1);
    EXPECT_EQ(m.current_page, 1);

    for (int i = 0; i < g_findings.finding_total; ++i) {
        igntest::press_on_finding(i, 'T');
        ASSERT_EQ(g_findings.findings[size_t(i)].status, FindingTweaked) << g_findings.findings[size_t(i)].fault_text;
    }
    std::string message;
    ASSERT_TRUE(export_tuned_file(0, 0, message)) << message;
    ASSERT_TRUE(igntest::load_ignition_file(slurp(dir / "DATFILES" / g_datafile.data_file_name)));
    EXPECT_EQ(g_datafile.igl_map(1, 9), 10);
    EXPECT_EQ(g_datafile.igl_map(6, 1), 32);
    EXPECT_EQ(g_datafile.igl_map(19, 19) - g_datafile.igt_map(19, 19), 15);
    EXPECT_EQ(g_datafile.igl_map(13, 7) - g_datafile.igt_map(13, 7), 3);
    // The correction map merged into the base map (the effective pulses kept),
    // the lean cell enriched towards its load neighbours.
    EXPECT_TRUE(g_datafile.map_recalced);
    EXPECT_NEAR(g_datafile.base_fuel_map(5, 19), (1.4 + 0.55 * 19 + 0.04 * 5) * (1 + 20.0 / 256), 0.003);
    EXPECT_GT(g_datafile.base_fuel_map(12, 14), 9.28 * (1 + 10.0 / 256));
    igntest::scan_pages();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
    scan_pages_of({3, 4});
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
    EXPECT_EQ(g_datafile.special_function_on, (std::array<bool, 5>{true, true, true, false, true}));
    EXPECT_EQ(g_datafile.data_file_records[size_t(record_slot_of("A8"))].substr(0, 4), "A800");
    idletest::scan_idle_special();
    EXPECT_EQ(g_findings.finding_total, 0) << g_findings.findings[0].fault_text;
}

}  // namespace
