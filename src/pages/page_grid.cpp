/*
 * Prints a temperature as Celsius at one column and Fahrenheit (C × 1.8 + 32, so 100 shows as 212)
 * in grey beside it, ending with white selected.
 */
#include "pages/page_grid.h"

#include "pages/page_panels.h"
#include "platform/numbers.h"

void print_temperature(double row, double col_c, double col_f, double celsius, bool marked) {
    print_page_value(row, col_c, plat::format_picture("+###", celsius), g_ui.colour_white, marked);
    plat::locate(row, col_f);
    print_coloured(plat::format_picture("(+###)", celsius * 1.8 + 32), g_ui.colour_grey_150);
    plat::color(g_ui.colour_white);
}
