// The target air-fuel ratio map screen: the first step of the autotune (the
// autotune mode) and the stand-alone map generator ("?"). It shows the
// generated map with the car's setup and the three zone choices, or the own or
// a pasted map; it pastes a map from the clipboard and keeps it as the own
// map, and in generator mode copies the map or rewrites the correction map
// with the true target ratios.
#pragma once
#include <string>

#include "autotune/autotune.h"
#include "platform/keys.h"
#include "ui/screen_helpers.h"

// One stay on the screen: what it is given of the main screen, the car and the
// session options, and what it changes of the options.
struct TargetScreen {
    bool autotune_mode = false;  // autotune_active when the screen was entered
    TitleBar title;              // the main screen's title bar
    TargetCar car;
    TargetTuneLevels levels;     // changed by D, C and B; lowered to what the car can use
    bool ignore_imported_target = true;  // the own map file is not read
    std::string notice;          // a line under the key hints: own map ignored, pasted map not saved
};

// How the screen was left.
struct TargetScreenExit {
    bool regenerated = false;  // G: the correction map now reads as the target ratios
};

// Steps of one pass without the wait: the map to show (the generator with the
// boost level the car can use, or the own map file), then the whole frame.
void prepare_target_map(TargetScreen& screen);
void draw_target_map_screen(const TargetScreen& screen);
// The key of a pass (upper-cased); true when it leaves the screen.
bool handle_target_map_key(plat::Key key, TargetScreen& screen, TargetScreenExit& exit);

// The screen's own key loop, one key a pass, until Enter, Q (autotune mode) or
// G; `screen` holds the levels as the user left them.
TargetScreenExit show_target_afr_map(TargetScreen& screen);
