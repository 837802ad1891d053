// The screen the start-up chooses for the desktop: a centred window on a large
// desktop, else full screen.
#pragma once
#include "platform/screen.h"

// The screen the start-up chose for the desktop; kept for the whole process
// (the restart point does not wipe it).
struct ScreenChoice {
    plat::ScreenMode mode = plat::ScreenMode::Headless;
    int width = 0, height = 0;          // canvas size
    int window_x = 0, window_y = 0;     // window position (window mode only)
};
extern ScreenChoice g_screen;

// A window of 1200 x 768 centred on a desktop wider than 1200 and taller than
// 800; otherwise full screen with a canvas of 1200 x 800 when the desktop is
// exactly 800 high, else 1200 x 768, with square pixels on a desktop wider than
// 1199, else stretched.
ScreenChoice choose_screen_mode(int desktop_width, int desktop_height);
bool screen_is_full_screen();
