// Text placement on the page grid of the selected font: rows counted from
// grid_top_row or grid_row_origin, columns from grid_column_origin.
#pragma once
#include <string>

#include "platform/text.h"
#include "ui/ui_state.h"

inline void locate_top(double r, double c) {
    plat::locate(g_ui.grid_top_row + r, g_ui.grid_column_origin + c);
}
inline void locate_origin(double r, double c) {
    plat::locate(g_ui.grid_row_origin + r, g_ui.grid_column_origin + c);
}
// Prints at the cursor in `colour`, which stays selected.
inline void print_coloured(const std::string& text, plat::Color colour) {
    plat::color(colour);
    plat::print(text);
}
// A temperature: "+###" degrees C at column col_c (on the finding's status
// colour when `marked`), then "(+###)" degrees F at col_f in colour_grey_150;
// rows and columns as plat::locate takes them.
void print_temperature(double row, double col_c, double col_f, double celsius, bool marked);
