// Drawing pieces the inline settings pages share: panels, the value of the
// finding under the cursor printed on its status colour, chart points and the
// finding marker, and a graph's 10-pixel labels.
#pragma once
#include <string>

#include "pages/page_table.h"
#include "platform/canvas.h"

// Box filled with colour_panel, a body filled with colour_panel_light from
// body_top to body_bottom, and a colour_highlight frame.
void draw_page_panel(double x1, double y1, double x2, double y2, double body_top, double body_bottom);

// The finding under the cursor when the findings view is on
// (pass.tweak_allowed) and it belongs to `page`; nullptr otherwise.
const Finding* marked_finding(const PagePass& pass, int page);
// The status colour of the finding under the cursor.
plat::Color marked_colour();
// The item of the finding under the cursor when the pass allows tweaking and
// the finding belongs to `page`; -1 otherwise.
int marked_item(const PagePass& pass, int page);

// Prints `text` at the working grid's (row, col) in `colour`.
void print_page_text(double row, double col, const std::string& text, plat::Color colour);

// Prints `text` at the working grid's (row, col): in colour_white on the
// marked finding's status colour when `marked`, else in `colour`.
void print_page_value(double row, double col, const std::string& text, plat::Color colour, bool marked);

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
