// Frame figures of the autotune's screens on the sample file: one pass of the
// target map screen (the map generated for the car, then the whole frame) in
// autotune and in generator mode, and page 4 after an autotune (the result
// panel, the loaded map's grey curves, the explorer with its gauge and the
// progress bar) in the 2D and 3D views; and one autotune run with the "AI".
#include <benchmark/benchmark.h>

#include "autotune/autotune.h"
#include "autotune/autotune_state.h"
#include "autotune/target_map_screen.h"
#include "datalog/datalog_state.h"
#include "frame_support.h"
#include "views/views_state.h"

namespace {

void target_map_frames(benchmark::State& state, bool autotune_mode) {
    benchframe::load_sample();
    TargetScreen screen;
    screen.autotune_mode = autotune_mode;
    screen.title.data_file_name = g_datafile.data_file_name;
    screen.car.flow_setup_text = "Stock";
    for (auto _ : state) {
        prepare_target_map(screen);
        draw_target_map_screen(screen);
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}

void BM_FrameTargetMapAutotune(benchmark::State& state) { target_map_frames(state, true); }
BENCHMARK(BM_FrameTargetMapAutotune)->Unit(benchmark::kMillisecond);

void BM_FrameTargetMapGenerator(benchmark::State& state) { target_map_frames(state, false); }
BENCHMARK(BM_FrameTargetMapGenerator)->Unit(benchmark::kMillisecond);

// The sample's loaded pulses logged `ratio` times over in every cell above the
// idle block.
MapGrid logged_map(double ratio) {
    const DataFileState& d = g_datafile;
    MapGrid logged;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p)
            if (n >= 6 || p >= 6)
                logged(n, p) =
                    float(double(d.base_fuel_map_loaded(n, p)) * d.injector_correction_map_loaded(n, p) * ratio);
    return logged;
}

// Page 4 as the zone key leaves it: the whole map but the idle block tuned
// (a few percent lean, the "AI" on), the editor's cursor on a tuned cell.
void autotuned_page4_frames(benchmark::State& state, MapViewMode mode) {
    benchframe::load_sample();
    g_datalog.measured_fuel_map = logged_map(1.04);
    AutotuneState& a = g_autotune;
    a.autotune_active = true;
    a.autotune_zone = AutotuneZone::IdleProtect;
    autotune_fuel_map();
    g_views.map_editor_on = true;
    g_views.map_view_mode = mode;
    g_views.fuel_table_mode = FuelTableMode::EffectivePulse;
    g_views.map_cursor_n = 12;
    g_views.map_cursor_p = 14;
    benchframe::redraw_frames(state, 4);
}

void BM_FramePage4AutotunedGraph2D(benchmark::State& state) { autotuned_page4_frames(state, ViewGraph2D); }
BENCHMARK(BM_FramePage4AutotunedGraph2D)->Unit(benchmark::kMillisecond);

void BM_FramePage4AutotunedGraph3D(benchmark::State& state) { autotuned_page4_frames(state, ViewGraph3D); }
BENCHMARK(BM_FramePage4AutotunedGraph3D)->Unit(benchmark::kMillisecond);

// The whole map logged 8 % lean: every cell tuned, then smoothed.
void BM_AutotuneRun(benchmark::State& state) {
    benchframe::load_sample();
    const MapGrid logged = logged_map(1.08);
    AutotuneSettings settings;
    settings.zone = AutotuneZone::FullMap;
    settings.limit_auto = true;
    settings.smoothing = true;
    const AutotuneLog log;
    for (auto _ : state) {
        MapGrid measured = logged;
        WorkGrid marks{}, tuned{};
        benchmark::DoNotOptimize(tune_fuel_map(g_datafile, measured, log, settings, marks, tuned));
    }
}
BENCHMARK(BM_AutotuneRun)->Unit(benchmark::kMicrosecond);

}  // namespace
