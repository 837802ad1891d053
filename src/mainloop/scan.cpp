// The scan over the settings pages: start, one page per pass, end, banner and
// the congratulations box of a scan without findings.
#include "mainloop/scan.h"

#include <algorithm>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "mainloop/file_writes.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/findings.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/message_box.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

int last_scan_page() { return g_datafile.note_line_count > 0 ? 16 : 15; }

void start_scan() {
    MainState& m = g_main;
    m.key_pressed = {};
    m.scan_running = true;
    m.current_page = 1;
    restart_findings();
    // The report's hardware note tells of this scan only.
    m.hardware_issue_note = false;
    m.tweak_view = false;
    g_views.map_editor_on = false;
}

void step_scan() {
    MainState& m = g_main;
    if (!m.scan_running) return;
    plat::delay(0.2);
    m.key_pressed = plat::Key::ext(plat::scan::Right);
    if (m.current_page < last_scan_page()) return;
    m.scan_running = false;
    m.scan_progress_squares = 0;
    m.current_page = 1;
    m.key_pressed = {};
    m.scan_finished = true;
    m.scan_number += 1;
    close_findings();
    if (g_findings.finding_total > 0) {
        m.report_requested = true;
        play_alert_sound();
    }
    m.key_pressed = plat::Key::ch(plat::chr::Tab);
}

void draw_scan_banner() {
    MainState& m = g_main;
    const UiState& s = g_ui;
    m.scan_banner_shown = true;
    const int squares = last_scan_page();  // one for each page the scan visits
    plat::box(828, 15, g_datafile.note_line_count > 0 ? 963 : 955, 27, s.colour_highlight);
    plat::locate(2, 41);
    plat::color(s.colour_white);
    plat::print("Analysing your data file for mistakes and performance tweaking  ");
    const int done = std::clamp(m.scan_progress_squares + 1, 0, squares);
    plat::color(s.colour_green);
    plat::print(std::string(size_t(done), kLamp));
    plat::color(s.colour_grey_80);
    plat::print(std::string(size_t(squares - done), kLamp));
    m.scan_progress_squares += 1;
    plat::locate(2, 123);
    plat::color(s.colour_yellow);
    plat::print("Scan No:" + plat::format_picture("##  ", m.scan_number + 1));
    plat::color(s.colour_white);
}

void show_congratulations() {
    MainState& m = g_main;
    UiState& s = g_ui;
    // The file's car record follows the changed configuration; a failed write
    // leaves the change pending for the next time, and so does a write the
    // user declines because it would replace a file of another spelling: then
    // the box says so instead of congratulating.
    if (g_config.config_changed) {
        if (!replacing_agreed(s.message_text)) {
            m.tweak_view = false;
            return;
        }
        if (write_loaded_file()) g_config.config_changed = false;
    }
    const std::string left(1, kGlyphLeft), right(1, kGlyphRight);
    if (g_config.car_config.fuel_map_certified || g_config.car_config.two_step_launch)
        s.message_text = left + " Congratulations! No faults found & no further tweaks are required. " + right;
    else
        s.message_text = left +
                         " Congratulations! All settings have been tweaked. Use Auto-tune to make sure "
                         "your fuel map is safe. " +
                         right;
    const BoxGeometry g = congratulations_box_geometry(s.message_text.size());
    for (int y = 330; y <= 383; ++y) {
        const int v = std::max(0, y - 334);
        plat::line(g.shade_x1, y, g.shade_x2, y, plat::rgb(v, v, v));
    }
    plat::box(g.outer_x1, 330, g.outer_x2, 383, s.colour_highlight);
    plat::box(g.inner_x1, 332, g.inner_x2, 381, s.colour_highlight);
    print_box_message(g);
    play_success_sound();
    m.tweak_view = false;
}
