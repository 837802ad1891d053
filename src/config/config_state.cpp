/*
 * Defines g_config, the program-wide configuration state that config_state.h declares.
 */
#include "config/config_state.h"

ConfigState g_config;
