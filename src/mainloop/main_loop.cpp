// The main loop: one pass after the other, and the screen frame each pass draws.
#include "mainloop/main_loop.h"

#include <algorithm>
#include <cmath>

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "datafile/clone_menu.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "datafile/save_as.h"
#include "datalog/datalog_state.h"
#include "mainloop/key_dispatch.h"
#include "mainloop/main_state.h"
#include "mainloop/ratings_report.h"
#include "mainloop/scan.h"
#include "pages/findings.h"
#include "pages/page_table.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/error_locations.h"
#include "ui/glyphs.h"
#include "ui/key_hint.h"
#include "ui/message_box.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

// The save-as chooser and the clone menu of the data file.

namespace {

// The glyphs of the key hints.
const std::string kLeftKey(1, kGlyphLeft), kRightKey(1, kGlyphRight), kUpKey(1, kGlyphUp),
    kDownKey(1, kGlyphDown), kPlusMinusKey(1, kGlyphPlusMinus);

// On page 4 with the autotune active, the header shows the log file's name, cut to 24 characters,
// and returns before the page label. Otherwise it shows "Settings Pg:", then the page name at
// column 20, then the number at column 15.
void draw_page_header() {
    const MainState& m = g_main;
    plat::locate(4, 4);
    plat::color(g_ui.colour_white);
    if (m.current_page == 4 && g_autotune.autotune_active) {
        plat::print("Log file: " + g_datalog.datalog_display_name.substr(0, 24));
        return;
    }
    plat::print("Settings Pg:");
    plat::locate(4, 20);
    plat::print(page_name(m.current_page));
    plat::locate(4, 15);
    plat::print(plat::number_text(m.current_page) + " ");
}

// Splits 285 pixels from x=15 into one cell per page, from 0 to last_scan_page(). For example,
// with 16 pages w is 17.8125, so cell 1 has its outline from 33 to 51 and its fill from 34 to 50.
// The fill sits one pixel inside the outline.
void draw_page_strip() {
    const MainState& m = g_main;
    const UiState& s = g_ui;
    const int n = last_scan_page() + 1;  // pages 0..last
    const double w = 285.0 / n;
    for (int i = 0; i < n; ++i) {
        plat::box(std::ceil(16 + i * w), 61, std::ceil(14 + (i + 1) * w), 69, s.page_marker_colour, true);
        plat::box(std::ceil(15 + i * w), 60, std::ceil(15 + (i + 1) * w), 70, s.colour_highlight);
    }
    // A page outside the strip gets no marker. The current page takes the marker colour only in
    // the tweak view with findings present; otherwise its fill matches the outlines.
    if (m.current_page >= 0 && m.current_page < n) {
        const int i = m.current_page;
        const plat::Color c = m.tweak_view && g_findings.finding_total > 0 ? s.current_page_marker_colour
                                                                         : s.colour_highlight;
        plat::box(std::ceil(16 + i * w), 61, std::ceil(14 + (i + 1) * w), 69, c, true);
    }
}

// Gives each shown finding a cell across 875 pixels starting at x=310, coloured by its status
// through page_state_colours. For example, 25 findings give cells 35 pixels wide.
void draw_findings_strip() {
    const MainState& m = g_main;
    const FindingsState& f = g_findings;
    const UiState& s = g_ui;
    const int total = shown_findings();
    if (total <= 0) return;
    const double w = 875.0 / total;
    for (int i = 0; i < total; ++i) {
        const int st = int(f.findings[size_t(i)].status);
        plat::box(std::ceil(310 + i * w), 60, std::ceil(310 + (i + 1) * w), 70,
                  s.page_state_colours[size_t(st)], true);
        plat::box(std::ceil(310 + i * w), 60, std::ceil(310 + (i + 1) * w), 70, s.colour_highlight);
    }
    // A cursor outside the shown findings gets no frame. Otherwise its cell gets a frame one pixel
    // inside its cell, and a second frame two pixels in while finding_count is below 100.
    const int i = f.finding_cursor;
    if (i < 0 || i >= total) return;
    const plat::Color c = m.tweak_view ? s.colour_highlight : s.current_page_marker_colour;
    plat::box(std::ceil(311 + i * w), 61, std::ceil(309 + (i + 1) * w), 69, c);
    if (f.finding_count < 100)
        plat::box(std::ceil(312 + i * w), 62, std::ceil(308 + (i + 1) * w), 68, c);
}

// compute_ratings runs first, so the bars use this pass's ratings. Each bar is 300 pixels, at 3
// pixels per rating point, so a rating of 50 ends at x=574 on the safety bar.
void draw_rating_bars() {
    MainState& m = g_main;
    const UiState& s = g_ui;
    plat::box(15, 74, 300, 90, s.colour_black, true);
    plat::box(15, 74, 300, 90, s.colour_highlight);
    plat::box(310, 74, 1185, 90, s.colour_black, true);
    plat::box(310, 74, 1185, 90, s.colour_highlight);
    plat::font_select(12);
    plat::color(s.colour_text);
    plat::print_at(23, 77, "Progress:");
    plat::print_at(320, 77, "Safety Rating:");
    plat::print_at(740, 77, "Performance Rating:");
    plat::font_select(14);
    plat::color(s.colour_white);
    compute_ratings();
    plat::box(424, 80, 724, 84, s.colour_grey_80, true);
    plat::box(879, 80, 1179, 84, s.colour_grey_80, true);
    // Five one-pixel lines, with green falling from 240 to 120, shade each bar from top to bottom.
    for (int i = 0; i <= 4; ++i) {
        const plat::Color c = plat::rgb(0, 240 - 30 * i, 0);
        plat::line(424, 80 + i, 424 + 3 * double(m.safety_rating), 80 + i, c);
        plat::line(879, 80 + i, 879 + 3 * double(m.performance_rating), 80 + i, c);
    }
    count_resolved_findings();
    plat::box(92, 80, 294, 84, s.colour_grey_80, true);
    const int total = g_findings.finding_total;
    // With no findings, the progress counts as complete and fills all 202 pixels. For example, 3
    // of 12 resolved gives 0.25, which ends the bar at x=142.5.
    m.progress_fraction = total > 0 ? float(m.resolved_finding_count) / float(total) : 1.0f;
    for (int i = 0; i <= 4; ++i)
        plat::line(92, 80 + i, 92 + 202 * double(m.progress_fraction), 80 + i, plat::rgb(0, 240 - 30 * i, 0));
}

// "Scan" wins over every other word. "View" needs no tweak view, no configuration form and no map
// editor. "Config" needs the form without the tweak view. In the tweak view none of these is
// printed here; redraw_main_screen prints "Tweak" instead.
void draw_mode_word() {
    const MainState& m = g_main;
    plat::color(g_ui.colour_white);
    const bool editor = g_views.map_editor_on;
    if (m.scan_running) {
        plat::locate(2, 142);
        plat::print("Scan");
    } else if (!m.tweak_view && !g_config.config_editing && !editor) {
        plat::locate(2, 142);
        plat::print("View");
    } else if (!m.tweak_view && g_config.config_editing) {
        plat::locate(2, 142);
        plat::print("Config");
    }
    // With the map editor on and no scan running, page 4 under an active autotune before a
    // finished scan shows "Autotune" at the top right. Any other case shows "Explore" after a
    // finished scan and "MapEdit" before one.
    if (editor && !m.scan_running) {
        if (m.current_page == 4 && g_autotune.autotune_active && !m.scan_finished) {
            plat::print_at(1116, 14, "Autotune");
        } else {
            plat::locate(2, 141);
            plat::print(m.scan_finished ? "Explore" : "MapEdit");
        }
    }
}

}  // namespace

// Bound to the real modal screens by default. main_loop_pass checks the report pointer before it
// calls it.
MainLoopCalls g_main_calls = {choose_save_path, run_clone_menu, show_analysis_report};

void wait_for_event() {
    MainState& m = g_main;
    // Releases the message timer only for the length of the wait.
    plat::timer_hold(false);
    for (;;) {
        plat::limit(50);
        plat::present();
        // Upper-casing lets the dispatch and the pass compare keys against capitals such as 'X'.
        m.key_pressed = plat::inkey().upper();
        // The close button takes Esc's path, once Esc would reach it: not while
        // the form has the keys or a scan runs (the request waits till then).
        if (m.key_pressed.none() && !m.scan_running && !g_config.config_editing && plat::take_close_request())
            m.key_pressed = plat::Key::ch(plat::chr::Esc);
        // A running scan ends the wait at once, so each pass moves the scan on without waiting for
        // input.
        if (m.scan_running || !m.key_pressed.none() || m.redraw_requested ||
            !g_ui.timer_key.empty())
            break;
        plat::wait_input();
    }
    // Until the next wait, a message put into message_text stays for the box.
    plat::timer_hold(true);
}

// The autotune's cell marks and tuned base map are passed as pointers into g_autotune, not as
// copies. set_map_finding runs after every other field is filled.
MapPass current_map_pass() {
    const MainState& m = g_main;
    MapPass p;
    p.current_page = m.current_page;
    p.scan_running = m.scan_running;
    p.scan_finished = m.scan_finished;
    p.tweak_allowed = m.tweak_allowed;
    p.tweak_view = m.tweak_view;
    p.config_editing = g_config.config_editing;
    p.fuel_cut_pressure = derive_from_data().fuel_cut_pressure;
    p.boost_limiter = g_config.car_config.boost_limiter;
    const AutotuneState& a = g_autotune;
    p.autotune.active = a.autotune_active;
    p.autotune.tuned = a.map_autotuned;
    p.autotune.zone = a.autotune_zone;
    p.autotune.limit = a.autotune_limit;
    p.autotune.limit_auto = a.autotune_limit_auto;
    p.autotune.smoothing = a.autotune_smoothing;
    p.autotune.cell_marks = &a.autotune_cell_marks;
    p.autotune.tuned_base_map = &a.autotuned_base_map;
    p.autotune.tuned_cell_count = a.autotuned_cell_count;
    p.autotune.target_map_override = a.target_map_override;
    const SessionOptions& o = g_config.session_options;
    p.autotune.idle_tune_emissions = o.idle_tune_emissions;
    p.autotune.cruise_tune_performance = o.cruise_tune_performance;
    p.autotune.boost_tune_level = o.boost_tune_level;
    set_map_finding(p);
    return p;
}

// Checks are due, and the sink is open, only while a scan runs and has not finished. The derived
// figures are filled after the map part is set.
PagePass current_page_pass() {
    const MainState& m = g_main;
    PagePass p;
    p.key = m.key_pressed;
    p.current_page = m.current_page;
    p.tweak_allowed = m.tweak_allowed;
    p.checks_due = m.scan_running && !m.scan_finished;
    p.sink.open = p.checks_due;
    p.unsaved_changes = m.unsaved_tweaks || g_views.map_edits_pending;
    p.map = current_map_pass();
    derive_pass_figures(working_check_data(), p);
    return p;
}

// The page routine may use up or replace the pass's key, and later steps of the pass see the key
// as the page left it. The note flags are only ever set here. The message is replaced only when
// the page gave one. A decoded file clears both kinds of unsaved change.
void run_current_page() {
    MainState& m = g_main;
    PagePass pass = current_page_pass();
    run_page_routine(m.current_page, pass);
    if (pass.tweak_made) m.unsaved_tweaks = true;
    m.key_pressed = pass.key;
    if (pass.findings_discarded) m.scan_finished = false;
    if (pass.hardware_issue_found) m.hardware_issue_note = true;
    if (pass.boost_calibration_note) m.boost_calibration_note = true;
    if (!pass.message.empty()) g_ui.message_text = pass.message;
    if (pass.file_decoded) {
        m.unsaved_tweaks = false;
        g_views.map_edits_pending = false;
    }
}

// Runs its steps in a fixed order: the scan steps before the keys are dispatched, and a key that
// leaves the loop returns before any redraw. The report comes after the frame is drawn, and
// show_analysis_report clears report_requested itself.
void main_loop_pass() {
    plat::ErrorStep step(kLocMainLoop);
    MainState& m = g_main;
    wait_for_event();
    g_ui.timer_key.clear();
    // The redraw later in this pass answers the request.
    if (m.redraw_requested) m.redraw_requested = false;
    step_scan();
    dispatch_key();
    if (m.leave_loop != LeaveLoop::Stay) return;
    redraw_main_screen();
    if (!g_ui.message_text.empty()) show_message_box();
    // The key checked here is the one left after the page routine ran.
    if (m.key_pressed == plat::Key::ch('X')) play_alert_sound();
    if (m.report_requested && g_main_calls.show_analysis_report) g_main_calls.show_analysis_report();
    // A held key does not run on after it is let go: its repeats that queued
    // during the pass go; keys pressed anew stay for the next passes.
    plat::drop_key_repeats();
    // The pass's frame shows now, not after the next pass's wait.
    plat::present();
}

// The mode is reset to Stay first, so a Reload from an earlier run of the loop does not end this
// one at once. On leaving, the timer hold that each wait ends with is released.
LeaveLoop run_main_loop() {
    g_main.leave_loop = LeaveLoop::Stay;
    while (g_main.leave_loop == LeaveLoop::Stay) main_loop_pass();
    plat::timer_hold(false);
    return g_main.leave_loop;
}

// The title bar shows the findings stripe only in the tweak view with findings present.
void redraw_main_screen() {
    MainState& m = g_main;
    const UiState& s = g_ui;
    TitleBar bar;
    bar.data_file_name = g_datafile.data_file_name;
    bar.car_config_text = g_datafile.car_config_text;
    const int total = g_findings.finding_total;
    bar.findings_stripe = total > 0 && m.tweak_view;
    // The frame is drawn whole; a question a page asks on the way shows over
    // the last full frame.
    plat::begin_full_frame();
    draw_title_boxes(bar);
    draw_page_header();
    // Must be set before run_current_page, because current_page_pass copies it into the page's
    // pass.
    m.tweak_allowed = m.scan_finished && m.tweak_view;
    run_current_page();
    plat::font_select(14);
    plat::color(s.colour_white);
    // The file's name with "*" as the page's T left the tweaks.
    bar.unsaved_changes = m.unsaved_tweaks || g_views.map_edits_pending;
    // Clearing has_datalog greys the "Auto Tuning" hint in draw_general_key_help.
    if (bar.unsaved_changes) g_datafile.has_datalog = false;
    draw_title_name(bar);
    draw_page_strip();
    draw_findings_strip();
    if (m.tweak_view && m.scan_finished) draw_rating_bars();
    if (m.scan_running) draw_scan_banner();
    // In the tweak view, a finished scan with zero findings shows the congratulations.
    if (m.tweak_view && m.scan_finished && total == 0) show_congratulations();
    if (m.tweak_view) {
        plat::color(s.colour_white);
        plat::locate(2, 142);
        plat::print("Tweak");
        // scan_banner_shown is false at the start of every frame, because the last step of each
        // frame resets it. Setting it here, or through the configuration form, stops the general
        // key help from drawing in this frame.
        if (!m.scan_banner_shown && m.scan_finished && total > 0) {
            m.scan_banner_shown = true;
            draw_tweak_key_help();
            draw_fault_line();
        }
    }
    draw_mode_word();
    if (g_autotune.autotune_active) draw_clipboard_badge(g_views.clipboard_label, m.tweak_view);
    if (g_config.config_editing) {
        m.scan_banner_shown = true;
        draw_configuration_key_help();
    }
    if (!m.scan_banner_shown)
        draw_general_key_help();
    else
        m.scan_banner_shown = false;
    plat::color(s.colour_white);
    plat::end_full_frame();
}

// The Up hint's two texts are padded to the same length, so either one fully covers the other. The
// M hint has no position and follows on from the text before it.
void draw_tweak_key_help() {
    print_key_hint_at(2, 41, kLeftKey + " " + kRightKey, "] Prev/Next");
    print_key_hint_at(2, 58, "Tab", "] View/Tweak");
    print_key_hint_at(2, 76, kUpKey, up_key_sets_boost_reading() ? "] Value   " : "] Report  ");
    print_key_hint("M", "] Mask");
    print_key_hint_at(2, 98, "T", "] Tweak");
    print_key_hint_at(2, 109, "U", "] Undo");
    print_key_hint_at(2, 119, "X", "] Export");
    print_key_hint_at(2, 131, "H", "] Help");
}

// Draws nothing unless a finding is under the cursor.
void draw_fault_line() {
    const UiState& s = g_ui;
    const Finding* f = finding_under_cursor();
    if (!f) return;
    const int c = g_findings.finding_cursor;
    plat::color(s.colour_white);
    plat::locate(4, 41);
    // The cursor counts from 0 but is shown counting from 1. For example, a cursor of 4 among 12
    // findings shows "Fault:5 /12".
    plat::print("Fault:" + plat::number_text(c + 1) + " /" + plat::number_text(g_findings.finding_total) + " ");
    // A finding counts as safety ("S") when its safety weight is non-zero; otherwise it counts as
    // performance ("P").
    const bool safety = safety_weight(*f) != 0;
    plat::locate(4, 60);
    plat::print(std::string("Type: ") + (safety ? "S" : "P"));
    plat::locate(4, 70);
    plat::print("Severity: ");
    const double weight = safety ? safety_weight(*f) : performance_weight(*f);
    // The weight is floored and clamped to between 1 and 5 lamps. For example, 3.7 lights 3 lamps
    // and leaves 2 dim, 0.4 lights 1, and 9 lights 5.
    const int n = int(std::clamp(std::floor(weight), 1.0, 5.0));
    plat::locate(4, 80);
    plat::color(s.colour_text);
    plat::print(std::string(size_t(n), kLamp));
    plat::color(s.colour_panel_light);
    plat::print(std::string(size_t(5 - n), kLamp));
    plat::color(s.colour_white);
    plat::locate(4, 88);
    plat::print("Detail: " + f->fault_text.substr(0, 50));
    plat::locate(4, 134);
    plat::print("Status: " + s.finding_status_names[size_t(f->status)]);
}

void draw_configuration_key_help() {
    print_key_hint_at(2, 41, kUpKey + " " + kDownKey, "] Select parameter");
    print_key_hint_at(2, 71, kLeftKey + " " + kRightKey, "] Change value");
    print_key_hint_at(2, 101, "Enter", "] Accept Config & Proceed");
    // The save, reload and reset hints show only on the Setup tab.
    if (g_config.config_tab == ConfigTab::Setup) {
        print_key_hint_at(4, 41, "S", "] Save as My Config");
        print_key_hint_at(4, 71, "R", "] Reload My Config");
        print_key_hint_at(4, 101, "M", "] Reset to Mazda defaults");
    }
}

// In the map editor the arrow keys navigate; otherwise Left and Right step through the settings
// pages.
void draw_general_key_help() {
    const MainState& m = g_main;
    const UiState& s = g_ui;
    const bool editor = g_views.map_editor_on;
    const bool edits = g_views.map_edits_pending;
    const bool autotune = g_autotune.autotune_active;
    print_key_hint_at(2, 41, kLeftKey, editor ? "] Navigate Left" : "] Prev. Settings");
    print_key_hint_at(2, 61, kRightKey, editor ? "] Navigate Right" : "] Next Settings");
    print_key_hint_at(2, 81, "Q", "] Quit & Reload");
    print_key_hint_at(2, 101, "Esc", "] Quit & Exit");
    if (m.logfile_written) print_key_hint_at(2, 121, "G", "] Open Logfile");
    if (editor) {
        print_key_hint_at(4, 41, kUpKey, "] Navigate Up");
        print_key_hint_at(4, 61, kDownKey, "] Navigate Down");
        // The plus-minus hint shows only before the scan has finished, and not while an active
        // autotune has not yet tuned the map.
        if (!m.scan_finished && !(autotune && !g_autotune.map_autotuned))
            print_key_hint_at(4, 81, kPlusMinusKey, "] Change value");
    }
    // Tab's column is 41 without the editor, 81 in the editor after a finished scan, and 101 in
    // the editor before one. Pending map edits replace the Tab hint with the export hint, and an
    // active autotune with no edits shows neither.
    const int tab_col = !editor ? 41 : (m.scan_finished ? 81 : 101);
    if (edits)
        print_key_hint_at(4, tab_col, "X", "] Export changes");
    else if (!autotune)
        print_key_hint_at(4, tab_col, "Tab", "] View / Tweak");
    if (!m.scan_finished && !editor) {
        print_key_hint_at(4, 61, "A", "] ");
        // The "Auto Tuning" text is greyed unless a datalog is present and two-step launch is off.
        const bool can = g_datafile.has_datalog && !g_config.car_config.two_step_launch;
        plat::color(can ? s.colour_white : s.colour_grey_150);
        plat::print("Auto Tuning");
        plat::color(s.colour_white);
    }
    if (!editor && !m.tweak_view && !edits && !m.unsaved_tweaks && !g_config.config_editing)
        print_key_hint_at(4, 81, ">", "] Copy File");
    // "Target Map Gen" takes column 81 exactly when unsaved changes hide "Copy File"; otherwise it
    // takes column 101.
    if (!editor && !m.tweak_view && !g_config.config_editing)
        print_key_hint_at(4, edits || m.unsaved_tweaks ? 81 : 101, "?", "] Target Map Gen");
    // Shares column 61 with the "A" hint, but that hint shows only before the scan has finished,
    // so the two never appear together.
    if (m.scan_finished && !editor) print_key_hint_at(4, 61, kUpKey, "] View Report");
}

