// The application shell's state: the start-up values, the program's version,
// the shut-down and fatal-error values, the data-file selector's list and the
// directory listing's store.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// The running program's version as the title screen prints it.
inline constexpr const char* kProgramVersionText = "32.5";

struct ShellState {
    // Used only by the once-per-process start-up; 0 or empty after a restart.
    int32_t desktop_width = 0, desktop_height = 0, window_width = 0, window_height = 0;
    float windows_build = 0;
    std::string start_sound_path;
    int32_t start_sound_handle = 0;

    // The running program's version.
    std::string program_version_text = kProgramVersionText;
    float program_version = 32.5f;

    // Shut-down and fatal errors.
    bool restart_requested = false;      // start the program again on exit (after an update)
    bool saved_fullscreen_mode = false;  // the screen was full screen when last remembered
    int error_pending = 0;          // number of the fatal error being handled, 0 when none
    int error_location = 0;         // location of that error
    unsigned long window_handle = 0;
    int fade_alpha = 0;

    // Data-file selector: the listed files (index 0 first), the selection and the
    // import's chosen path. data_file_names hold the base names (the listed name
    // without its last four characters), data_file_listed_names the names as they
    // exist in the folder (so "FOO.DAT" opens by its real spelling).
    std::array<std::string, 2001> data_file_names{}, data_file_listed_names{};
    std::array<bool, 2001> data_file_has_log{};  // a datalog of the same base name exists
    int data_file_count = 0;
    int selector_rows = 0, selector_index = 0, selector_first = 0;
    int selector_row = 0, selector_column = 0;
    int scroll_up_steps = 0, scroll_down_steps = 0;
    std::string dialog_file_path, dialog_file_name;
    unsigned long own_window_handle = 0;

    // Directory listing: slot 0 empty, slots 1..n the listed names.
    std::array<std::string, 1000> listing_names{};
    int16_t listing_cursor = 0;
    int16_t listing_count = 0;
};

extern ShellState g_shell;

// Wipe every subsystem's state: one fresh value per subsystem, whose members
// carry the defaults of every restart (the work tables sized and empty).
void prog_clear_variables();

// The restart point up to the palette: wipe, clipboard emptied, message timer
// created switched off.
void restart_point_reset();
