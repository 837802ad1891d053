// Frame figures of the target map screen on the sample file: one pass of the
// screen (the map generated for the car, then the whole frame drawn), in
// autotune mode and in generator mode; and one autotune run with the "AI" stage.
#include <benchmark/benchmark.h>

#include "autotune/autotune.h"
#include "autotune/target_map_screen.h"
#include "config/file_car_config.h"
#include "datafile/datafile.h"
#include "datafile/sample_file.h"
#include "platform/canvas.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/palette.h"

namespace {

// The sample loaded as the selector leaves it, the working font selected.
void load_sample() {
    static bool screen = false;
    if (!screen) {
        plat::screen_open(plat::ScreenMode::Headless);
        plat::fonts_load(QV_APP_DIR "/Resources/lucon.ttf");
        screen = true;
    }
    prog_clear_variables();
    set_palette();
    set_series_colours();
    set_state_colours();
    g_datafile.data_file_name = "Sample-FC3S.dat";
    open_data_file_bytes(sample_data_file_text());
    plat::font_select(14);
}

void target_map_frames(benchmark::State& state, bool autotune_mode) {
    load_sample();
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
    load_sample();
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
