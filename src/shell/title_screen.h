// The title screen: title, version, the bottom panel with the keys of the
// selector's tools, the update status line and the disclaimer; after an update
// it removes the old program file, runs the update once more and shows the
// revision history.
#pragma once

// The 28-character caption of the spreadsheet tools on row 56.
inline constexpr const char* kToolsCaption = "Spreadsheet tuning tools -->";

// Draws the title screen, shows the frame, then finishes a program update when
// its backup file is there. Sets program_version_text and program_version.
void show_title_screen();

// When the update's backup of the old program is in the working folder: it is
// deleted, the update runs once more and the revision history is shown.
void finish_program_update();

// Started again after a new program failed to start and the earlier one was
// put back: the red notice "Update failed - the earlier version was restored"
// over the title screen, until a key.
void show_earlier_version_restored();
