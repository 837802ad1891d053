/*
 * Draws the clone menu's panel with a blue gradient inside highlight frames, then waits for one
 * key and passes it to apply_clone_choice.
 */
#include "datafile/clone_menu.h"

#include "datafile/datafile.h"
#include "platform/canvas.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/ui_state.h"

void draw_clone_menu() {
    const UiState& s = g_ui;
    const plat::Overlay over(329, 472);
    plat::box(352, 330, 838, 471, s.colour_black);
    // Blue rises by one per scan line, from 40 at y 331 to 179 at y 470.
    for (int y = 331; y <= 470; ++y) plat::line(353, y, 837, y, plat::rgb(0, 0, y - 331 + 40));
    plat::box(351, 329, 839, 472, s.colour_highlight);
    plat::box(353, 331, 837, 470, s.colour_highlight);
    plat::color(s.colour_white);
    plat::locate(26, 49);
    plat::print(clone_menu_caption());
    for (int key = 0; key <= 4; ++key) {
        plat::locate(28 + key, 53);
        plat::print(clone_menu_line(key));
    }
}

bool run_clone_menu() {
    draw_clone_menu();
    plat::present();
    // Only a key pressed after the menu is shown counts.
    plat::clear_keys();
    plat::wait_key();
    const plat::Key k = plat::inkey();
    // Extended keys and an empty read return false before the code is narrowed to a char.
    return !k.extended() && !k.none() && apply_clone_choice(char(k.code));
}
