// Frame figures of the fuel factor (8) and acceleration enrichment (9) pages:
// the whole main screen redrawn on the sample file with the page shown.
#include "frame_support.h"

namespace {

using benchframe::frame_of_page;

void BM_FramePage8(benchmark::State& state) { frame_of_page(state, 8); }
BENCHMARK(BM_FramePage8)->Unit(benchmark::kMillisecond);

void BM_FramePage9(benchmark::State& state) { frame_of_page(state, 9); }
BENCHMARK(BM_FramePage9)->Unit(benchmark::kMillisecond);

}  // namespace
