// Frame figures of the fuel factor (8) and acceleration enrichment (9) pages:
// the whole main screen redrawn on the sample file with the page shown.
#include <benchmark/benchmark.h>

#include "frame_support.h"
#include "mainloop/main_loop.h"
#include "mainloop/main_state.h"
#include "platform/canvas.h"

namespace {

void frame_of_page(benchmark::State& state, int page) {
    load_sample_for_frames();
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
