#include "platform/canvas.h"

#include <algorithm>

#include "platform/numbers.h"

namespace plat {

namespace {
Canvas g_canvas;

// The last full frame (pixels and text record) while the next one is drawn.
struct KeptFrame {
    std::vector<uint32_t> pixels;
    std::vector<TextRun> text_runs;
    bool drawing = false;  // a frame is in progress; `pixels` holds the last full one
};
KeptFrame g_kept;

void swap_kept() {
    std::swap(g_canvas.pixels, g_kept.pixels);
    std::swap(g_canvas.text_runs, g_kept.text_runs);
    canvas_touch();
}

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
    g_kept.drawing = false;
    canvas_touch();
}

void set_blend(bool on) { g_canvas.blend = on; }

void cls(Color c) {
    Canvas& cv = g_canvas;
    std::fill(cv.pixels.begin(), cv.pixels.end(), c | 0xFF000000u);
    cv.text_runs.clear();
    canvas_touch();
}

void begin_full_frame() {
    // The new frame draws on the buffer of the frame before (or a fresh one).
    if (g_kept.pixels.size() != g_canvas.pixels.size()) g_kept.pixels.assign(g_canvas.pixels.size(), 0xFF000000u);
    swap_kept();
    g_kept.drawing = true;
}

void end_full_frame() { g_kept.drawing = false; }

LastFullFrameShown::LastFullFrameShown() : shown_(g_kept.drawing && g_kept.pixels.size() == g_canvas.pixels.size()) {
    if (shown_) swap_kept();
}

LastFullFrameShown::~LastFullFrameShown() {
    if (shown_) swap_kept();
}

}  // namespace plat
