// The application shell's state: the start-up values, the message box and its
// timer, the palette, the program's pictures and sounds, the reference tables
// the settings pages compare against, and the directory listing's store.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/canvas.h"
#include "platform/image.h"

struct ShellState {
    // Used only by the once-per-process start-up; 0 or empty after a restart.
    int32_t desktop_width = 0, desktop_height = 0, window_width = 0, window_height = 0;
    float windows_build = 0;
    std::string start_sound_path;
    int32_t start_sound_handle = 0;

    // The running program's version, set at every pass of the restart point.
    std::string program_version_text;
    float program_version = 0;

    // The message box and its 5-second timer.
    int16_t message_timer = 0;  // number of the timer, 0 until it is created
    std::string timer_key;      // "" or the one character 255 after the timer fired
    std::string message_text;

    // Palette, in the order the colours are set.
    plat::Color colour_charcoal = 0, colour_white = 0, colour_black = 0, colour_panel = 0,
                colour_panel_light = 0, colour_key_box = 0, colour_grey_80 = 0,
                colour_grey_100 = 0, colour_grey_150 = 0, colour_grey_50 = 0, colour_green = 0,
                colour_key_green = 0, colour_green_190 = 0, colour_highlight = 0, colour_red = 0,
                colour_fault_red = 0, colour_text = 0, colour_text_dim = 0, colour_blue = 0,
                colour_blue_dark = 0, colour_yellow = 0, colour_light_blue = 0,
                colour_blue_alt = 0, colour_background = 0, colour_khaki = 0, colour_navy = 0,
                colour_navy_dark = 0, colour_purple = 0, colour_violet = 0, colour_pink = 0,
                colour_magenta = 0, colour_slate = 0, colour_slate_dark = 0, colour_sky = 0,
                colour_emerald = 0, colour_lime = 0, colour_silver = 0, colour_off_white = 0,
                colour_orange = 0, colour_violet_alt = 0, colour_teal_dark = 0, colour_teal = 0,
                colour_navy_mid = 0, colour_green_dark = 0, colour_maroon = 0, colour_olive = 0;
    std::array<plat::Color, 20> series_colours{};  // graph series 0..19
    std::array<plat::Color, 3> page_state_colours{}, finding_status_colours{};
    std::array<std::string, 3> finding_status_names{};
    plat::Color page_marker_colour = 0, current_page_marker_colour = 0;
    int grid_top_row = 0, grid_row_origin = 0, grid_column_origin = 0;

    // Pictures and sounds. background_image_open: the picture file was there and
    // was loaded (drawing a picture that failed to decode raises 258).
    plat::Image background_image;
    bool background_image_open = false;
    int alert_sound = 0, success_sound = 0;  // 0: missing or undecodable

    // Reference tables (index ranges as used by the pages).
    std::array<std::array<float, 11>, 11> ref_table_j{};  // (P, N)
    std::array<float, 11> decel_min_igl{};                // N
    std::array<std::array<float, 2>, 6> ref_table_i{};    // (coolant row, column)
    std::array<float, 6> coolant_temp_points{}, ref_table_f{}, ref_table_g{};
    std::array<std::array<float, 6>, 4> ref_table_h{};    // (column 1..3, coolant row)
    std::array<float, 5> ref_table_a{};
    std::array<float, 6> ref_sensor_volts{}, ref_table_e{};
    std::array<std::array<float, 6>, 4> default_igl_dwell_angle{}, default_igt_dwell_angle{};  // (type, row)
    std::array<std::array<float, 4>, 6> default_dwell_factor{};  // (row, type)
    std::array<float, 6> dwell_rpm_axis{}, dwell_voltage_axis{}, lag_voltage_axis{};
    std::array<float, 20> default_rpm_axis{}, default_pim_axis{};
    std::array<std::string, 11> terminal_page_names{};  // 1..10

    // Inputs of the shared screen helpers, set by the caller before each call.
    float icon_x = 0, icon_y = 0;      // top-left corner of the swap icon
    float progress_bar_fraction = 0;   // 0..1, length of the wide progress bar

    // Shut-down and fatal errors.
    int restart_requested = 0;      // -1: start the program again on exit (after an update)
    int saved_fullscreen_mode = 0;  // -1 when the screen was full screen when last remembered
    int error_pending = 0;          // number of the fatal error being handled, 0 when none
    int error_location = 0;         // location of that error
    unsigned long window_handle = 0;
    int fade_alpha = 0;

    // Data-file selector: the listed files (index 0 first), the selection and the
    // import's chosen path. data_file_names hold the base names (the listed name
    // without its last four characters), data_file_listed_names the names as they
    // exist in the folder (so "FOO.DAT" opens by its real spelling).
    std::array<std::string, 2001> data_file_names{}, data_file_listed_names{};
    std::array<int, 2001> data_file_has_log{};  // -1 when a datalog of the same base name exists
    int data_file_count = 0;
    int selector_rows = 0, selector_index = 0, selector_first = 0;
    int selector_row = 0, selector_column = 0;
    int scroll_up_steps = 0, scroll_down_steps = 0;
    std::string dialog_file_path, dialog_file_name;
    unsigned long own_window_handle = 0;
    // The chosen file's datalog: has_datalog -1 when there is one, and its name.
    int has_datalog = 0;
    std::string datalog_file_name;

    // The update status line: the date of the last update check ("mm-dd-yyyy"
    // or "Never", saved with the session options), the months and years it
    // compares, and the flag that makes the selector start a check by itself.
    std::string last_update_check;
    float update_check_month = 0, update_check_day = 0, update_check_year = 0;
    float current_month = 0, current_year = 0;
    int update_check_overdue = 0;

    // Directory listing: slot 0 empty, slots 1..n the listed names.
    std::array<std::string, 1000> listing_names{};
    int16_t listing_cursor = 0;
    int16_t listing_count = 0;
};

extern ShellState g_shell;

// Wipe every subsystem's state (one fresh value per subsystem).
void prog_clear_variables();

// The restart point up to the palette: wipe, clipboard emptied, message timer
// created switched off, work tables and defaults.
void restart_point_reset();

// The defaults every restart sets (the datalog fault texts are the defaults
// of its state).
void set_defaults();

// Handler of the 5-second message timer: ends the message box.
void on_message_timer();
