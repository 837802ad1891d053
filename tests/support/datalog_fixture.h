// Logs for the datalog tests, made with our generator, and one run of the
// whole computation on them.
#pragma once
#include <functional>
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

// A clean log: closed throttle with the wideband reading 20 (never kept),
// then a little over ten minutes of steady cruise at 2800 rpm and 6000 PIM.
struct TestLog {
    LogLayout layout = layout_at(50);
    LogSample cut, cruise;
    std::vector<LogBlock> blocks;
    DatalogSetup setup = generated_setup();
    MapGrid target = flat_map(14.7f);

    TestLog() {
        cruise.rpm = 2800;
        cut = cruise;
        cut.pim = 3000;
        cut.injector_pw = 0;
        cut.afr = 20;
        blocks = {block(40, cut), block(12100, cruise)};
    }
    LogSample& cut_rows() { return blocks[0].sample; }
    LogSample& cruise_rows() { return blocks[1].sample; }
    // Every block of the log changed alike.
    void every_row(const std::function<void(LogSample&)>& change) {
        for (LogBlock& b : blocks) change(b.sample);
    }
    // Rows appended at the end, then cruise again.
    void then(int rows, const std::function<void(LogSample&)>& change) {
        LogSample s = cruise;
        change(s);
        blocks.push_back(block(rows, s));
        blocks.push_back(block(50, cruise));
    }
    void rename(const std::string& from, const std::string& to) {
        for (LogColumn& c : layout.columns)
            if (c.name == from) c.name = to;
    }
    void drop(const std::string& name) {
        std::erase_if(layout.columns, [&](const LogColumn& c) { return c.name == name; });
    }
};

// A knock spike of 100 among knock 10 in a cell (filtered: 90), at the end.
inline void knock_in(TestLog& log, float rpm, float pim) {
    LogSample s = log.cruise;
    s.rpm = rpm;
    s.pim = pim;
    LogSample spike = s;
    spike.knock = 100;
    log.blocks.insert(log.blocks.end(), {block(30, s), block(1, spike), block(29, s)});
}

}  // namespace dltest
