#include "shell/pending_state.h"

ViewsState g_views;
DatalogState g_datalog;
AutotuneState g_autotune;
