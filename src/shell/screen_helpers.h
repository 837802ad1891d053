// Small drawing and sound routines the screens share. Each reads the shared
// state named beside it, draws and returns; none of them shows the frame.
#pragma once

// Clears the screen, draws the background picture and the two header boxes with
// the data file's name (reads background_image, finding_total, tweak_view,
// unsaved_tweaks, map_edits_pending, data_file_name, car_config_text).
void draw_title_bar();
// A 40 x 40 icon of two opposite arrows at (icon_x, icon_y).
void draw_swap_icon();
// Play the alert / success sound from its start unless it is missing or already playing.
void play_alert_sound();
void play_success_sound();
// The "Clipboard" badge at the top right (clipboard_label, tweak_view).
void draw_clipboard_badge();
// The "Progress:" bar across the top of the screen (progress_bar_fraction).
void draw_wide_progress_bar();
