/*
 * Places and prints text on a settings page's grid from the origins in g_ui, and draws the framed
 * choice row. Every print that takes a colour selects it and leaves it selected. Marked values are
 * drawn white on marked_colour through print_on.
 */
#include "pages/page_text.h"

#include "pages/page_marks.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/key_hint.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"

// These only add the g_ui origin. The locate helpers pass the same sums to plat::locate.
double origin_row(double r) { return g_ui.grid_row_origin + r; }
double origin_col(double c) { return g_ui.grid_column_origin + c; }

void locate_top(double r, double c) { plat::locate(g_ui.grid_top_row + r, g_ui.grid_column_origin + c); }
void locate_origin(double r, double c) { plat::locate(g_ui.grid_row_origin + r, g_ui.grid_column_origin + c); }

void print_top(double r, double c, std::string_view text) {
    locate_top(r, c);
    plat::print(text);
}

void print_origin(double r, double c, std::string_view text) {
    locate_origin(r, c);
    plat::print(text);
}

void print_top(double r, double c, std::string_view text, plat::Color colour) {
    locate_top(r, c);
    print_coloured(text, colour);
}

void print_origin(double r, double c, std::string_view text, plat::Color colour) {
    locate_origin(r, c);
    print_coloured(text, colour);
}

void print_coloured(std::string_view text, plat::Color colour) {
    plat::color(colour);
    plat::print(text);
}

void print_page_text(double row, double col, std::string_view text, plat::Color colour) {
    plat::locate(row, col);
    print_coloured(text, colour);
}

void print_page_value(double row, double col, const std::string& text, plat::Color colour, bool marked) {
    plat::locate(row, col);
    if (marked)
        print_on(text, g_ui.colour_white, marked_colour());
    else
        print_coloured(text, colour);
}

void print_item(const PagePass& pass, int page, int item, const std::string& text, plat::Color colour) {
    if (!item_marked(pass, page, item)) {
        print_coloured(text, colour);
        return;
    }
    print_on(text, g_ui.colour_white, marked_colour());
    // The colour is selected again so the foreground after either branch is `colour`.
    plat::color(colour);
}

void print_temperature(double row, double col_c, double col_f, double celsius, bool marked) {
    print_page_value(row, col_c, plat::format_picture("+###", celsius), g_ui.colour_white, marked);
    // Fahrenheit is celsius * 1.8 + 32, so 20 C prints 68 in the grey brackets.
    print_page_text(row, col_f, plat::format_picture("(+###)", celsius * 1.8 + 32), g_ui.colour_grey_150);
    plat::color(g_ui.colour_white);
}

void print_lamp(plat::Color colour) { print_coloured(std::string(1, kLamp), colour); }

void draw_choices(const Choice* choices, int count, int first_col, double first_box_x, int chosen) {
    const UiState& s = g_ui;
    for (int i = 0; i < count; ++i) {
        // Each choice sits 16 columns after the one before and its frame 128 pixels further on, so
        // choice 2 is at first_col + 32 and box x first_box_x + 256.
        plat::locate(s.grid_top_row, first_col + 16 * i);
        plat::color(s.colour_white);
        plat::print(choices[i].blanks);
        print_key_hint(choices[i].key, choices[i].rest);
        const plat::Color frame = i == chosen ? s.colour_green : s.colour_grey_80;
        // The frame starts at the pixel set here and is traced as a 110 x 20 box in the same
        // colour.
        plat::pset(first_box_x + 128 * i, 108, frame);
        plat::draw("R110D20L110U20", frame);
    }
}
