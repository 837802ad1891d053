#include "shell/pending_state.h"

DataFileState g_datafile;
MainState g_main;
ConfigState g_config;
ViewsState g_views;
PagesState g_pages;
DatalogState g_datalog;
AutotuneState g_autotune;
