// The datalog viewer's screens, drawn from what they are given: the frame with
// the empty cell grid, the log name box, the rating line, the cell statistics
// grid with its selection line, and the warnings dashboard. Each draws and
// returns; none presents the frame or reads a key (datalog_viewer.h does).
#pragma once
#include <array>
#include <string>

#include "datalog/datalog.h"

// The quantity the cell statistics grid shows.
enum class StatsParameter { Afr = 0, Knock = 1, Samples = 2, Egt1 = 3, Egt2 = 4 };

struct StatsView {
    StatsParameter parameter = StatsParameter::Afr;
    bool show_average = true;  // "True Average" over the steady samples; false: "True Maximum"
};

// One cell of the grid: five characters (blanks for a value of 0) and how it
// stands out from the grid's teal.
enum class CellShade { Plain, Valid, Alarm };  // white on navy, white on red
struct StatsCell {
    std::string text;
    CellShade shade = CellShade::Plain;
};
StatsCell stats_cell(const StatsView& view, const CellStats& stats, const CellCounts& counts, int n, int p);

// The headings of the 20 x 20 cell grid in the current font: N01..N20 over
// the columns with the RPM break points under them, P01..P20 beside the rows
// with the load break points after them.
void draw_cell_grid_headings(const std::array<float, 20>& rpm_axis, const std::array<float, 20>& pim_axis);
// The viewer's frame: panels, the "Logfile data viewer" box, "[Q] Quit
// Autotune", the progress bar at one third, the axis headings and an empty
// grid. Leaves the 14-pixel font selected.
void draw_viewer_frame(const std::array<float, 20>& rpm_axis, const std::array<float, 20>& pim_axis);
// The box at the top left: "Processing log file ..." on a green stripe while
// the log is read, then "Log file: " and the first 24 characters of the name.
void draw_log_name_box(bool processing, const std::string& display_name);
// The rating line under the grid: quality and quantity bars, samples a
// second, duration, recommended duration and the channel lamps.
void draw_rating_line(const Datalog& log, const LogChecks& checks, const LogRatings& ratings);
// "[Enter] Validate data & proceed" above the grid.
void draw_statistics_enter_hint();
// The selection line (the cell count of the quantity, the parameter, the data
// filter) and every cell of the grid.
void draw_cell_statistics(const StatsView& view, const CellStats& stats, const CellCounts& counts);

// The warnings dashboard over the viewer: its panels, "[Q] Quit Autotune",
// the Enter hint or the red notice, and the 28 lamps with the fault texts.
void draw_warnings_dashboard(const DashboardView& view, const std::array<std::string, 51>& fault_texts);
// The K and E option lines with their lamps (only those the view offers).
void draw_dashboard_options(const DashboardView& view, bool knock_correction, bool egt_correction);
