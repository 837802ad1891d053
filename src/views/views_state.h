// State of the map views and the map editor: the view state the four map pages
// share, the graph ranges found at every drawing, the 3D projection's
// constants and the clipboard copy; and what a pass tells the views (MapPass).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "datafile/datafile_state.h"
#include "platform/canvas.h"
#include "ui/glyphs.h"

// The view of a map page: table, 2D graph or 3D graph (saved as 0, 1, 2).
enum class MapViewMode { ViewTable = 0, ViewGraph2D = 1, ViewGraph3D = 2 };
using enum MapViewMode;
// What page 3 shows of the correction map (saved as 0, 1, 2).
enum class InjectorMapUnit { Correction = 0, Lambda = 1, AirFuelRatio = 2 };
// The quantity page 4 shows (saved as 0..4).
enum class FuelTableMode { BasePulse = 0, EffectivePulse = 1, InjectorDuty = 2, RealPulse = 3, WheelPower = 4 };
// The injectors of page 4's duty table.
enum class DutyInjectors { All = 0, Primaries = 1, Secondaries = 2 };

// The view state shared by the four map pages. The options file saves the
// flags among them as -1 for true and 0 for false.
struct MapViewState {
    MapViewMode map_view_mode = ViewTable;
    bool igt_split_view = true;   // page 2 shows the split
    InjectorMapUnit injector_map_unit = InjectorMapUnit::Correction;
    FuelTableMode fuel_table_mode = FuelTableMode::EffectivePulse;
    DutyInjectors duty_injector_view = DutyInjectors::All;
    bool graph_markers = true;         // markers on the 2D curves
    bool graph3d_colour_code = false;  // 3D lines in the series colours
    bool map_editor_on = false;
    int map_cursor_n = 0, map_cursor_p = 0;
    bool map_edits_pending = false;
};

// Line patterns of the curves.
inline constexpr uint16_t kSolidLine = 0xFFFF;   // -1
inline constexpr uint16_t kDashedLine = 0xF0F0;  // -3856, rows above the fuel cut
inline constexpr uint16_t kDottedLine = 0x3333;  // 13107
inline constexpr uint16_t kZoneLine = 0xCCCC;    // -13108

// Heights of the nodes of a 3D graph, [i][j] (20 x 20 used).
using HeightGrid = std::array<std::array<float, 21>, 21>;

struct ViewsState : MapViewState {
    // 3D projection constants and the 3D graph's axis captions.
    float graph3d_base_y = 680, graph3d_left_x = 60, graph3d_x_scale = 23, graph3d_height_scale = 38,
          graph3d_depth_step = 0.7f;
    std::string graph3d_rpm_caption = std::string("RPM ") + kGlyphDot + "Nx" + kGlyphDot,
                graph3d_pim_caption = std::string("PIM ") + kGlyphDot + "Px" + kGlyphDot;
    std::string clipboard_label;  // name of the map last copied to the clipboard, "" when none
    MapViewMode saved_map_view_mode = ViewTable;

    // Graph ranges: lowest and highest cell (the searches start at 100 and
    // -100), then the rounded graph range.
    float igl_min = 100, igt_min = 100, split_min = 100, injector_correction_min = 100,
          base_fuel_min = 100, effective_pulse_min = 100;
    float igl_max = -100, igt_max = -100, split_max = -100, injector_correction_max = -100,
          base_fuel_max = -100, effective_pulse_max = -100;
    float max_power = 0;
    float igl_graph_min = 0, igl_graph_max = 0, igl_graph_y_scale = 0, igl_graph_x_step = 0;
    float igt_graph_min = 0, igt_graph_max = 0, igt_graph_y_scale = 0, igt_graph_x_step = 0;
    float split_graph_min = 0, split_graph_max = 0, split_graph_y_scale = 0, split_graph_x_step = 0;
    float afr_graph_min = 0, afr_graph_max = 0, afr_graph_y_scale = 0, afr_graph_x_step = 0;
    float fuel_graph_min = 0, fuel_graph_max = 0, fuel_graph_y_scale = 0, fuel_graph_x_step = 0;
    float power_graph_max = 0, power_graph_y_scale = 0;  // the power graph's own scale
    uint16_t overboost_line_style = kSolidLine;

    // Clipboard copy.
    std::string clipboard_text;
    float cell_power = 0, cell_duty = 0;
};

extern ViewsState g_views;

// The zone an autotune run tunes (the others are protected). The autotune
// keeps it; the explorer draws it.
enum class AutotuneZone { IdleProtect = 0, FullMap = 1, Boost = 2, Cruise = 3, Idle = 4 };

// A work table of no marked cells.
inline const WorkGrid kNoCellsMarked{};

// What the map views show of the autotune.
struct MapAutotune {
    bool active = false;      // autotune mode
    bool tuned = false;       // a run changed the base fuel map
    AutotuneZone zone = AutotuneZone::IdleProtect;
    float limit = 0;          // percent
    bool limit_auto = false, smoothing = false;
    const WorkGrid* cell_marks = &kNoCellsMarked;        // the cells the last run changed
    const WorkGrid* tuned_base_map = &kNoCellsMarked;    // the base pulse the run proposed
    int tuned_cell_count = 0;    // cells the run marked or changed from the loaded base
    // The target map the run aimed at: an own or pasted map, or the generated
    // one with the tuning levels as they stand.
    bool target_map_override = false;
    bool idle_tune_emissions = false, cruise_tune_performance = true;
    int boost_tune_level = 0;    // 0 conservative, 1 moderate, 2 aggressive
};

// What the main loop knows of the pass that the map views read.
struct MapPass {
    int current_page = 0;       // 1..4 on the map pages
    bool scan_running = false;   // a scan runs
    bool scan_finished = false;  // a scan has finished (tweaking session)
    bool tweak_allowed = false;  // the findings view of a finished scan is on
    bool tweak_view = false;     // the findings view is on
    bool config_editing = false; // the car configuration form is open
    float fuel_cut_pressure = 0;  // absolute kg/m2
    bool boost_limiter = false;   // the car's boost limiter is external: no overboost rows
    // The finding under the cursor (when the cursor is on the table): its page,
    // its cell (N, P; -1 outside) and its status (0 open, 1 tweaked, 2 masked).
    bool finding_under_cursor = false;
    int finding_page = 0, finding_n = -1, finding_p = -1, finding_status = 0;
    MapAutotune autotune;
};
