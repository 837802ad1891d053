// Start-up: the once-per-process first half (screen, title), the restart point
// with everything that follows it, and the program's run from start to end.
#pragma once
#include <string>

// The start sound for a build number of the system (never present here).
std::string start_sound_path_for(float build);

// What an earlier run left behind when it was killed: an import or a delete
// cut short in DATFILES/ is taken back, or finished when its last rename was
// done; the temporary files of its writes and downloads in the program
// folder, DATFILES/ and Resources/ are removed; and a datalog parked by an
// earlier version goes back into DATFILES/ (under "<name>-recovered.txt" when
// its name is taken). Files of a running process are left alone.
void clean_up_leftovers();

// Once per process: the leftovers of an earlier run, desktop size, screen, blend and print modes, title, start sound.
void start_up_first_half();

// The restart point and every step after it up to the settings files: wipe,
// clipboard, message timer, palette, background picture, sounds, fonts,
// series colours, state colours, the saved car configuration and session
// options.
void restart_point();

// What "Q" does before it goes back to the restart point: the pictures, the
// sounds and the fonts are freed and the message timer is switched off. Then the
// restart point runs again.
void release_for_restart();
void restart_program_state();

// From the restart point through the title screen and the data-file selector
// (again after every return of the main loop) to the end of the program, the fatal-error handler
// catching every runtime error on the way. Returns only when the end-of-process
// hook returns (tests). `earlier_version_restored`: the program was started
// again after a failed update (kEarlierVersionRestoredArgument), which the
// first title screen tells the user.
void run_program(bool earlier_version_restored = false);
