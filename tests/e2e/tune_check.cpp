// Checks an exported "+<name>-Auto.dat" against the autotune the end-to-end
// test drove: the sample pair as a first start has it (default car and
// session options, the generated target map, the log judged and binned), zone
// A with the default limit and smoothing. The written base pulses must be the
// tuned ones to the record's 0.004 ms, record AD must carry the certification
// exactly when the tune earned it, and every other record must be the
// sample's.
//   tune_check <sample.dat> <sample.txt> <exported.dat>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "autotune/autotune.h"
#include "autotune/autotune_state.h"
#include "config/config_state.h"
#include "config/file_car_config.h"
#include "datafile/datafile.h"
#include "datalog/datalog.h"
#include "datalog/datalog_state.h"
#include "shell/shell_state.h"

namespace {

std::string slurp(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file's lines without their ends, sorted (the writer orders the records).
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool base_map_record(const std::string& line) {
    return line.size() >= 2 && line[0] == 'B' && line[1] >= '0' && line[1] <= '7';
}

int fail(const std::string& why) {
    std::printf("FAIL: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <sample.dat> <sample.txt> <exported.dat>\n", argv[0]);
        return 2;
    }
    const std::string sample = slurp(argv[1]), log = slurp(argv[2]), exported = slurp(argv[3]);

    // The tune as the program ran it.
    prog_clear_variables();
    g_datafile.data_file_name = "Sample-FC3S.dat";
    if (!open_data_file_bytes(sample)) return fail("the sample does not read");
    const CarConfig& car = g_config.car_config;
    const MapGrid target{
        generated_target_map(g_datafile.rpm_axis, g_datafile.pim_axis, car, g_config.session_options)};
    const DatalogSetup setup = datalog_setup(g_datafile, car);
    DatalogState& dl = g_datalog;
    analyse_datalog_bytes(log, setup, target, g_autotune.lean_afr_threshold, dl);
    if (blocks_autotune(dl.datalog_verdict_flags)) return fail("the sample datalog blocks the autotune");
    build_measured_maps(dl, setup, target, dl.measured_fuel_map, dl.measured_knock_map);
    g_autotune.autotune_zone = AutotuneZone::IdleProtect;
    autotune_fuel_map();
    const AutotuneState tuned = g_autotune;
    const bool certified = tuned.afr_tune_score >= 85 && tuned.certification_cell_count > 6;

    // The exported file.
    prog_clear_variables();
    g_datafile.data_file_name = "+Sample-FC3S-Auto.dat";
    if (!open_data_file_bytes(exported)) return fail("the exported file does not read");
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) {
            const double want = tuned.autotuned_base_map[size_t(n)][size_t(p)];
            if (std::fabs(g_datafile.base_fuel_map(n, p) - want) > 0.0021)
                return fail("base pulse N" + std::to_string(n + 1) + " P" + std::to_string(p + 1) + " is " +
                            std::to_string(g_datafile.base_fuel_map(n, p)) + ", the tune made it " +
                            std::to_string(want));
        }
    if (g_config.car_config.fuel_map_certified != certified) return fail("record AD's certification");

    std::vector<std::string> was = sorted_lines(sample), now = sorted_lines(exported);
    auto other = [](std::vector<std::string>& lines) {
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return base_map_record(l) || l.rfind("AD", 0) == 0; }),
                    lines.end());
    };
    other(was);
    other(now);
    if (was != now) return fail("records other than the base map and AD differ from the sample's");
    if (tuned.autotuned_cell_count == 0) return fail("the tune changed nothing");
    std::printf("tune OK: %d cells tuned, score %.1f %%, %d certification cells, %s\n", tuned.autotuned_cell_count,
                double(tuned.afr_tune_score), tuned.certification_cell_count,
                certified ? "certified" : "not certified");
    return 0;
}
