// Frame figures of settings pages 5 to 7: the whole main screen redrawn on the
// sample data file with the page shown, pages 6 and 7 in the findings view
// after a scan of them.
#include <benchmark/benchmark.h>

#include "datafile/datafile.h"
#include "datafile/sample_file.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "pages/page_table.h"
#include "platform/canvas.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/palette.h"

namespace {

// The sample loaded as the selector leaves it, then pages 6 and 7 scanned and
// the findings view on.
void load_sample() {
    static bool screen = false;
    if (!screen) {
        screen = true;
        plat::screen_open(plat::ScreenMode::Headless);
        plat::fonts_load(QV_APP_DIR "/Resources/lucon.ttf");
    }
    g_datafile = {};
    prog_clear_variables();
    set_defaults();
    g_datafile.data_file_name = "Sample-FC3S.dat";
    read_data_file_bytes(sample_data_file_text());
    set_palette();
    set_series_colours();
    set_state_colours();
    plat::font_select(14);
    MainState& m = g_main;
    compute_derived_values();
    m.scan_running = -1;
    for (int page : {6, 7}) {
        m.current_page = page;
        run_page_routine(page);
    }
    m.scan_running = 0;
    m.scan_finished = -1;
    m.finding_total = m.finding_count;
    m.tweak_view = -1;
    m.finding_cursor = 0;
}

void frame(benchmark::State& state, int page) {
    load_sample();
    g_main.current_page = page;
    for (auto _ : state) {
        redraw_main_screen();
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}

void BM_FramePage5Scaling(benchmark::State& state) { frame(state, 5); }
void BM_FramePage6Idling(benchmark::State& state) { frame(state, 6); }
void BM_FramePage7SpecialFunctions(benchmark::State& state) { frame(state, 7); }

}  // namespace

BENCHMARK(BM_FramePage5Scaling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage6Idling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage7SpecialFunctions)->Unit(benchmark::kMillisecond);
