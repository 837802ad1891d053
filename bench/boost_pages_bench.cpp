// Frame figures of the boost sensor (10), peripherals (11), timing factors
// (12) and ignition controls (13) pages: the whole main screen redrawn on the
// sample file with the page shown, and page 10 once more with its calibration
// dialogue in the findings view.
#include "config/config_state.h"
#include "frame_support.h"
#include "pages/page_table.h"

namespace {

void BM_FramePage10(benchmark::State& state) { frame_of_page(state, 10); }
BENCHMARK(BM_FramePage10)->Unit(benchmark::kMillisecond);

void BM_FramePage10Dialogue(benchmark::State& state) {
    load_sample();
    MainState& m = g_main;
    g_config.session_toggles.map_calibration_done = 0;
    m.scan_running = -1;
    m.scan_finished = 0;
    m.current_page = 10;
    run_page_routine(10);  // its calibration finding
    m.scan_running = 0;
    m.scan_finished = -1;
    m.finding_total = m.finding_count;
    m.finding_cursor = 0;
    m.tweak_view = -1;
    redraw_frames(state, 10);
}
BENCHMARK(BM_FramePage10Dialogue)->Unit(benchmark::kMillisecond);

void BM_FramePage11(benchmark::State& state) { frame_of_page(state, 11); }
BENCHMARK(BM_FramePage11)->Unit(benchmark::kMillisecond);

void BM_FramePage12(benchmark::State& state) { frame_of_page(state, 12); }
BENCHMARK(BM_FramePage12)->Unit(benchmark::kMillisecond);

void BM_FramePage13(benchmark::State& state) { frame_of_page(state, 13); }
BENCHMARK(BM_FramePage13)->Unit(benchmark::kMillisecond);

}  // namespace
