// What the program draws with: the palette, the graph series colours, the
// finding state colours, the background picture, the two sounds and the fonts.
#pragma once

#include "platform/canvas.h"

// The 46 named colours (two of them copies of others), in their set-up order.
void set_palette();
// Clears the screen to the background colour and draws the background picture
// stretched over it when the file exists; shows the frame.
void load_background_picture();
// Opens the alert and success sounds; a missing file leaves its handle 0.
void open_program_sounds();
// Loads the ten font sizes; a font that fails raises 258 at its first selection.
void load_font_set();
// What "Q" frees before the restart point: the built-in font selected and the
// font set freed, the background picture and the picture cache, the two sounds.
void release_program_resources();
// Frees the background picture when it is open (the shut-down does so first).
void release_background_picture();
// The 20 graph series colours.
void set_series_colours();
// Page markers, finding status colours and names, and the text grid origins.
void set_state_colours();

// Paths of the program's resources, written the program's way.
inline constexpr const char* kBackgroundPicturePath = ".\\Resources\\backscreen.jpg";
inline constexpr const char* kAlertSoundPath = ".\\Resources\\sound1.wav";
inline constexpr const char* kSuccessSoundPath = ".\\Resources\\sound2.wav";
inline constexpr const char* kFontPath = ".\\Resources\\lucon.ttf";
