#include "shell/shut_down.h"

#include <cstdlib>
#include <filesystem>

#include "config/settings_files.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/screen_choice.h"
#include "shell/shell_state.h"
#include "ui/error_locations.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "update/update.h"

namespace {

[[noreturn]] void exit_process(int code) { std::exit(code); }

// Column that centres a text of n characters on the 150-column grid.
double centred_column(size_t n) { return 75 - double(n) / 2; }

void show_fatal_error(int code, int location) {
    // An error before the palette was set would draw in transparent colours.
    if (g_ui.colour_white == 0) set_palette();
    plat::font_select(plat::kFontBuiltin);

    g_ui.message_text = fatal_error_message(code);

    const double h = double(g_ui.message_text.size()) / 2;
    const plat::Overlay over(334, 409);
    plat::box(600 - (h + 3) * 8, 334, 600 + (h + 1) * 8, 409, g_ui.colour_fault_red, true);
    plat::box(600 - (h + 3) * 8, 334, 600 + (h + 1) * 8, 409, g_ui.colour_highlight);
    plat::box(602 - (h + 3) * 8, 336, 598 + (h + 1) * 8, 407, g_ui.colour_highlight);

    plat::color(g_ui.colour_white);
    plat::locate(26, centred_column(g_ui.message_text.size()));
    plat::print(g_ui.message_text);
    g_ui.message_text.clear();

    g_ui.message_text = "Error code:" + plat::number_text(code) + " -" + plat::number_text(location) +
                     "  Press Enter key to exit";
    plat::locate(28, centred_column(g_ui.message_text.size()));
    plat::print(g_ui.message_text);
    g_ui.message_text.clear();
    plat::present();
}

}  // namespace

EndProcessHook g_end_process = exit_process;
ExecProgramHook g_exec_program = plat::exec_program;

std::string fatal_error_message(int code) {
    if (code == 70 || code == 52) return "Your antivirus software is denying disk access to Quorvane";
    if (code == 258) return "Make sure that Quorvane application file is located inside Quorvane folder!";
    return "Quorvane has not been properly installed - read User Manual for help";
}

std::string error_log_text(const std::string& date, const std::string& time, int code,
                           int location) {
    return date + "\r\n" + time + "\r\n" + "Error code:" + plat::number_text(code) + " Location:" +
           plat::number_text(location) + "\r\n";
}

void handle_fatal_error(int code, int location) {
    g_shell.error_pending = code;
    g_shell.error_location = location;
    // Nothing here may fail a second time: a step that fails is skipped.
    try {
        show_fatal_error(code, location);
    } catch (...) {
    }
    try {
        // A folder that cannot take the file (the likely case after error 70) is ignored.
        plat::write_file_atomic(kErrorLogName,
                                error_log_text(plat::date_text(), plat::time_text(), code, location));
    } catch (...) {
    }
    try {
        // Keys typed before the error must not dismiss the message unseen.
        plat::clear_keys();
        for (;;) {
            plat::limit(50);
            if (plat::inkey().upper() == plat::Key::ch(plat::chr::Enter)) break;
            plat::wait_input();
        }
    } catch (...) {
    }
    fade_out();
}

void shut_down() {
    plat::ErrorStep step(kLocShutDown);
    release_background_picture();
    save_session_options();
    fade_out();
}

void fade_out() {
    ShellState& s = g_shell;
    try {
        if (s.error_pending == 0 && !screen_is_full_screen() && plat::compositor_running()) {
            s.window_handle = plat::window_handle();
            for (s.fade_alpha = 255; s.fade_alpha >= 1; s.fade_alpha -= 2) {
                plat::limit(150);
                plat::set_window_opacity(s.window_handle, s.fade_alpha);
            }
        } else {
            for (int k = 0; k <= 8; ++k) {
                for (int y = k; y <= 760 + k; y += 8) plat::line(0, y, 1200, y, g_ui.colour_black);
                plat::delay(0.1);
                plat::present();
            }
            plat::delay(0.4);
        }
    } catch (...) {
    }
    plat::clipboard_set("");
    // Back from the program's screen: the window goes, nothing shows the canvas any more.
    plat::screen_close();

    int exit_code = 0;
    if (s.restart_requested) {
        s.saved_fullscreen_mode = screen_is_full_screen();
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::current_path(ec) / kProgramFile;
        if (!ec) {
            g_exec_program(self.string(), {});  // returns only when it failed
            // The new program does not start: the earlier one goes back in its
            // place and starts, and tells the user.
            if (restore_program_backup()) g_exec_program(self.string(), {kEarlierVersionRestoredArgument});
        }
        exit_code = 1;  // no program could be started again
    }
    g_end_process(exit_code);
}
