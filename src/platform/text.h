// Text on the canvas: the font set at ten pixel heights, a built-in 8 x 14 bitmap
// font, the text cursor grid, colours and print modes, and a record of what was
// printed where (for tests and for reading the screen back).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "canvas.h"

namespace plat {

inline constexpr int kFontSizes[10] = {40, 36, 32, 22, 18, 16, 14, 12, 10, 8};
inline constexpr int kFontBuiltin = 0;  // font id of the built-in 8 x 14 bitmap font

// Load all ten sizes from one TrueType file; returns false when the file is
// missing or unusable (the fonts stay invalid; selecting one raises 258).
bool fonts_load(const std::string& ttf_path);
void fonts_free();
bool fonts_loaded();

// Select a font by pixel size (one of kFontSizes) or kFontBuiltin.
// Raises 258 when the TrueType set is not loaded.
void font_select(int size);
int font_current();
int cell_w();  // cell width of the selected font in pixels
int cell_h();  // cell height of the selected font in pixels
int cell_w_of(int size);

void color(Color fg);             // keeps the background colour
void color(Color fg, Color bg);
Color color_fg();
Color color_bg();
void print_fill(bool fill);       // true: each cell filled with bg before the glyph

// 1-based text cursor on the grid of the selected font; fractional values round
// ties to even; anything below 1 counts as 1.
void locate(double row, double col);
int cursor_row();
int cursor_col();
// Print at the text cursor and leave the cursor after the text (clipped at the
// canvas edge, never wrapped or scrolled). Bytes are code page 437.
void print(std::string_view s);
// Print and move the cursor to column 1 of the next row.
void print_line(std::string_view s);
// Print with the top-left of the first cell at pixel (x, y); the cursor stays.
void print_at(double x, double y, std::string_view s);

// Unicode code point shown for a code page 437 byte (0 and 255 show blank).
char32_t cp437_to_unicode(uint8_t b);

// What was printed since the last cls() (kept in the canvas).
const std::vector<TextRun>& text_runs();
// Text of one grid row of the given font as the record has it (later prints
// overwrite earlier ones cell by cell), right-trimmed; for tests.
std::string screen_row(int row, int font = 14);
// True when any run contains `needle`.
bool screen_contains(std::string_view needle);

}  // namespace plat
