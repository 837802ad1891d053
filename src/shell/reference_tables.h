// The engineering reference tables and the start values set after the palette
// at every start and restart.
#pragma once

// Start values of the pages and views, the stock car configuration, then the
// reference tables; every entry not listed stays 0.
void set_reference_tables();
