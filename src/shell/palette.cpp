/*
 * Sets the shell's colours and opens its start-up resources. set_palette writes each named colour
 * field of g_shell from the kPalette table through pointers to members. set_series_colours and
 * set_state_colours then set the chart and state colours, and set_state_colours reads colour_panel
 * and colour_fault_red, so it must run after set_palette. The loaders open the background picture,
 * the two sounds and the font set, and the picture and sounds are opened only when their files
 * exist.
 */
#include "shell/palette.h"

#include <cstdint>

#include "platform/files.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "shell/shell_state.h"

namespace {

// One colour of the palette: its own components, or a copy of a colour set before it.
struct PaletteEntry {
    // The ShellState field this entry writes.
    plat::Color ShellState::*colour;
    // The entry's own components, used only when copy_of is null.
    uint8_t r, g, b;
    // When not null, the field whose value is copied instead of r, g, b. It must name a colour set
    // by an earlier entry, since the table is applied in order: colour_blue_alt copies colour_blue
    // (0, 100, 255), which comes four entries before it.
    plat::Color ShellState::*copy_of;
};

constexpr PaletteEntry kPalette[] = {
    {&ShellState::colour_charcoal, 33, 33, 33, nullptr},
    {&ShellState::colour_white, 255, 255, 255, nullptr},
    {&ShellState::colour_black, 0, 0, 0, nullptr},
    {&ShellState::colour_panel, 40, 40, 40, nullptr},
    {&ShellState::colour_panel_light, 46, 46, 46, nullptr},
    {&ShellState::colour_key_box, 60, 60, 60, nullptr},
    {&ShellState::colour_grey_80, 80, 80, 80, nullptr},
    {&ShellState::colour_grey_100, 100, 100, 100, nullptr},
    {&ShellState::colour_grey_150, 150, 150, 150, nullptr},
    {&ShellState::colour_grey_50, 50, 50, 50, nullptr},
    {&ShellState::colour_green, 0, 255, 0, nullptr},
    {&ShellState::colour_key_green, 0, 183, 0, nullptr},
    {&ShellState::colour_green_190, 0, 190, 0, nullptr},
    {&ShellState::colour_highlight, 28, 183, 227, nullptr},
    {&ShellState::colour_red, 255, 0, 0, nullptr},
    {&ShellState::colour_fault_red, 172, 0, 0, nullptr},
    {&ShellState::colour_text, 220, 220, 220, nullptr},
    {&ShellState::colour_text_dim, 180, 180, 180, nullptr},
    {&ShellState::colour_blue, 0, 100, 255, nullptr},
    {&ShellState::colour_blue_dark, 50, 50, 200, nullptr},
    {&ShellState::colour_yellow, 255, 255, 50, nullptr},
    {&ShellState::colour_light_blue, 50, 133, 255, nullptr},
    {&ShellState::colour_blue_alt, 0, 0, 0, &ShellState::colour_blue},
    {&ShellState::colour_background, 30, 30, 30, nullptr},
    {&ShellState::colour_khaki, 210, 210, 130, nullptr},
    {&ShellState::colour_navy, 0, 0, 100, nullptr},
    {&ShellState::colour_navy_dark, 0, 0, 50, nullptr},
    {&ShellState::colour_purple, 120, 0, 120, nullptr},
    {&ShellState::colour_violet, 82, 7, 145, nullptr},
    {&ShellState::colour_pink, 240, 80, 240, nullptr},
    {&ShellState::colour_magenta, 192, 0, 192, nullptr},
    {&ShellState::colour_slate, 49, 53, 86, nullptr},
    {&ShellState::colour_slate_dark, 27, 31, 68, nullptr},
    {&ShellState::colour_sky, 57, 170, 215, nullptr},
    {&ShellState::colour_emerald, 12, 183, 84, nullptr},
    {&ShellState::colour_lime, 164, 235, 0, nullptr},
    {&ShellState::colour_silver, 192, 192, 192, nullptr},
    {&ShellState::colour_off_white, 247, 247, 247, nullptr},
    {&ShellState::colour_orange, 255, 155, 67, nullptr},
    {&ShellState::colour_violet_alt, 0, 0, 0, &ShellState::colour_violet},
    {&ShellState::colour_teal_dark, 0, 64, 64, nullptr},
    {&ShellState::colour_teal, 0, 95, 95, nullptr},
    {&ShellState::colour_navy_mid, 0, 0, 150, nullptr},
    {&ShellState::colour_green_dark, 0, 128, 0, nullptr},
    {&ShellState::colour_maroon, 40, 0, 0, nullptr},
    {&ShellState::colour_olive, 64, 64, 0, nullptr},
};
// A colour added to or removed from the table without changing this count fails the build.
static_assert(sizeof(kPalette) / sizeof(kPalette[0]) == 46);

// One row per chart series, in series order; set_series_colours reads row i for series_colours[i],
// so series_colours must not hold more than 20 entries.
constexpr uint8_t kSeries[20][3] = {
    {0, 204, 128},   {255, 0, 255},   {255, 255, 0},   {0, 255, 255},   {70, 177, 252},
    {183, 245, 161}, {4, 184, 144},   {90, 90, 255},   {0, 204, 255},   {204, 255, 255},
    {255, 133, 25},  {255, 0, 0},     {153, 204, 255}, {255, 153, 204}, {225, 246, 142},
    {255, 204, 153}, {51, 102, 255},  {51, 204, 204},  {153, 204, 0},   {255, 204, 0},
};

}  // namespace

void set_palette() {
    // Applied in table order, which is what makes each copy_of see a colour already set.
    for (const PaletteEntry& e : kPalette)
        g_shell.*e.colour = e.copy_of ? g_shell.*e.copy_of : plat::rgb(e.r, e.g, e.b);
}

void load_background_picture() {
    // The screen is cleared to the background colour first, so without a picture the plain
    // background still shows.
    plat::color(plat::color_fg(), g_shell.colour_background);
    plat::cls(g_shell.colour_background);
    if (plat::file_exists(plat::native_path(kBackgroundPicturePath))) {
        // The file is tested by its native path but loaded by its case-resolved spelling, so a
        // file whose name on disk differs in case is still opened.
        g_shell.background_image = plat::image_load(plat::resolve_case(plat::native_path(kBackgroundPicturePath)));
        g_shell.background_image_open = true;
        plat::image_put_stretched(g_shell.background_image);
    }
    // Presents the frame whether or not a picture was drawn.
    plat::present();
}

void open_program_sounds() {
    const std::string alert = plat::native_path(kAlertSoundPath);
    // Each sound is optional: when its file is missing, its field is left as it was.
    if (plat::file_exists(alert)) g_shell.alert_sound = plat::sound_open(plat::resolve_case(alert));
    const std::string success = plat::native_path(kSuccessSoundPath);
    if (plat::file_exists(success)) g_shell.success_sound = plat::sound_open(plat::resolve_case(success));
}

void load_font_set() {
    // The result is not tested here: selecting a font of a failed set raises 258.
    plat::fonts_load(plat::resolve_case(plat::native_path(kFontPath)));
}

void set_series_colours() {
    // The index runs over series_colours, and each entry gets the row of the same number.
    for (size_t i = 0; i < g_shell.series_colours.size(); ++i)
        g_shell.series_colours[i] = plat::rgb(kSeries[i][0], kSeries[i][1], kSeries[i][2]);
}

void set_state_colours() {
    g_shell.page_marker_colour = g_shell.colour_panel;
    // page_state_colours and finding_status_colours hold the same three colours, and
    // finding_status_names gives their names in the same order: 0 Fault in colour_fault_red, 1
    // Ready, 2 Masked.
    g_shell.page_state_colours = {g_shell.colour_fault_red, plat::rgb(0, 120, 0), plat::rgb(0, 80, 0)};
    g_shell.current_page_marker_colour = plat::rgb(11, 89, 111);
    g_shell.finding_status_colours = {g_shell.colour_fault_red, plat::rgb(0, 120, 0), plat::rgb(0, 80, 0)};
    g_shell.finding_status_names = {"Fault", "Ready", "Masked"};
    g_shell.grid_top_row = 9;
    g_shell.grid_row_origin = 12;
    g_shell.grid_column_origin = 4;
}
