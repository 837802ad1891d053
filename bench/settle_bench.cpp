// Figures of a T: the processor time of one T as the page routine runs it
// (the settle loop, then the page drawn) on findings of the tweak sweep's
// corpus. Each case is a file of the corpus worked through in one of the
// sweep's orders up to its T on the finding of that fault text: the state
// that T meets in the sweep is taken once and put back before every replay.
// The cases are the sweep's heaviest Ts (lean cells on page 4 whose tweak
// takes the Ready cells of their neighbours along again, page 8's water
// factor folded into a base map full of Ready cells, also on a jagged fuel
// map, Ready and refused; the heaviest of the other pages), one reported file
// of its own beside the corpus (the water factor's fold refused after 700
// earlier Ts), and one ordinary T of each page.
//
// BM_SettleT/<file>/<order>/<fault> replays one case (manual time: the T's
// own processor time; the label says how it ended). BM_SettleTCases replays
// every case five times and reports the slowest case's median (max_ms) and
// the median over the ordinary Ts (median_ms): a T should take at most
// 100 ms, and the median T at most 5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/sweep_corpus.h"
#include "config/config_state.h"
#include "config/file_car_config.h"
#include "datafile/datafile_state.h"
#include "frame_support.h"
#include "pages/findings.h"
#include "pages/pages_state.h"
#include "platform/clock.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

namespace {

using sweepcorpus::Order;

// The file (of the corpus, or one of kReportedFiles), the order, and the T:
// the nth T of that order on a finding of that fault text.
struct SettleCase {
    const char* file;
    Order order;
    const char* fault;
    int nth = 1;
};

// The heaviest Ts of the sweep.
const SettleCase kHeaviest[] = {
    // Lean cells of page 4 whose tweak takes the Ready cells around them
    // through many tries of a richer pulse, Ready and refused.
    {"clean B1 random", Order::Reverse, "Lean fuel cell at P: 7 N: 5"},
    {"clean B0 random", Order::Reverse, "Lean fuel cell at P: 5 N: 1"},
    {"clean B3 random", Order::Reverse, "Lean fuel cell at P: 6 N: 10"},
    {"clean B2 random", Order::Reverse, "Lean fuel cell at P: 15 N: 7"},
    {"clean B2 random", Order::Reverse, "Lean fuel cell at P: 6 N: 8"},
    {"clean B2 ones", Order::Reverse, "Lean fuel cell at P: 11 N: 8"},
    {"sample B5 random", Order::Reverse, "Lean fuel cell at P: 10 N: 14"},
    // Page 8's water factor at operating temperature folded into a base map
    // full of Ready cells: refused, and Ready on a jagged fuel map.
    {"clean 86 random", Order::Scan, "Must be 1.0 at operating temperature", 2},
    {"clean 86 random", Order::UndoAThird, "Must be 1.0 at operating temperature", 2},
    {"clean 87 random", Order::UndoAThird, "Must be 1.0 at operating temperature", 2},
    {"clean B6 random", Order::Scan, "Must be 1.0 at operating temperature", 2},
    {"jagged fuel 1", Order::Scan, "Must be 1.0 at operating temperature", 2},
    {"jagged fuel 0", Order::Scan, "Must be 1.0 at operating temperature", 2},
    // The heaviest of the other pages.
    {"jagged timing 3", Order::TOrMByPage, "Timing curve crossing at P: 18 N: 20"},
    {"clean 88 random", Order::Reverse, "O2 Feedback active in boost area!"},
    // The on-boost column's factor, refused after T on the 701 findings
    // before it (its file is one of kReportedFiles).
    {"fold after 700", Order::Scan, "Must be 1.0 at operating temperature", 2},
};

// Reported files beside the corpus: the name a case gives and the file in the
// source tree.
const std::pair<const char*, const char*> kReportedFiles[] = {
    {"fold after 700", "fuzz/corpus/datafile/fold_after_700.dat"},
};

// One ordinary T of each page that the sweep tweaks.
const SettleCase kOrdinary[] = {
    {"sample 76 random", Order::Scan, "IGL low for idling cell P: 3 N: 1"},
    {"sample 83 random", Order::Scan, "Negative Split at P: 1 N: 12"},
    {"sample B3 random", Order::Scan, "Recalc map on export"},
    {"sample 97 zero", Order::Scan, "Lean fuel cell at P: 15 N: 13"},
    {"sample 8E random", Order::Scan, "Cranking fuel off range"},
    {"sample 93 ones", Order::Scan, "No injector duty warning enabled"},
    {"sample AD random", Order::Scan, "Wrong fuel temperature compensation"},
    {"clean 96 random", Order::Scan, "Incorrect AE generator RPM"},
    {"clean 7F zero", Order::Scan, "Oiler Temp lower range correction"},
    {"clean 94 zero", Order::Scan, "Wrong lower cold temperature"},
    {"clean F5 random", Order::Scan, "Incorrect dwell time compensation"},
    {"clean 9D ones", Order::Scan, "Wrong rear to front rotor bias"},
    {"clean 9C random", Order::Scan, "Tweak to clear custom FC-Box data"},
};

// The state a T meets, and the finding it is on.
struct Snapshot {
    sweepcorpus::SweepState state;
    int index = -1;  // -1: the sweep never gets to it
};

// The file loaded as the selector leaves it (the views' options off, every
// page's own routine), scanned.
bool load_and_scan(const std::string& bytes) {
    benchframe::fresh_state();
    g_views.igt_split_view = false;
    g_views.graph_markers = false;
    g_views.fuel_table_mode = FuelTableMode::BasePulse;
    g_datafile.data_file_name = "mymap.dat";
    if (!open_data_file_bytes(bytes)) return false;
    set_series_colours();
    reset_page_routines();
    benchframe::scan_loaded_file();
    return g_main.scan_finished;
}

// The file a case names and the sweep's seed for it (its place in the
// corpus, from 1; 1 for a reported file); no bytes when there is none.
struct CaseFile {
    std::string bytes;
    unsigned seed = 1;
};
CaseFile case_file(const std::string& name) {
    const auto& files = sweepcorpus::corpus();
    for (size_t k = 0; k < files.size(); ++k)
        if (files[k].name == name) return {files[k].file.text(), unsigned(k) + 1};
    for (const auto& [reported, path] : kReportedFiles)
        if (name == reported) {
            std::ifstream in(std::string(QV_SOURCE_DIR) + "/" + path, std::ios::binary);
            return {{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
        }
    return {};
}

// The state the sweep leaves just before the case's T, made once.
const Snapshot& before_t(const SettleCase& c) {
    static std::map<const SettleCase*, Snapshot> made;
    if (auto it = made.find(&c); it != made.end()) return it->second;
    Snapshot& s = made[&c];
    const CaseFile f = case_file(c.file);
    // The fake clock: the loop's frame limiter waits for nothing meanwhile.
    double clock = 1000;
    plat::clock_use_fake(&clock);
    if (!f.bytes.empty() && load_and_scan(f.bytes)) {
        int seen = 0;
        sweepcorpus::work(c.order, f.seed, [&](int i, char key) {
            if (key == 'T' && g_findings.findings[size_t(i)].fault_text == c.fault && ++seen == c.nth) {
                s.index = i;
                return false;
            }
            sweepcorpus::press_on_finding(i, key);
            return true;
        });
        s.state = sweepcorpus::SweepState{};
    }
    plat::clock_use_fake(nullptr);
    return s;
}

double processor_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One replay of the case's T: its processor time in seconds.
double replay(const Snapshot& s) {
    s.state.put();
    const double start = processor_seconds();
    sweepcorpus::press_on_finding(s.index, 'T');
    return processor_seconds() - start;
}

std::string outcome(const Snapshot& s) {
    const int taken_in = g_findings.finding_total - s.state.findings.finding_total;
    std::string text = g_findings.findings[size_t(s.index)].status == FindingTweaked ? "Ready" : "refused";
    if (taken_in > 0) text += ", " + std::to_string(taken_in) + " taken in";
    return text;
}

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void settle_t(benchmark::State& state, const SettleCase* c) {
    const Snapshot& s = before_t(*c);
    if (s.index < 0) {
        state.SkipWithError("the sweep never gets to this T");
        return;
    }
    for (auto _ : state) state.SetIterationTime(replay(s));
    state.SetLabel(outcome(s));
}

// Every case: the heaviest first, then the ordinary ones.
std::vector<const SettleCase*> all_cases() {
    std::vector<const SettleCase*> all;
    for (const SettleCase& c : kHeaviest) all.push_back(&c);
    for (const SettleCase& c : kOrdinary) all.push_back(&c);
    return all;
}

void BM_SettleTCases(benchmark::State& state) {
    const std::vector<const SettleCase*> cases = all_cases();
    std::vector<std::vector<double>> times(cases.size());
    for (const SettleCase* c : cases)
        if (before_t(*c).index < 0) {
            state.SkipWithError((std::string(c->file) + ": the sweep never gets to " + c->fault).c_str());
            return;
        }
    for (auto _ : state) {
        double total = 0;
        for (size_t k = 0; k < cases.size(); ++k) {
            times[k].push_back(replay(before_t(*cases[k])));
            total += times[k].back();
        }
        state.SetIterationTime(total);
    }
    std::vector<double> medians, ordinary;
    for (size_t k = 0; k < cases.size(); ++k) {
        medians.push_back(median_of(times[k]));
        if (k >= std::size(kHeaviest)) ordinary.push_back(medians.back());
    }
    state.counters["max_ms"] = *std::max_element(medians.begin(), medians.end()) * 1e3;
    state.counters["median_ms"] = median_of(ordinary) * 1e3;
}
BENCHMARK(BM_SettleTCases)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

const bool kRegistered = [] {
    for (const SettleCase* c : all_cases()) {
        const std::string name =
            std::string("BM_SettleT/") + c->file + "/" + sweepcorpus::order_name(c->order) + "/" + c->fault;
        benchmark::RegisterBenchmark(name.c_str(), settle_t, c)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
