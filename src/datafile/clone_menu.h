// The clone menu of the car configuration page (Alt+X): keep the loaded
// firmware version or pick one of four others, then export at once.
#pragma once

// The panel with the caption and the five version lines; does not show the frame.
void draw_clone_menu();
// Draws the menu, shows it, waits for a fresh key and applies it: "0".."4" set
// the version texts and return true (the caller then exports in the same
// pass); any other key leaves the texts and returns false.
bool run_clone_menu();
