// The keys of the main loop, tested one after another in a fixed order within
// one pass; a handler that consumes its key empties key_pressed, and a few
// put another key there for the tests after them.
#include <filesystem>
#include <string>
#include <system_error>

#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "config/settings_files.h"
#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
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

// Routines of the map views, the settings files, the datalog and the autotune.
void autotune_fuel_map();
void show_target_afr_map();
void process_datalog();

namespace {

using plat::Key;
namespace scan = plat::scan;
namespace chr = plat::chr;

int flag_not(int v) { return ~v; }

bool on_map_page() { return g_main.current_page >= 1 && g_main.current_page <= 4; }

int finding_page_at(int j) {
    if (j < 0 || j >= kFindingSlots) return 0;
    return int(g_main.finding_page[size_t(j)]);
}

void refuse(const char* message) {
    g_ui.message_text = message;
    play_alert_sound();
}

void autotune_keys() {
    MainState& m = g_main;
    AutotuneState& a = g_autotune;
    const plat::Key& k = m.key_pressed;
    auto tune = [&](int zone) {
        a.autotune_zone = zone;
        autotune_fuel_map();
    };
    if (k == Key::ch('A')) tune(0);
    if (k == Key::ext(scan::AltA)) tune(1);
    if (k == Key::ext(scan::AltB)) tune(2);
    if (k == Key::ext(scan::AltC)) tune(3);
    if (k == Key::ext(scan::AltD)) tune(4);
    if (k == Key::ext(scan::PgDn) && a.autotune_limit_auto == 0 && a.autotune_limit == 5) a.autotune_limit_auto = -1;
    else if (k == Key::ext(scan::PgUp) && a.autotune_limit_auto == 0 && a.autotune_limit < 15) a.autotune_limit += 1;
    else if (k == Key::ext(scan::PgUp) && a.autotune_limit_auto != 0 && a.autotune_limit == 5) a.autotune_limit_auto = 0;
    else if (k == Key::ext(scan::PgDn) && a.autotune_limit > 5) a.autotune_limit -= 1;
    if (k == Key::ext(scan::Home)) a.autotune_smoothing = flag_not(a.autotune_smoothing);
}

void autotune_key() {
    MainState& m = g_main;
    const DataFileState& d = g_datafile;
    if (g_datafile.has_datalog == 0) {
        refuse("Cannot proceed with autotune. No log file exists for this map.");
        return;
    }
    if (g_config.car_config.two_step_launch == -1) {
        refuse("Cannot autotune drag racing map. Use autotune before applying launch control!");
        return;
    }
    if (g_autotune.map_autotuned == 0) {
        if (d.pim_scaling_corrupt == 0 && d.rpm_scaling_corrupt == 0) {
            g_autotune.autotune_active = -1;
            show_target_afr_map();
            if (g_autotune.autotune_active != 0) process_datalog();
        } else {
            refuse(" Cannot perform Auto-tune on this map due to corrupt map scaling factors");
        }
    }
    if (g_autotune.autotune_active != 0) {
        g_views.saved_map_view_mode = g_views.map_view_mode;
        m.current_page = 4;
        g_views.fuel_table_mode = 1;
        g_views.map_view_mode = 1;
        g_views.map_editor_on = -1;
        g_ui.message_text = " Select autotuning zone to generate your tuned fuel map ";
    }
}

void view_option_keys() {
    MainState& m = g_main;
    const plat::Key& k = m.key_pressed;
    const int page = m.current_page;
    const bool table = g_views.map_view_mode == 0;
    if (k == Key::ch('S') && page == 2) g_views.igt_split_view = flag_not(g_views.igt_split_view);
    if (k == Key::ch('C') && page == 3 && table) g_views.injector_map_unit = 0;
    if (k == Key::ch('C') && on_map_page() && g_views.map_view_mode == 2) g_views.graph3d_colour_code = flag_not(g_views.graph3d_colour_code);
    if (k == Key::ch('L') && page == 3 && table) g_views.injector_map_unit = 1;
    if (k == Key::ch('R') && page == 3 && table) g_views.injector_map_unit = 2;
    if (page != 4 || !table) return;
    if (k == Key::ch('B')) g_views.fuel_table_mode = 0;
    if (k == Key::ch('I')) g_views.fuel_table_mode = 1;
    if (k == Key::ch('F') && g_views.fuel_table_mode == 2) g_views.duty_injector_view = g_views.duty_injector_view >= 2 ? 0 : g_views.duty_injector_view + 1;
    if (k == Key::ch('F')) g_views.fuel_table_mode = 2;
    if (k == Key::ch('R')) g_views.fuel_table_mode = 3;
    if (k == Key::ch('P')) g_views.fuel_table_mode = 4;
}

void tab_key() {
    MainState& m = g_main;
    const DataFileState& d = g_datafile;
    bool refused = false;
    if (g_views.map_edits_pending != 0) {
        refuse("Cannot start a new scan before you confirm all manual map edits by [X] exporting file "
               "or discard by [Q] reloading file");
        refused = true;
    }
    if (d.pim_scaling_corrupt != 0) {
        refuse("Cannot tweak this file due to a corrupt PIM scaling table!");
        refused = true;
    }
    if (d.rpm_scaling_corrupt != 0) {
        refuse("Cannot tweak this file due to a corrupt RPM scaling table!");
        refused = true;
    }
    if (g_autotune.autotune_active != 0 && g_views.map_edits_pending == 0) {
        refuse("Cannot start a new scan before you exit Autotune mode");
        refused = true;
    }
    if (refused) return;
    if (m.scan_finished == 0) {
        start_scan();
        return;
    }
    g_views.map_editor_on = 0;
    if (m.tweak_view == 0) {
        m.tweak_view = -1;
        if (m.finding_total > 0) m.current_page = finding_page_at(m.finding_cursor);
    } else {
        m.tweak_view = 0;
    }
}

// The part of the export that belongs to the loop: the tweak log before the
// file is written, and the fresh start after a successful write.
void export_key() {
    MainState& m = g_main;
    if (m.tweak_view != 0) {
        write_tweak_log();
        m.logfile_written = -1;
    }
    if (!export_data_file(g_autotune.afr_tune_score, g_autotune.certification_cell_count, g_ui.message_text)) return;
    m.current_page = 1;
    if (g_autotune.autotune_active != 0) {
        m.current_page = 4;
        g_views.map_view_mode = g_views.saved_map_view_mode;
    }
    m.scan_running = m.scan_finished = m.finding_count = m.finding_total = 0;
    m.tweak_view = m.finding_cursor = 0;
    g_views.map_edits_pending = g_views.map_editor_on = 0;
    g_autotune.autotune_active = 0;
    m.unsaved_tweaks = 0;
    m.finding_status.fill(0);
    m.finding_page.fill(0);
    m.finding_safety_weight.fill(0);
    m.finding_performance_weight.fill(0);
    g_autotune.autotune_cell_marks = {};
    g_autotune.map_autotuned = 0;
}

// Copies the loaded file to `target`; a target that is the loaded file itself
// is refused and neither file is touched.
bool copy_loaded_file(const std::string& target) {
    const std::string source = plat::resolve_case(data_file_folder() + g_datafile.data_file_name);
    std::error_code ec;
    if (std::filesystem::equivalent(source, target, ec) && !ec) return false;
    return plat::copy_file_atomic(source, target);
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
    const bool saved = copy_loaded_file(m.dialog_file_path);
    play_alert_sound();
    plat::timer_off();
    g_ui.message_text = saved ? "File saved as: " + m.dialog_file_path
                                 : "Access denied - cannot save at this location";
}

}  // namespace

void dispatch_key() {
    MainState& m = g_main;
    const plat::Key& k = m.key_pressed;
    ViewsState& v = g_views;
    const int editing = g_config.config_editing;

    if (k == Key::ch('T') && m.scan_finished == -1 && m.tweak_view != 0 && m.finding_total > 0) m.unsaved_tweaks = -1;
    if (k == Key::ch(chr::CtrlC) && on_map_page() && g_autotune.autotune_active == 0 && m.tweak_view == 0 &&
        editing == 0) {
        copy_map_to_clipboard(m.current_page);  // says so and rings the bell itself
    }
    if (v.map_editor_on == -1 && editing == 0 && m.scan_running == 0 && m.tweak_view == 0) {
        map_editor_keys(m.key_pressed, current_map_pass());
        if (m.current_page == 4 && g_autotune.autotune_active != 0 && g_autotune.map_autotuned == 0) autotune_keys();
    }
    if (g_config.config_editing != 0) return;

    if (k == Key::ch('A') && m.scan_finished == 0 && v.map_editor_on == 0) autotune_key();

    const int last_page = g_datafile.note_line_count > 0 ? 16 : 15;
    if (k == Key::ext(scan::Right) && v.map_editor_on == 0 && m.tweak_view != 0 && m.finding_cursor < m.finding_total - 1) {
        m.finding_cursor += 1;
        m.current_page = finding_page_at(m.finding_cursor);
    }
    if (((k == Key::ext(scan::Right) && v.map_editor_on == 0) ||
         (k == Key::ext(scan::AltRight) && v.map_editor_on != 0 && m.current_page < 4)) &&
        m.current_page < last_page && m.tweak_view == 0)
        m.current_page += 1;
    if (k == Key::ext(scan::Left) && v.map_editor_on == 0 && m.tweak_view != 0 && m.finding_cursor > 0) {
        m.finding_cursor -= 1;
        m.current_page = finding_page_at(m.finding_cursor);
    }
    if (((k == Key::ext(scan::Left) && v.map_editor_on == 0) ||
         (k == Key::ext(scan::AltLeft) && v.map_editor_on != 0 && m.current_page > 1)) &&
        m.current_page > 0 && m.tweak_view == 0)
        m.current_page -= 1;

    if (k == Key::ext(scan::AltE) && on_map_page() && v.map_editor_on == 0 && g_views.map_view_mode > 0 && m.tweak_view == 0) {
        if (m.scan_finished == 0 && v.map_edits_pending == 0)
            g_ui.message_text = "**** Careful! You are now entering manual map editing mode ****";
        v.map_editor_on = -1;
        m.key_pressed = {};
    }
    if (k == Key::ch(' ') && on_map_page() && v.map_editor_on == 0) g_views.map_view_mode = g_views.map_view_mode >= 2 ? 0 : g_views.map_view_mode + 1;
    view_option_keys();

    if (k == Key::ext(scan::Up) && m.scan_finished == -1 &&
        !(m.current_page == 10 && m.tweak_view != 0 && g_config.session_toggles.map_calibration_done == 0))
        m.report_requested = -1;
    if (k == Key::ch(chr::Tab)) tab_key();

    if (k == Key::ch('G') && m.logfile_written != 0) {
        plat::open_document(kTweakLogName);
        m.notepad_result = 0;
    }
    if (k == Key::ch('Q')) {
        if ((m.unsaved_tweaks != 0 || v.map_edits_pending != 0) &&
            !confirm("Are you sure you want to quit without saving changes? (Y/N)"))
            m.key_pressed = {};
        if (k == Key::ch('Q')) {
            if (g_autotune.autotune_active != 0) {
                g_autotune.autotune_active = 0;
                g_views.map_view_mode = v.saved_map_view_mode;
            }
            save_session_options();
            // The caller goes back to the restart point, which releases the
            // pictures, sounds and fonts and wipes everything.
            m.leave_loop = LeaveLoop::Reload;
            return;
        }
    }
    if (k == Key::ext(scan::AltX) && m.current_page == 0) {
        m.key_pressed = {};
        // A version chosen: the export runs in this same pass.
        if (g_main_calls.run_clone_menu && g_main_calls.run_clone_menu()) {
            m.key_pressed = Key::ch('X');
            v.map_edits_pending = -1;
        }
        plat::timer_hold(true);
    }
    if (k == Key::ch('X') && (m.tweak_view != 0 || v.map_edits_pending != 0)) export_key();
    if (k == Key::ch('H') && m.tweak_view != 0) show_finding_help();
    if (k == Key::ch('M') && m.tweak_view != 0 && m.finding_cursor >= 0 && m.finding_cursor < m.finding_total) {
        float& status = m.finding_status[size_t(m.finding_cursor)];
        if (status != FindingTweaked) status = status == FindingMasked ? FindingOpen : FindingMasked;
    }
    if (k == Key::ch(chr::Esc)) {
        if ((m.unsaved_tweaks != 0 || v.map_edits_pending != 0) &&
            !confirm("Are you sure you want to exit without saving changes? (Y/N)"))
            m.key_pressed = {};
        if (k == Key::ch(chr::Esc)) {
            // The caller runs the shut-down.
            m.leave_loop = LeaveLoop::Exit;
            return;
        }
    }
    if (k == Key::ch('O') && on_map_page() && g_views.map_view_mode == 1) g_views.graph_markers = flag_not(g_views.graph_markers);
    if (k == Key::ch('>') && v.map_editor_on == 0 && m.tweak_view == 0 && v.map_edits_pending == 0 &&
        m.unsaved_tweaks == 0 && editing == 0)
        copy_file_key();
    if (k == Key::ch('?') && v.map_editor_on == 0 && m.tweak_view == 0 && g_config.config_editing == 0) {
        if (g_datafile.pim_scaling_corrupt == 0 && g_datafile.rpm_scaling_corrupt == 0)
            show_target_afr_map();
        else
            refuse(" Cannot create target map due to corrupt map scaling factors");
    }
}
