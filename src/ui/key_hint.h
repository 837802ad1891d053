// The key hints of every screen: "[" and the closing text in one colour, the
// key's name between them in another ("[Esc] Exit").
#pragma once
#include <string>

#include "platform/canvas.h"

// At the text cursor: the brackets and text in `text_colour`, the key in
// `key_colour`; the text colour stays selected.
void print_key_hint(const std::string& key, const std::string& rest, plat::Color key_colour,
                    plat::Color text_colour);
// The usual colours: the key in colour_highlight, the rest in colour_white.
void print_key_hint(const std::string& key, const std::string& rest);
// The same at text row `row`, column `col`.
void print_key_hint_at(double row, double col, const std::string& key, const std::string& rest);
