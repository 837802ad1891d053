/*
 * Draws the program's centred boxes. box_geometry derives each box's edges and text column from
 * the message length. The draw routines paint the shading, two highlight outlines and
 * g_ui.message_text, then clear that text. A message box restarts the timer, whose handler clears
 * the text and leaves char(255) as the timer key. confirm draws a blue notice and waits for one
 * key.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <cstdint>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"

namespace {

double clamp_x(double x) {
    // Before the canvas has a width, the 1200-pixel layout is assumed.
    const double right = plat::canvas().width > 0 ? plat::canvas().width - 1 : 1199;
    return std::clamp(x, 0.0, right);
}

BoxGeometry box_geometry(size_t length, double shade_l, double shade_r, double outer_l,
                         double outer_r, double inner_l, double inner_r, double fill_l,
                         double fill_r, double column) {
    // Each edge moves out by 8 pixels per character. For a length of 10, h = 5, so the message box
    // fill runs from 601 - 64 = 537 to 615 + 48 = 663, and the text starts at column 76 - 5 = 71.
    const double h = double(length) / 2;
    BoxGeometry g;
    g.fill_x1 = clamp_x(fill_l - (h + 3) * 8);
    g.fill_x2 = clamp_x(fill_r + (h + 1) * 8);
    g.shade_x1 = clamp_x(shade_l - (h + 3) * 8);
    g.shade_x2 = clamp_x(shade_r + (h + 1) * 8);
    g.outer_x1 = clamp_x(outer_l - (h + 3) * 8);
    g.outer_x2 = clamp_x(outer_r + (h + 1) * 8);
    g.inner_x1 = clamp_x(inner_l - (h + 3) * 8);
    g.inner_x2 = clamp_x(inner_r + (h + 1) * 8);
    g.text_col = int(std::max<int64_t>(1, plat::round_even(column - h)));
    const int columns = (plat::canvas().width > 0 ? plat::canvas().width : 1200) / 8;
    // A long message is cut at the right edge of the canvas, not wrapped; with 150 columns and
    // text_col 71, at most 80 characters print.
    g.text_chars = std::min(length, size_t(std::max(0, columns - g.text_col + 1)));
    return g;
}

}  // namespace

BoxGeometry message_box_geometry(size_t length) {
    return box_geometry(length, 606, 610, 606, 610, 608, 608, 601, 615, 76);
}

BoxGeometry confirmation_box_geometry(size_t length) {
    return box_geometry(length, 602, 598, 600, 600, 602, 598, 602, 598, 75);
}

BoxGeometry congratulations_box_geometry(size_t length) {
    return box_geometry(length, 592, 600, 592, 600, 594, 598, 592, 600, 75);
}

void show_message_box() {
    UiState& s = g_ui;
    const plat::Overlay over(329, 384);
    const BoxGeometry g = message_box_geometry(s.message_text.size());
    plat::set_blend(false);
    plat::box(g.fill_x1, 329, g.fill_x2, 384, plat::rgba(50, 50, 50, 180), true);
    plat::set_blend(true);
    // Each row's grey level is its offset from 334, so the shading runs from black at the top to
    // 45 at the bottom.
    for (int y = 334; y <= 379; ++y) plat::line(g.shade_x1, y, g.shade_x2, y, plat::rgb(y - 334, y - 334, y - 334));
    plat::box(g.outer_x1, 334, g.outer_x2, 379, s.colour_highlight);
    plat::box(g.inner_x1, 336, g.inner_x2, 377, s.colour_highlight);
    print_box_message(g);
}

void print_box_message(const BoxGeometry& g) {
    UiState& s = g_ui;
    plat::color(s.colour_text);
    plat::locate(26, g.text_col);
    plat::print(s.message_text.substr(0, g.text_chars));
    plat::color(s.colour_white);
    s.message_text.clear();
    // The timer is switched off and on again for each message, so its handler clears this message
    // rather than following an earlier timer.
    plat::timer_off();
    plat::timer_on();
}

void draw_notice_box(bool blue) {
    UiState& s = g_ui;
    const plat::Overlay over(334, 379);
    const BoxGeometry g = confirmation_box_geometry(s.message_text.size());
    for (int y = 336; y <= 377; ++y) {
        // Over rows 336 to 377 one channel rises from 40 to 163 in steps of 3: blue for a
        // question, red for a notice.
        const int shade = 40 + 3 * (y - 336);
        plat::line(g.shade_x1, y, g.shade_x2, y, blue ? plat::rgb(0, 0, shade) : plat::rgb(shade, 0, 0));
    }
    plat::box(g.outer_x1, 334, g.outer_x2, 379, s.colour_highlight);
    plat::box(g.inner_x1, 336, g.inner_x2, 377, s.colour_highlight);
    plat::color(s.colour_white);
    plat::locate(26, g.text_col);
    plat::print(s.message_text.substr(0, g.text_chars));
    s.message_text.clear();
}

bool confirm(const std::string& question) {
    // Asked while a frame is being drawn, the question shows over the last full one.
    const plat::LastFullFrameShown backdrop;
    plat::timer_off();
    g_ui.message_text = question;
    draw_notice_box(true);
    plat::present();
    play_alert_sound();
    // A key already waiting answers at once; otherwise the call waits for one key. Only Y or y
    // means yes, and any other key is a no.
    plat::Key k = plat::inkey();
    if (k.none()) {
        plat::wait_key();
        k = plat::inkey();
    }
    return k.upper() == plat::Key::ch('Y');
}

void on_message_timer() {
    g_ui.timer_key = std::string(1, char(255));
    plat::timer_off();
    g_ui.message_text.clear();
}
