// Checks a screenshot of the program's window.
//   shot_check start <screenshot.png> <window x> <window y> <Resources/backscreen.jpg>
//     the start screen: the background picture around the title screen, the
//     selector's panel and the bottom panel in their palette colours, the title
//     and the selector's notice for a folder without data files in white.
//   shot_check fatal <screenshot.png> <window x> <window y>
//     the fatal-error box in its red with white text on it.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
struct Pic {
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    const unsigned char* at(int x, int y) const { return px + (size_t(y) * w + x) * 3; }
};
Pic load(const char* path) {
    Pic p;
    int n = 0;
    p.px = stbi_load(path, &p.w, &p.h, &n, 3);
    return p;
}
int diff(const unsigned char* a, const unsigned char* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

struct Expect { int x, y; unsigned char rgb[3]; const char* what; };

int check_colours(const Pic& shot, int wx, int wy, const Expect* e, int n) {
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        int d = diff(shot.at(wx + e[i].x, wy + e[i].y), e[i].rgb);
        if (d > 6) { std::printf("%s at %d,%d differs by %d\n", e[i].what, e[i].x, e[i].y, d); ++bad; }
    }
    return bad;
}

int white_pixels(const Pic& shot, int wx, int wy, int x0, int y0, int x1, int y1) {
    int white = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = shot.at(wx + x, wy + y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
        }
    return white;
}

int check_start(const Pic& shot, int wx, int wy, const char* back_path) {
    Pic back = load(back_path);
    if (!back.px || back.w != 1200 || back.h != 768) { std::printf("FAIL: background picture\n"); return 1; }
    // Background: sample points away from the title, the selector and the bottom panel.
    int bad = 0;
    const int samples[][2] = {{50, 400}, {1150, 700}, {900, 110}, {1150, 300}, {1190, 5}};
    for (auto& s : samples) {
        int d = diff(shot.at(wx + s[0], wy + s[1]), back.at(s[0], s[1]));
        if (d > 30) { std::printf("background differs at %d,%d by %d\n", s[0], s[1], d); ++bad; }
    }
    const Expect boxes[] = {
        {600, 180, {40, 40, 40}, "selector header band"}, {600, 500, {46, 46, 46}, "selector panel"},
        {100, 400, {28, 183, 227}, "selector outline"},    {600, 720, {30, 30, 30}, "bottom panel"},
        {600, 690, {40, 40, 40}, "bottom panel band"},
    };
    bad += check_colours(shot, wx, wy, boxes, int(sizeof boxes / sizeof boxes[0]));
    // "Quorvane" in the 32-pixel font at row 2, and the selector's notice at row 15
    // of the 22-pixel font (the program folder holds no data file).
    int title = white_pixels(shot, wx, wy, 500, 32, 700, 64);
    int notice = white_pixels(shot, wx, wy, 312, 308, 900, 330);
    std::printf("white title pixels: %d, notice pixels: %d, mismatches: %d\n", title, notice, bad);
    return title >= 100 && notice >= 300 && bad == 0 ? 0 : 1;
}

int check_fatal(const Pic& shot, int wx, int wy) {
    const Expect box[] = {
        {600, 340, {172, 0, 0}, "error box"}, {600, 404, {172, 0, 0}, "error box bottom"},
        {600, 334, {28, 183, 227}, "outer outline"}, {600, 336, {28, 183, 227}, "inner outline"},
    };
    int bad = check_colours(shot, wx, wy, box, int(sizeof box / sizeof box[0]));
    // Two lines of the built-in 8 x 14 font at rows 26 and 28.
    int line1 = white_pixels(shot, wx, wy, 280, 350, 920, 364);
    int line2 = white_pixels(shot, wx, wy, 400, 378, 800, 392);
    std::printf("white pixels: %d and %d, mismatches: %d\n", line1, line2, bad);
    return line1 >= 300 && line2 >= 200 && bad == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    Pic shot = load(argv[2]);
    int wx = std::atoi(argv[3]), wy = std::atoi(argv[4]);
    if (!shot.px || wx < 0 || wy < 0 || wx + 1200 > shot.w || wy + 768 > shot.h) {
        std::printf("FAIL: screenshot %dx%d cannot hold the window at %d,%d\n", shot.w, shot.h, wx, wy);
        return 1;
    }
    int r = 2;
    if (std::strcmp(argv[1], "start") == 0 && argc == 6) r = check_start(shot, wx, wy, argv[5]);
    if (std::strcmp(argv[1], "fatal") == 0 && argc == 5) r = check_fatal(shot, wx, wy);
    std::printf(r == 0 ? "OK\n" : "FAIL\n");
    return r;
}
