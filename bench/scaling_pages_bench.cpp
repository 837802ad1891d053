// Frame figures of the map scaling (5), idling and cranking (6) and special
// functions (7) pages: the whole main screen redrawn on the sample file with
// the page shown, after a scan of pages 6 and 7 with the findings view on.
#include "frame_support.h"
#include "pages/page_table.h"

namespace {

void frame(benchmark::State& state, int page) {
    benchframe::load_sample();
    MainState& m = g_main;
    compute_derived_values();
    m.scan_running = true;
    restart_findings();
    for (int scanned : {6, 7}) {
        m.current_page = scanned;
        PagePass pass = current_page_pass();
        run_page_routine(scanned, pass);
    }
    m.scan_running = false;
    m.scan_finished = true;
    close_findings();
    m.tweak_view = true;
    benchframe::redraw_frames(state, page);
}

void BM_FramePage5Scaling(benchmark::State& state) { frame(state, 5); }
BENCHMARK(BM_FramePage5Scaling)->Unit(benchmark::kMillisecond);

void BM_FramePage6Idling(benchmark::State& state) { frame(state, 6); }
BENCHMARK(BM_FramePage6Idling)->Unit(benchmark::kMillisecond);

void BM_FramePage7SpecialFunctions(benchmark::State& state) { frame(state, 7); }
BENCHMARK(BM_FramePage7SpecialFunctions)->Unit(benchmark::kMillisecond);

}  // namespace
