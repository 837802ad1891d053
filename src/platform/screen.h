// The window: opening, presentation of the canvas, the frame limiter, the event
// pump, window opacity and the desktop queries. Headless mode has no window.
#pragma once
#include <cstdint>
#include <vector>

namespace plat {

struct DesktopSize { int width = 0, height = 0; };

// Reads the primary monitor's size (0 x 0 when there is no display).
DesktopSize desktop_size();

enum class ScreenMode { Headless, Window, FullScreenSquare, FullScreenStretched };

// Open the screen. Window mode centres the window on the desktop. Headless opens
// no window at all (tests). The canvas is sized to width x height.
void screen_open(ScreenMode mode, int width = 1200, int height = 768);
void screen_close();  // destroys the window; the canvas stays
bool screen_headless();
void screen_set_title(const char* title);
void screen_minimize();

// Present the canvas now and switch automatic presentation off.
void present();
void set_autodisplay(bool on);
bool autodisplay();
// Uploads done so far (tests check that an unchanged canvas is not uploaded).
uint64_t present_upload_count();

// At most n passes a second: waits (pumping) for the rest of the pass's time.
void limit(int n);

// Serve the window: events, automatic presentation, clipboard, child processes,
// the message timer.
void pump();

// Native handle of the program's window (0 when headless).
unsigned long window_handle();

// Opacity byte: opacity rounded ties to even, low 8 bits (0.5 -> 0, 256 -> 0, -1 -> 255).
uint8_t opacity_byte(double opacity);
void set_window_opacity(unsigned long window, double opacity);
// True when a compositing manager runs (only then is opacity visible).
bool compositor_running();

// The window's icon: the program's own picture, Resources/quorvane_icon.png in
// the program's folder, set as _NET_WM_ICON whenever a window opens (no icon
// when the picture is missing). This is its CARDINAL array for one picture of
// width x height RGBA bytes: width, height, then each pixel as 0xAARRGGBB, row
// by row (one long each, as Xlib takes 32-bit properties).
std::vector<unsigned long> net_wm_icon(int width, int height, const uint8_t* rgba);

// Set when the user asked to close the window (the close button); cleared on read.
bool take_close_request();

}  // namespace plat
