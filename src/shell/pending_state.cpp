#include "shell/pending_state.h"

MainState g_main;
DatalogState g_datalog;
AutotuneState g_autotune;
