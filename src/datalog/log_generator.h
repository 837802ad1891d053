// Datalogs of our own making, for the tests, the fuzz corpus, the benchmark and
// the program's sample: block logs (rows of one engine state each) whose
// numbers can be worked out by hand, and drive-like logs through idle, cruise
// and boost that fit a data file's axes and fuel maps.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datalog/datalog.h"

// One row's channel values; the defaults are a warm engine cruising steadily.
struct LogSample {
    float rpm = 3000, pim = 6000, injector_pw = 5, afr = 14.7f, knock = 10;
    float tps_volts = 0.45f, ground = 0.02f, egt1 = 0, egt2 = 0, fuel_temp = 35, battery_volts = 14,
          speed = 50, water_temp = 85, air_temp = 30, aux2 = 500, wastegate = 0;
};

enum class LogChannel {
    Time, Rpm, Pim, TpsVolts, InjectorPw, Knock, Afr, Ground, Egt1, Egt2, FuelTemp, BatteryVolts, Speed,
    WaterTemp, AirTemp, Aux2, Wastegate, Other
};
struct LogColumn {
    std::string name;
    LogChannel channel;
    int decimals;
};
struct LogLayout {
    std::string title = "Quorvane generated datalog 13B-REW";
    std::vector<LogColumn> columns;
    double ms_per_sample = 50;
};
// The channels the program reads, the logger's "WG%", a differential wideband
// followed by its ground input, and two exhaust-gas temperatures: 17 columns.
LogLayout standard_log_layout();
// The standard columns and further channels a full logger records: 40 columns.
LogLayout full_logger_layout();

// Title line and header line, each ending CR LF.
std::string log_head_text(const LogLayout& layout);
// One row: every field ended by a TAB, the row by CR LF.
void append_log_row(std::string& out, const LogLayout& layout, double time_s, const LogSample& sample);

struct LogBlock {
    int rows = 1;
    LogSample sample;
};
// The head, then each block's rows in turn (time from 0 at the layout's interval).
std::string block_log_text(const LogLayout& layout, const std::vector<LogBlock>& blocks);

// A plausible stock target air-fuel ratio: rich at idle, stoichiometric in
// light cruise, richer towards atmospheric pressure and on boost.
float stock_like_target_afr(float rpm, float pim);
MapGrid stock_like_target_map(const std::array<float, 20>& rpm_axis, const std::array<float, 20>& pim_axis);

// The setup of a stock-like data file, for logs made without one: RPM axis
// 400..8000 and load axis 1000..20000 in even steps, base pulse 1.4 + 0.55 P +
// 0.04 N ms without correction, 550 and 850 cc/min injectors, rev limit 8000,
// knock warning level 0, O2 feedback off, idle valve and fuel temperature
// sensor fitted.
DatalogSetup generated_setup();

// A drive through idle, cruise grids, boost holds and pulls and closed-throttle
// decelerations, repeated until `rows` rows: the injector pulse is the loaded
// effective pulse of the setup's maps where the engine is, the wideband reads
// a few percent lean or rich of stock_like_target_afr in places and trails the
// engine as the reader expects. Deterministic for a seed.
std::string drive_log_text(const LogLayout& layout, const DatalogSetup& setup, int rows, uint32_t seed);
// The program's sample datalog for the sample data file (its setup), written
// around `target`, the target map the program generates for the sample car:
// the drive above, then steady holds on boost at every break point from 3600
// to 6800 rpm up to 20000 PIM; about 14 minutes at 50 ms in the
// standard layout. The engine runs a couple of percent lean or rich of the
// target in places, evenly enough that a tune leaves the map as even as it was.
std::string sample_datalog_text(const DatalogSetup& sample_file, const MapGrid& target);
