/*
 * Panel drawing and text placement on the page grid, and the marking of a value when the finding
 * under the cursor points at its item. print_item depends on item_marked, which requires the
 * findings view (tweak_allowed) and the page and rounded item of the finding under the cursor to
 * match; it then prints with filled cells in the finding's status colour.
 */
#include "pages/page_drawing.h"

#include <algorithm>

#include "pages/findings.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/ui_state.h"

void draw_page_panel(double x1, double y1, double x2, double y2) {
    // An opaque body covers what lies under it: the head colour is needed above it only.
    const bool opaque_body = (g_ui.colour_panel_light >> 24) == 0xFF;
    // Panels under 50 pixels tall also go to the six-argument form, which gets the body start at
    // y1 + 50.
    if (!opaque_body || y2 < y1 + 50) {
        draw_page_panel(x1, y1, x2, y2, y1 + 50, y2);
        return;
    }
    const UiState& s = g_ui;
    // Head rows y1..y1+49 in colour_panel, the body below in colour_panel_light, then an outline
    // over both.
    plat::box(x1, y1, x2, y1 + 49, s.colour_panel, true);
    plat::box(x1, y1 + 50, x2, y2, s.colour_panel_light, true);
    plat::box(x1, y1, x2, y2, s.colour_highlight);
}

void locate_r(double r, double c) { plat::locate(g_ui.grid_row_origin + r, g_ui.grid_column_origin + c); }
void locate_t(double r, double c) { plat::locate(g_ui.grid_top_row + r, g_ui.grid_column_origin + c); }

void text_r(double r, double c, const std::string& text) {
    locate_r(r, c);
    plat::print(text);
}

void text_t(double r, double c, const std::string& text) {
    locate_t(r, c);
    plat::print(text);
}

bool item_marked(const PagePass& pass, int page, int item) {
    const Finding* f = finding_under_cursor();
    // The finding's item is rounded with plat::round_even before the comparison.
    return pass.tweak_allowed && f != nullptr && f->page == page && plat::round_even(f->item) == item;
}

void print_item(const PagePass& pass, int page, int item, const std::string& text, plat::Color colour) {
    if (!item_marked(pass, page, item)) {
        print_in(text, colour);
        return;
    }
    plat::color(g_ui.colour_white, marked_colour());
    // Fill is on only for this print and off again afterwards, and `colour` is reselected so later
    // text is unaffected.
    plat::print_fill(true);
    plat::print(text);
    plat::print_fill(false);
    plat::color(colour);
}

void print_in(const std::string& text, plat::Color colour) {
    plat::color(colour);
    plat::print(text);
}

void print_lamp(plat::Color colour) { print_in(std::string(1, kLamp), colour); }
