// Datalog figures on the longest log the format allows (100,001 rows) with a
// full logger's 40 columns, about 32 MB: reading and binning it with the
// verdict, against a bare loop over the same bytes that splits them at TAB and
// CR LF and converts every field with std::from_chars; and the peak memory of
// reading such a log from a file, above the footprint before the read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

#include "datalog/datalog.h"
#include "datalog/datalog_state.h"
#include "datalog/log_generator.h"

namespace {

const std::string& longest_log() {
    static const std::string text = drive_log_text(full_logger_layout(), generated_setup(), kMaxLogRows, 11);
    return text;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unknown.
long status_kb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

// The peak resident memory of one viewer run from a file (a fresh state, so
// that its sample tables are allocated too), in MB above the footprint
// before it; -1 when the peak cannot be reset.
double peak_mb_over_idle() {
    static double figure = [] {
        const std::string path = "/tmp/qv_bench_datalog_" + std::to_string(::getpid()) + ".txt";
        std::ofstream(path, std::ios::binary) << longest_log();
        const DatalogSetup setup = generated_setup();
        const MapGrid target = stock_like_target_map(setup.rpm_axis, setup.pim_axis);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long idle = status_kb("VmRSS"), reset_peak = status_kb("VmHWM");
        double mb = -1;
        if (idle > 0 && reset_peak <= idle + 1024) {
            auto* state = new DatalogState;
            start_datalog_run(*state);
            judge_datalog(read_datalog_file(path, state->datalog), setup, target, 17.8f, *state);
            mb = double(status_kb("VmHWM") - idle) / 1024;
            delete state;
        }
        std::remove(path.c_str());
        return mb;
    }();
    return figure;
}

void BM_DatalogReadBin(benchmark::State& state) {
    const std::string& text = longest_log();
    const double peak = peak_mb_over_idle();
    static DatalogState* s = new DatalogState;
    const DatalogSetup setup = generated_setup();
    const MapGrid target = stock_like_target_map(setup.rpm_axis, setup.pim_axis);
    for (auto _ : state) {
        analyse_datalog_bytes(text, setup, target, 17.8f, *s);
        benchmark::DoNotOptimize(s->cell_hits);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
    state.counters["rows"] = double(s->datalog.log_raw_last_sample + 1);
    state.counters["valid_cells"] = s->cell_counts.valid_cell_count;
    state.counters["peak_MB_over_idle"] = peak;
}
BENCHMARK(BM_DatalogReadBin)->Unit(benchmark::kMillisecond);

void BM_DatalogFromChars(benchmark::State& state) {
    const std::string& text = longest_log();
    size_t fields = 0;
    for (auto _ : state) {
        double sum = 0;
        fields = 0;
        const char* end = text.data() + text.size();
        const char* field = text.data();
        for (const char* q = field; q < end; ++q) {
            if (*q == '\t') {
                float v = 0;
                std::from_chars(field, q, v);
                sum += v;
                ++fields;
                field = q + 1;
            } else if (*q == '\r' && q + 1 < end && q[1] == '\n') {
                field = ++q + 1;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["fields"] = double(fields);
}
BENCHMARK(BM_DatalogFromChars)->Unit(benchmark::kMillisecond);

}  // namespace
