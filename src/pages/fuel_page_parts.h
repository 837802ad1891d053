// Drawing pieces the two fuel map pages share: text on a filled background,
// and the row of framed choices on a table's title row (the correction page's
// units, the base fuel page's quantities).
#pragma once
#include <string>

#include "platform/canvas.h"

// `text` at the text cursor in `fg` with its cells filled `bg`; then the plain
// mode and white again.
void print_on(const std::string& text, plat::Color fg, plat::Color bg);

// One choice of a selector: blanks, then "[", the key letter and the rest.
struct Choice {
    const char* blanks;
    const char* key;
    const char* rest;
};
// The choices on the title row from column `first_col`, 16 columns apart, each
// framed by a 110 x 20 box from pixel (first_box_x + 128 i, 108): grey, and
// green for the one chosen.
void draw_choices(const Choice* choices, int count, int first_col, double first_box_x, int chosen);
