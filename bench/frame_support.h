// What the frame benchmarks share: the sample data file loaded as the
// selector leaves it, and the whole main screen redrawn with a page shown.
#pragma once
#include <benchmark/benchmark.h>

#include "config/file_car_config.h"
#include "datafile/datafile.h"
#include "datafile/sample_file.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "platform/canvas.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/palette.h"

namespace benchframe {

// The sample loaded as the selector leaves it, the working font selected.
inline void load_sample() {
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

// Redraws of the main screen with `page` shown, as they are.
inline void redraw_frames(benchmark::State& state, int page) {
    g_main.current_page = page;
    for (auto _ : state) {
        redraw_main_screen();
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}

inline void frame_of_page(benchmark::State& state, int page) {
    load_sample();
    redraw_frames(state, page);
}

}  // namespace benchframe
