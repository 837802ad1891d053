// Small drawing and sound routines the screens share. Each draws from what it
// is given and the palette, and returns; none of them shows the frame.
#pragma once
#include <string>

#include "platform/canvas.h"

// What the title bar shows of the loaded file and the session.
struct TitleBar {
    std::string data_file_name;     // base name + ".dat"
    std::string car_config_text;    // the five cells of the file's car configuration
    bool unsaved_changes = false;   // tweaks or hand edits not exported yet: "*"
    bool findings_stripe = false;   // findings shown in the tweak view
};

// Clears the screen, draws the background picture and the two header boxes with
// the data file's name: yellow for a file this program wrote (a "~" name or a
// car configuration of ours), cut to 24 characters (23 after the "*").
void draw_title_bar(const TitleBar& bar);
// Its two parts: everything but the name line, and the name line, for a frame
// that knows whether anything is unsaved only once its page has run.
void draw_title_boxes(const TitleBar& bar);
void draw_title_name(const TitleBar& bar);
// `text` at the text cursor in `fg` with its cells filled `bg`; then the plain
// mode and white again.
void print_on(const std::string& text, plat::Color fg, plat::Color bg);
// A 40 x 40 icon of two opposite arrows with its top-left corner at (x, y).
void draw_swap_icon(double x, double y);
// Play the alert / success sound from its start unless it is missing or already playing.
void play_alert_sound();
void play_success_sound();
// The "Clipboard" badge at the top right with the label of the copied map;
// nothing without a label or in the tweak view.
void draw_clipboard_badge(const std::string& label, bool tweak_view);
// The "Progress:" bar across the top of the screen, filled to `fraction` (0..1).
void draw_wide_progress_bar(float fraction);
// The wipe-in of the panel over the title screen's middle: lines every 10
// pixels, ten passes one pixel apart, each shown and followed by `pass_delay`
// seconds (and once more after the last).
void wipe_in_panel(double pass_delay);
