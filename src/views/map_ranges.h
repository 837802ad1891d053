// Computation behind the map views, apart from any drawing: the range of the
// shown quantity and its rounding to the graph scale, the colour ramps, and the
// quantities the views show per cell.
#pragma once
#include "platform/canvas.h"

// Value of a map quantity at cell (N, P): N the RPM cell, P the load row.
using CellValueFn = float (*)(int n, int p);

// Horizontal distance of neighbouring RPM cells in the 2D graphs (761 / 19).
inline constexpr float kGraphXStep = 761.0f / 19.0f;
// Height of the 2D graph area in pixels.
inline constexpr float kGraphHeight = 504;

struct CellRange {
    float lowest = 100, highest = -100;
};
// Lowest and highest cell (load row outer, RPM cell inner; strict comparisons),
// starting from the given values.
CellRange find_cell_range(CellValueFn value, float start_low = 100, float start_high = -100);

struct GraphRange {
    float bottom = 0, top = 0;
    float y_scale = 0;  // pixels per unit
    float x_step = kGraphXStep;
};
// Pixels per unit over bottom..top; a range that is empty, inverted or not a
// number uses one grid step, so no division by zero reaches a pixel.
float graph_y_scale(float bottom, float top, float grid_step);
// Leading and trailing advance: outward to multiples of 5; equal ends give 40 degrees.
GraphRange round_advance_range(float lowest, float highest);
// Split: one degree beyond each end.
GraphRange round_split_range(float lowest, float highest);
// Air-fuel ratio from the range of the correction factor.
GraphRange round_afr_range(float correction_min, float correction_max);
// Effective pulse in whole ms; equal ends give 20 ms.
GraphRange round_pulse_range(float lowest, float highest);
// Wheel power from 0 to the next multiple of 10.
GraphRange round_power_range(float max_power);

// Fill the range variables of g_views for each page's quantity.
void update_igl_range();
void update_igt_ranges();    // IGT and split in one pass
void update_afr_range();     // correction range and the air-fuel ratio graph
void update_fuel_range();    // effective pulse range and graph
void update_power_range(float max_power);

// Quantities of the map pages, from g_datafile.
float igl_value(int n, int p);
float igt_value(int n, int p);
float split_value(int n, int p);
float split_loaded_value(int n, int p);
float afr_value(int n, int p);          // 14.7 / correction (0 for a correction not above 0)
float afr_loaded_value(int n, int p);
float effective_pulse_value(int n, int p);
float effective_pulse_loaded_value(int n, int p);
float afr_of_correction(float c);
// Wheel power of a cell from base pulse b and correction c at RPM cell n.
float cell_wheel_power(int n, float b, float c);
// Injector duty (%) of a cell.
float cell_injector_duty(int n, float b, float c);
// The same on the data `d`.
struct DataFileState;
float cell_wheel_power(const DataFileState& d, int n, float b, float c);
float cell_injector_duty(const DataFileState& d, int n, float b, float c);

// Table value colour: RGB(155 + 100t, 255 - 255t, 0), t over lowest..highest + 0.01.
plat::Color value_colour(float value, float lowest, float highest);
// 3D line colours by normalised height h.
plat::Color load_lines_colour(float h);  // RGB(255h, 250 - 250h, 0)
plat::Color rpm_lines_colour(float h);   // RGB(250h + 35, 200 - 200h, 0)
// Intensity (80..200) of the explorer's autotune tint for a change ratio beyond 1 %.
int change_tint(float ratio);
// A coordinate that is safe to draw: not a number gives 0, huge values are held.
double safe_coord(double v);
