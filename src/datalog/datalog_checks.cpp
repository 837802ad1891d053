// The knock filter with the whole-log checks on the raw channels, and the
// quality and quantity ratings of a log that was read.
#include <algorithm>
#include <cmath>

#include "config/config_state.h"
#include "datalog/datalog.h"
#include "platform/numbers.h"

DatalogSetup datalog_setup(const DataFileState& file, const CarConfig& car) {
    DatalogSetup s;
    s.rpm_axis = file.rpm_axis;
    s.pim_axis = file.pim_axis;
    s.boost_row = file.boost_row;
    s.rev_limit_rpm = file.rev_limit_rpm;
    s.knock_warning_level = file.knock_warning_level;
    s.injector_data = file.injector_data;
    s.o2_feedback_on = file.special_function_on[3] != 0;
    s.isc_valve_enabled = !car.isc_valve_status;
    s.fuel_temp_sensor_enabled = !car.fuel_rail_temp_sensor;
    s.base_fuel_map = file.base_fuel_map;
    s.injector_correction_map = file.injector_correction_map;
    s.base_fuel_map_loaded = file.base_fuel_map_loaded;
    s.injector_correction_map_loaded = file.injector_correction_map_loaded;
    return s;
}

namespace {

// The wideband's name on the maker's logger: the title from 10 characters
// after the start of the logger's name; a TAB cuts it, with the character
// before the TAB.
std::string logger_wideband_name(const std::string& title) {
    const size_t at = title.find("TK-772VN");
    if (at == std::string::npos || at + 10 > title.size()) return {};
    std::string name = title.substr(at + 10);
    const size_t tab = name.find('\t');
    if (tab != std::string::npos) name.resize(tab > 0 ? tab - 1 : 0);
    return name;
}

}  // namespace

LogChecks filter_knock_and_check(Datalog& log, const DatalogSetup& setup) {
    LogChecks c;
    const int last = log.log_last_sample;
    if (last < 0) return c;
    float* knock = log.table(SampleTable::Knock);
    float* filtered = log.table(SampleTable::KnockFiltered);
    const float* rpm = log.table(SampleTable::Rpm);
    const float* pim = log.table(SampleTable::Pim);
    const float* speed = log.table(SampleTable::Speed);
    const float* battery = log.table(SampleTable::BatteryVolts);
    const float* water = log.table(SampleTable::WaterTemp);
    const float* air = log.table(SampleTable::AirTemp);
    const float* fuel = log.table(SampleTable::FuelTemp);
    const float* tps = log.table(SampleTable::TpsVolts);
    const float* aux2 = log.table(SampleTable::Aux2);

    // Knock: only a spike above the mean of its two neighbours remains. The
    // same pass looks for a knock signal at all and for boost.
    c.no_knock_signal = true;
    for (int s = 1; s < last; ++s) {
        const double spike = double(knock[s]) - (double(knock[s + 1]) + double(knock[s - 1])) / 2;
        filtered[s] = float(std::max(spike, 1.0));
        if (knock[s] > 1) c.no_knock_signal = false;
        if (pim[s] > 10000) c.boost_seen = true;
    }
    filtered[0] = 1;
    filtered[last] = 1;
    std::copy(filtered, filtered + last + 1, knock);

    const double rev_ceiling = double(setup.rev_limit_rpm) - 100;
    bool warm_seen = false, closed_throttle_warm = false;
    for (int s = 1; s <= last; ++s) {
        // Engine speed signal: jumps of 200 rpm from one sample to the next
        // while driving fast below the rev limit.
        if (rpm[s] > 4000 && speed[s] > 10) {
            const bool below_limit = double(rpm[s]) < rev_ceiling;
            if (below_limit) ++c.high_rpm_samples;
            if (!c.rpm_jump_state && double(rpm[s]) >= double(rpm[s - 1]) + 200 && below_limit) {
                c.rpm_jump_state = true;
                ++c.rpm_jump_count;
            }
            if (c.rpm_jump_state && double(rpm[s]) < double(rpm[s - 1]) - 200 && below_limit) {
                c.rpm_jump_state = false;
                ++c.rpm_jump_count;
            }
        }
        // Supply voltage: low under load for more than 20 samples in a row, or high.
        if (battery[s] <= 13.4f && speed[s] > 10 && rpm[s] > 4000 && pim[s] > 7000) {
            c.alternator_low_seen = true;
            ++c.low_voltage_run;
        } else {
            c.low_voltage_run = 0;
        }
        if (c.low_voltage_run > 20) {
            c.voltage_off_spec = true;
            c.low_voltage_run = 0;
        }
        if (battery[s] > 15) c.voltage_off_spec = true;
        if (battery[s] > 15.7f) c.supply_voltage_high = true;
        // Temperatures.
        if (water[s] < 70 || water[s] > 110 || (speed[s] > 20 && s > 1000 && water[s] > 100))
            c.water_temp_fault = true;
        if (water[s] >= 80) {
            warm_seen = true;
            if (tps[s] < 0.52f) closed_throttle_warm = true;
        }
        if (air[s] < 0 || air[s] > 100) c.air_temp_fault = true;
        if (setup.fuel_temp_sensor_enabled && fuel[s] > 170) c.fuel_temp_fault = true;
        // Idle air: the idle valve's channel dead or pinned open.
        if (setup.isc_valve_enabled && ((aux2[s] == 0 && rpm[s] > 700) || (aux2[s] > 950 && rpm[s] > 1200)))
            c.aas_fault = true;
    }
    // A warm engine whose throttle never read closed is a sensor out of calibration.
    c.tps_fault = warm_seen && !closed_throttle_warm;
    if (c.high_rpm_samples > 10 && log.log_duration_min > 10 && log.log_ms_per_sample < 120 &&
        double(c.rpm_jump_count) * last / (double(log.log_duration_min) * c.high_rpm_samples) > 30)
        c.cas_erratic = true;

    if (log.maker_logger) {
        c.logger_wideband_name = logger_wideband_name(log.log_title_line);
    } else {
        const std::string& h = log.log_header_line;
        for (const char* name : {"VTA1", "MAPN", "PWS"})
            if (h.find(name) != std::string::npos) c.redundant_channels = true;
    }
    return c;
}

LogRatings rate_datalog(const Datalog& log) {
    LogRatings r;
    if (log.maker_logger) {
        r.log_quality = 10;
    } else {
        const double rate = double(plat::round_even(1000 / (double(log.log_ms_per_sample) + 0.1) / 34 * 10));
        const double input = log.log_afr_differential ? 1.0 : 0.75;
        const double noise = log.log_afr_ground_noise ? 0.0 : 1.0;
        r.log_quality = float(std::clamp(rate * input * noise, 1.0, 10.0));
    }
    r.log_quantity = float(std::clamp<int64_t>(plat::round_even(log.log_last_sample * 10.0 / 32766), 1, 10));
    if (log.maker_logger) {
        r.log_recommended_min = 30;
    } else {
        const double minutes = 9.8 / r.log_quantity * double(log.log_duration_min);
        r.log_recommended_min = float(std::clamp<int64_t>(plat::round_even(minutes), 10, 60));
    }
    return r;
}
