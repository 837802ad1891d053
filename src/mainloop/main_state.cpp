/*
 * Holds the one MainState object, g_main, that the loop, the scan and the report read and write.
 */
#include "mainloop/main_state.h"

MainState g_main;
