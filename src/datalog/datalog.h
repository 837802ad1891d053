// Datalog processing without a screen: the reader and its channel map, the
// knock filter and the whole-log checks, the ratings, the wideband lag, the
// pulse filter, cell binning and per-cell statistics, the cell counts, the
// verdict with its 28 faults, the measured maps for the autotune, and what the
// warnings dashboard shows and what the viewer returns.
//
// Everything the computation reads of the data file and the car configuration
// arrives in a DatalogSetup; the target map and the lean threshold are
// arguments, so the datalog never reaches into the autotune's state.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "datafile/datafile_state.h"

// ---- Limits of the format ---------------------------------------------------

inline constexpr int kMaxLogColumns = 100;              // column names 1..100
inline constexpr int kMaxLogRows = 100001;              // samples 0..100000
inline constexpr size_t kMinLogBytes = 270;             // shorter files are not logs
inline constexpr uint64_t kMaxLogFileBytes = 256ull << 20;  // larger files are never read

// ---- Faults -----------------------------------------------------------------

inline constexpr int kDatalogFaultCount = 28;
// The texts of faults 1..28 (entry 0 empty); the leading blanks centre them in
// their lamps.
extern const std::array<const char*, kDatalogFaultCount + 1> kDatalogFaultTexts;
// datalog_verdict_flags: entry k is set when fault k was raised (1..28 used).
using DatalogFaultFlags = std::array<bool, 101>;
// Whether a raised fault keeps the autotune from using the log: faults 1, 2,
// 3, 4, 5, 8, 10, 11, 14, 24, 25, 26, 27 and 28 do.
bool blocks_autotune(const DatalogFaultFlags& flags);
bool any_fault_raised(const DatalogFaultFlags& flags);
inline bool fault_raised(const DatalogFaultFlags& flags, int fault) { return flags[size_t(fault)]; }

// ---- The parsed log ---------------------------------------------------------

// The 18 sample tables: 15 channels the reader fills, then the cell of each
// kept sample and the filtered knock that the binning fills.
enum class SampleTable {
    Time, Afr, Egt1, Egt2, Rpm, Pim, TpsVolts, InjectorPw, FuelTemp, Knock, BatteryVolts, Speed,
    WaterTemp, AirTemp, Aux2, CellN, CellP, KnockFiltered
};
inline constexpr int kSampleTableCount = 18;

struct Datalog {
    std::string log_title_line;   // line 1, upper-cased
    std::string log_header_line;  // line 2, upper-cased
    std::array<std::string, kMaxLogColumns + 1> log_column_names{};  // 1..count; 0 stays empty
    int log_column_count = 0;
    // Column numbers of the channels (1..100), 0 when the channel is absent.
    int time_column = 0, wideband_column = 0, egt1_column = 0, egt2_column = 0, rpm_column = 0,
        pim_column = 0, tps_column = 0, injector_pw_column = 0, fuel_temp_column = 0,
        knock_column = 0, battery_column = 0, speed_column = 0, water_temp_column = 0,
        air_temp_column = 0, aux2_column = 0;
    bool wideband_found = false, egt1_found = false, egt2_found = false;
    bool log_afr_differential = false;  // the wideband is a differential input
    bool log_afr_ground_noise = false;  // the column after it carried noise
    int ground_noise_count = 0;         // never above 101
    bool maker_logger = false;          // the title names the maker's own logger
    int log_last_sample = 0;            // index of the last sample (-1 without any)
    int log_raw_last_sample = 0;        // log_last_sample before the binning compacts the tables
    float log_ms_per_sample = 0;
    float log_duration_min = 0;
    int steady_window = 0;              // 1..4 samples

    float* table(SampleTable t) { return tables_.get() + size_t(t) * kMaxLogRows; }
    const float* table(SampleTable t) const { return tables_.get() + size_t(t) * kMaxLogRows; }
    // The start of every run: every field back to its default, the tables
    // allocated on first use (on the heap, 18 x 100,001 singles) and zeroed.
    void clear();
    // The first `n` samples of every table may hold data (for the next clear).
    void mark_written(int n) { dirty_rows_ = n > dirty_rows_ ? n : dirty_rows_; }

private:
    std::unique_ptr<float[]> tables_;
    int dirty_rows_ = 0;
};

// A field as a sample value: plain fields ([sign] digits [. digits]) are read
// directly, anything else through plat::text_number; a value that is not
// finite or beyond the range of a single reads 0.
float datalog_field_value(std::string_view field);

// Reads a datalog held in memory into `log` (cleared first): title, header,
// channel map, rows, interval, duration and steady window. Returns the fault
// that stopped the reading: 0 when the log was read, 1 no wideband data, 2 no
// advanced data, 3 not a valid log. `between_blocks`, when set, runs between
// blocks of rows (the viewer pumps its window events there).
int read_datalog_bytes(std::string_view bytes, Datalog& log,
                       const std::function<void()>& between_blocks = {});
// Reads the file at `path` and proceeds as read_datalog_bytes. A missing file,
// anything but a regular file, an unreadable one and one above 256 MiB are not
// valid logs (fault 3). The file is only ever opened for reading.
int read_datalog_file(const std::string& path, Datalog& log,
                      const std::function<void()>& between_blocks = {});

// ---- What the computation reads of the data file and the configuration ------

struct DatalogSetup {
    std::array<float, 20> rpm_axis{}, pim_axis{};
    int boost_row = 9;
    float rev_limit_rpm = 0;
    float knock_warning_level = 0;
    std::array<float, 10> injector_data{};
    bool o2_feedback_on = false;           // special function switch 3
    bool isc_valve_enabled = true;         // car configuration
    bool fuel_temp_sensor_enabled = true;  // car configuration
    MapGrid base_fuel_map, injector_correction_map;                // working maps: duty estimate
    MapGrid base_fuel_map_loaded, injector_correction_map_loaded;  // measured fuel map
};
// The setup from the data file and the car configuration (the idle valve and
// the fuel temperature sensor are fitted unless it marks them disabled or deleted).
struct CarConfig;
DatalogSetup datalog_setup(const DataFileState& file, const CarConfig& car);

// ---- Knock filter and whole-log checks --------------------------------------

struct LogChecks {
    bool no_knock_signal = false, boost_seen = false;
    bool cas_erratic = false;
    int high_rpm_samples = 0, rpm_jump_count = 0;
    bool rpm_jump_state = false;
    bool supply_voltage_high = false, alternator_low_seen = false, voltage_off_spec = false;
    int low_voltage_run = 0;
    bool water_temp_fault = false, air_temp_fault = false, fuel_temp_fault = false, tps_fault = false;
    bool aas_fault = false;
    bool redundant_channels = false;
    std::string logger_wideband_name;  // the maker's logger only
};
// Replaces the knock channel by its filtered trace (spikes above the mean of
// the two neighbours, at least 1) and runs the checks on the raw channels.
LogChecks filter_knock_and_check(Datalog& log, const DatalogSetup& setup);

struct LogRatings {
    float log_quality = 0;          // 1..10, may keep a fraction
    float log_quantity = 0;         // 1..10
    float log_recommended_min = 0;  // 10..60 minutes
};
LogRatings rate_datalog(const Datalog& log);

// ---- Binning and cell statistics ---------------------------------------------

struct CellStats {
    MapGrid cell_hits, cell_steady_count;
    MapGrid cell_afr_sum, cell_afr_avg, cell_afr_max, cell_afr_min;
    MapGrid cell_knock_sum, cell_knock_avg, cell_knock_max;
    MapGrid cell_egt1_sum, egt1_avg_map, egt1_max_map;
    MapGrid cell_egt2_sum, egt2_avg_map, egt2_max_map;
    // Every grid 0; the minimum AFR of cells 0..19 starts at 20.
    void reset();
};

// Steady samples a cell needs (with an average ratio not 0) to be valid.
inline constexpr int kValidCellSteadySamples = 10;

struct CellCounts {
    float log_afr_max = 0, log_afr_min = 20;  // raw wideband extremes of the whole log
    int valid_cell_count = 0, lean_cell_count = 0, noisy_cell_count = 0;
    int knock_cells_boost = 0, knock_cells_low = 0;
    int hot_cells_egt1 = 0, hot_cells_egt2 = 0;
    bool duty_exceeded = false;
    float knock_limit = 0, egt_limit = 0;
};

// Whole samples per second at an interval (0 for an interval of 10 s or more).
int samples_per_second(float ms_per_sample);
// How many samples the wideband trails the engine at this speed and load
// (0..20), for `per_second` samples a second.
int wideband_lag_samples(float rpm, float pim, int per_second);
// The cell (0..19) of a value on a map axis: the first and last cells are
// open-ended, a value on a midpoint belongs to the upper cell.
int axis_cell(const std::array<float, 20>& axis, float value);

// Wideband range and lag, pulse filter, binning and statistics: compacts the
// kept samples to the front of their tables (log_last_sample becomes the last
// kept index), fills `stats` and the wideband extremes of `counts`.
void bin_datalog(Datalog& log, const DatalogSetup& setup, CellStats& stats, CellCounts& counts);
// The cell counts, limits and the duty estimate of the binned log; the
// wideband extremes of `counts` stay.
void count_cells(const CellStats& stats, const DatalogSetup& setup, const MapGrid& target_afr_map,
                 float lean_afr_threshold, CellCounts& counts);

// ---- Verdict, measured maps, dashboard and outcome ---------------------------

// Faults 4 to 28 of a log that was read without fault (entries 1..3 stay 0).
DatalogFaultFlags datalog_verdict(const Datalog& log, const LogChecks& checks, const CellCounts& counts,
                                  const DatalogSetup& setup);

// For the autotune: the highest filtered knock per cell, and per valid cell the
// effective pulse that would have given the target (0..262; 0 for any other
// cell and for a target not above 0).
void build_measured_maps(const CellStats& stats, const DatalogSetup& setup, const MapGrid& target_afr_map,
                         MapGrid& measured_fuel_map, MapGrid& measured_knock_map);

// What the warnings dashboard shows for a verdict.
struct DashboardView {
    std::array<bool, kDatalogFaultCount + 1> lamp_lit{};  // 1..28
    bool blocks = false;         // the log may not be used
    bool enter_hint = false;     // "] Proceed using this logfile"
    std::string_view red_notice;  // the red line of row 9, "" for none
    bool knock_option = false;   // the K line (fault 7 on a usable log)
    bool egt_option = false;     // the E line (fault 15 on a usable log)
};
DashboardView dashboard_view(const DatalogFaultFlags& flags);

// How the user left the viewer: Q on the cell statistics view, or Enter there
// and then (when there were warnings) Enter, Q or Alt+Up on the dashboard.
enum class DatalogExit { StatisticsQuit, Enter, DashboardQuit, Override };
struct DatalogOutcome {
    bool autotune_goes_on = false;  // on to the zone choice
    bool build_measured_maps = false;
    bool leave_file = false;        // the main loop takes "Q": the file is left
    bool clear_target_override = false;  // Q on the statistics view drops an own or pasted target map
};
DatalogOutcome datalog_outcome(const DatalogFaultFlags& flags, DatalogExit exit);

// ---- A whole run without a screen --------------------------------------------

struct DatalogState;
// The start of a run: the log, the cell statistics, the counts, the measured
// maps and the verdict cleared; the dashboard options and fault texts stay.
void start_datalog_run(DatalogState& state);
// Raises one fault: its flag and the warnings flag.
void raise_datalog_fault(DatalogState& state, int fault);
// The steps after a reading without fault, in the viewer's order: the knock
// filter, the whole-log checks and the ratings (the rating line); the binning,
// the cell statistics and the cell counts (the statistics view); then, when
// the user goes on from the statistics view, the verdict's faults 4..28.
void check_and_rate_datalog(const DatalogSetup& setup, DatalogState& state);
void bin_and_count_datalog(const DatalogSetup& setup, const MapGrid& target_afr_map, float lean_afr_threshold,
                           DatalogState& state);
void raise_datalog_verdict(const DatalogSetup& setup, DatalogState& state);
// After the reading: the fault that stopped it, or the three steps above, as
// when the cell statistics view is left with Enter; then whether the log
// blocks the autotune.
void judge_datalog(int read_fault, const DatalogSetup& setup, const MapGrid& target_afr_map,
                   float lean_afr_threshold, DatalogState& state);
// start_datalog_run, read_datalog_bytes and judge_datalog on bytes in memory.
void analyse_datalog_bytes(std::string_view bytes, const DatalogSetup& setup, const MapGrid& target_afr_map,
                           float lean_afr_threshold, DatalogState& state);

// One fuzzing step: reader, binning, verdict, dashboard and outcomes on
// arbitrary bytes, with the field reader checked against plat::text_number.
int datalog_fuzz_one(const uint8_t* data, size_t size);
