/*
 * Fills the shared UiState with the program's colours, background picture, sounds and fonts, and
 * frees them again. set_palette walks one table in order, so the two copy entries read colours
 * already set above them. The series and state routines write fixed colours, names and grid
 * origins. Release routines close sounds only when their handle is non-zero, then zero both, so a
 * second release closes nothing.
 */
#include "ui/palette.h"

#include <cstdint>
#include <utility>

#include "platform/files.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "ui/ui_state.h"

namespace {

// One colour of the palette: its own components, or a copy of a colour set before it.
struct PaletteEntry {
    // The UiState member this entry sets.
    plat::Color UiState::*colour;
    // Components used only when copy_of is null.
    uint8_t r, g, b;
    // When set, the entry takes this member's current value and ignores r, g, b; it must point at
    // a colour placed earlier in kPalette.
    plat::Color UiState::*copy_of;
};

// Order matters: colour_blue_alt follows colour_blue and colour_violet_alt follows colour_violet,
// so each copy reads a colour already set.
constexpr PaletteEntry kPalette[] = {
    {&UiState::colour_charcoal, 33, 33, 33, nullptr},
    {&UiState::colour_white, 255, 255, 255, nullptr},
    {&UiState::colour_black, 0, 0, 0, nullptr},
    {&UiState::colour_panel, 40, 40, 40, nullptr},
    {&UiState::colour_panel_light, 46, 46, 46, nullptr},
    {&UiState::colour_key_box, 60, 60, 60, nullptr},
    {&UiState::colour_grey_80, 80, 80, 80, nullptr},
    {&UiState::colour_grey_100, 100, 100, 100, nullptr},
    {&UiState::colour_grey_150, 150, 150, 150, nullptr},
    {&UiState::colour_grey_50, 50, 50, 50, nullptr},
    {&UiState::colour_green, 0, 255, 0, nullptr},
    {&UiState::colour_key_green, 0, 183, 0, nullptr},
    {&UiState::colour_green_190, 0, 190, 0, nullptr},
    {&UiState::colour_highlight, 28, 183, 227, nullptr},
    {&UiState::colour_red, 255, 0, 0, nullptr},
    {&UiState::colour_fault_red, 172, 0, 0, nullptr},
    {&UiState::colour_text, 220, 220, 220, nullptr},
    {&UiState::colour_text_dim, 180, 180, 180, nullptr},
    {&UiState::colour_blue, 0, 100, 255, nullptr},
    {&UiState::colour_blue_dark, 50, 50, 200, nullptr},
    {&UiState::colour_yellow, 255, 255, 50, nullptr},
    {&UiState::colour_light_blue, 50, 133, 255, nullptr},
    {&UiState::colour_blue_alt, 0, 0, 0, &UiState::colour_blue},
    {&UiState::colour_background, 30, 30, 30, nullptr},
    {&UiState::colour_khaki, 210, 210, 130, nullptr},
    {&UiState::colour_navy, 0, 0, 100, nullptr},
    {&UiState::colour_navy_dark, 0, 0, 50, nullptr},
    {&UiState::colour_purple, 120, 0, 120, nullptr},
    {&UiState::colour_violet, 82, 7, 145, nullptr},
    {&UiState::colour_pink, 240, 80, 240, nullptr},
    {&UiState::colour_magenta, 192, 0, 192, nullptr},
    {&UiState::colour_slate, 49, 53, 86, nullptr},
    {&UiState::colour_slate_dark, 27, 31, 68, nullptr},
    {&UiState::colour_sky, 57, 170, 215, nullptr},
    {&UiState::colour_emerald, 12, 183, 84, nullptr},
    {&UiState::colour_lime, 164, 235, 0, nullptr},
    {&UiState::colour_silver, 192, 192, 192, nullptr},
    {&UiState::colour_off_white, 247, 247, 247, nullptr},
    {&UiState::colour_orange, 255, 155, 67, nullptr},
    {&UiState::colour_violet_alt, 0, 0, 0, &UiState::colour_violet},
    {&UiState::colour_teal_dark, 0, 64, 64, nullptr},
    {&UiState::colour_teal, 0, 95, 95, nullptr},
    {&UiState::colour_navy_mid, 0, 0, 150, nullptr},
    {&UiState::colour_green_dark, 0, 128, 0, nullptr},
    {&UiState::colour_maroon, 40, 0, 0, nullptr},
    {&UiState::colour_olive, 64, 64, 0, nullptr},
};
// Keeps the table at the 46 colours the header promises.
static_assert(sizeof(kPalette) / sizeof(kPalette[0]) == 46);

// One row per graph series, matching the 20 entries of UiState::series_colours.
constexpr uint8_t kSeries[20][3] = {
    {0, 204, 128},   {255, 0, 255},   {255, 255, 0},   {0, 255, 255},   {70, 177, 252},
    {183, 245, 161}, {4, 184, 144},   {90, 90, 255},   {0, 204, 255},   {204, 255, 255},
    {255, 133, 25},  {255, 0, 0},     {153, 204, 255}, {255, 153, 204}, {225, 246, 142},
    {255, 204, 153}, {51, 102, 255},  {51, 204, 204},  {153, 204, 0},   {255, 204, 0},
};

}  // namespace

void set_palette() {
    // Pointer-to-member access writes each named field of the one global state.
    for (const PaletteEntry& e : kPalette)
        g_ui.*e.colour = e.copy_of ? g_ui.*e.copy_of : plat::rgb(e.r, e.g, e.b);
}

void load_background_picture() {
    // Foreground unchanged, background set to the picture's backdrop colour before clearing.
    plat::color(plat::color_fg(), g_ui.colour_background);
    plat::cls(g_ui.colour_background);
    // A picture that does not decode is left out as a missing one is.
    if (plat::file_exists(plat::native_path(kBackgroundPicturePath))) {
        // Existence is tested on the native path, but loading uses its case-resolved form.
        plat::Image picture = plat::image_load(plat::resolve_case(plat::native_path(kBackgroundPicturePath)));
        // An image that fails to decode leaves background_image_open false, so nothing later tries
        // to draw it.
        if (picture.valid()) {
            g_ui.background_image = std::move(picture);
            g_ui.background_image_open = true;
            plat::image_put_stretched(g_ui.background_image);
        }
    }
    // Shows the frame whether or not a picture was drawn.
    plat::present();
}

void open_program_sounds() {
    const std::string alert = plat::native_path(kAlertSoundPath);
    // A missing file leaves the handle at its prior value, 0 from UiState's defaults.
    if (plat::file_exists(alert)) g_ui.alert_sound = plat::sound_open(plat::resolve_case(alert));
    const std::string success = plat::native_path(kSuccessSoundPath);
    if (plat::file_exists(success)) g_ui.success_sound = plat::sound_open(plat::resolve_case(success));
}

void load_font_set() {
    // The result is not tested here: selecting a font of a failed set raises 258.
    plat::fonts_load(plat::resolve_case(plat::native_path(kFontPath)));
}

void release_program_resources() {
    UiState& s = g_ui;
    // The built-in font is selected first so no freed font stays selected.
    plat::font_select(plat::kFontBuiltin);
    plat::fonts_free();
    s.background_image = {};
    s.background_image_open = false;
    plat::image_cache_clear();
    if (s.alert_sound != 0) plat::sound_close(s.alert_sound);
    if (s.success_sound != 0) plat::sound_close(s.success_sound);
    // Zeroing both handles keeps later play or close calls from using closed sounds.
    s.alert_sound = s.success_sound = 0;
}

void release_background_picture() {
    // Returns at once when no picture was opened, so calling it twice is harmless.
    if (!g_ui.background_image_open) return;
    g_ui.background_image = {};
    g_ui.background_image_open = false;
}

void set_series_colours() {
    // Loops over the 20 series colours; kSeries has exactly 20 rows, so every index is in range.
    for (size_t i = 0; i < g_ui.series_colours.size(); ++i)
        g_ui.series_colours[i] = plat::rgb(kSeries[i][0], kSeries[i][1], kSeries[i][2]);
}

void set_state_colours() {
    g_ui.page_marker_colour = g_ui.colour_panel;
    // Index 0, 1, 2 line up with the names "Fault", "Ready", "Masked" set below.
    g_ui.page_state_colours = {g_ui.colour_fault_red, plat::rgb(0, 120, 0), plat::rgb(0, 80, 0)};
    g_ui.current_page_marker_colour = plat::rgb(11, 89, 111);
    g_ui.finding_status_colours = {g_ui.colour_fault_red, plat::rgb(0, 120, 0), plat::rgb(0, 80, 0)};
    g_ui.finding_status_names = {"Fault", "Ready", "Masked"};
    g_ui.grid_top_row = 9;
    g_ui.grid_row_origin = 12;
    g_ui.grid_column_origin = 4;
}
