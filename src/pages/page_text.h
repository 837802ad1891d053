// Text on a settings page: places on the page grid of the selected font (rows
// counted from grid_top_row or grid_row_origin, columns from
// grid_column_origin), and the prints the pages share: in a colour, on the
// marked finding's status colour, temperatures, lamps, and the row of framed
// choices on a map table's title row.
#pragma once
#include <string>
#include <string_view>

#include "pages/page_table.h"
#include "platform/canvas.h"

// The row grid_row_origin + r and the column grid_column_origin + c, as
// plat::locate takes them.
double origin_row(double r);
double origin_col(double c);
// The text cursor at row grid_top_row + r (or grid_row_origin + r) and column
// grid_column_origin + c.
void locate_top(double r, double c);
void locate_origin(double r, double c);
// Text at that place in the current colour, or in `colour` (which stays
// selected).
void print_top(double r, double c, std::string_view text);
void print_origin(double r, double c, std::string_view text);
void print_top(double r, double c, std::string_view text, plat::Color colour);
void print_origin(double r, double c, std::string_view text, plat::Color colour);

// Prints `text` at the cursor in `colour`, which stays selected.
void print_coloured(std::string_view text, plat::Color colour);
// Prints `text` at (row, col) in `colour`, which stays selected.
void print_page_text(double row, double col, std::string_view text, plat::Color colour);
// Prints `text` at (row, col): in colour_white on the marked finding's status
// colour when `marked` (white stays selected), else in `colour`.
void print_page_value(double row, double col, const std::string& text, plat::Color colour, bool marked);
// Prints `text` at the cursor: in colour_white on the marked finding's status
// colour when item_marked(pass, page, item), else in `colour`; afterwards the
// foreground is `colour`.
void print_item(const PagePass& pass, int page, int item, const std::string& text, plat::Color colour);
// A temperature: "+###" degrees C at column col_c (on the finding's status
// colour when `marked`), then "(+###)" degrees F at col_f in colour_grey_150;
// white is selected afterwards. Rows and columns as plat::locate takes them.
void print_temperature(double row, double col_c, double col_f, double celsius, bool marked);
// The lamp glyph at the cursor in `colour`, which stays selected.
void print_lamp(plat::Color colour);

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
