// Frame figures of the main screens on the sample file: a whole main-loop pass
// on page 0; page 1 in each of its views; page 2's split graph; the analysis
// report with its dials at rest; the selector listing 52 files. Beside them,
// what a file and a scan cost: reading, validating and decoding the sample,
// and a full scan of it as the loop runs it.
#include <string>

#include "frame_support.h"
#include "mainloop/ratings_report.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "shell/data_file_selector.h"
#include "views/views_state.h"

namespace {

// The main loop's passes run on a fake clock: its frame limiter then takes no
// time of its own, and the figure is the pass's work.
double g_clock = 1000;

// Page 0 as the loop shows it after loading: a whole pass, woken by a redraw.
void BM_FramePage0Pass(benchmark::State& state) {
    benchframe::load_sample();
    plat::clock_use_fake(&g_clock);
    for (auto _ : state) {
        g_main.redraw_requested = true;
        main_loop_pass();
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
    plat::clock_use_fake(nullptr);
}
BENCHMARK(BM_FramePage0Pass)->Unit(benchmark::kMillisecond);

void page1(benchmark::State& state, MapViewMode mode, bool colour_code) {
    benchframe::load_sample();
    g_views.map_view_mode = mode;
    g_views.graph3d_colour_code = colour_code;
    benchframe::redraw_frames(state, 1);
}
void BM_FramePage1Table(benchmark::State& state) { page1(state, ViewTable, false); }
void BM_FramePage1Graph2D(benchmark::State& state) { page1(state, ViewGraph2D, false); }
void BM_FramePage1Graph3D(benchmark::State& state) { page1(state, ViewGraph3D, false); }
void BM_FramePage1ColourCode(benchmark::State& state) { page1(state, ViewGraph3D, true); }
BENCHMARK(BM_FramePage1Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage1Graph2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage1Graph3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage1ColourCode)->Unit(benchmark::kMillisecond);

void BM_FramePage2Split(benchmark::State& state) {
    benchframe::load_sample();
    g_views.map_view_mode = ViewGraph2D;
    g_views.igt_split_view = true;
    benchframe::redraw_frames(state, 2);
}
BENCHMARK(BM_FramePage2Split)->Unit(benchmark::kMillisecond);

// The report after a scan of the sample (its findings listed, the dials at
// their ratings), drawn as it stands once the dials came to rest.
void BM_FrameReport(benchmark::State& state) {
    benchframe::load_sample();
    plat::clock_use_fake(&g_clock);
    benchframe::scan_loaded_file();
    plat::clock_use_fake(nullptr);
    for (auto _ : state) {
        draw_analysis_report(DialSweep::AtRest);
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
    state.counters["findings"] = g_findings.finding_total;
}
BENCHMARK(BM_FrameReport)->Unit(benchmark::kMillisecond);

// The selector's panel with 52 files, two of them with a datalog, one tweaked
// and one autotuned: the scroll bar is drawn.
void BM_FrameSelector52(benchmark::State& state) {
    benchframe::fresh_state();
    ShellState& s = g_shell;
    s.data_file_count = 52;
    for (int i = 0; i < 52; ++i) {
        std::string name = "Track day setup " + std::to_string(i + 1);
        if (i == 3) name = "~" + name;
        if (i == 4) name = "+" + name + "-Auto";
        s.data_file_names[size_t(i)] = name;
        s.data_file_listed_names[size_t(i)] = name + ".dat";
        s.data_file_has_log[size_t(i)] = i % 25 == 0;
    }
    s.selector_index = 0;
    s.selector_first = 1;
    for (auto _ : state) {
        draw_selector();
        benchmark::DoNotOptimize(plat::canvas().pixels.data());
    }
}
BENCHMARK(BM_FrameSelector52)->Unit(benchmark::kMillisecond);

// The sample as Enter in the selector opens it: the file read from
// DATFILES/, validated and decoded.
void BM_ReadSampleDataFile(benchmark::State& state) {
    benchframe::fresh_state();
    for (auto _ : state) {
        g_datafile.data_file_name = "Sample-FC3S.dat";
        benchmark::DoNotOptimize(open_data_file());
    }
}
BENCHMARK(BM_ReadSampleDataFile)->Unit(benchmark::kMillisecond);

// A whole scan of the sample: every page's checks and the redraw of each
// pass, as the loop runs them (without the 0.2 s between pages).
void BM_ScanSample(benchmark::State& state) {
    plat::clock_use_fake(&g_clock);
    for (auto _ : state) {
        state.PauseTiming();
        benchframe::load_sample();
        state.ResumeTiming();
        benchframe::scan_loaded_file();
    }
    plat::clock_use_fake(nullptr);
    state.counters["findings"] = g_findings.finding_total;
}
BENCHMARK(BM_ScanSample)->Unit(benchmark::kMillisecond);

}  // namespace
