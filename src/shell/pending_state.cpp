#include "shell/pending_state.h"

MainState g_main;
ViewsState g_views;
DatalogState g_datalog;
AutotuneState g_autotune;
