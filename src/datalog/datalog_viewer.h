// The datalog viewer, the second step of every autotune (after the target map
// screen): it reads the loaded file's datalog, shows the rating line and the
// cell statistics, judges the log when the user goes on, shows the warnings
// dashboard when the log has faults, and builds the measured maps when the
// autotune may use the log. It only ever reads the datalog; it writes no file.
//
// The autotune owns the target map and the mode; the viewer gets what it
// needs of them as arguments and tells its caller how it ended.
#pragma once
#include <string>

#include "datalog/datalog.h"

struct DatalogState;

// The viewer on the loaded file's datalog (DATFILES/ + datalog_file_name, the
// real spelling the selector found), with the loaded file's maps, axes and
// settings and what the log's checks read of the car configuration. Sets
// datalog_display_name (the screens' "Log file: " name) and fills g_datalog.
DatalogOutcome process_datalog(const MapGrid& target_afr_map, float lean_afr_threshold, const CarConfig& car);

// The same on the datalog at `path`, with `setup` in place of the loaded
// file's, into `state` (its datalog_display_name names the log on screen).
DatalogOutcome run_datalog_viewer(const std::string& path, const DatalogSetup& setup,
                                  const MapGrid& target_afr_map, float lean_afr_threshold, DatalogState& state);
