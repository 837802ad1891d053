// Checks a screenshot of the program's window: the background picture shows in
// its corners and the title text is drawn in white where the frame puts it.
// usage: shot_check <screenshot.png> <window x> <window y> <Resources/backscreen.jpg>
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>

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
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    Pic shot = load(argv[1]);
    Pic back = load(argv[4]);
    int wx = std::atoi(argv[2]), wy = std::atoi(argv[3]);
    if (!shot.px || !back.px || wx < 0 || wy < 0 || wx + 1200 > shot.w || wy + 768 > shot.h) {
        std::printf("FAIL: screenshot %dx%d cannot hold the window at %d,%d\n", shot.w, shot.h, wx, wy);
        return 1;
    }
    // Background: sample points away from any text must match the picture closely.
    int bad = 0;
    const int samples[][2] = {{600, 300}, {1150, 700}, {900, 100}, {300, 500}, {1190, 10}};
    for (auto& s : samples) {
        int d = diff(shot.at(wx + s[0], wy + s[1]), back.at(s[0], s[1]));
        if (d > 30) { std::printf("background differs at %d,%d by %d\n", s[0], s[1], d); ++bad; }
    }
    // Title "Quorvane" at row 2, column 3 of the 22-pixel grid (cells 13 x 22).
    int white = 0;
    for (int y = 22; y < 44; ++y)
        for (int x = 26; x < 26 + 8 * 13; ++x) {
            const unsigned char* p = shot.at(wx + x, wy + y);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) ++white;
        }
    std::printf("white title pixels: %d, background mismatches: %d\n", white, bad);
    if (white < 150 || bad > 0) { std::printf("FAIL\n"); return 1; }
    std::printf("OK\n");
    return 0;
}
