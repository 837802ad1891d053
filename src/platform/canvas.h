// The software canvas every screen of the program draws on: 32-bit pixels in
// memory, presented by the window layer (or nothing at all when headless).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

using Color = uint32_t;  // 0xAARRGGBB

// Opaque colour from components; each is rounded (ties to even) and clamped to 0..255.
Color rgb(double r, double g, double b);
// Colour with its own alpha byte (the one translucent fill the program uses).
Color rgba(double r, double g, double b, double a);

// One print call as recorded for reading the screen back.
struct TextRun {
    int x = 0, y = 0;        // pixel of the first cell's top-left
    int row = 0, col = 0;    // grid position for cursor prints, 0 for print_at
    int font = 0;            // size, or 0 for the built-in font
    Color fg = 0, bg = 0;
    bool fill = false;
    std::string text;
};

struct Canvas {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // row-major, width * height
    bool blend = true;              // blend translucent sources over the pixel
    double cursor_x = 0, cursor_y = 0;  // graphics cursor
    uint64_t generation = 0;        // bumped on every change; presenter compares
    std::vector<TextRun> text_runs; // what was printed since the last cls()
};

Canvas& canvas();

// (Re)size the canvas; contents become opaque black.
void canvas_init(int width = 1200, int height = 768);

inline void canvas_touch() { ++canvas().generation; }

// Write one pixel honouring the blend mode; no bounds check beyond clipping.
inline void put_pixel(int x, int y, Color c) {
    Canvas& cv = canvas();
    if (x < 0 || y < 0 || x >= cv.width || y >= cv.height) return;
    uint32_t& d = cv.pixels[size_t(y) * size_t(cv.width) + size_t(x)];
    uint32_t a = c >> 24;
    if (!cv.blend || a == 255) { d = c; return; }
    if (a == 0) return;
    uint32_t ia = 255 - a;
    uint32_t r = (((c >> 16) & 255) * a + ((d >> 16) & 255) * ia + 127) / 255;
    uint32_t g = (((c >> 8) & 255) * a + ((d >> 8) & 255) * ia + 127) / 255;
    uint32_t b = ((c & 255) * a + (d & 255) * ia + 127) / 255;
    uint32_t da = (d >> 24);
    uint32_t oa = a + (da * ia + 127) / 255;
    d = (oa << 24) | (r << 16) | (g << 8) | b;
}

inline Color get_pixel(int x, int y) {
    const Canvas& cv = canvas();
    if (x < 0 || y < 0 || x >= cv.width || y >= cv.height) return 0;
    return cv.pixels[size_t(y) * size_t(cv.width) + size_t(x)];
}

void set_blend(bool on);

// Fill the whole canvas with an opaque colour; forgets the recorded text.
void cls(Color c);

// A screen that draws every frame whole, from a cleared canvas, keeps its last
// full frame for a question asked while the next one is being drawn:
// begin_full_frame() keeps the canvas as it stands (pixels and text record)
// and hands the canvas to the new frame, whose first step clears it;
// end_full_frame() marks the new frame whole. Neither copies the canvas.
void begin_full_frame();
void end_full_frame();
// While a frame is being drawn, puts the last full frame on the canvas, and the
// frame in progress back when it goes; otherwise the canvas stays as it is.
class LastFullFrameShown {
public:
    LastFullFrameShown();
    ~LastFullFrameShown();
    LastFullFrameShown(const LastFullFrameShown&) = delete;
    LastFullFrameShown& operator=(const LastFullFrameShown&) = delete;

private:
    bool shown_ = false;
};

// A box drawn over a screen (a message, a notice, a question) is an overlay
// of the rows it covers: the canvas keeps what lay under it. An overlay begun
// while the canvas still shows the one before it, with nothing drawn since,
// first puts the screen under that one back, so the two never mix; anything
// else drawn in between makes the last overlay part of the screen.
class Overlay {
public:
    Overlay(int top, int bottom);  // the first and last row of the box
    ~Overlay();                    // the box is drawn: the canvas shows it
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
};
// Whether the canvas shows the overlay drawn last, unchanged since; code that
// puts a whole canvas back tells that it shows it again.
bool overlay_shown();
void overlay_shown_again();

// Coordinates are doubles; every one is rounded to the nearest pixel, ties to even.
void pset(double x, double y, Color c);                 // sets the graphics cursor
// Inclusive end points; style bit 15 first, restarting at (x1, y1) each call.
void line(double x1, double y1, double x2, double y2, Color c, uint16_t style = 0xFFFF);
// Corners inclusive, any order; each outline edge restarts the style.
void box(double x1, double y1, double x2, double y2, Color c, bool filled = false,
         uint16_t style = 0xFFFF);
// Closed 8-connected outline; aspect scales the y radius (y radius = r * aspect).
void circle(double cx, double cy, double r, Color c, double aspect = 1.0);
// 4-connected flood fill stopping only at `border`; seed on border or off canvas: nothing.
void paint(double x, double y, Color fill, Color border);
// Turtle strings (U D L R E F G H with counts, B, N, TA n) from the graphics cursor.
void draw(std::string_view commands, Color c);

}  // namespace plat
