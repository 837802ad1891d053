/*
 * Tests the plat text layer against a 1200 x 768 canvas. It checks the code page 437 mapping, cell
 * sizes against FreeType's advance for 'W', fixed-cell glyph placement, cursor movement and
 * rounding, fill and blend modes, and clipping. It also checks the text-run record that screen_row
 * and screen_contains read back, and the errors raised for missing or invalid fonts. The Text
 * fixture loads the fonts and selects size 14 in white on black, with fill off and the cursor at
 * 1,1. Its teardown returns to the built-in font before freeing the fonts, so each test starts
 * from the same state.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/text.h"

using namespace plat;

namespace {

constexpr Color kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
constexpr Color kPaper = 0xFF102030u;  // canvas colour the tests print on

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        // At the built-in 8 x 14 cells this gives 150 columns and 54 full rows, the limits that
        // the clipping and locate tests use.
        canvas_init(1200, 768);
        cls(kPaper);
        set_blend(true);
        // An ASSERT failing in SetUp aborts the test, so no test runs without the TrueType set.
        ASSERT_TRUE(fonts_load(QV_FONT_PATH));
        font_select(14);
        color(kWhite, kBlack);
        print_fill(false);
        locate(1, 1);
    }
    void TearDown() override {
        // The built-in font is selected before freeing, because a TrueType selection left after
        // fonts_free raises when printing (see the last test).
        font_select(kFontBuiltin);
        fonts_free();
        print_fill(false);
        color(kWhite, kBlack);
    }
};

// Pixels of the rectangle [x0, x1) x [y0, y1) that differ from `c`.
int pixels_not(int x0, int y0, int x1, int y1, Color c) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += get_pixel(x, y) != c;
    return n;
}

// Returns the code of a RuntimeError thrown by f, or 0 if nothing is thrown; other exceptions pass
// through.
int raised_code(void (*f)()) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.code;
    }
    return 0;
}

}  // namespace

TEST(TextCp437, SpotChecks) {
    // Codes 0 and 255 map to 0, matching the blank-glyph test below.
    struct Case { int code; char32_t want; } cases[] = {
        {0, 0},         {9, 0x25CB},    {15, 0x263C},   {16, 0x25BA},   {17, 0x25C4},
        {26, 0x2192},   {30, 0x25B2},   {31, 0x25BC},   {65, U'A'},     {127, 0x2302},
        {169, 0x2310},  {170, 0x00AC},  {228, 0x03A3},  {235, 0x03B4},  {241, 0x00B1},
        {242, 0x2265},  {243, 0x2264},  {248, 0x00B0},  {249, 0x2219},  {253, 0x00B2},
        {254, 0x25A0},  {255, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(uint8_t(c.code)), c.want) << "code " << c.code;
}

TEST_F(Text, CellsComeFromTheWidthTableAndMatchTheFontsW) {
    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, QV_FONT_PATH, 0, &face), 0);
    // The expected cell widths for kFontSizes[0..9]. Each must equal the 26.6 fixed-point advance
    // of 'W' rounded to the nearest pixel: 1536 + 32 = 1568, and 1568 >> 6 = 24.
    const int want[10] = {24, 22, 19, 13, 11, 10, 8, 7, 6, 5};
    for (int i = 0; i < 10; ++i) {
        int size = kFontSizes[i];
        font_select(size);
        EXPECT_EQ(cell_w(), want[i]) << size;
        EXPECT_EQ(cell_w_of(size), want[i]) << size;
        EXPECT_EQ(cell_h(), size);
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)), 0);
        ASSERT_EQ(FT_Load_Char(face, 'W', FT_LOAD_DEFAULT), 0);
        EXPECT_EQ((face->glyph->advance.x + 32) >> 6, want[i]) << "W advance at " << size;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    font_select(kFontBuiltin);
    EXPECT_EQ(cell_w(), 8);
    EXPECT_EQ(cell_h(), 14);
}

TEST_F(Text, GlyphNSitsInCellNWhateverCameBefore) {
    // The tenth glyph of a print is drawn exactly like a one-glyph print in the
    // tenth cell: no advance accumulation, no kerning.
    for (int size : {40, 22, 14, 10}) {
        font_select(size);
        int cw = cell_w();
        cls(kPaper);
        // Narrow 'i' and wide 'W' are mixed, so any accumulation of advances would shift the tenth
        // glyph away from cell 9.
        print_at(0, 0, "iiiiWWWiiW");
        std::vector<Color> row_a;
        // Two cell heights are sampled so that descenders below the cell are compared too.
        for (int y = 0; y < 2 * size; ++y)
            for (int x = 9 * cw; x < 10 * cw; ++x) row_a.push_back(get_pixel(x, y));
        cls(kPaper);
        print_at(9 * cw, 0, "W");
        size_t k = 0;
        for (int y = 0; y < 2 * size; ++y)
            for (int x = 9 * cw; x < 10 * cw; ++x) ASSERT_EQ(get_pixel(x, y), row_a[k++]) << size;
        // This guards against the comparison passing only because both captures were blank.
        EXPECT_GT(pixels_not(9 * cw, 0, 10 * cw, size, kPaper), 0);
    }
}

TEST_F(Text, EveryCodeButTheBlanksLeavesInk) {
    // Control codes print as glyphs; only 0, the blank and 255 show nothing.
    for (int font : {14, kFontBuiltin}) {
        font_select(font);
        for (int code = 0; code < 256; ++code) {
            cls(kPaper);
            char ch = char(code);
            locate(3, 3);
            print(std::string_view(&ch, 1));
            // The 60 x 60 square covers cell (3,3), at x 16..24 and y 28..42, for both fonts.
            int ink = pixels_not(0, 0, 60, 60, kPaper);
            if (code == 0 || code == 32 || code == 255) EXPECT_EQ(ink, 0) << font << " code " << code;
            else EXPECT_GT(ink, 0) << font << " code " << code;
        }
    }
}

TEST_F(Text, PrintContinuesTheLineAndPrintLineMovesDown) {
    locate(3, 5);
    print("ab");
    EXPECT_EQ(cursor_row(), 3);
    // Column 5 plus two glyphs gives column 7.
    EXPECT_EQ(cursor_col(), 7);
    print("c\r\n");  // control codes are glyphs, not cursor moves
    // "c", "\r" and "\n" are three glyphs, so 7 + 3 = 10.
    EXPECT_EQ(cursor_col(), 10);
    print_line("d");
    EXPECT_EQ(cursor_row(), 4);
    EXPECT_EQ(cursor_col(), 1);
    print("e");
    // The four leading spaces stand for columns 1 to 4, which were never printed.
    EXPECT_EQ(screen_row(3), "    abc\r\nd");
    EXPECT_EQ(screen_row(4), "e");
    // print_at leaves the cursor alone.
    print_at(500, 500, "zz");
    EXPECT_EQ(cursor_row(), 4);
    EXPECT_EQ(cursor_col(), 2);
    // The cell origin follows the font selected when printing.
    font_select(22);
    locate(2, 3);
    print("Q");
    // Column 3 at a 13-pixel cell gives x = (3 - 1) * 13 = 26; row 2 at 22 pixels gives y = 22.
    EXPECT_EQ(text_runs().back().x, 2 * 13);
    EXPECT_EQ(text_runs().back().y, 22);
}

TEST_F(Text, LocateRoundsTiesToEvenAndClampsToOne) {
    // Ties round to even, so 2.5 becomes 2 and 3.5 becomes 4. Anything below 1 clamps to 1,
    // including -1e12.
    struct Case { double row, col; int want_row, want_col; } cases[] = {
        {2.5, 3.5, 2, 4}, {1.4999, 2.6, 1, 3}, {0, -5, 1, 1}, {-1e12, 0.5, 1, 1}, {54, 150, 54, 150},
    };
    for (const Case& c : cases) {
        locate(c.row, c.col);
        EXPECT_EQ(cursor_row(), c.want_row) << c.row;
        EXPECT_EQ(cursor_col(), c.want_col) << c.col;
    }
    locate(0, -5);
    print("X");
    // The position was clamped to row 1, column 1, so the pixel origin is 0,0.
    EXPECT_EQ(text_runs().back().x, 0);
    EXPECT_EQ(text_runs().back().y, 0);
    print_at(10.5, 11.5, "Y");  // pixel positions round ties to even as well
    EXPECT_EQ(text_runs().back().x, 10);
    EXPECT_EQ(text_runs().back().y, 12);
}

TEST_F(Text, FillModeFillsEachCellThenDrawsTheGlyph) {
    const Color bg = 0xFF0000C8u;
    color(kWhite, bg);
    print_fill(true);
    locate(2, 3);
    // The blank lands at x 16..24 and 'A' at x 24..32, both on y 14..28.
    print(" A");
    // The blank cell is exactly the background; the glyph cell is background or
    // ink over it, never the paper underneath.
    EXPECT_EQ(pixels_not(16, 14, 24, 28, bg), 0);
    EXPECT_GT(pixels_not(24, 14, 32, 28, bg), 0);
    // All 8 * 14 = 112 pixels of the glyph cell differ from the paper, so the fill covers the
    // whole cell.
    EXPECT_EQ(pixels_not(24, 14, 32, 28, kPaper), 8 * 14);
    // These are the pixels just left of the blank cell and just right of the glyph cell.
    EXPECT_EQ(get_pixel(15, 14), kPaper);
    EXPECT_EQ(get_pixel(32, 27), kPaper);
    EXPECT_EQ(color_bg(), bg);
    // The one-argument form sets the foreground only.
    color(0xFFFF0000u);  // keeps the background colour
    EXPECT_EQ(color_bg(), bg);
    // Keep-background mode draws glyphs only.
    print_fill(false);
    cls(kPaper);
    locate(2, 3);
    print(" A");
    EXPECT_EQ(pixels_not(16, 14, 24, 28, kPaper), 0);
    EXPECT_EQ(get_pixel(24, 14), kPaper);
}

TEST_F(Text, BlendOffWritesWholeGlyphPixelsOnly) {
    set_blend(false);
    color(0xFF00FF00u);
    locate(1, 1);
    print("W@g");
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            Color p = get_pixel(x, y);
            // With blending off, every pixel is either paper or the exact ink colour, never a mix.
            EXPECT_TRUE(p == kPaper || p == 0xFF00FF00u) << x << "," << y;
            ink += p != kPaper;
        }
    EXPECT_GT(ink, 20);
    set_blend(true);
}

TEST_F(Text, ClipsAtTheEdgesNeverWraps) {
    // From column 148, only A, B and C fit in the 150 columns, but the cursor still advances past
    // all seven glyphs, to 155.
    locate(1, 148);
    print("ABCDEFG");
    EXPECT_EQ(screen_row(1), std::string(147, ' ') + "ABC");
    EXPECT_EQ(pixels_not(0, 14, 1200, 28, kPaper), 0);  // nothing wrapped onto row 2
    // The last cell, at x 1176..1200, holds ink.
    EXPECT_GT(pixels_not(1176, 0, 1200, 14, kPaper), 0);
    EXPECT_EQ(cursor_col(), 155);

    std::string long_line(400, 'M');
    cls(kPaper);
    locate(999, 1);
    print_line(long_line);
    // print_line moves the cursor down even from a row below the canvas.
    EXPECT_EQ(cursor_row(), 1000);
    locate(1, -30);
    // Extreme coordinates must neither wrap nor overflow. Only the run at y 760 reaches the
    // canvas, and its lower part is clipped at 768.
    print_at(-100, 760, long_line);
    print_at(1e300, -1e300, long_line);
    print_at(-1e300, 1e300, long_line);
    EXPECT_EQ(pixels_not(0, 0, 1200, 750, kPaper), 0);
    EXPECT_GT(pixels_not(0, 755, 1200, 768, kPaper), 0);  // the part at y 760 shows

    // The last text row of the grid draws in full.
    cls(kPaper);
    locate(54, 1);
    print(long_line);
    // Row 54 starts at y = 53 * 14 = 742, and its last column ends at x 1200.
    EXPECT_GT(pixels_not(1192, 742, 1200, 768, kPaper), 0);
}

TEST_F(Text, EachPrintIsRecordedOnceAndClsForgetsIt) {
    color(0xFFFFFF00u, 0xFF000080u);
    print_fill(true);
    locate(5, 7);
    // Each print bumps the generation by exactly one.
    uint64_t gen = canvas().generation;
    print("hello");
    EXPECT_EQ(canvas().generation, gen + 1);
    ASSERT_EQ(text_runs().size(), 1u);
    const TextRun& r = text_runs()[0];
    // Column 7 gives 6 * 8 = 48 and row 5 gives 4 * 14 = 56.
    EXPECT_EQ(r.x, 6 * 8);
    EXPECT_EQ(r.y, 4 * 14);
    EXPECT_EQ(r.row, 5);
    EXPECT_EQ(r.col, 7);
    EXPECT_EQ(r.font, 14);
    EXPECT_EQ(r.fg, 0xFFFFFF00u);
    EXPECT_EQ(r.bg, 0xFF000080u);
    EXPECT_TRUE(r.fill);
    EXPECT_EQ(r.text, "hello");
    print_at(3, 4, "x");
    // Pixel-positioned runs are recorded with row and column 0.
    EXPECT_EQ(text_runs().back().row, 0);
    EXPECT_EQ(text_runs().back().col, 0);
    EXPECT_TRUE(screen_contains("ello"));
    cls(kPaper);
    EXPECT_TRUE(text_runs().empty());
    EXPECT_FALSE(screen_contains("ello"));
}

TEST_F(Text, ScreenRowReadsLaterPrintsOverEarlierOnes) {
    locate(4, 1);
    print("Settings Page: 12");
    locate(4, 10);
    print("XY");
    // x 160 = 20 * 8 and y 42 = 3 * 14, which fall exactly on a cell origin.
    print_at(8 * 20, 14 * 3, "[px]");   // on the 14-px grid: row 4, column 21
    // 243 is not a multiple of 8, so screen_row leaves this run out, while screen_contains still
    // finds it.
    print_at(8 * 30 + 3, 14 * 3, "no");  // between cells: not on the grid
    font_select(kFontBuiltin);           // same 8 x 14 cells
    locate(4, 26);
    print("bi");
    font_select(10);                     // another grid altogether
    locate(6, 1);
    print("ten");
    // "XY" replaced "Pa" at columns 10 and 11. Columns 18 to 20 and column 25 stay blank.
    EXPECT_EQ(screen_row(4), "Settings XYge: 12   [px] bi");
    EXPECT_EQ(screen_row(4, kFontBuiltin), "Settings XYge: 12   [px] bi");
    EXPECT_EQ(screen_row(6, 10), "ten");
    EXPECT_EQ(screen_row(5), "");
    EXPECT_TRUE(screen_contains("no"));

    // A value redrawn in place every pass does not pile up in the record.
    font_select(14);
    size_t before = text_runs().size();
    // Each print at the same cell replaces the previous run instead of adding one.
    for (int i = 0; i < 1000; ++i) {
        locate(10, 5);
        print(std::to_string(1000 + i));
    }
    EXPECT_EQ(text_runs().size(), before + 1);
    // The last value printed is 1999, at column 5, after four spaces.
    EXPECT_EQ(screen_row(10), "    1999");
}

TEST_F(Text, BuiltInFontNeedsNoTrueType) {
    fonts_free();
    EXPECT_FALSE(fonts_loaded());
    font_select(kFontBuiltin);
    locate(2, 2);
    print("Error code: 53");
    // Cell (2,2) of the built-in grid spans x 8..16 and y 14..28.
    EXPECT_GT(pixels_not(8, 14, 16, 28, kPaper), 0);
    EXPECT_EQ(screen_row(2, kFontBuiltin), " Error code: 53");
}

TEST_F(Text, TrueTypeSizesRaise258WithoutTheFontSet) {
    fonts_free();
    EXPECT_EQ(raised_code([] { font_select(14); }), err::InvalidHandle);
    EXPECT_FALSE(fonts_load("/nonexistent/lucon.ttf"));
    EXPECT_EQ(raised_code([] { font_select(14); }), err::InvalidHandle);

    // A file that is there but is no font.
    std::string junk = ::testing::TempDir() + "junk.ttf";
    FILE* f = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a font at all", f);
    std::fclose(f);
    // An existing file without font data loads nothing.
    EXPECT_FALSE(fonts_load(junk));
    EXPECT_FALSE(fonts_loaded());
    EXPECT_EQ(raised_code([] { font_select(22); }), err::InvalidHandle);
    std::remove(junk.c_str());

    // A size outside the set is no font either; a stale selection cannot print.
    ASSERT_TRUE(fonts_load(QV_FONT_PATH));
    // 15 is not one of the TrueType sizes.
    EXPECT_EQ(raised_code([] { font_select(15); }), err::InvalidHandle);
    font_select(14);
    fonts_free();
    // Size 14 stays selected after its font is freed, so printing raises.
    EXPECT_EQ(raised_code([] { print("x"); }), err::InvalidHandle);
}
