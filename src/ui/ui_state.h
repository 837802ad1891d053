// What every screen draws with: the message box with its 5-second timer, the
// palette and the grid origins of the page text, and the background picture
// and the two sounds of the program.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/canvas.h"
#include "platform/image.h"

struct UiState {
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
};

extern UiState g_ui;
