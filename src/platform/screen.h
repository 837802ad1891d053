// The window: opening, presentation of the canvas, the frame limiter, the event
// pump, window opacity and the desktop queries. Headless mode has no window.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/image.h"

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
// Tests: called after every present() (nullptr: none).
void present_set_hook(void (*hook)());
void set_autodisplay(bool on);
bool autodisplay();
// Uploads done so far (tests check that an unchanged canvas is not uploaded).
uint64_t present_upload_count();

// At most n passes a second: waits (pumping) for the rest of the pass's time.
void limit(int n);

// A key loop run inside one pass of another (the report over the main loop)
// paces its own passes while the scope lives; afterwards the outer loop's
// limiter goes on from the outer loop's last pass, so the outer pass that shows
// what the inner loop's last key did is not held back by that key's pass.
class LimitScope {
public:
    LimitScope();
    ~LimitScope();
    LimitScope(const LimitScope&) = delete;
    LimitScope& operator=(const LimitScope&) = delete;

private:
    double outer_last_;
};

// For a screen whose pass found nothing to do: sleeps until there may be
// something, instead of passing again. It returns when the window has input
// (a key, the close button, a redraw), when a scripted key or close is due,
// when the message timer runs or automatic presentation is due, or when a
// child or a closing sound needs seeing to; at once when a key is queued. The
// next pass, through the limiter, then reads the key at once.
void wait_input();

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
// when the picture is missing). This is its CARDINAL array for one picture
// decoded with its alpha: width, height, then each pixel as 0xAARRGGBB, row
// by row (one long each, as Xlib takes 32-bit properties).
std::vector<unsigned long> net_wm_icon(const Image& icon);

// The close button: a request the program treats like Esc where Esc leaves.
// It stays pending until one of those screens takes it, so a screen that
// cannot leave (a form, a scan, a question) keeps it for the next one.
// Taking it clears it.
bool take_close_request();
// A close request is pending (not taken yet).
bool close_requested();
// Close requests made so far (a wait can tell one made while it waited).
uint64_t close_request_count();
// Tests without a window: pump() makes a close request `seconds` from now
// (replaces an earlier one not made yet).
void close_script(double seconds);

}  // namespace plat
