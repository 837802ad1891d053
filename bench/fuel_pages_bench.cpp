// Frame figures of the injector correction (3) and base fuel (4) pages: the
// whole main screen redrawn on the sample file with the page shown in each
// view, in a tweaking session (the staging panels and unstable marks drawn).
#include <benchmark/benchmark.h>

#include "frame_support.h"
#include "views/views_state.h"

namespace {

// The sample in a tweaking session (its scan finished, the page view on),
// the page in the view and quantity given.
void frame(benchmark::State& state, int page, MapViewMode mode, int quantity) {
    benchframe::load_sample();
    g_main.scan_finished = true;
    g_views.map_view_mode = mode;
    if (page == 3) g_views.injector_map_unit = InjectorMapUnit(quantity);
    else g_views.fuel_table_mode = FuelTableMode(quantity);
    benchframe::redraw_frames(state, page);
}

// Page 3 in air-fuel ratios; page 4 per quantity (0 base .. 4 power).
void BM_FramePage3Table(benchmark::State& state) { frame(state, 3, ViewTable, 2); }
void BM_FramePage3Graph2D(benchmark::State& state) { frame(state, 3, ViewGraph2D, 2); }
void BM_FramePage3Graph3D(benchmark::State& state) { frame(state, 3, ViewGraph3D, 2); }
void BM_FramePage4Table(benchmark::State& state) { frame(state, 4, ViewTable, int(state.range(0))); }
void BM_FramePage4Graph2D(benchmark::State& state) { frame(state, 4, ViewGraph2D, int(state.range(0))); }
void BM_FramePage4Graph3D(benchmark::State& state) { frame(state, 4, ViewGraph3D, int(state.range(0))); }
BENCHMARK(BM_FramePage3Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage3Graph2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage3Graph3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage4Table)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage4Graph2D)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePage4Graph3D)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
