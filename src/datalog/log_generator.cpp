#include "datalog/log_generator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "datalog/datalog.h"

namespace {

LogColumn col(const char* name, LogChannel c, int decimals) { return LogColumn{name, c, decimals}; }

float channel_value(const LogSample& s, LogChannel c, size_t column) {
    switch (c) {
    case LogChannel::Rpm: return s.rpm;
    case LogChannel::Pim: return s.pim;
    case LogChannel::TpsVolts: return s.tps_volts;
    case LogChannel::InjectorPw: return s.injector_pw;
    case LogChannel::Knock: return s.knock;
    case LogChannel::Afr: return s.afr;
    case LogChannel::Ground: return s.ground;
    case LogChannel::Egt1: return s.egt1;
    case LogChannel::Egt2: return s.egt2;
    case LogChannel::FuelTemp: return s.fuel_temp;
    case LogChannel::BatteryVolts: return s.battery_volts;
    case LogChannel::Speed: return s.speed;
    case LogChannel::WaterTemp: return s.water_temp;
    case LogChannel::AirTemp: return s.air_temp;
    case LogChannel::Aux2: return s.aux2;
    case LogChannel::Wastegate: return s.wastegate;
    case LogChannel::Time: return 0;
    case LogChannel::Other: break;
    }
    // Channels the program does not read: numbers that move with the engine.
    return float(std::fmod(double(s.rpm) * 0.0137 * double(column + 1) + double(s.pim) * 0.001, 500.0));
}

void append_number(std::string& out, double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

// A small deterministic generator of noise.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    double unit() {  // 0 .. 1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 4294967296.0;
    }
    double around(double spread) { return (unit() * 2 - 1) * spread; }
};

// Linear interpolation in a map between the break points of its axes; the
// edges hold outside them.
double interpolate(const MapGrid& m, const std::array<float, 20>& rpm_axis, const std::array<float, 20>& pim_axis,
                   double rpm, double pim) {
    auto locate = [](const std::array<float, 20>& axis, double v, int& i, double& f) {
        i = 0;
        while (i < 18 && v > axis[size_t(i) + 1]) ++i;
        const double span = double(axis[size_t(i) + 1]) - double(axis[size_t(i)]);
        f = span > 0 ? std::clamp((v - axis[size_t(i)]) / span, 0.0, 1.0) : 0.0;
    };
    int n = 0, p = 0;
    double fn = 0, fp = 0;
    locate(rpm_axis, rpm, n, fn);
    locate(pim_axis, pim, p, fp);
    const double low = m(n, p) * (1 - fn) + m(n + 1, p) * fn;
    const double high = m(n, p + 1) * (1 - fn) + m(n + 1, p + 1) * fn;
    return low * (1 - fp) + high * fp;
}

// Where the sample's engine runs a little lean (+) or rich (-) of its target:
// rich at idle, lean in light cruise, rich towards full load at mid speeds and
// on low-speed boost, lean at the top on boost. The edges lie between the
// speeds and loads the drive holds.
double mixture_offset(double rpm, double pim) {
    if (rpm < 1200) return -0.02;
    if (pim <= 7200 && rpm >= 1800 && rpm <= 3400) return 0.03;
    if (rpm >= 3800 && pim > 7200 && pim < 10000) return -0.03;
    if (pim >= 11500 && rpm < 4400) return -0.03;
    if (pim >= 11500 && rpm >= 5400) return 0.02;
    return 0;
}

// One leg of the drive: from where the previous leg ended to this point, in
// a straight line over its seconds; a held state is a leg to the same point.
struct Leg {
    double seconds;
    float rpm, pim, speed;
    bool fuel_cut;
};

std::vector<Leg> drive_script() {
    std::vector<Leg> legs;
    auto go = [&](double seconds, float rpm, float pim, float speed, bool cut = false) {
        legs.push_back({seconds, rpm, pim, speed, cut});
    };
    auto hold = [&](double seconds) {
        Leg l = legs.back();
        l.seconds = seconds;
        legs.push_back(l);
    };
    auto lift_off = [&](float rpm_from, float speed) {
        go(1, rpm_from - 200, 2500, speed, true);
        go(4, 1600, 2500, 40, true);
        go(2, 1600, 5000, 40);
    };
    // Warm idle, then away into a light cruise.
    go(1, 800, 3000, 0);
    hold(25);
    go(4, 2000, 8000, 25);
    go(3, 2400, 6000, 45);
    hold(6);
    // Light-load cruise: a few seconds at each speed and load, then a lift.
    for (float rpm : {1600.f, 2000.f, 2400.f, 2800.f, 3200.f, 3600.f, 4000.f, 4400.f}) {
        for (float pim : {4000.f, 5000.f, 6000.f, 7000.f, 8000.f, 9000.f}) {
            go(1, rpm, pim, rpm / 40);
            hold(4);
        }
        lift_off(rpm, rpm / 40);
    }
    // Stop at the lights.
    go(4, 900, 2500, 5, true);
    go(1, 800, 3000, 0);
    hold(20);
    // Part-throttle boost.
    go(4, 3200, 9000, 60);
    for (float rpm : {3200.f, 4000.f, 4800.f, 5600.f})
        for (float pim : {11000.f, 12000.f, 13000.f}) {
            go(1, rpm, pim, rpm / 40);
            hold(3);
        }
    lift_off(5600, 140);
    // Two full-throttle pulls.
    for (int pull = 0; pull < 2; ++pull) {
        go(2, 3000, 9000, 60);
        go(1.5, 3400, 14000, 65);
        go(6, 7200, 15000, 130);
        go(1, 6800, 2500, 128, true);
        go(5, 3000, 2500, 90, true);
        go(2, 3000, 6000, 90);
    }
    // Motorway, then home to idle.
    go(3, 3600, 8000, 100);
    hold(60);
    go(5, 1200, 2500, 20, true);
    go(1, 800, 3000, 0);
    hold(20);
    return legs;
}

// Where the sample's engine runs off the target the program generates for
// it: a little lean in light cruise, a little rich on boost at low speed, a
// little lean on high boost at the top. Each fades to nothing over one break
// point step of the sample's axes, so that a tune moves neighbouring cells
// alike and leaves the map as even as it found it.
double sample_mixture_offset(double rpm, double pim) {
    auto ramp = [](double x, double from, double to) { return std::clamp((x - from) / (to - from), 0.0, 1.0); };
    if (rpm < 1200) return -0.02;
    const double lean_cruise = 0.025 * ramp(pim, 8000, 7000) * ramp(rpm, 1600, 2000) * ramp(rpm, 3600, 3200);
    const double rich_low_boost = -0.02 * ramp(pim, 10000, 11000) * ramp(rpm, 4800, 4400);
    const double lean_top = 0.02 * ramp(pim, 14000, 15000) * ramp(rpm, 5200, 5600);
    return lean_cruise + rich_low_boost + lean_top;
}

// The sample's drive, then the same car held on the dyno at every break point
// from 3600 to 6800 rpm and from 10000 to 20000 PIM, a column at a time.
std::vector<Leg> sample_script() {
    std::vector<Leg> legs = drive_script();
    auto go = [&](double seconds, float rpm, float pim, float speed, bool cut = false) {
        legs.push_back({seconds, rpm, pim, speed, cut});
    };
    for (float rpm = 3600; rpm <= 6800; rpm += 400) {
        go(3, rpm, 8000, rpm / 40);
        for (float pim = 10000; pim <= 20000; pim += 1000) {
            go(0.5, rpm, pim, rpm / 40);
            go(1.5, rpm, pim, rpm / 40);
        }
        go(1, rpm - 200, 2500, rpm / 40, true);
        go(3, 3000, 2500, 75, true);
        go(2, 3000, 6000, 75);
    }
    go(5, 1200, 2500, 20, true);
    go(1, 800, 3000, 0);
    go(20, 800, 3000, 0);
    return legs;
}

double script_seconds(const std::vector<Leg>& legs) {
    double total = 0;
    for (const Leg& l : legs) total += l.seconds;
    return total;
}

// What the wideband reads where the engine runs: the mixture aimed for and how
// far off it the engine runs.
struct Mixture {
    std::function<double(double rpm, double pim)> target, offset;
};

}  // namespace

LogLayout standard_log_layout() {
    LogLayout l;
    l.columns = {
        col("TIME(S)", LogChannel::Time, 3),       col("RPM", LogChannel::Rpm, 0),
        col("PIM", LogChannel::Pim, 0),            col("TPS V", LogChannel::TpsVolts, 3),
        col("INJFRPR", LogChannel::InjectorPw, 3), col("KNOCK", LogChannel::Knock, 0),
        col("SPEED", LogChannel::Speed, 0),        col("WTRT", LogChannel::WaterTemp, 0),
        col("AIRT", LogChannel::AirTemp, 0),       col("FUELT", LogChannel::FuelTemp, 0),
        col("BATV", LogChannel::BatteryVolts, 2),  col("WG%", LogChannel::Wastegate, 1),
        col("?\?\?(2)", LogChannel::Aux2, 0),        col("WIDEBAND AN1-AN2", LogChannel::Afr, 2),
        col("AN2 GROUND", LogChannel::Ground, 3),  col("EGT1 AN3", LogChannel::Egt1, 0),
        col("EGT2 AN5", LogChannel::Egt2, 0),
    };
    return l;
}

LogLayout full_logger_layout() {
    LogLayout l = standard_log_layout();
    for (const char* name : {"IGL", "IGT", "INJFRSC", "INJRRPR", "INJRRSC", "INJDUTY", "ISCV%", "O2S V",
                             "BOOST", "GEAR", "FUELCOR", "AIRCOR", "WTRCOR", "ACCEL", "AN4", "AN6", "AN7",
                             "AN8", "OILT", "OILP", "FUELP", "LOADPCT", "MAFV"})
        l.columns.push_back(col(name, LogChannel::Other, 6));
    return l;
}

std::string log_head_text(const LogLayout& layout) {
    std::string out = layout.title + "\r\n";
    for (const LogColumn& c : layout.columns) out += c.name + "\t";
    out += "\r\n";
    return out;
}

void append_log_row(std::string& out, const LogLayout& layout, double time_s, const LogSample& sample) {
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        const LogColumn& c = layout.columns[i];
        append_number(out, c.channel == LogChannel::Time ? time_s : double(channel_value(sample, c.channel, i)),
                      c.decimals);
        out += '\t';
    }
    out += "\r\n";
}

std::string block_log_text(const LogLayout& layout, const std::vector<LogBlock>& blocks) {
    std::string out = log_head_text(layout);
    int row = 0;
    for (const LogBlock& b : blocks)
        for (int i = 0; i < b.rows; ++i, ++row) append_log_row(out, layout, row * layout.ms_per_sample / 1000, b.sample);
    return out;
}

float stock_like_target_afr(float rpm, float pim) {
    double t;
    if (pim <= 7000) t = 14.7;
    else if (pim < 10000) t = 14.7 - (double(pim) - 7000) / 3000 * 2.2;
    else t = std::max(11.0, 12.5 - (double(pim) - 10000) / 6000 * 1.4);
    if (rpm < 1400) t = std::min(t, 13.2);
    if (rpm > 5200 && pim <= 10000) t = std::min(t, 12.8);
    return float(t);
}

MapGrid stock_like_target_map(const std::array<float, 20>& rpm_axis, const std::array<float, 20>& pim_axis) {
    MapGrid m;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) m(n, p) = stock_like_target_afr(rpm_axis[size_t(n)], pim_axis[size_t(p)]);
    return m;
}

DatalogSetup generated_setup() {
    DatalogSetup s;
    for (int i = 0; i < 20; ++i) {
        s.rpm_axis[size_t(i)] = 400.f * float(i + 1);
        s.pim_axis[size_t(i)] = 1000.f * float(i + 1);
    }
    s.boost_row = 9;
    s.rev_limit_rpm = 8000;
    s.injector_data = {32768, 32768, 32768, 32768, 32768, 32768, 550, 850, 500, 250};
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            s.base_fuel_map(n, p) = float(1.4 + 0.55 * p + 0.04 * n);
            s.injector_correction_map(n, p) = 1;
        }
    s.base_fuel_map_loaded = s.base_fuel_map;
    s.injector_correction_map_loaded = s.injector_correction_map;
    return s;
}

namespace {

// The drive of `legs` in `rows` samples (the legs start over when they run out).
std::string drive_text(const LogLayout& layout, const DatalogSetup& file, const std::vector<Leg>& legs,
                       const Mixture& mixture_of, int rows, uint32_t seed) {
    MapGrid pulse_map;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p)
            pulse_map(n, p) = file.base_fuel_map_loaded(n, p) * file.injector_correction_map_loaded(n, p);
    const double dt = layout.ms_per_sample / 1000;
    const int per_second = samples_per_second(float(layout.ms_per_sample));
    Noise noise(seed);

    // The engine, sample by sample, with the mixture it burns.
    std::vector<LogSample> samples(size_t(std::max(rows, 0)));
    std::vector<float> mixture(samples.size());
    size_t leg = 0;
    double leg_time = 0;
    Leg from{0, 800, 3000, 0, false};
    for (size_t i = 0; i < samples.size(); ++i) {
        while (leg_time >= legs[leg].seconds) {
            leg_time -= legs[leg].seconds;
            from = legs[leg];
            if (++leg == legs.size()) leg = 0;
        }
        const Leg& to = legs[leg];
        const double f = leg_time / to.seconds;
        leg_time += dt;
        LogSample& s = samples[i];
        const double rpm = from.rpm + (to.rpm - from.rpm) * f, pim = from.pim + (to.pim - from.pim) * f;
        s.rpm = float(std::round(rpm + noise.around(15)));
        s.pim = float(std::round(pim + noise.around(80)));
        s.speed = float(std::round(from.speed + (to.speed - from.speed) * f));
        const bool idle = rpm < 1000, boost = pim > 10332.3;
        s.injector_pw = to.fuel_cut ? 0 : float(interpolate(pulse_map, file.rpm_axis, file.pim_axis, s.rpm, s.pim) *
                                                (1 + noise.around(0.005)));
        mixture[i] = to.fuel_cut ? float(21 + noise.around(0.3))
                                 : float(mixture_of.target(s.rpm, s.pim) * (1 + mixture_of.offset(s.rpm, s.pim)) +
                                         noise.around(0.08));
        s.knock = float(std::round(8 + noise.unit() * 6 + (boost ? noise.unit() * 8 : 0)));
        s.tps_volts = idle || to.fuel_cut ? 0.45f : float(0.45 + 3.9 * std::clamp((pim - 2500) / 12500, 0.0, 1.0));
        s.ground = float(0.02 + noise.unit() * 0.02);
        s.egt1 = float(std::round(280 + 0.04 * rpm + 0.016 * pim - (to.fuel_cut ? 100 : 0) + noise.around(5)));
        s.egt2 = s.egt1 - 20;
        const double t = double(i) * dt;
        s.water_temp = float(std::round(84 + 3 * std::sin(t / 120)));
        s.air_temp = float(std::round(28 + pim / 2000));
        s.fuel_temp = float(std::round(36 + t / 300));
        s.battery_volts = float(14.2 + noise.around(0.05));
        s.aux2 = float(std::round((idle ? 480 : 300) + noise.around(20)));
        s.wastegate = boost ? float(35 + (pim - 10332.3) / 200) : 0;
    }

    // The wideband reads a mixture `lag` samples after it burns, the lag the
    // reader takes back out; where the lag shrinks, the later mixture wins.
    std::vector<float> reading(samples.size());
    std::vector<char> placed(samples.size(), 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const size_t at = i + size_t(wideband_lag_samples(samples[i].rpm, samples[i].pim, per_second));
        if (at < samples.size()) {
            reading[at] = mixture[i];
            placed[at] = 1;
        }
    }
    for (size_t i = 0; i < samples.size(); ++i) {
        if (!placed[i]) reading[i] = i > 0 ? reading[i - 1] : mixture[0];
        samples[i].afr = reading[i];
    }

    std::string out = log_head_text(layout);
    out.reserve(samples.size() * (layout.columns.size() * 8 + 2) + out.size());
    for (size_t i = 0; i < samples.size(); ++i) append_log_row(out, layout, double(i) * dt, samples[i]);
    return out;
}

}  // namespace

std::string drive_log_text(const LogLayout& layout, const DatalogSetup& file, int rows, uint32_t seed) {
    const Mixture stock{[](double rpm, double pim) { return double(stock_like_target_afr(float(rpm), float(pim))); },
                        mixture_offset};
    return drive_text(layout, file, drive_script(), stock, rows, seed);
}

std::string sample_datalog_text(const DatalogSetup& file, const MapGrid& target) {
    LogLayout layout = standard_log_layout();
    layout.title = "Quorvane sample datalog - 13B-REW FC3S - 20 samples/s";
    const std::vector<Leg> legs = sample_script();
    const Mixture sample{[&](double rpm, double pim) { return interpolate(target, file.rpm_axis, file.pim_axis, rpm, pim); },
                         sample_mixture_offset};
    const int rows = int(script_seconds(legs) * 1000 / layout.ms_per_sample);
    return drive_text(layout, file, legs, sample, rows, 1);
}
