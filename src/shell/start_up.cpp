#include "shell/start_up.h"

#include <new>

#include "config/settings_files.h"
#include "datafile/datafile.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/folder_change.h"
#include "platform/image.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "shell/data_file_selector.h"
#include "shell/data_folder.h"
#include "shell/screen_choice.h"
#include "shell/shell_state.h"
#include "shell/shut_down.h"
#include "shell/title_screen.h"
#include "ui/error_locations.h"
#include "ui/palette.h"

std::string start_sound_path_for(float build) {
    if (build >= 9000) return "C:\\Windows\\Media\\Windows Logon.wav";
    if (build == 2600) return "C:\\Windows\\Media\\Windows XP Print complete.wav";
    return "C:\\Windows\\Media\\Windows Print complete.wav";
}

void clean_up_leftovers() {
    // An import or delete cut short first: it may still need its copies.
    plat::finish_folder_changes(data_file_folder());
    for (const char* folder : {"", "DATFILES", "Resources"}) plat::remove_stale_temp_files(folder);
    recover_parked_files(data_file_folder());
}

void start_up_first_half() {
    clean_up_leftovers();
    ShellState& s = g_shell;
    const plat::DesktopSize desktop = plat::desktop_size();
    s.desktop_width = desktop.width;
    s.desktop_height = desktop.height;

    g_screen = choose_screen_mode(desktop.width, desktop.height);
    // The window is centred on the desktop by the screen itself.
    plat::screen_open(g_screen.mode, g_screen.width, g_screen.height);
    s.window_width = plat::canvas().width;
    s.window_height = plat::canvas().height;
    if (screen_is_full_screen()) plat::delay(0.5);

    plat::set_blend(true);
    plat::print_fill(false);  // text draws only its glyphs; codes 0..31 print as glyphs
    plat::screen_set_title("Quorvane");

    // This system has no build number of that kind, and no start sound file.
    s.windows_build = 0;
    s.start_sound_path = start_sound_path_for(s.windows_build);
    const std::string sound = plat::native_path(s.start_sound_path);
    if (plat::file_exists(sound)) {
        s.start_sound_handle = plat::sound_open(plat::resolve_case(sound));
        if (s.start_sound_handle != 0) {
            plat::sound_volume(s.start_sound_handle, 0.5);
            plat::sound_play(s.start_sound_handle);
            plat::sound_close(s.start_sound_handle);  // plays to its end on its own
        }
    }
}

void restart_point() {
    plat::set_error_location(kLocRestartPoint);
    restart_point_reset();

    plat::set_error_location(kLocPalette);
    set_palette();
    plat::set_error_location(kLocBackgroundPicture);
    load_background_picture();
    plat::set_error_location(kLocSounds);
    open_program_sounds();
    plat::set_error_location(kLocFonts);
    load_font_set();
    plat::set_error_location(kLocSeriesColours);
    set_series_colours();
    plat::set_error_location(kLocRecordSizes);
    // The record sizes are constant data of the data-file subsystem (record_size_table).
    plat::set_error_location(kLocStateColours);
    set_state_colours();
    plat::set_error_location(kLocReferenceTables);
    load_saved_car_config();
    load_session_options();
}

void release_for_restart() {
    release_program_resources();
    plat::timer_off();
}

void restart_program_state() {
    release_for_restart();
    restart_point();
}

void run_program(bool earlier_version_restored) {
    try {
        // The selector returns after the main loop came back for a restart ("Q"),
        // or after the program's exit ran.
        for (;;) {
            restart_point();
            show_title_screen();
            if (earlier_version_restored) show_earlier_version_restored();
            earlier_version_restored = false;
            if (run_data_file_selector() != SelectorOutcome::Loaded) return;
            release_for_restart();
        }
    } catch (const plat::RuntimeError& e) {
        handle_fatal_error(e.code, e.location);
    } catch (const std::bad_alloc&) {
        handle_fatal_error(kOutOfMemoryError, plat::error_location());
    }
}
