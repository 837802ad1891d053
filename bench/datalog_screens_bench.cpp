// Frame figures of the datalog viewer: the whole cell statistics screen (frame,
// log name, rating line and grid) on the sample datalog, and the warnings
// dashboard with every lamp lit and both options offered (its dearest case).
#include "autotune/autotune.h"
#include "config/config_state.h"
#include "datalog/datalog_screens.h"
#include "datalog/datalog_state.h"
#include "datalog/log_generator.h"
#include "frame_support.h"
#include "ui/ui_state.h"

namespace {

// The sample file and its datalog read and judged, the working font selected.
DatalogState& sample_log_state() {
    static DatalogState* state = [] {
        benchframe::load_sample();
        const CarConfig& car = g_config.car_config;
        const DatalogSetup setup = datalog_setup(g_datafile, car);
        auto* s = new DatalogState;
        s->datalog_display_name = "Sample-FC3S";
        const MapGrid target{generated_target_map(setup.rpm_axis, setup.pim_axis, car, g_config.session_options)};
        analyse_datalog_bytes(sample_datalog_text(setup, target), setup, target, 17.8f, *s);
        return s;
    }();
    return *state;
}

void BM_FrameDatalogStatistics(benchmark::State& state) {
    const DatalogState& s = sample_log_state();
    for (auto _ : state) {
        draw_viewer_frame(g_datafile.rpm_axis, g_datafile.pim_axis);
        draw_log_name_box(false, s.datalog_display_name);
        draw_rating_line(s.datalog, s.log_checks, s.log_ratings);
        draw_statistics_enter_hint();
        draw_cell_statistics(StatsView{}, s, s.cell_counts);
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}
BENCHMARK(BM_FrameDatalogStatistics)->Unit(benchmark::kMillisecond);

void BM_FrameWarningsDashboard(benchmark::State& state) {
    const DatalogState& s = sample_log_state();
    DashboardView view = dashboard_view(DatalogFaultFlags{});
    view.lamp_lit.fill(true);
    view.knock_option = view.egt_option = true;
    view.red_notice = " Proceeding may result in a poor tune. See manual. ";
    for (auto _ : state) {
        draw_warnings_dashboard(view, s.datalog_fault_messages);
        draw_dashboard_options(view, true, false);
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}
BENCHMARK(BM_FrameWarningsDashboard)->Unit(benchmark::kMillisecond);

}  // namespace
