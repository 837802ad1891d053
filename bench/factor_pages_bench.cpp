// Frame figures of the fuel factor (8) and acceleration enrichment (9) pages:
// the whole main screen redrawn on the sample file with the page shown.
#include <benchmark/benchmark.h>

#include "datafile/datafile.h"
#include "datafile/sample_file.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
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
    set_defaults();
    set_palette();
    set_series_colours();
    set_state_colours();
    g_datafile.data_file_name = "Sample-FC3S.dat";
    read_data_file_bytes(sample_data_file_text());
    plat::font_select(14);
}

void frame_of_page(benchmark::State& state, int page) {
    load_sample();
    g_main.current_page = page;
    for (auto _ : state) {
        redraw_main_screen();
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}

void BM_FramePage8(benchmark::State& state) { frame_of_page(state, 8); }
BENCHMARK(BM_FramePage8)->Unit(benchmark::kMillisecond);

void BM_FramePage9(benchmark::State& state) { frame_of_page(state, 9); }
BENCHMARK(BM_FramePage9)->Unit(benchmark::kMillisecond);

}  // namespace
