// What pages 5 to 7 add to the shared panel pieces (pages/page_panels.h): text
// placed on the page grid, lamps, and the marking of a value by its item
// number.
#pragma once
#include <string>

#include "pages/page_panels.h"
#include "pages/page_table.h"
#include "platform/canvas.h"
#include "ui/glyphs.h"

// A panel with its body from 50 pixels below the top.
void draw_page_panel(double x1, double y1, double x2, double y2);

// The text cursor at row grid_row_origin + r (or grid_top_row + r) and column
// grid_column_origin + c.
void locate_r(double r, double c);
void locate_t(double r, double c);
// Text at that place in the current colour.
void text_r(double r, double c, const std::string& text);
void text_t(double r, double c, const std::string& text);

// The findings view is on and the finding under the cursor is `item` of `page`.
bool item_marked(const PagePass& pass, int page, int item);
// Prints at the cursor: white on the finding's status colour with filled cells
// when item_marked(pass, page, item), else in `colour`; afterwards the
// foreground is `colour` and printing keeps the background again.
void print_item(const PagePass& pass, int page, int item, const std::string& text, plat::Color colour);
// Prints text at the cursor in a colour (the colour stays selected).
void print_in(const std::string& text, plat::Color colour);
// The lamp glyph in a colour.
void print_lamp(plat::Color colour);
