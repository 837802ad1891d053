// Panels and charts of the settings pages: the framed panel with its light
// body, a chart's plot area, its curve and points, the marker of the finding
// under the cursor, and a chart's 10-pixel labels.
#pragma once
#include <cstdint>
#include <string>

#include "platform/canvas.h"

// Box filled with colour_panel, a body filled with colour_panel_light from
// body_top to body_bottom, and a colour_highlight frame.
void draw_page_panel(double x1, double y1, double x2, double y2, double body_top, double body_bottom);
// The same with the body from 50 pixels below the top to the bottom.
void draw_page_panel(double x1, double y1, double x2, double y2);

// A chart's plot area in pixels.
struct Plot {
    double left, top, right, bottom;
};

// A chart point: a circle of `radius` in `outline` filled with `fill`.
// Coordinates off any sane range are pulled in, so nothing overflows.
void draw_chart_point(double x, double y, double radius, plat::Color outline, plat::Color fill);
// The marker of the finding under the cursor: radius 4, white, filled with its
// status colour.
void draw_finding_marker(double x, double y);

// A text in the 10-pixel font ending at pixel x (6 pixels a character), its
// top at y.
void print_label_ending_at(double x, double y, const std::string& text);

// A curve through `count` points (xs, ys), drawn from the plot's left edge at
// the first point's height and on from the last point to the right edge at
// its height.
void draw_chart_curve(double left, double right, const double* xs, const double* ys, int count,
                      plat::Color colour, uint16_t style = 0xFFFF);
