#include "platform/canvas.h"

#include <algorithm>

#include "platform/numbers.h"

namespace plat {

namespace {
Canvas g_canvas;

uint32_t component(double v) {
    int64_t r = round_even(v);
    return uint32_t(std::clamp<int64_t>(r, 0, 255));
}
}  // namespace

Canvas& canvas() { return g_canvas; }

Color rgb(double r, double g, double b) { return rgba(r, g, b, 255); }

Color rgba(double r, double g, double b, double a) {
    return (component(a) << 24) | (component(r) << 16) | (component(g) << 8) | component(b);
}

void canvas_init(int width, int height) {
    Canvas& cv = g_canvas;
    cv.width = width;
    cv.height = height;
    cv.pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
    cv.cursor_x = cv.cursor_y = 0;
    cv.text_runs.clear();
    canvas_touch();
}

void set_blend(bool on) { g_canvas.blend = on; }

void cls(Color c) {
    Canvas& cv = g_canvas;
    std::fill(cv.pixels.begin(), cv.pixels.end(), c | 0xFF000000u);
    cv.text_runs.clear();
    canvas_touch();
}

}  // namespace plat
