// Text on the canvas: FreeType glyphs at ten sizes on fixed cells, the built-in
// bitmap font, the text cursor, colours, print modes and the record of prints.
//
// Drawing rules:
// - A cell is `size` pixels high and as wide as the fixed width table says; glyph
//   n of a print sits in cell n, never placed by accumulated advances.
// - The baseline lies round(0.8 x size) pixels below the cell top (11 at 14 px).
//   Ink may reach above or below the cell (DejaVu's box glyphs do); it is only
//   clipped at the canvas edge.
// - With blending on, anti-aliased coverage scales the alpha of the foreground
//   colour and is blended over the pixel. With blending off, pixels whose coverage
//   is above one half are written with the foreground colour as it is; the rest
//   are left alone (no half-transparent pixels are stored).
#include "platform/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "platform/files.h"
#include "platform/numbers.h"

namespace plat {

namespace {

#include "platform/builtin_font.inc"

constexpr int kSizeCount = 10;
constexpr int kCellWidths[kSizeCount] = {24, 22, 19, 13, 11, 10, 8, 7, 6, 5};
constexpr int kBuiltinW = 8, kBuiltinH = 14;
// Rows and columns beyond this are far off any canvas; the clamp keeps the
// pixel arithmetic inside int.
constexpr int64_t kMaxCell = 1000000;
constexpr int64_t kMaxPixel = 100000000;
// The print record is for reading the screen back; a program that prints without
// ever clearing must not grow it without bound.
constexpr size_t kMaxRuns = 65536;
constexpr size_t kOverwriteLookback = 64;

struct Glyph {
    bool ready = false;
    int left = 0, top = 0;  // offset of the bitmap from the cell's top-left
    int w = 0, h = 0;
    std::vector<uint8_t> cov;  // w * h coverage bytes
};

struct SizeFace {
    FT_Face face = nullptr;
    int size = 0, cell_w = 0, baseline = 0;
    Glyph glyphs[256];
};

struct TextState {
    FT_Library lib = nullptr;
    bool loaded = false;
    SizeFace faces[kSizeCount];
    int font = kFontBuiltin;
    Color fg = 0xFFFFFFFFu, bg = 0xFF000000u;
    bool fill = false;
    int row = 1, col = 1;
};

TextState g;

int size_index(int size) {
    for (int i = 0; i < kSizeCount; ++i)
        if (kFontSizes[i] == size) return i;
    return -1;
}

void rasterise(SizeFace& sf, uint8_t code) {
    Glyph& gl = sf.glyphs[code];
    gl.ready = true;
    char32_t u = cp437_to_unicode(code);
    if (u == 0 || u == U' ') return;
    FT_UInt gi = FT_Get_Char_Index(sf.face, FT_ULong(u));
    if (gi == 0 || FT_Load_Glyph(sf.face, gi, FT_LOAD_RENDER)) return;
    const FT_GlyphSlot slot = sf.face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return;
    gl.left = slot->bitmap_left;
    gl.top = sf.baseline - slot->bitmap_top;
    gl.w = int(bm.width);
    gl.h = int(bm.rows);
    gl.cov.resize(size_t(gl.w) * size_t(gl.h));
    for (int y = 0; y < gl.h; ++y)
        std::copy_n(bm.buffer + y * bm.pitch, gl.w, gl.cov.begin() + size_t(y) * size_t(gl.w));
}

// Two 8-bit lanes (bits 0-7 and 16-23) of s over d with alpha a, each rounded
// exactly as put_pixel's (x * a + y * (255 - a) + 127) / 255.
inline uint32_t lerp_lanes(uint32_t s, uint32_t d, uint32_t a) {
    uint32_t x = s * a + d * (255 - a) + 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// put_pixel's blend of `fg` with its alpha scaled by coverage `cov`, both lanes
// of a pixel at once (the alpha byte blends as a channel whose source is 255).
inline void blend_cov(uint32_t& d, Color fg, uint32_t cov) {
    uint32_t fa = fg >> 24;
    uint32_t a = fa == 255 ? cov : (fa * cov + 127) / 255;
    if (a == 0) return;
    if (a == 255) { d = fg; return; }
    uint32_t rb = lerp_lanes(fg & 0x00FF00FFu, d & 0x00FF00FFu, a);
    uint32_t ag = lerp_lanes(((fg >> 8) & 0x000000FFu) | 0x00FF0000u, (d >> 8) & 0x00FF00FFu, a);
    d = rb | (ag << 8);
}

void draw_glyph(const Glyph& gl, int cx, int cy, Color fg) {
    Canvas& cv = canvas();
    int x0 = cx + gl.left, y0 = cy + gl.top;
    int sx = std::max(0, -x0), sy = std::max(0, -y0);
    int ex = std::min(gl.w, cv.width - x0), ey = std::min(gl.h, cv.height - y0);
    if (sx >= ex || sy >= ey) return;
    const bool blend = cv.blend;
    for (int y = sy; y < ey; ++y) {
        const uint8_t* src = gl.cov.data() + size_t(y) * size_t(gl.w);
        uint32_t* dst = cv.pixels.data() + size_t(y0 + y) * size_t(cv.width) + size_t(x0);
        for (int x = sx; x < ex; ++x) {
            uint32_t c = src[x];
            if (c == 0) continue;
            if (!blend) {
                if (c > 127) dst[x] = fg;
            } else {
                blend_cov(dst[x], fg, c);
            }
        }
    }
}

void draw_builtin(uint8_t code, int cx, int cy, Color fg) {
    const uint8_t* rows = kBuiltinFont[code];
    for (int y = 0; y < kBuiltinH; ++y) {
        uint8_t bits = rows[y];
        if (!bits) continue;
        for (int x = 0; x < kBuiltinW; ++x)
            if (bits & (0x80 >> x)) put_pixel(cx + x, cy + y, fg);
    }
}

void fill_cell(int x0, int y0, int w, int h, Color c) {
    Canvas& cv = canvas();
    int xs = std::max(0, x0), ys = std::max(0, y0);
    int xe = std::min(cv.width, x0 + w), ye = std::min(cv.height, y0 + h);
    for (int y = ys; y < ye; ++y)
        for (int x = xs; x < xe; ++x) put_pixel(x, y, c);
}

// Record one print. An earlier run at the same place and font that the new one
// covers completely is dropped (the record reads later prints over earlier ones
// cell by cell, so it is hidden anyway): a value redrawn in place every pass must
// not pile up.
void record(int x, int y, int row, int col, std::string_view s) {
    std::vector<TextRun>& runs = canvas().text_runs;
    size_t from = runs.size() > kOverwriteLookback ? runs.size() - kOverwriteLookback : 0;
    for (size_t i = runs.size(); i-- > from;) {
        const TextRun& r = runs[i];
        if (r.x == x && r.y == y && r.font == g.font && r.text.size() <= s.size())
            runs.erase(runs.begin() + std::ptrdiff_t(i));
    }
    if (runs.size() >= kMaxRuns) runs.erase(runs.begin(), runs.begin() + std::ptrdiff_t(kMaxRuns / 2));
    TextRun r;
    r.x = x;
    r.y = y;
    r.row = row;
    r.col = col;
    r.font = g.font;
    r.fg = g.fg;
    r.bg = g.bg;
    r.fill = g.fill;
    r.text.assign(s);
    runs.push_back(std::move(r));
}

void draw_text(int x, int y, int row, int col, std::string_view s) {
    if (s.empty()) return;
    const int cw = cell_w(), ch = cell_h();
    SizeFace* sf = nullptr;
    if (g.font != kFontBuiltin) {
        int i = size_index(g.font);
        if (!g.loaded || i < 0) raise_error(err::InvalidHandle);
        sf = &g.faces[i];
    }
    const Canvas& cv = canvas();
    // Ink may reach a little above or below the cell; a row wholly off the canvas
    // draws nothing.
    const bool visible = y - ch < cv.height && y + 2 * ch > 0;
    for (size_t i = 0; visible && i < s.size(); ++i) {
        int64_t cx64 = int64_t(x) + int64_t(i) * cw;
        if (cx64 >= cv.width) break;  // everything further right is off the canvas
        int cx = int(cx64);
        if (cx + 2 * cw < 0) continue;
        uint8_t code = uint8_t(s[i]);
        if (g.fill) fill_cell(cx, y, cw, ch, g.bg);
        if (sf) {
            Glyph& gl = sf->glyphs[code];
            if (!gl.ready) rasterise(*sf, code);
            if (!gl.cov.empty()) draw_glyph(gl, cx, y, g.fg);
        } else {
            draw_builtin(code, cx, y, g.fg);
        }
    }
    record(x, y, row, col, s);
    canvas_touch();
}

int clamp_cell(double v) {
    int64_t r = round_even(v);
    return int(std::clamp<int64_t>(r, 1, kMaxCell));
}

int clamp_pixel(double v) {
    int64_t r = round_even(v);
    return int(std::clamp<int64_t>(r, -kMaxPixel, kMaxPixel));
}

int cell_h_of(int font) { return font == kFontBuiltin ? kBuiltinH : font; }

}  // namespace

bool fonts_load(const std::string& ttf_path) {
    fonts_free();
    if (!g.lib && FT_Init_FreeType(&g.lib)) {
        g.lib = nullptr;
        return false;
    }
    for (int i = 0; i < kSizeCount; ++i) {
        SizeFace& sf = g.faces[i];
        sf.size = kFontSizes[i];
        sf.cell_w = kCellWidths[i];
        sf.baseline = int(round_even(0.8 * sf.size));
        if (FT_New_Face(g.lib, ttf_path.c_str(), 0, &sf.face) || !FT_IS_SCALABLE(sf.face) ||
            FT_Set_Pixel_Sizes(sf.face, 0, FT_UInt(sf.size))) {
            if (sf.face) FT_Done_Face(sf.face);
            sf.face = nullptr;
            fonts_free();
            return false;
        }
    }
    g.loaded = true;
    return true;
}

void fonts_free() {
    for (SizeFace& sf : g.faces) {
        if (sf.face) FT_Done_Face(sf.face);
        sf.face = nullptr;
        for (Glyph& gl : sf.glyphs) gl = Glyph{};
    }
    g.loaded = false;
}

bool fonts_loaded() { return g.loaded; }

void font_select(int size) {
    if (size != kFontBuiltin && (!g.loaded || size_index(size) < 0)) raise_error(err::InvalidHandle);
    g.font = size;
}

int font_current() { return g.font; }
int cell_w() { return cell_w_of(g.font); }
int cell_h() { return cell_h_of(g.font); }

int cell_w_of(int size) {
    if (size == kFontBuiltin) return kBuiltinW;
    int i = size_index(size);
    return i < 0 ? 0 : kCellWidths[i];
}

void color(Color fg) { g.fg = fg; }
void color(Color fg, Color bg) {
    g.fg = fg;
    g.bg = bg;
}
Color color_fg() { return g.fg; }
Color color_bg() { return g.bg; }
void print_fill(bool fill) { g.fill = fill; }

void locate(double row, double col) {
    g.row = clamp_cell(row);
    g.col = clamp_cell(col);
}
int cursor_row() { return g.row; }
int cursor_col() { return g.col; }

void print(std::string_view s) {
    int x = int(std::clamp<int64_t>(int64_t(g.col - 1) * cell_w(), -kMaxPixel, kMaxPixel));
    int y = int(std::clamp<int64_t>(int64_t(g.row - 1) * cell_h(), -kMaxPixel, kMaxPixel));
    draw_text(x, y, g.row, g.col, s);
    g.col = int(std::min<int64_t>(int64_t(g.col) + int64_t(s.size()), kMaxCell));
}

void print_line(std::string_view s) {
    print(s);
    g.row = std::min(g.row + 1, int(kMaxCell));
    g.col = 1;
}

void print_at(double x, double y, std::string_view s) {
    draw_text(clamp_pixel(x), clamp_pixel(y), 0, 0, s);
}

const std::vector<TextRun>& text_runs() { return canvas().text_runs; }

std::string screen_row(int row, int font) {
    const int cw = cell_w_of(font), ch = cell_h_of(font);
    std::string line;
    if (cw <= 0 || row < 1) return line;
    const int y = (row - 1) * ch;
    const int width = canvas().width;
    const size_t columns = size_t((width + cw - 1) / cw);
    for (const TextRun& r : canvas().text_runs) {
        if (r.y != y || cell_w_of(r.font) != cw || cell_h_of(r.font) != ch) continue;
        if (r.x % cw != 0) continue;
        int64_t first = r.x / cw;
        for (size_t i = 0; i < r.text.size(); ++i) {
            int64_t c = first + int64_t(i);
            if (c < 0) continue;
            if (size_t(c) >= columns) break;
            if (line.size() <= size_t(c)) line.resize(size_t(c) + 1, ' ');
            line[size_t(c)] = r.text[i];
        }
    }
    size_t end = line.find_last_not_of(' ');
    line.resize(end == std::string::npos ? 0 : end + 1);
    return line;
}

bool screen_contains(std::string_view needle) {
    for (const TextRun& r : canvas().text_runs)
        if (r.text.find(needle) != std::string::npos) return true;
    return false;
}

}  // namespace plat
