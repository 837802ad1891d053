/*
 * Prints a key hint as three pieces at the text cursor, switching colour between them; the shorter
 * forms pass the usual highlight and white colours down to the four-argument form.
 */
#include "ui/key_hint.h"

#include "platform/text.h"
#include "ui/ui_state.h"

void print_key_hint(const std::string& key, const std::string& rest, plat::Color key_colour,
                    plat::Color text_colour) {
    plat::color(text_colour);
    plat::print("[");
    plat::color(key_colour);
    plat::print(key);
    plat::color(text_colour);
    plat::print(rest);
}

void print_key_hint(const std::string& key, const std::string& rest) {
    print_key_hint(key, rest, g_ui.colour_highlight, g_ui.colour_white);
}

void print_key_hint_at(double row, double col, const std::string& key, const std::string& rest) {
    plat::locate(row, col);
    print_key_hint(key, rest);
}
