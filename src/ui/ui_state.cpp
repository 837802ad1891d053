/*
 * The single UiState shared by every screen and the palette routines.
 */
#include "ui/ui_state.h"

UiState g_ui;
