// The keys of the main loop, tested one after another in a fixed order within
// one pass; a handler that consumes its key empties key_pressed, and a few
// put another key there for the tests after them.
#include "mainloop/key_dispatch.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "autotune/autotune.h"
#include "autotune/autotune_state.h"
#include "autotune/target_map_screen.h"
#include "config/config_state.h"
#include "config/settings_files.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "datalog/datalog_viewer.h"
#include "mainloop/file_writes.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "mainloop/scan.h"
#include "mainloop/tweak_log.h"
#include "pages/findings.h"
#include "pages/page_table.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "ui/message_box.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"
#include "views/map_clipboard.h"
#include "views/map_editor.h"
#include "views/views_state.h"

namespace {

using plat::Key;
namespace scan = plat::scan;
namespace chr = plat::chr;

// A map page whose routine is built: until a page has its routine, its map
// keys do nothing (they would change or copy a map nobody sees).
bool on_map_page() {
    const int page = g_main.current_page;
    return page >= 1 && page <= 4 && page_routine(page) != show_unbuilt_page;
}

// The page of the finding under the cursor (0 when there is none).
int cursor_finding_page() {
    const Finding* f = finding_under_cursor();
    return f ? f->page : 0;
}

void refuse(const char* message) {
    g_ui.message_text = message;
    play_alert_sound();
}

// The target map screen over the main screen's title bar, with the car's
// setup and the session options' tuning levels, which it may change; the key
// that opened it is used up, and after G the injector correction page shows.
void target_map_screen() {
    MainState& m = g_main;
    SessionOptions& o = g_config.session_options;
    TargetScreen screen;
    screen.title.data_file_name = g_datafile.data_file_name;
    screen.title.car_config_text = g_datafile.car_config_text;
    screen.title.unsaved_changes = m.unsaved_tweaks || g_views.map_edits_pending;
    screen.car = target_car(g_config.car_config, g_config.flow_setup_text);
    screen.levels = target_tune_levels(o);
    screen.ignore_imported_target = o.ignore_imported_target;
    const TargetScreenExit exit = show_target_afr_map(screen);
    o.idle_tune_emissions = screen.levels.idle_tune_emissions;
    o.cruise_tune_performance = screen.levels.cruise_tune_performance;
    o.boost_tune_level = screen.levels.boost_tune_level;
    m.key_pressed = {};
    if (exit.regenerated) m.current_page = 3;
}

void autotune_keys() {
    MainState& m = g_main;
    AutotuneState& a = g_autotune;
    const plat::Key& k = m.key_pressed;
    auto tune = [&](AutotuneZone zone) {
        a.autotune_zone = zone;
        autotune_fuel_map();
    };
    if (k == Key::ch('A')) tune(AutotuneZone::IdleProtect);
    if (k == Key::ext(scan::AltA)) tune(AutotuneZone::FullMap);
    if (k == Key::ext(scan::AltB)) tune(AutotuneZone::Boost);
    if (k == Key::ext(scan::AltC)) tune(AutotuneZone::Cruise);
    if (k == Key::ext(scan::AltD)) tune(AutotuneZone::Idle);
    if (k == Key::ext(scan::PgDn) && !a.autotune_limit_auto && a.autotune_limit == 5) a.autotune_limit_auto = true;
    else if (k == Key::ext(scan::PgUp) && !a.autotune_limit_auto && a.autotune_limit < 15) a.autotune_limit += 1;
    else if (k == Key::ext(scan::PgUp) && a.autotune_limit_auto && a.autotune_limit == 5) a.autotune_limit_auto = false;
    else if (k == Key::ext(scan::PgDn) && a.autotune_limit > 5) a.autotune_limit -= 1;
    if (k == Key::ext(scan::Home)) a.autotune_smoothing = !a.autotune_smoothing;
}

// The datalog viewer on the autotune's target map; its outcome decides whether
// the autotune goes on, and a log that blocks it leaves the file ("Q").
void datalog_viewer() {
    AutotuneState& a = g_autotune;
    const DatalogOutcome o = process_datalog(MapGrid{a.target_afr_map}, a.lean_afr_threshold, g_config.car_config);
    a.autotune_active = o.autotune_goes_on;
    if (o.clear_target_override) a.target_map_override = false;
    g_main.key_pressed = o.leave_file ? Key::ch('Q') : Key{};
}

void autotune_key() {
    MainState& m = g_main;
    const DataFileState& d = g_datafile;
    if (!g_datafile.has_datalog) {
        refuse("Cannot proceed with autotune. No log file exists for this map.");
        return;
    }
    if (g_config.car_config.two_step_launch) {
        refuse("Cannot autotune drag racing map. Use autotune before applying launch control!");
        return;
    }
    if (!g_autotune.map_autotuned) {
        if (!d.pim_scaling_corrupt && !d.rpm_scaling_corrupt) {
            g_autotune.autotune_active = true;
            target_map_screen();
            if (g_autotune.autotune_active) datalog_viewer();
        } else {
            refuse(" Cannot perform Auto-tune on this map due to corrupt map scaling factors");
        }
    }
    if (g_autotune.autotune_active) {
        g_views.saved_map_view_mode = g_views.map_view_mode;
        m.current_page = 4;
        g_views.fuel_table_mode = FuelTableMode::EffectivePulse;
        g_views.map_view_mode = ViewGraph2D;
        g_views.map_editor_on = true;
        g_ui.message_text = " Select autotuning zone to generate your tuned fuel map ";
    }
}

void view_option_keys() {
    MainState& m = g_main;
    const plat::Key& k = m.key_pressed;
    const int page = m.current_page;
    ViewsState& v = g_views;
    const bool table = v.map_view_mode == ViewTable;
    if (!on_map_page()) return;
    if (k == Key::ch('S') && page == 2) v.igt_split_view = !v.igt_split_view;
    if (k == Key::ch('C') && page == 3 && table) v.injector_map_unit = InjectorMapUnit::Correction;
    if (k == Key::ch('C') && v.map_view_mode == ViewGraph3D) v.graph3d_colour_code = !v.graph3d_colour_code;
    if (k == Key::ch('L') && page == 3 && table) v.injector_map_unit = InjectorMapUnit::Lambda;
    if (k == Key::ch('R') && page == 3 && table) v.injector_map_unit = InjectorMapUnit::AirFuelRatio;
    if (page != 4 || !table) return;
    if (k == Key::ch('B')) v.fuel_table_mode = FuelTableMode::BasePulse;
    if (k == Key::ch('I')) v.fuel_table_mode = FuelTableMode::EffectivePulse;
    if (k == Key::ch('F') && v.fuel_table_mode == FuelTableMode::InjectorDuty)
        v.duty_injector_view = v.duty_injector_view == DutyInjectors::All         ? DutyInjectors::Primaries
                               : v.duty_injector_view == DutyInjectors::Primaries ? DutyInjectors::Secondaries
                                                                                  : DutyInjectors::All;
    if (k == Key::ch('F')) v.fuel_table_mode = FuelTableMode::InjectorDuty;
    if (k == Key::ch('R')) v.fuel_table_mode = FuelTableMode::RealPulse;
    if (k == Key::ch('P')) v.fuel_table_mode = FuelTableMode::WheelPower;
}

void tab_key() {
    MainState& m = g_main;
    const DataFileState& d = g_datafile;
    bool refused = false;
    if (g_views.map_edits_pending) {
        refuse("Cannot start a new scan before you confirm all manual map edits by [X] exporting file "
               "or discard by [Q] reloading file");
        refused = true;
    }
    if (d.pim_scaling_corrupt) {
        refuse("Cannot tweak this file due to a corrupt PIM scaling table!");
        refused = true;
    }
    if (d.rpm_scaling_corrupt) {
        refuse("Cannot tweak this file due to a corrupt RPM scaling table!");
        refused = true;
    }
    if (g_autotune.autotune_active && !g_views.map_edits_pending) {
        refuse("Cannot start a new scan before you exit Autotune mode");
        refused = true;
    }
    if (refused) return;
    if (!m.scan_finished) {
        start_scan();
        return;
    }
    g_views.map_editor_on = false;
    if (!m.tweak_view) {
        m.tweak_view = true;
        if (g_findings.finding_total > 0) m.current_page = cursor_finding_page();
    } else {
        m.tweak_view = false;
    }
}

// The part of the export that belongs to the loop: the question before a
// file of another spelling is replaced, the tweak log, built before the file
// is written and written once it is, and the fresh start after a successful
// write. A declined question or a failed write writes and logs nothing;
// true when the file was written.
bool export_key() {
    MainState& m = g_main;
    if (!replacing_agreed(g_ui.message_text)) return false;
    TweakLogBlock log;
    if (m.tweak_view) log = build_tweak_log_block();
    if (!export_tuned_file(g_autotune.afr_tune_score, g_autotune.certification_cell_count, g_ui.message_text))
        return false;
    if (m.tweak_view) {
        write_tweak_log_block(log);
        m.logfile_written = true;
    }
    m.current_page = 1;
    if (g_autotune.autotune_active) {
        m.current_page = 4;
        g_views.map_view_mode = g_views.saved_map_view_mode;
    }
    m.scan_running = m.scan_finished = false;
    m.tweak_view = false;
    restart_findings();
    g_views.map_edits_pending = g_views.map_editor_on = false;
    g_autotune.autotune_active = false;
    m.unsaved_tweaks = false;
    discard_findings();
    g_autotune.autotune_cell_marks = {};
    g_autotune.map_autotuned = false;
    return true;
}

// Copies the loaded file to `target`; a target that is the loaded file itself
// is refused and neither file is touched, and so is a file that has grown
// too large to be a data file since it was loaded.
bool copy_loaded_file(const std::string& target) {
    const std::string source = plat::resolve_case(data_file_folder() + g_datafile.data_file_name);
    std::error_code ec;
    if (std::filesystem::equivalent(source, target, ec) && !ec) return false;
    return plat::copy_file_atomic(source, target, kMaxDataFileBytes);
}

void copy_file_key() {
    MainState& m = g_main;
    plat::set_autodisplay(true);
    m.dialog_file_path = g_main_calls.choose_save_path
                             ? g_main_calls.choose_save_path(g_datafile.data_file_name)
                             : std::string();
    plat::timer_hold(true);
    plat::present();
    if (m.dialog_file_path.empty()) return;
    // The copy replaces an existing file whatever the case of its name: the
    // path takes that file's spelling, so the message names the file written.
    m.dialog_file_path = plat::resolve_case(m.dialog_file_path);
    const bool saved = copy_loaded_file(m.dialog_file_path);
    play_alert_sound();
    plat::timer_off();
    g_ui.message_text = saved ? "File saved as: " + m.dialog_file_path
                                 : "Access denied - cannot save at this location";
}

}  // namespace

bool up_key_sets_boost_reading() {
    const MainState& m = g_main;
    return m.current_page == 10 && m.tweak_view && !g_config.session_toggles.map_calibration_done;
}

void dispatch_key() {
    MainState& m = g_main;
    const plat::Key& k = m.key_pressed;
    ViewsState& v = g_views;
    const bool editing = g_config.config_editing;

    if (k == Key::ch(chr::CtrlC) && on_map_page() && !g_autotune.autotune_active && !m.tweak_view &&
        !editing) {
        copy_map_to_clipboard(m.current_page);  // says so and rings the bell itself
    }
    if (v.map_editor_on && on_map_page() && !editing && !m.scan_running && !m.tweak_view) {
        map_editor_keys(m.key_pressed, current_map_pass());
        if (m.current_page == 4 && g_autotune.autotune_active && !g_autotune.map_autotuned) autotune_keys();
    }
    if (g_config.config_editing) return;

    if (k == Key::ch('A') && !m.scan_finished && !v.map_editor_on) autotune_key();

    const int last_page = last_scan_page();
    const FindingsState& f = g_findings;
    if (k == Key::ext(scan::Right) && !v.map_editor_on && m.tweak_view && f.finding_cursor < f.finding_total - 1) {
        step_finding_cursor(1);
        m.current_page = cursor_finding_page();
    }
    if (((k == Key::ext(scan::Right) && !v.map_editor_on) ||
         (k == Key::ext(scan::AltRight) && v.map_editor_on && m.current_page < 4)) &&
        m.current_page < last_page && !m.tweak_view)
        m.current_page += 1;
    if (k == Key::ext(scan::Left) && !v.map_editor_on && m.tweak_view && f.finding_cursor > 0) {
        step_finding_cursor(-1);
        m.current_page = cursor_finding_page();
    }
    if (((k == Key::ext(scan::Left) && !v.map_editor_on) ||
         (k == Key::ext(scan::AltLeft) && v.map_editor_on && m.current_page > 1)) &&
        m.current_page > 0 && !m.tweak_view)
        m.current_page -= 1;

    if (k == Key::ext(scan::AltE) && on_map_page() && !v.map_editor_on && v.map_view_mode != ViewTable && !m.tweak_view) {
        if (!m.scan_finished && !v.map_edits_pending)
            g_ui.message_text = "**** Careful! You are now entering manual map editing mode ****";
        v.map_editor_on = true;
        m.key_pressed = {};
    }
    if (k == Key::ch(' ') && on_map_page() && !v.map_editor_on)
        v.map_view_mode = v.map_view_mode == ViewTable ? ViewGraph2D : v.map_view_mode == ViewGraph2D ? ViewGraph3D : ViewTable;
    view_option_keys();

    if (k == Key::ext(scan::Up) && m.scan_finished && !up_key_sets_boost_reading()) m.report_requested = true;
    if (k == Key::ch(chr::Tab)) tab_key();

    if (k == Key::ch('G') && m.logfile_written) {
        plat::open_document(kTweakLogName);
        m.notepad_result = 0;
    }
    if (k == Key::ch('Q')) {
        if ((m.unsaved_tweaks || v.map_edits_pending) &&
            !confirm("Are you sure you want to quit without saving changes? (Y/N)"))
            m.key_pressed = {};
        if (k == Key::ch('Q')) {
            if (g_autotune.autotune_active) {
                g_autotune.autotune_active = false;
                g_views.map_view_mode = v.saved_map_view_mode;
            }
            save_session_options();
            // The caller goes back to the restart point, which releases the
            // pictures, sounds and fonts and wipes everything.
            m.leave_loop = LeaveLoop::Reload;
            return;
        }
    }
    // A clone whose export is not done leaves the texts and the pending edits
    // as they were before the menu.
    std::optional<CloneTexts> texts_before;
    const bool edits_before = v.map_edits_pending;
    if (k == Key::ext(scan::AltX) && m.current_page == 0) {
        m.key_pressed = {};
        texts_before = clone_texts();
        // A version chosen: the export runs in this same pass.
        if (g_main_calls.run_clone_menu && g_main_calls.run_clone_menu()) {
            m.key_pressed = Key::ch('X');
            v.map_edits_pending = true;
        }
        plat::timer_hold(true);
    }
    if (k == Key::ch('X') && (m.tweak_view || v.map_edits_pending) && !export_key() && texts_before) {
        restore_clone_texts(*texts_before);
        v.map_edits_pending = edits_before;
    }
    if (k == Key::ch('H') && m.tweak_view)
        if (const Finding* help = finding_under_cursor()) show_finding_help(help->detail_text);
    if (k == Key::ch('M') && m.tweak_view && f.finding_cursor >= 0 && f.finding_cursor < f.finding_total)
        toggle_finding_mask(f.finding_cursor);
    if (k == Key::ch(chr::Esc)) {
        if ((m.unsaved_tweaks || v.map_edits_pending) &&
            !confirm("Are you sure you want to exit without saving changes? (Y/N)"))
            m.key_pressed = {};
        if (k == Key::ch(chr::Esc)) {
            // The caller runs the shut-down.
            m.leave_loop = LeaveLoop::Exit;
            return;
        }
    }
    if (k == Key::ch('O') && on_map_page() && v.map_view_mode == ViewGraph2D) v.graph_markers = !v.graph_markers;
    if (k == Key::ch('>') && !v.map_editor_on && !m.tweak_view && !v.map_edits_pending &&
        !m.unsaved_tweaks && !editing)
        copy_file_key();
    if (k == Key::ch('?') && !v.map_editor_on && !m.tweak_view && !g_config.config_editing) {
        if (!g_datafile.pim_scaling_corrupt && !g_datafile.rpm_scaling_corrupt)
            target_map_screen();
        else
            refuse(" Cannot create target map due to corrupt map scaling factors");
    }
}
