// The autotune and the target air-fuel ratio maps without a screen: the target
// map generator with the boost level the car can use, the paste of a target map
// from clipboard text, the own target map file, the regeneration of the
// correction map with true target ratios, and the autotune engine with its
// zones, change limit, ignition corrections, smoothing and score.
//
// Each routine works on what it is given; autotune_fuel_map is the program's
// run on the loaded file, the datalog's measured maps and the autotune state.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "datafile/datafile_state.h"

// ---- Target map generator ---------------------------------------------------

// The base table of target ratios: load break point 1000 (j + 1), j = 0..29,
// by RPM break point 400 (i + 1), i = 0..24.
extern const std::array<std::array<float, 25>, 30> kAfrBaseTable;

// What the target map reads of the car's setup.
struct TargetCar {
    bool fuel_octane = false;  // 98 RON
    int air_flow_mods = 0;     // 0..7
    bool water_injection = false;
    bool fuel_rail_temp_sensor_deleted = false, turbo_heat_shields_missing = false,
         front_mount_intercooler = false;
    std::string flow_setup_text;  // the air flow modifications as the setup names them
};

// The tuning levels of the generated map (kept with the session options).
struct TargetTuneLevels {
    bool idle_tune_emissions = false;     // else performance
    bool cruise_tune_performance = true;  // else economy
    int boost_tune_level = 0;             // 0 conservative, 1 moderate, 2 aggressive
};

// The car's setup and the session options' tuning levels as the target map
// reads them.
TargetCar target_car(const CarConfig& car, const std::string& flow_setup_text);
TargetTuneLevels target_tune_levels(const SessionOptions& options);

// What the generator reads.
struct TargetMapSetup {
    std::array<float, 20> rpm_axis{}, pim_axis{};
    TargetCar car;
    TargetTuneLevels levels;
};

// The base table interpolated at the axes' break points, then adjusted for the
// fuel, the air flow modifications, the boost level, the floor of 10.5, the
// cruise caps and the idle emissions step.
WorkGrid generate_target_afr_map(const TargetMapSetup& setup);

// The map the target map screen generates for a file's axes before any key:
// the car's setup and the session options as they stand, at the boost level
// the car can use.
WorkGrid generated_target_map(const std::array<float, 20>& rpm_axis, const std::array<float, 20>& pim_axis,
                              const CarConfig& car, const SessionOptions& options);

// The fuel system may be pushed on boost: fuel rail temperature sensor
// fitted, turbo heat shields present, front mount intercooler.
bool boost_prerequisites_met(const TargetCar& car);
// The boost level the car can use: 2 needs water injection or 98 RON fuel,
// and any level above 0 needs the prerequisites; otherwise 0.
int usable_boost_tune_level(int level, const TargetCar& car);
// The B key: the next level, past 2 (past 1 without water injection and 98
// RON) back to 0; unchanged when the prerequisites are not met.
int next_boost_tune_level(int level, const TargetCar& car);

// ---- Paste, copy and the own target map file --------------------------------

// A target map pasted as clipboard text: 20 lines ending CR LF, field N of a
// line the 6 characters from character 6N (the first field characters 1 to
// 5), every value within 10..16.
struct PastedTargetMap {
    WorkGrid map{};
    bool error = false;  // a value outside 10..16 (a missing line reads 0)
};
PastedTargetMap parse_pasted_target_map(std::string_view text);

// The map as the copy puts it on the clipboard: 20 lines of the load rows,
// each cell the first 6 characters of its number text, TAB separated.
std::string target_map_clipboard_text(const WorkGrid& map);

inline constexpr const char* kOwnTargetMapPath = "Resources/MyAFRtargetmap.bin";
inline constexpr size_t kOwnTargetMapMaxBytes = 64 * 1024;

// The own target map file: 400 lines of one number each, load row by load
// row, CR LF.
std::string own_target_map_text(const WorkGrid& map);
// The own target map file's bytes read back: the first 400 numbers,
// separated by commas, blanks or line ends. A file with fewer numbers, a field
// that is not a number, a target of 0 or below, an unreadable file or one
// above 64 KiB is not used; `notice` then says why.
struct OwnTargetMap {
    bool used = false;
    WorkGrid map{};
    std::string notice;
};
OwnTargetMap parse_own_target_map(std::string_view bytes);
// The file at `path` (found without regard to case): not there gives an
// unused map without a notice.
OwnTargetMap read_own_target_map(const std::string& path);

// ---- Regeneration with true target ratios -----------------------------------

// Every cell with an effective pulse of at most 262.14 ms and a target not 0
// gets the correction the data file stores for 14.7 / target and a base
// pulse that keeps its effective pulse, unless that base would pass 262.14 ms.
void regenerate_true_afr_maps(const WorkGrid& target_afr_map, MapGrid& base_fuel_map,
                              MapGrid& injector_correction_map);
// The correction byte for a target (held to 0..255) and the ratio it gives.
int regen_correction_byte(double target);
double regen_true_afr(int correction_byte);

// ---- Autotune engine ----------------------------------------------------------

// How a run tunes.
struct AutotuneSettings {
    AutotuneZone zone = AutotuneZone::IdleProtect;
    float limit = 5;          // percent, 5..15
    bool limit_auto = false;  // adaptive limit
    bool smoothing = false;   // the "AI" stage
};

// What a run reads of the datalog processing besides the measured fuel map.
struct AutotuneLog {
    MapGrid measured_knock_map, egt1_avg_map, egt2_avg_map;
    float knock_limit = 0, egt_limit = 0;
    bool knock_timing_correction = false, egt_timing_correction = false;
};

// The results of a run.
struct AutotuneResult {
    float limit_effective = 5;       // the limit of the last cell that set it
    int autotuned_cell_count = 0;    // marked or changed from the loaded base
    int certification_cell_count = 0;  // marked above the high boost row
    float afr_tune_score = 0;        // percent, 0 without marked cells
    int score_cell_count = 0;
};

// A cell the zone tunes.
bool cell_in_zone(AutotuneZone zone, int n, int p);

// One run on `file` (its loaded maps, axes and boost rows; its working maps
// are rewritten, starting from the loaded fuel maps). Cells without data in
// the zone get their loaded effective pulse in `measured_fuel_map`; `marks`
// keeps earlier marks and gains this run's; `autotuned_base_map` gets the
// base map the run leaves. No value leaves what the data file can hold.
AutotuneResult tune_fuel_map(DataFileState& file, MapGrid& measured_fuel_map, const AutotuneLog& log,
                             const AutotuneSettings& settings, WorkGrid& marks, WorkGrid& autotuned_base_map);

// The program's run for autotune_zone on the loaded file and the datalog
// just processed: the results go to the autotune state, the maps are marked
// as edited and autotuned, and the success message and sound follow.
void autotune_fuel_map();
