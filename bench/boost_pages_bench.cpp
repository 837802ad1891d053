// Frame figures of the boost sensor (10), peripherals (11), timing factors
// (12) and ignition controls (13) pages: the whole main screen redrawn on the
// sample file with the page shown, and page 10 once more with its calibration
// dialogue in the findings view.
#include "config/config_state.h"
#include "frame_support.h"

namespace {

using benchframe::frame_of_page;

void BM_FramePage10(benchmark::State& state) { frame_of_page(state, 10); }
BENCHMARK(BM_FramePage10)->Unit(benchmark::kMillisecond);

void BM_FramePage10Dialogue(benchmark::State& state) {
    benchframe::load_sample();
    g_config.session_toggles.map_calibration_done = false;
    scan_pages_of({10});  // its calibration finding
    benchframe::redraw_frames(state, 10);
}
BENCHMARK(BM_FramePage10Dialogue)->Unit(benchmark::kMillisecond);

void BM_FramePage11(benchmark::State& state) { frame_of_page(state, 11); }
BENCHMARK(BM_FramePage11)->Unit(benchmark::kMillisecond);

void BM_FramePage12(benchmark::State& state) { frame_of_page(state, 12); }
BENCHMARK(BM_FramePage12)->Unit(benchmark::kMillisecond);

void BM_FramePage13(benchmark::State& state) { frame_of_page(state, 13); }
BENCHMARK(BM_FramePage13)->Unit(benchmark::kMillisecond);

}  // namespace
