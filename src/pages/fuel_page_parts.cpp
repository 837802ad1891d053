/*
 * Two drawing helpers for the fuel map pages. print_on wraps one print in fill on and fill off and
 * ends in white; draw_choices lays out a selector row using g_ui's grid and colours.
 */
#include "pages/fuel_page_parts.h"

#include "platform/text.h"
#include "ui/key_hint.h"
#include "ui/ui_state.h"

void print_on(const std::string& text, plat::Color fg, plat::Color bg) {
    plat::color(fg, bg);
    plat::print_fill(true);
    plat::print(text);
    plat::print_fill(false);
    plat::color(g_ui.colour_white);
}

void draw_choices(const Choice* choices, int count, int first_col, double first_box_x, int chosen) {
    const UiState& s = g_ui;
    for (int i = 0; i < count; ++i) {
        plat::locate(s.grid_top_row, first_col + 16 * i);
        plat::color(s.colour_white);
        plat::print(choices[i].blanks);
        print_key_hint(choices[i].key, choices[i].rest);
        const plat::Color frame = i == chosen ? s.colour_green : s.colour_grey_80;
        // Each box starts 128 px to the right of the previous one.
        plat::pset(first_box_x + 128 * i, 108, frame);
        plat::draw("R110D20L110U20", frame);
    }
}
