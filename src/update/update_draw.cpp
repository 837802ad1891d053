// The update panel with its opening animation, the two status lamps and the
// timed progress bar.
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "ui/ui_state.h"
#include "update/update.h"

namespace {

struct Lamp {
    int cx, cy;          // ring centre, also the cross centre
    int tick_x, tick_y;  // tick start
};
constexpr Lamp kLamps[2] = {{506, 245, 499, 247}, {506, 280, 499, 283}};

constexpr int kBarLeft = 210, kBarRight = 990, kBarTop = 410, kBarRows = 31;
constexpr float kBarStep = 0.00128f;

}  // namespace

void draw_update_panel() {
    const plat::Color charcoal = g_ui.colour_charcoal;
    for (int pass = 0; pass < 10; ++pass) {
        for (int k = 0; k < 46; ++k) {
            const int y = 163 + pass + 10 * k;
            plat::line(103, y, 1097, y, charcoal);
        }
        plat::delay(0.05 * g_update_wait_scale);
        plat::present();
    }
    plat::delay(0.05 * g_update_wait_scale);
    plat::box(100, 160, 1100, 630, charcoal, true);
    plat::box(102, 162, 1098, 205, g_ui.colour_panel, true);
    plat::box(100, 160, 1100, 630, g_ui.colour_highlight);
    plat::box(102, 162, 1098, 628, g_ui.colour_highlight);
}

void draw_update_lamp(int lamp_number, bool lamp_passed) {
    if (lamp_number < 1 || lamp_number > 2) return;
    const Lamp& lamp = kLamps[lamp_number - 1];
    plat::circle(lamp.cx, lamp.cy, 15, lamp_passed ? g_ui.colour_key_green : g_ui.colour_red);
    const plat::Color white = g_ui.colour_white;
    if (lamp_passed) {
        plat::pset(lamp.tick_x, lamp.tick_y, white);
        plat::draw("f4e10", white);
    } else {
        plat::pset(lamp.cx, lamp.cy, white);
        plat::draw("Nf6NE6NH6NG6", white);
    }
}

void draw_update_progress_frame() {
    plat::box(kBarLeft - 2, kBarTop - 2, kBarRight + 2, kBarTop + kBarRows + 1, g_ui.colour_highlight);
    plat::box(kBarLeft, kBarTop, kBarRight, kBarTop + kBarRows - 1, g_ui.colour_panel, true);
}

void sweep_update_progress(float first_fraction, float last_fraction, double step_wait) {
    for (float f = first_fraction; !(f > last_fraction); f = f + kBarStep) {
        const double fill_end = kBarLeft + (kBarRight - kBarLeft) * double(f);
        for (int r = 0; r < kBarRows; ++r)
            plat::line(kBarLeft, kBarTop + r, fill_end, kBarTop + r, plat::rgb(0, 240 - 5 * r, 0));
        plat::present();
        plat::delay(step_wait * g_update_wait_scale);
    }
}

void mark_update_progress_failed() {
    for (int r = 0; r < kBarRows; ++r)
        plat::line(kBarLeft, kBarTop + r, kBarRight, kBarTop + r, plat::rgb(240 - 5 * r, 0, 0));
}
