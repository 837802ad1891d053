// Start-up: the once-per-process first half (screen, title), the restart point
// with everything that follows it, and the program's run from start to end.
#pragma once
#include <string>

#include "platform/screen.h"

// The screen the start-up chose for the desktop; kept for the whole process
// (the restart point does not wipe it).
struct ScreenChoice {
    plat::ScreenMode mode = plat::ScreenMode::Headless;
    int width = 0, height = 0;          // canvas size
    int window_x = 0, window_y = 0;     // window position (window mode only)
};
extern ScreenChoice g_screen;

// Location numbers of the steps, reported with a fatal error.
enum StepLocation {
    kLocRestartPoint = 101,
    kLocPalette = 102,
    kLocBackgroundPicture = 103,
    kLocSounds = 104,
    kLocFonts = 105,
    kLocSeriesColours = 106,
    kLocRecordSizes = 107,
    kLocStateColours = 108,
    kLocReferenceTables = 109,
    kLocStartScreen = 110,
    kLocShutDown = 190,
};

// A window of 1200 x 768 centred on a desktop wider than 1200 and taller than
// 800; otherwise full screen with a canvas of 1200 x 800 when the desktop is
// exactly 800 high, else 1200 x 768, with square pixels on a desktop wider than
// 1199, else stretched.
ScreenChoice choose_screen_mode(int desktop_width, int desktop_height);
// The start sound for a build number of the system (never present here).
std::string start_sound_path_for(float build);

bool screen_is_full_screen();

// Once per process: desktop size, screen, blend and print modes, title, start sound.
void start_up_first_half();

// The restart point and every step after it up to the reference tables:
// wipe, clipboard, message timer, defaults, palette, background picture,
// sounds, fonts, series colours, state colours, reference tables.
void restart_point();

// What "Q" does before it goes back to the restart point: the pictures, the
// sounds and the fonts are freed and the message timer is switched off. Then the
// restart point runs again.
void release_for_restart();
void restart_program_state();

// From the restart point through the title screen and the data-file selector
// (again after every return of the main loop) to the end of the program, the fatal-error handler
// catching every runtime error on the way. Returns only when the end-of-process
// hook returns (tests).
void run_program();
