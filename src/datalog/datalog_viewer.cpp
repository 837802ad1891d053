// The datalog viewer's run: the screens in their order, with the reading, the
// binning and the verdict between them, and the two key loops.
#include "datalog/datalog_viewer.h"

#include "datafile/datafile.h"
#include "datafile/datafile_state.h"
#include "datalog/datalog_screens.h"
#include "datalog/datalog_state.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "ui/error_locations.h"
#include "ui/screen_helpers.h"
#include "ui/ui_state.h"

namespace {

using plat::Key;

// The next key of a key loop, at most 50 passes a second, upper-cased.
// Without a window only a scripted key can come: when none is left, the
// loop ends as with "Q" rather than wait for ever.
Key next_key() {
    for (;;) {
        plat::limit(50);
        const Key k = plat::inkey().upper();
        if (!k.none()) return k;
        if (plat::screen_headless() && !plat::keys_pending()) {
            plat::wait_key();
            if (!plat::keys_pending()) return Key::ch('Q');
        }
        plat::wait_input();
    }
}

// The cell statistics view until Enter or "Q". Right stops at "Num" without
// exhaust-gas channels, at "EGT 1" with one.
DatalogExit statistics_view(const DatalogState& s) {
    draw_statistics_enter_hint();
    StatsView view;
    const int last = 2 + (s.datalog.egt1_found ? 1 : 0) + (s.datalog.egt2_found ? 1 : 0);
    draw_cell_statistics(view, s, s.cell_counts);
    plat::present();
    plat::clear_keys();
    for (;;) {
        const Key k = next_key();
        int parameter = int(view.parameter);
        if (k == Key::ext(plat::scan::Left)) parameter = parameter > 0 ? parameter - 1 : 0;
        else if (k == Key::ext(plat::scan::Right)) parameter = parameter < last ? parameter + 1 : last;
        else if (k == Key::ch('F')) view.show_average = !view.show_average;
        else if (k == Key::ch(plat::chr::Enter)) return DatalogExit::Enter;
        else if (k == Key::ch('Q')) return DatalogExit::StatisticsQuit;
        else continue;
        view.parameter = StatsParameter(parameter);
        draw_cell_statistics(view, s, s.cell_counts);
        plat::present();
    }
}

// The warnings dashboard until Enter, "Q" or Alt+Up (which takes a blocking
// log all the same). K and E switch the timing corrections the dashboard
// offers for knock and for hot exhaust.
DatalogExit warnings_dashboard(DatalogState& s) {
    play_alert_sound();
    const DashboardView view = dashboard_view(s.datalog_verdict_flags);
    draw_warnings_dashboard(view, s.datalog_fault_messages);
    draw_dashboard_options(view, s.knock_timing_correction, s.egt_timing_correction);
    plat::set_autodisplay(true);
    DatalogExit exit = DatalogExit::Enter;
    for (;;) {
        s.dashboard_quit = false;
        const Key k = next_key();
        if (k == Key::ch('K') && view.knock_option) s.knock_timing_correction = !s.knock_timing_correction;
        if (k == Key::ch('E') && view.egt_option) s.egt_timing_correction = !s.egt_timing_correction;
        if (k == Key::ch('K') || k == Key::ch('E')) {
            draw_dashboard_options(view, s.knock_timing_correction, s.egt_timing_correction);
            // Shown at once; automatic display stays on for the rest of the loop.
            plat::present();
            plat::set_autodisplay(true);
            continue;
        }
        if (k == Key::ch('Q')) {
            s.dashboard_quit = true;
            exit = DatalogExit::DashboardQuit;
            break;
        }
        if (k == Key::ext(plat::scan::AltUp)) {
            s.log_blocks_autotune = false;
            exit = DatalogExit::Override;
            break;
        }
        if (k == Key::ch(plat::chr::Enter)) break;
    }
    plat::present();
    return exit;
}

}  // namespace

DatalogOutcome run_datalog_viewer(const std::string& path, const DatalogSetup& setup, const MapGrid& target,
                                  float lean_threshold, DatalogState& s) {
    draw_viewer_frame(setup.rpm_axis, setup.pim_axis);
    start_datalog_run(s);
    draw_log_name_box(true, s.datalog_display_name);
    plat::present();
    draw_log_name_box(false, s.datalog_display_name);

    // The window stays served while a long log is read.
    const int read_fault = read_datalog_file(path, s.datalog, [] { plat::pump(); });
    DatalogExit exit = DatalogExit::Enter;
    if (read_fault != 0) {
        raise_datalog_fault(s, read_fault);
    } else {
        check_and_rate_datalog(setup, s);
        draw_rating_line(s.datalog, s.log_checks, s.log_ratings);
        draw_wide_progress_bar(0.666666687f);
        plat::present();
        bin_and_count_datalog(setup, target, lean_threshold, s);
        exit = statistics_view(s);
        if (exit == DatalogExit::Enter) raise_datalog_verdict(setup, s);
    }
    s.log_blocks_autotune = blocks_autotune(s.datalog_verdict_flags);
    if (exit != DatalogExit::StatisticsQuit && s.log_has_warnings) exit = warnings_dashboard(s);

    const DatalogOutcome outcome = datalog_outcome(s.datalog_verdict_flags, exit);
    if (outcome.build_measured_maps) build_measured_maps(s, setup, target, s.measured_fuel_map, s.measured_knock_map);
    s.dashboard_quit = false;
    plat::font_select(14);
    plat::print_fill(false);
    plat::color(g_ui.colour_white);
    plat::present();
    return outcome;
}

DatalogOutcome process_datalog(const MapGrid& target_afr_map, float lean_afr_threshold, const CarConfig& car) {
    plat::ErrorStep step(kLocDatalogViewer);
    const std::string& name = g_datafile.datalog_file_name;
    g_datalog.datalog_display_name = name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
    return run_datalog_viewer(data_file_folder() + name, datalog_setup(g_datafile, car), target_afr_map,
                              lean_afr_threshold, g_datalog);
}
