/*
 * Shared drawing and sound helpers built on the palette in g_ui. The title bar draws in two
 * passes, boxes then name, and the name's colour depends on whether the file or its car
 * configuration came from this program. Text helpers leave the colour white afterwards, and the
 * clipboard badge restores font 14, so callers get a known state back.
 */
#include "ui/screen_helpers.h"

#include <string>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "ui/ui_state.h"

namespace {

// A car configuration written by this program: "~" third, then two cells coded from 48 up.
bool car_config_from_us(const std::string& t) {
    // Cells 3 and 4 must code 48 or more, "0" and up in ASCII; for example "ab~12" passes, "ab~1 "
    // does not.
    return t.size() >= 5 && t[2] == '~' && static_cast<unsigned char>(t[3]) > 47 &&
           static_cast<unsigned char>(t[4]) > 47;
}

void play_unless_busy(int sound) {
    // A handle of 0 marks a missing sound and is never played.
    if (sound != 0 && !plat::sound_is_playing(sound)) plat::sound_play(sound);
}

}  // namespace

void draw_title_bar(const TitleBar& bar) {
    draw_title_boxes(bar);
    draw_title_name(bar);
}

void draw_title_boxes(const TitleBar& bar) {
    const UiState& s = g_ui;
    plat::color(plat::color_fg(), s.colour_background);
    plat::cls(s.colour_background);
    // The picture is drawn only when it was loaded, so a failed decode is never drawn.
    if (s.background_image_open) plat::image_put_stretched(s.background_image);

    plat::box(15, 10, 300, 70, s.colour_panel, true);
    plat::box(15, 38, 300, 60, s.colour_grey_80, true);
    // Outline drawn after the fills so the grey stripe does not cover it.
    plat::box(15, 10, 300, 70, s.colour_highlight);

    plat::box(310, 10, 1185, 70, s.colour_panel, true);
    // The right box gets its grey stripe only when findings are shown.
    if (bar.findings_stripe)
        plat::box(310, 38, 1185, 60, s.colour_grey_80, true);
    plat::box(310, 10, 1185, 70, s.colour_highlight);
    plat::box(1112, 12, 1183, 30, s.colour_blue, true);
}

void draw_title_name(const TitleBar& bar) {
    const UiState& s = g_ui;
    plat::color(s.colour_white);
    plat::locate(2, s.grid_column_origin);
    plat::print("Dat file");
    const bool star = bar.unsaved_changes;
    if (star) {
        plat::color(s.colour_green);
        plat::print("*");
        plat::color(s.colour_white);
    }
    plat::print(": ");

    const std::string& file = bar.data_file_name;
    // For example "~run.dat" is ours by its name alone, whatever its car configuration.
    const bool ours = (!file.empty() && file[0] == '~') || car_config_from_us(bar.car_config_text);
    plat::color(ours ? s.colour_yellow : s.colour_white);
    // Drops the last four characters, the ".dat"; a name of four characters or fewer prints
    // nothing.
    std::string name = file.size() > 4 ? file.substr(0, file.size() - 4) : std::string();
    // The "*" takes one cell, so the name gets 23 instead of 24.
    const size_t room = star ? 23 : 24;
    if (name.size() > room) name.resize(room);
    plat::print(name);
    plat::color(s.colour_white);
}

void print_on(const std::string& text, plat::Color fg, plat::Color bg) {
    plat::color(fg, bg);
    // Fill mode is on only while this text prints, then switched off again.
    plat::print_fill(true);
    plat::print(text);
    plat::print_fill(false);
    plat::color(g_ui.colour_white);
}

void draw_swap_icon(double x, double y) {
    const UiState& s = g_ui;
    plat::box(x, y, x + 40, y + 40, s.colour_panel_light, true);
    plat::box(x, y, x + 40, y + 40, s.colour_grey_80);

    plat::line(x + 15, y + 5, x + 35, y + 5, s.colour_light_blue);
    plat::line(x + 15, y + 5, x + 15, y + 35, s.colour_light_blue);
    plat::line(x + 15, y + 27, x + 17, y + 17, s.colour_light_blue);
    plat::line(x + 15, y + 27, x + 13, y + 17, s.colour_light_blue);

    plat::line(x + 25, y + 35, x + 5, y + 35, s.colour_red);
    plat::line(x + 25, y + 35, x + 25, y + 6, s.colour_red);
    plat::line(x + 25, y + 15, x + 23, y + 25, s.colour_red);
    plat::line(x + 25, y + 15, x + 27, y + 25, s.colour_red);
}

void play_alert_sound() { play_unless_busy(g_ui.alert_sound); }

void play_success_sound() { play_unless_busy(g_ui.success_sound); }

void draw_clipboard_badge(const std::string& label, bool tweak_view) {
    if (label.empty() || tweak_view) return;
    const UiState& s = g_ui;
    // Badge text uses font 10; font 14 is selected again afterwards.
    plat::font_select(10);
    plat::color(s.colour_text);
    plat::box(1112, 32, 1183, 58, s.colour_key_box, true);
    plat::print_at(1120, 33, "Clipboard");
    plat::print_at(1120, 46, label);
    plat::box(1114, 44, 1181, 57, s.colour_key_green);
    plat::font_select(14);
    plat::color(s.colour_white);
}

void wipe_in_panel(double pass_delay) {
    for (int k = 0; k <= 9; ++k) {
        // Pass k draws rows 163+k to 613+k every 10 pixels; after passes 0 to 9 every row from 163
        // to 622 is filled.
        for (int y = 163 + k; y <= 613 + k; y += 10) plat::line(103, y, 1097, y, g_ui.colour_panel_light);
        // The delay comes before each present, so every pass waits before it shows.
        plat::delay(pass_delay);
        plat::present();
    }
    plat::delay(pass_delay);
}

void draw_wide_progress_bar(float fraction) {
    const UiState& s = g_ui;
    plat::box(15, 74, 1185, 90, s.colour_black, true);
    plat::box(15, 74, 1185, 90, s.colour_highlight);
    plat::font_select(12);
    plat::color(s.colour_text);
    plat::print_at(23, 77, "Progress:");
    plat::font_select(14);
    plat::color(s.colour_white);
    plat::box(92, 80, 1179, 84, s.colour_grey_80, true);
    // Fraction 0 ends at x 95 and fraction 1 at 1179, the track's right edge.
    const double end = 95 + double(fraction) * 1084;
    // Five rows shade from green 240 down to 120 in steps of 30.
    for (int i = 0; i <= 4; ++i) plat::line(92, 80 + i, end, 80 + i, plat::rgb(0, 240 - 30 * i, 0));
}
