// The keys of the main loop, tested one after another in a fixed order within
// one pass.
#pragma once

// Key dispatch of one pass.
void dispatch_key();

// Up in the tweak view belongs to page 10 while the boost sensor is not yet
// calibrated: the page enters the boost reading with it instead of the report.
bool up_key_sets_boost_reading();
