// Routines the key dispatch calls that belong to the datalog processing and
// the autotune, which are not built yet. Each does nothing until its own
// subsystem replaces it (and this file goes away).
#include "autotune/autotune_state.h"

// The target air-fuel ratio map screen: without it the autotune cannot start.
void show_target_afr_map() { g_autotune.autotune_active = false; }
void process_datalog() {}
void autotune_fuel_map() {}
