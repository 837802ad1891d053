// Frame figures of the map scaling (5), idling and cranking (6) and special
// functions (7) pages: the whole main screen redrawn on the sample file with
// the page shown, after a scan of pages 6 and 7 with the findings view on.
#include "frame_support.h"

namespace {

void frame(benchmark::State& state, int page) {
    benchframe::load_sample();
    scan_pages_of({6, 7});
    benchframe::redraw_frames(state, page);
}

void BM_FramePage5Scaling(benchmark::State& state) { frame(state, 5); }
BENCHMARK(BM_FramePage5Scaling)->Unit(benchmark::kMillisecond);

void BM_FramePage6Idling(benchmark::State& state) { frame(state, 6); }
BENCHMARK(BM_FramePage6Idling)->Unit(benchmark::kMillisecond);

void BM_FramePage7SpecialFunctions(benchmark::State& state) { frame(state, 7); }
BENCHMARK(BM_FramePage7SpecialFunctions)->Unit(benchmark::kMillisecond);

}  // namespace
