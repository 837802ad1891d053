/*
 * Draws the title screen from top to bottom: title and version, the bottom panel's tool keys, the
 * update status line and the disclaimer. It then shows the frame and, when an update left its
 * backup file, completes that update. The version text is reset from the constant on every showing
 * and parsed into program_version. finish_program_update passes that number to check_for_updates,
 * so the version must be set before it runs.
 */
#include "shell/title_screen.h"

#include <string>

#include "platform/canvas.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/error_locations.h"
#include "ui/key_hint.h"
#include "ui/message_box.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "update/update.h"
#include "update/update_status.h"

namespace {

// A hint of the bottom panel at (row, col).
void panel_hint(int row, int col, const char* key, const char* text, plat::Color key_colour) {
    // The hint prints at the text cursor, so the cursor is placed first; the brackets and label
    // are always dim, whatever the key colour.
    plat::locate(row, col);
    print_key_hint(key, text, key_colour, g_ui.colour_text_dim);
}

}  // namespace

void show_title_screen() {
    ShellState& s = g_shell;
    plat::set_error_location(kLocStartScreen);
    plat::font_select(32);  // a font set that failed to load stops here
    plat::color(g_ui.colour_white);
    plat::locate(2, 28);
    plat::print("Quorvane");
    s.program_version_text = kProgramVersionText;

    plat::font_select(16);
    plat::color(g_ui.colour_text);
    plat::locate(6, 35);
    plat::print("Intelligent Tuning Software for RX7 APEXi PFC v" + s.program_version_text);
    // The number is parsed from the text that was just printed, so the shown version and the one
    // the update check uses cannot differ.
    s.program_version = float(plat::text_number(s.program_version_text));
    plat::color(g_ui.colour_highlight);

    plat::box(100, 680, 1100, 750, g_ui.colour_background, true);
    plat::box(100, 680, 1100, 700, g_ui.colour_panel, true);
    plat::font_select(12);
    plat::color(g_ui.colour_text_dim);
    plat::box(100, 655, 1100, 680, g_ui.colour_background, true);

    plat::locate(56, 18);
    plat::print(kToolsCaption);
    panel_hint(56, 51, "A", "] Injector planner", g_ui.colour_key_green);
    panel_hint(56, 78, "B", "] MAPsens data converter", g_ui.colour_key_green);
    panel_hint(56, 107, "C", "] MAP sensor full calibration tool", g_ui.colour_key_green);

    draw_update_status();

    panel_hint(58, 78, "V", "] View User Manual", g_ui.colour_highlight);
    panel_hint(58, 18, "H", "] Revision history log", g_ui.colour_highlight);
    panel_hint(58, 51, "E", "] Edit target map", g_ui.colour_highlight);

    plat::color(g_ui.colour_grey_100);
    plat::locate(60, 18);
    plat::print("Disclaimer:  We did our best to ensure that this software is totally safe. Unlike other "
                "ECU file editors, the user cannot manually enter");
    plat::locate(61, 18);
    plat::print("damaging parameters, and all recommended tweaks have to be individually confirmed by the "
                "user. However, by using this software you agree");
    plat::locate(62, 18);
    plat::print("to assume all responsibility for any damage that might result from direct or indirect use "
                "of this program.");

    // The frame is shown before the update is finished, so the title stays on screen while the
    // update check and the revision history run.
    plat::present();
    finish_program_update();
}

void show_earlier_version_restored() {
    plat::font_select(14);
    g_ui.message_text = kEarlierVersionRestoredNotice;
    draw_notice_box(false);
    plat::present();
    play_alert_sound();
    // Keys are cleared before the wait so an earlier press cannot dismiss the notice unseen, and
    // after it so the dismissing key does not reach the next screen.
    plat::clear_keys();
    plat::wait_key();
    plat::clear_keys();
}

void finish_program_update() {
    // The function returns here on every start that did not follow an update.
    if (!plat::file_exists(kProgramBackupFile)) return;
    // Deleting the backup never stops the start: a failure leaves it for the next one.
    plat::remove_file(plat::resolve_case(kProgramBackupFile));
    plat::font_select(22);
    check_for_updates(g_shell.program_version);
    show_revision_history();
}
