/*
 * Picks the canvas size and screen mode from the desktop size; the start-up keeps its choice in
 * g_screen, which screen_is_full_screen reads.
 */
#include "shell/screen_choice.h"

#include "platform/numbers.h"

ScreenChoice g_screen;

ScreenChoice choose_screen_mode(int desktop_width, int desktop_height) {
    ScreenChoice c;
    if (desktop_width > 1200 && desktop_height > 800) {
        c.mode = plat::ScreenMode::Window;
        c.width = 1200;
        c.height = 768;
        // Centred with halves rounded to even: a 1920 x 1080 desktop puts the window at 360, 156,
        // and a desktop 1201 wide gives x = round_even(0.5) = 0.
        c.window_x = int(plat::round_even((desktop_width - c.width) / 2.0));
        c.window_y = int(plat::round_even((desktop_height - c.height) / 2.0));
        return c;
    }
    c.width = 1200;
    // Any desktop not taller than 800 except exactly 800 gets the 768 canvas, so a desktop 1200 x
    // 900 is full screen with square pixels at 1200 x 768.
    c.height = desktop_height == 800 ? 800 : 768;
    c.mode = desktop_width > 1199 ? plat::ScreenMode::FullScreenSquare
                                  : plat::ScreenMode::FullScreenStretched;
    return c;
}

bool screen_is_full_screen() {
    return g_screen.mode == plat::ScreenMode::FullScreenSquare ||
           g_screen.mode == plat::ScreenMode::FullScreenStretched;
}
