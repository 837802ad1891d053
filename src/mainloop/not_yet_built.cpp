// Routines the key dispatch calls that belong to the autotune, which is not
// built yet. Each does nothing until its own subsystem replaces it (and this
// file goes away).
#include "autotune/autotune_state.h"

// The target air-fuel ratio map screen: until it is built, the autotune goes
// straight on to the datalog viewer with the target map as it stands.
void show_target_afr_map() {}
void autotune_fuel_map() {}
