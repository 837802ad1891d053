// Logs for the datalog tests, made with our generator, and one run of the
// whole computation on them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "datalog/datalog.h"
#include "datalog/datalog_state.h"
#include "datalog/log_generator.h"

namespace dltest {

inline MapGrid flat_map(float v) {
    MapGrid m;
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) m(n, p) = v;
    return m;
}

// One state for every run, so that the sample tables are allocated once.
inline DatalogState& state() {
    static DatalogState* s = new DatalogState;
    return *s;
}

inline DatalogState& run(std::string_view bytes, const DatalogSetup& setup = generated_setup(),
                         const MapGrid& target = flat_map(14.7f), float lean_threshold = 17.8f) {
    analyse_datalog_bytes(bytes, setup, target, lean_threshold, state());
    return state();
}

// The raised faults in ascending order.
inline std::vector<int> faults(const DatalogFaultFlags& f) {
    std::vector<int> out;
    for (int k = 1; k <= kDatalogFaultCount; ++k)
        if (fault_raised(f, k)) out.push_back(k);
    return out;
}

// A block of rows of one engine state.
inline LogBlock block(int rows, LogSample s = {}) { return LogBlock{rows, s}; }

// The standard layout at an interval.
inline LogLayout layout_at(double ms) {
    LogLayout l = standard_log_layout();
    l.ms_per_sample = ms;
    return l;
}

// A layout's head and rows with their own time stamps.
inline std::string stamped_log(const LogLayout& layout, const std::vector<std::pair<double, LogSample>>& rows) {
    std::string out = log_head_text(layout);
    for (const auto& [t, s] : rows) append_log_row(out, layout, t, s);
    return out;
}

}  // namespace dltest
