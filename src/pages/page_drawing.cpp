#include "pages/page_drawing.h"

#include <algorithm>

#include "mainloop/main_state.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/ui_state.h"

void draw_page_panel(double x1, double y1, double x2, double y2) {
    const UiState& s = g_ui;
    // An opaque body covers what lies under it: the head colour is needed above it only.
    const bool opaque_body = (s.colour_panel_light >> 24) == 0xFF;
    plat::box(x1, y1, x2, opaque_body ? std::min(y1 + 49, y2) : y2, s.colour_panel, true);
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

bool item_marked(int page, int item) {
    const MainState& m = g_main;
    if (m.tweak_allowed != -1 || m.finding_cursor < 0 || m.finding_cursor >= kFindingSlots) return false;
    const size_t j = size_t(m.finding_cursor);
    return int(m.finding_page[j]) == page && plat::round_even(m.finding_item[j]) == item;
}

plat::Color marked_status_colour() {
    const MainState& m = g_main;
    if (m.finding_cursor < 0 || m.finding_cursor >= kFindingSlots) return g_ui.finding_status_colours[0];
    const int64_t st = plat::round_even(m.finding_status[size_t(m.finding_cursor)]);
    return g_ui.finding_status_colours[size_t(st >= 0 && st <= 2 ? st : 0)];
}

void print_item(int page, int item, const std::string& text, plat::Color colour) {
    if (!item_marked(page, item)) {
        print_in(text, colour);
        return;
    }
    plat::color(g_ui.colour_white, marked_status_colour());
    plat::print_fill(true);
    plat::print(text);
    plat::print_fill(false);
    plat::color(colour);
}

void print_in(const std::string& text, plat::Color colour) {
    plat::color(colour);
    plat::print(text);
}

void print_lamp(plat::Color colour) { print_in(std::string(1, kGlyphLamp), colour); }
