/*
 * Defines the one shared autotune state that the autotune screens read and change.
 */
#include "autotune/autotune_state.h"

AutotuneState g_autotune;
