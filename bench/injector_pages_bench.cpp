// Frame figures of the fuel injectors (14), data integrity (15) and text
// notes (16) pages: the whole main screen redrawn on the sample file with the
// page shown and the values the loop derives each pass.
#include "frame_support.h"

namespace {

void frame(benchmark::State& state, int page) {
    benchframe::load_sample();
    benchframe::redraw_frames(state, page);
}

void BM_FramePage14(benchmark::State& state) { frame(state, 14); }
BENCHMARK(BM_FramePage14)->Unit(benchmark::kMillisecond);

void BM_FramePage15(benchmark::State& state) { frame(state, 15); }
BENCHMARK(BM_FramePage15)->Unit(benchmark::kMillisecond);

void BM_FramePage16(benchmark::State& state) { frame(state, 16); }
BENCHMARK(BM_FramePage16)->Unit(benchmark::kMillisecond);

}  // namespace
