#include "platform/canvas.h"

#include <algorithm>
#include <cstddef>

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

// The screen under the overlay a buffer shows: the rows it covers and the
// number of text records before it.
struct OverlayRecord {
    bool shown = false;          // drawn, and nothing drawn since as of `generation`
    uint64_t generation = 0;
    int top = 0;
    std::vector<uint32_t> rows;
    size_t text_runs = 0;
};
OverlayRecord g_overlay;       // of the canvas
OverlayRecord g_kept_overlay;  // of the kept frame

void swap_kept() {
    g_overlay.shown = overlay_shown();
    std::swap(g_canvas.pixels, g_kept.pixels);
    std::swap(g_canvas.text_runs, g_kept.text_runs);
    std::swap(g_overlay, g_kept_overlay);
    canvas_touch();
    g_overlay.generation = g_canvas.generation;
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
    g_overlay = {};
    g_kept_overlay = {};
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

bool overlay_shown() { return g_overlay.shown && g_overlay.generation == g_canvas.generation; }

void overlay_shown_again() {
    g_overlay.shown = true;
    g_overlay.generation = g_canvas.generation;
}

Overlay::Overlay(int top, int bottom) {
    Canvas& cv = g_canvas;
    OverlayRecord& o = g_overlay;
    const size_t w = size_t(std::max(cv.width, 0));
    if (overlay_shown()) {
        std::copy(o.rows.begin(), o.rows.end(), cv.pixels.begin() + ptrdiff_t(size_t(o.top) * w));
        if (cv.text_runs.size() > o.text_runs) cv.text_runs.resize(o.text_runs);
        canvas_touch();
    }
    o.shown = false;
    o.top = std::clamp(top, 0, std::max(cv.height, 0));
    const int end = std::clamp(bottom + 1, o.top, std::max(cv.height, 0));
    o.rows.assign(cv.pixels.begin() + ptrdiff_t(size_t(o.top) * w), cv.pixels.begin() + ptrdiff_t(size_t(end) * w));
    o.text_runs = cv.text_runs.size();
}

Overlay::~Overlay() { overlay_shown_again(); }

}  // namespace plat
