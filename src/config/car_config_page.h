// Settings page 0, "Car Configuration": the car's picture and a three-tab form
// for the car setup, the session options and the two-step launch parameters.
#pragma once
#include <string>

#include "config/config_state.h"

// The page routine of page 0: acts on the key of this pass, then draws the page.
// It has no checks and no findings.
void car_config_page();

// The key handling of one run (first-run prompt, M, R, S, arrows, Enter) and
// the derived thermostat values; draws nothing.
void car_config_keys();
// Draws the page from the state.
void draw_car_config_page();

// The value text of row `row` of a tab as the form shows it.
std::string config_row_value(ConfigTab tab, int row);
// The label of a row of a tab.
std::string config_row_label(ConfigTab tab, int row);
// The last row of a tab (15, 9, 6).
int config_tab_last_row(ConfigTab tab);
