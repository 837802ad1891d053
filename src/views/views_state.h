// State of the map views and the map editor: the view state the four map pages
// share, the graph ranges found at every drawing, the 3D projection's scratch
// values, the explorer's scratch values and the clipboard copy.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/canvas.h"

enum MapViewMode { ViewTable = 0, ViewGraph2D = 1, ViewGraph3D = 2 };

// The view state shared by the four map pages (flags -1 / 0).
struct MapViewState {
    int map_view_mode = 0;        // MapViewMode
    int igt_split_view = 0;       // page 2 shows the split when -1
    int injector_map_unit = 0;    // page 3: 0 correction, 1 lambda, 2 air-fuel ratio
    int fuel_table_mode = 0;      // page 4: 0 base, 1 effective, 2 duty, 3 real pulse, 4 power
    int duty_injector_view = 0;   // page 4 duty table: 0 all injectors, 1 primaries, 2 secondaries
    int graph_markers = 0;        // -1: markers on the 2D curves
    int graph3d_colour_code = 0;  // not 0: 3D lines in the series colours
    int map_editor_on = 0, map_cursor_n = 0, map_cursor_p = 0, map_edits_pending = 0;
};

// Line patterns of the curves.
inline constexpr uint16_t kSolidLine = 0xFFFF;   // -1
inline constexpr uint16_t kDashedLine = 0xF0F0;  // -3856, rows above the fuel cut
inline constexpr uint16_t kDottedLine = 0x3333;  // 13107
inline constexpr uint16_t kZoneLine = 0xCCCC;    // -13108

using HeightGrid = std::array<std::array<float, 21>, 21>;

struct ViewsState : MapViewState {
    // 3D projection constants (set at the restart point).
    float graph3d_base_y = 0, graph3d_left_x = 0, graph3d_x_scale = 0, graph3d_height_scale = 0,
          graph3d_depth_step = 0;
    std::string graph3d_rpm_caption, graph3d_pim_caption;
    std::string clipboard_label;  // name of the map last copied to the clipboard, "" when none
    int saved_map_view_mode = 0;

    // Graph ranges: lowest and highest cell, then the rounded graph range.
    float igl_min = 0, igt_min = 0, split_min = 0, injector_correction_min = 0, base_fuel_min = 0,
          effective_pulse_min = 0;
    float igl_max = 0, igt_max = 0, split_max = 0, injector_correction_max = 0, base_fuel_max = 0,
          effective_pulse_max = 0;
    float max_power = 0;
    float igl_graph_min = 0, igl_graph_max = 0, igl_graph_y_scale = 0, igl_graph_x_step = 0;
    float igt_graph_min = 0, igt_graph_max = 0, igt_graph_y_scale = 0, igt_graph_x_step = 0;
    float split_graph_min = 0, split_graph_max = 0, split_graph_y_scale = 0, split_graph_x_step = 0;
    float afr_graph_min = 0, afr_graph_max = 0, afr_graph_y_scale = 0, afr_graph_x_step = 0;
    float fuel_graph_min = 0, fuel_graph_max = 0, fuel_graph_y_scale = 0, fuel_graph_x_step = 0;
    float power_graph_max = 0;
    uint16_t overboost_line_style = kSolidLine;

    // 3D drawing.
    HeightGrid graph3d_heights{};
    std::array<float, 21> graph3d_point_x{}, graph3d_point_y{};
    float graph3d_prev_x = 0, graph3d_prev_y = 0;
    plat::Color graph3d_line_colour = 0;

    // Explorer scratch values.
    float zone_box_left = 0, zone_box_top = 0, zone_box_right = 0, zone_box_bottom = 0;
    float cell_change = 0, cell_change_ratio = 0, cursor_value = 0, cursor_value_loaded = 0;
    float gauge_mark_step = 0, gauge_change_step = 0;

    // Clipboard copy.
    std::string clipboard_text;
    float cell_power = 0, cell_duty = 0;
};

extern ViewsState g_views;

// What the main loop knows of the pass that the map views read.
struct MapPass {
    int current_page = 0;       // 1..4 on the map pages
    int scan_running = 0;       // -1 while a scan runs
    int scan_finished = 0;      // -1 once a scan has finished (tweaking session)
    int tweak_allowed = 0;      // -1 while the findings view is on
    float fuel_cut_pressure = 0;  // absolute kg/m2
};
