/*
 * Draws the framed panels and chart parts the settings pages share, taking every colour from g_ui.
 * Chart coordinates go through safe_coord before they reach the canvas. The finding marker takes
 * its fill from marked_colour, so it follows the status of the finding under the cursor.
 */
#include "pages/page_panels.h"

#include "pages/page_marks.h"
#include "platform/text.h"
#include "ui/ui_state.h"
#include "views/map_ranges.h"

void draw_page_panel(double x1, double y1, double x2, double y2, double body_top, double body_bottom) {
    const UiState& s = g_ui;
    plat::box(x1, y1, x2, y2, s.colour_panel, true);
    plat::box(x1, body_top, x2, body_bottom, s.colour_panel_light, true);
    // The frame is drawn last so neither fill covers its edge.
    plat::box(x1, y1, x2, y2, s.colour_highlight);
}

void draw_page_panel(double x1, double y1, double x2, double y2) {
    // An opaque body covers what lies under it: the head colour is needed above it only.
    const bool opaque_body = (g_ui.colour_panel_light >> 24) == 0xFF;
    // A see-through body, or a panel under 50 pixels tall, uses the layered form, where the head
    // colour first fills the whole box.
    if (!opaque_body || y2 < y1 + 50) {
        draw_page_panel(x1, y1, x2, y2, y1 + 50, y2);
        return;
    }
    const UiState& s = g_ui;
    // The head ends one row above the body, so the two fills never overlap: with y1 = 100 the head
    // covers rows 100..149 and the body starts at 150.
    plat::box(x1, y1, x2, y1 + 49, s.colour_panel, true);
    plat::box(x1, y1 + 50, x2, y2, s.colour_panel_light, true);
    plat::box(x1, y1, x2, y2, s.colour_highlight);
}

void draw_chart_point(double x, double y, double radius, plat::Color outline, plat::Color fill) {
    x = safe_coord(x);
    y = safe_coord(y);
    plat::circle(x, y, radius, outline);
    plat::paint(x, y, fill, outline);
}

void draw_finding_marker(double x, double y) { draw_chart_point(x, y, 4, g_ui.colour_white, marked_colour()); }

void print_label_ending_at(double x, double y, const std::string& text) {
    // At 6 pixels a character, a 5-character label ending at x = 300 starts at 270.
    plat::print_at(x - 6.0 * double(text.size()), y, text);
}

void draw_chart_curve(double left, double right, const double* xs, const double* ys, int count,
                      plat::Color colour, uint16_t style) {
    if (count < 1) return;
    auto x = [&](int i) { return safe_coord(xs[i]); };
    auto y = [&](int i) { return safe_coord(ys[i]); };
    // The curve runs flat from the left edge to the first point and from the last point to the
    // right edge, so a single point gives one horizontal line across the plot.
    plat::line(left, y(0), x(0), y(0), colour, style);
    for (int i = 1; i < count; ++i) plat::line(x(i - 1), y(i - 1), x(i), y(i), colour, style);
    plat::line(x(count - 1), y(count - 1), right, y(count - 1), colour, style);
}
