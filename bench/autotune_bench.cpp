// Frame figures of the target map screen on the sample file: one pass of the
// screen (the map generated for the car, then the whole frame drawn), in
// autotune mode and in generator mode; and one autotune run with the "AI" stage.
#include "autotune/autotune.h"
#include "autotune/target_map_screen.h"
#include "datalog/datalog_state.h"
#include "frame_support.h"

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

// The whole map logged 8 % lean: every cell tuned, then smoothed.
void BM_AutotuneRun(benchmark::State& state) {
    benchframe::load_sample();
    const DataFileState& d = g_datafile;
    MapGrid logged;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p)
            logged(n, p) = float(double(d.base_fuel_map_loaded(n, p)) * d.injector_correction_map_loaded(n, p) * 1.08);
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
