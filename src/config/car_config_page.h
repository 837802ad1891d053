// Settings page 0, "Car Configuration": the car's picture and a three-tab form
// for the car setup, the session options and the two-step launch parameters.
#pragma once
#include <string>

#include "config/config_state.h"
#include "platform/keys.h"

// What a run of the page did that its caller carries out: the findings of the
// last scan are to be given up (S, and Enter in and out of the form), the soft
// cuts the idling page requested with them (Enter), and the file was decoded
// again, so nothing unsaved is left.
struct ConfigPageOutcome {
    bool findings_discarded = false;
    bool soft_cuts_dropped = false;
    bool file_decoded = false;
};

// The page routine of page 0: acts on the key of this pass, then draws the page.
// It has no checks and no findings. `key` is the pass's key (the first-run
// prompt may put Enter there; a "no" to the discard question empties it);
// `unsaved_changes`: tweaks or hand edits that a decode would throw away.
ConfigPageOutcome car_config_page(plat::Key& key, bool unsaved_changes);

// The key handling of one run (first-run prompt, M, R, S, arrows, Enter) and
// the derived thermostat values; draws nothing.
ConfigPageOutcome car_config_keys(plat::Key& key, bool unsaved_changes);
// Draws the page from the state.
void draw_car_config_page();

// The value text of row `row` of a tab as the form shows it.
std::string config_row_value(ConfigTab tab, int row);
// The label of a row of a tab.
std::string config_row_label(ConfigTab tab, int row);
// The last row of a tab (15, 9, 6).
int config_tab_last_row(ConfigTab tab);
