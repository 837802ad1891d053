/*
 * Defines the one global datalog state and the one global autotune state.
 */
#include "shell/pending_state.h"

DatalogState g_datalog;
AutotuneState g_autotune;
