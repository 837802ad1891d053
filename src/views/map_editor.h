// The map explorer and the hand editor of the four map pages: the editor's keys,
// the mini-map with the changed cells and the cursor cell's panel, and the key
// panel framing the graph area.
#pragma once
#include <string>

#include "platform/keys.h"
#include "views/views_state.h"

inline constexpr const char* kMapEditRefused =
    "Map editing is not allowed during tweaking session - [X] export or [Q] reload to enable Map editing";

// Keys of the editor as read (upper-cased).
enum class EditKey { None, Plus, Minus, AltEquals, AltMinus, Del, Ins };
EditKey edit_key_of(plat::Key key);

// One edit of cell (N, P) on a map page. Returns true when the maps changed;
// a step that would leave the bounds of the page, or make a value the data file
// cannot hold, changes nothing. Sets map_edits_pending for the step keys.
// Ins puts the base pulse the autotune proposed back into the cell (page 4 in
// autotune mode only).
bool apply_map_edit(int page, EditKey key, int n, int p, const MapAutotune& autotune);

// The editor's key handler, once per pass inside the key dispatch. Acts only
// while the editor is on and no scan, tweak view or configuration edit runs;
// clears the cursor, Alt-E and Space keys it handles.
void map_editor_keys(plat::Key& key_pressed, const MapPass& pass);

// The quantity of the page at the cursor's panel and the explorer's shading,
// working and loaded.
float explorer_value(int page, int n, int p, bool loaded);
std::string explorer_heading(int page);
// The value and change texts of the cursor cell's panel (font of 18 pixels).
std::string panel_value_text(int page, float value);
std::string panel_change_text(int page, float value, float loaded);

void draw_map_explorer(const MapPass& pass);
// After an autotune the key panel shows the tuned cell count and the target
// map's tuning levels as they stand (or that an own or pasted map was used).
void draw_map_key_panel(const MapPass& pass);
