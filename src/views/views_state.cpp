/*
 * Defines the one g_views object that the map views and editor share.
 */
#include "views/views_state.h"

ViewsState g_views;
