#include "shell/title_screen.h"

#include <string>

#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "shell/start_up.h"
#include "update/update.h"
#include "update/update_status.h"

namespace {

// "[" key "]text" with the brackets and text in one colour and the key in another.
void key_hint(int row, int col, const char* key, const char* text, plat::Color key_colour,
              plat::Color text_colour) {
    plat::locate(row, col);
    plat::color(text_colour);
    plat::print("[");
    plat::color(key_colour);
    plat::print(key);
    plat::color(text_colour);
    plat::print(text);
}

}  // namespace

void show_title_screen() {
    ShellState& s = g_shell;
    plat::set_error_location(kLocStartScreen);
    plat::font_select(32);  // a font set that failed to load stops here
    plat::color(s.colour_white);
    plat::locate(2, 28);
    plat::print("Quorvane");
    s.program_version_text = "32.5";

    plat::font_select(16);
    plat::color(s.colour_text);
    plat::locate(6, 35);
    plat::print("Intelligent Tuning Software for RX7 APEXi PFC v" + s.program_version_text);
    s.program_version = float(plat::text_number(s.program_version_text));
    plat::color(s.colour_highlight);

    plat::box(100, 680, 1100, 750, s.colour_background, true);
    plat::box(100, 680, 1100, 700, s.colour_panel, true);
    plat::font_select(12);
    plat::color(s.colour_text_dim);
    plat::box(100, 655, 1100, 680, s.colour_background, true);

    plat::locate(56, 18);
    plat::print(kToolsCaption);
    key_hint(56, 51, "A", "] Injector planner", s.colour_key_green, s.colour_text_dim);
    key_hint(56, 78, "B", "] MAPsens data converter", s.colour_key_green, s.colour_text_dim);
    key_hint(56, 107, "C", "] MAP sensor full calibration tool", s.colour_key_green, s.colour_text_dim);

    draw_update_status();

    key_hint(58, 78, "V", "] View User Manual", s.colour_highlight, s.colour_text_dim);
    key_hint(58, 18, "H", "] Revision history log", s.colour_highlight, s.colour_text_dim);
    key_hint(58, 51, "E", "] Edit target map", s.colour_highlight, s.colour_text_dim);

    plat::color(s.colour_grey_100);
    plat::locate(60, 18);
    plat::print("Disclaimer:  We did our best to ensure that this software is totally safe. Unlike other "
                "ECU file editors, the user cannot manually enter");
    plat::locate(61, 18);
    plat::print("damaging parameters, and all recommended tweaks have to be individually confirmed by the "
                "user. However, by using this software you agree");
    plat::locate(62, 18);
    plat::print("to assume all responsibility for any damage that might result from direct or indirect use "
                "of this program.");

    plat::present();
    finish_program_update();
}

void finish_program_update() {
    if (!plat::file_exists(kProgramBackupFile)) return;
    // Deleting the backup never stops the start: a failure leaves it for the next one.
    plat::remove_file(plat::resolve_case(kProgramBackupFile));
    plat::font_select(22);
    check_for_updates(g_shell.program_version);
    show_revision_history();
}
