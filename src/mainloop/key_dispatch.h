// The keys of the main loop, tested one after another in a fixed order within
// one pass.
#pragma once

// Key dispatch of one pass.
void dispatch_key();
