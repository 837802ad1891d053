// Checks screenshots of the program's window (1200 x 768 crops of the screen).
//   shot_check frame <shot> <Resources/backscreen.jpg>
//     the start screen's frame: the background picture around the title screen,
//     the selector's panel and the bottom panel in their palette colours.
//   shot_check text <shot> <font.ttf> <spec>...
//     each spec is five arguments: <size> <x> <y> <rrggbb> <text>. The text is
//     drawn here with the program's own text code and font at that size with
//     the top-left of its first cell at x, y, and compared pixel for pixel with
//     the screenshot: where a glyph fully covers a pixel the screenshot must
//     show the colour, where no glyph touches it it must not (at most two
//     pixels off in any one cell). A size written as "!16" means the text must
//     NOT be there.
//   shot_check differs <shot a> <shot b> <x0> <y0> <x1> <y1> <min percent>
//     at least that share of the region's pixels differ between the two shots.
//   shot_check fatal <shot>
//     the fatal-error box in its red with white text on it.
#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Pic {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;  // empty when nothing was read
    bool read() const { return !rgb.empty(); }
    const unsigned char* at(int x, int y) const { return rgb.data() + (size_t(y) * w + x) * 3; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

// The screenshots are binary PPM files (8 or 16 bits a sample, as the
// screenshot tool writes them); the program's decoder reads only its own
// picture formats.
bool load_ppm(const char* path, Pic& p) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    int w = 0, h = 0, maxval = 0;
    const bool header = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && std::fgetc(f) != EOF;
    const int bytes = maxval > 255 ? 2 : 1;
    bool ok = header && w > 0 && h > 0 && w <= 16384 && h <= 16384 && maxval > 0 && maxval <= 65535;
    std::vector<unsigned char> raw;
    if (ok) {
        raw.resize(size_t(w) * size_t(h) * 3 * size_t(bytes));
        ok = std::fread(raw.data(), 1, raw.size(), f) == raw.size();
    }
    std::fclose(f);
    if (!ok) return false;
    p.w = w;
    p.h = h;
    p.rgb.resize(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < p.rgb.size(); ++i) {
        const unsigned v = bytes == 2 ? (unsigned(raw[2 * i]) << 8 | raw[2 * i + 1]) : raw[i];
        p.rgb[i] = (unsigned char)((v * 255 + unsigned(maxval) / 2) / unsigned(maxval));
    }
    return true;
}

Pic load(const char* path) {
    Pic p;
    if (load_ppm(path, p)) return p;
    std::string bytes;
    plat::read_regular_file(path, 64u << 20, bytes);  // missing: no bytes
    const plat::Image img = plat::image_decode(bytes);
    if (!img.valid()) return p;
    p.w = img.width;
    p.h = img.height;
    p.rgb.reserve(img.pixels.size() * 3);
    for (uint32_t px : img.pixels)
        for (int shift : {16, 8, 0}) p.rgb.push_back((unsigned char)((px >> shift) & 255));
    return p;
}

int diff(const unsigned char* a, const unsigned char* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

struct Expect { int x, y; unsigned char rgb[3]; const char* what; };

int check_colours(const Pic& shot, const Expect* e, int n) {
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        int d = diff(shot.at(e[i].x, e[i].y), e[i].rgb);
        if (d > 6) { std::printf("%s at %d,%d differs by %d\n", e[i].what, e[i].x, e[i].y, d); ++bad; }
    }
    return bad;
}

int white_pixels(const Pic& shot, int x0, int y0, int x1, int y1) {
    int white = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = shot.at(x, y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
        }
    return white;
}

int check_frame(const Pic& shot, const char* back_path) {
    Pic back = load(back_path);
    if (!back.read() || back.w != 1200 || back.h != 768) { std::printf("FAIL: background picture\n"); return 1; }
    int bad = 0;
    const int samples[][2] = {{50, 400}, {1150, 700}, {900, 110}, {1150, 300}, {1190, 5}};
    for (auto& s : samples) {
        int d = diff(shot.at(s[0], s[1]), back.at(s[0], s[1]));
        if (d > 30) { std::printf("background differs at %d,%d by %d\n", s[0], s[1], d); ++bad; }
    }
    const Expect boxes[] = {
        {600, 500, {46, 46, 46}, "selector panel"},  {100, 400, {28, 183, 227}, "selector outline"},
        {600, 720, {30, 30, 30}, "bottom panel"},    {600, 690, {40, 40, 40}, "bottom panel band"},
        {600, 200, {40, 40, 40}, "selector header band"},
    };
    bad += check_colours(shot, boxes, int(sizeof boxes / sizeof boxes[0]));
    std::printf("frame mismatches: %d\n", bad);
    return bad == 0 ? 0 : 1;
}

// ---- Text ------------------------------------------------------------------

// The text's coverage as the program draws it: printed white on black with the
// program's own font code on a canvas of the window's size.
struct Coverage {
    std::vector<unsigned char> cov;  // 1200 x 768
    unsigned char at(int x, int y) const {
        return (x < 0 || y < 0 || x >= 1200 || y >= 768) ? 0 : cov[size_t(y) * 1200 + x];
    }
};

Coverage render(int size, int x, int y, const std::string& text) {
    plat::canvas_init(1200, 768);
    plat::set_blend(true);
    plat::font_select(size);
    plat::color(0xFFFFFFFFu, 0xFF000000u);
    plat::print_fill(false);
    plat::print_at(x, y, text);
    Coverage c;
    c.cov.resize(size_t(1200) * 768);
    for (int py = 0; py < 768; ++py)
        for (int px = 0; px < 1200; ++px) c.cov[size_t(py) * 1200 + px] = plat::get_pixel(px, py) & 0xFF;
    return c;
}

// Pixels of the text's cells that disagree with the text drawn in that colour
// over the background (per pixel row, the middle colour of the pixels no glyph
// touches):
// each pixel must show the colour blended by the glyph's coverage. Counted per
// cell; the worst cell decides.
int worst_cell(const Pic& shot, const Coverage& c, int size, int x, int y, size_t chars,
               const unsigned char rgb[3], int dx, int dy) {
    const int cw = plat::cell_w_of(size);
    const int x0 = x, x1 = x + int(chars) * cw, y0 = y, y1 = y + size;
    // The background of each pixel row (boxes may be shaded row by row).
    std::vector<std::array<unsigned char, 3>> bg(size_t(y1 - y0), {0, 0, 0});
    for (int py = y0; py < y1; ++py) {
        std::vector<int> ground[3];
        for (int px = x0 - 2; px < x1 + 2; ++px)
            if (shot.inside(px + dx, py + dy) && c.at(px, py) == 0)
                for (int k = 0; k < 3; ++k) ground[k].push_back(shot.at(px + dx, py + dy)[k]);
        for (int k = 0; k < 3; ++k) {
            auto& g = ground[k];
            if (g.empty()) continue;
            std::nth_element(g.begin(), g.begin() + long(g.size() / 2), g.end());
            bg[size_t(py - y0)][size_t(k)] = (unsigned char)g[g.size() / 2];
        }
    }
    std::vector<int> bad(chars + 2, 0);
    for (int py = y0; py < y1; ++py)
        for (int px = x0; px < x1; ++px) {
            if (!shot.inside(px + dx, py + dy)) continue;
            const int v = c.at(px, py);
            unsigned char want[3];
            for (int k = 0; k < 3; ++k) want[k] = (unsigned char)((rgb[k] * v + bg[size_t(py - y0)][size_t(k)] * (255 - v) + 127) / 255);
            if (diff(shot.at(px + dx, py + dy), want) > 60) {
                const int cell = std::clamp((px - x) / cw + 1, 0, int(chars) + 1);
                ++bad[size_t(cell)];
            }
        }
    return *std::max_element(bad.begin(), bad.end());
}

int check_text(const Pic& shot, const char* ttf_path, int nspec, char** spec) {
    plat::canvas_init(1200, 768);
    if (!plat::fonts_load(ttf_path)) { std::printf("FAIL: no font %s\n", ttf_path); return 1; }
    int bad = 0;
    for (int i = 0; i + 4 < nspec; i += 5) {
        const bool absent = spec[i][0] == '!';
        const int size = std::atoi(spec[i] + (absent ? 1 : 0));
        const int x = std::atoi(spec[i + 1]), y = std::atoi(spec[i + 2]);
        const unsigned long col = std::strtoul(spec[i + 3], nullptr, 16);
        const unsigned char rgb[3] = {(unsigned char)(col >> 16), (unsigned char)(col >> 8), (unsigned char)col};
        const std::string text = spec[i + 4];
        if (plat::cell_w_of(size) == 0) { std::printf("FAIL: no font size %d\n", size); return 1; }
        const Coverage c = render(size, x, y, text);
        const int here = worst_cell(shot, c, size, x, y, text.size(), rgb, 0, 0);
        const bool found = here <= 2;
        const bool ok = found != absent;
        std::printf("%s %s\"%s\" (%d px at %d,%d): worst cell %d pixels off", ok ? "ok  " : "BAD ",
                    absent ? "no " : "", text.c_str(), size, x, y, here);
        if (!found) {
            // Where it would be, for the failure report.
            int best = here, bx = 0, by = 0;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx) {
                    const int w = worst_cell(shot, c, size, x, y, text.size(), rgb, dx, dy);
                    if (w < best) best = w, bx = dx, by = dy;
                }
            std::printf(" (best %d at a shift of %d,%d)", best, bx, by);
        }
        std::printf("\n");
        if (!ok) ++bad;
    }
    return bad == 0 ? 0 : 1;
}

int check_differs(const Pic& a, const Pic& b, int x0, int y0, int x1, int y1, double min_percent) {
    if (a.w != b.w || a.h != b.h) return 1;
    long n = 0, changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n)
            if (diff(a.at(x, y), b.at(x, y)) > 30) ++changed;
    const double percent = n ? 100.0 * changed / n : 0;
    std::printf("%.1f %% of the region differs (at least %.1f %% wanted)\n", percent, min_percent);
    return percent >= min_percent ? 0 : 1;
}

int check_fatal(const Pic& shot) {
    const Expect box[] = {
        {600, 340, {172, 0, 0}, "error box"}, {600, 404, {172, 0, 0}, "error box bottom"},
        {600, 334, {28, 183, 227}, "outer outline"}, {600, 336, {28, 183, 227}, "inner outline"},
    };
    int bad = check_colours(shot, box, int(sizeof box / sizeof box[0]));
    // Two lines of the built-in 8 x 14 font at rows 26 and 28.
    int line1 = white_pixels(shot, 280, 350, 920, 364);
    int line2 = white_pixels(shot, 400, 378, 800, 392);
    std::printf("white pixels: %d and %d, mismatches: %d\n", line1, line2, bad);
    return line1 >= 300 && line2 >= 200 && bad == 0 ? 0 : 1;
}

bool window_sized(const Pic& p, const char* path) {
    if (p.read() && p.w == 1200 && p.h == 768) return true;
    std::printf("FAIL: %s is not a 1200 x 768 screenshot\n", path);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    Pic shot = load(argv[2]);
    if (!window_sized(shot, argv[2])) return 1;
    int r = 2;
    if (mode == "frame" && argc == 4) r = check_frame(shot, argv[3]);
    if (mode == "text" && argc >= 9 && (argc - 4) % 5 == 0) r = check_text(shot, argv[3], argc - 4, argv + 4);
    if (mode == "differs" && argc == 9) {
        Pic other = load(argv[3]);
        if (!window_sized(other, argv[3])) return 1;
        r = check_differs(shot, other, std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                          std::atoi(argv[7]), std::atof(argv[8]));
    }
    if (mode == "fatal" && argc == 3) r = check_fatal(shot);
    std::printf(r == 0 ? "OK\n" : r == 2 ? "FAIL: bad arguments\n" : "FAIL\n");
    return r;
}
