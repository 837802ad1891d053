// One fuzzing step on bytes held in memory: the whole datalog computation with
// checks that its results hang together, and the field reader against the
// program's text-to-number rule.
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "datalog/datalog.h"
#include "datalog/datalog_state.h"
#include "datalog/log_generator.h"
#include "platform/numbers.h"

namespace {

// Aborting instead of returning lets the fuzzer record the input that broke a check as a crash.
void require(bool ok) {
    if (!ok) std::abort();
}

// The rule the field reader must follow, written the slow way.
float reference_value(std::string_view field) {
    // A value that is not finite or lies beyond the float range reads as 0, the same way the
    // reader's own conversion handles it.
    const double v = plat::text_number(field);
    return std::isfinite(v) && std::fabs(v) <= double(FLT_MAX) ? float(v) : 0.0f;
}

// The bytes split at every TAB, CR and LF, and the end of the input closes one more field, so
// "1.5\t-0\r\n" gives "1.5", "-0", "" and "". Each field is clipped to 80 bytes before both
// readers see it.
void check_fields(std::string_view bytes) {
    size_t start = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\t' && bytes[i] != '\r' && bytes[i] != '\n') continue;
        const std::string_view field = bytes.substr(start, std::min<size_t>(i - start, 80));
        const float fast = datalog_field_value(field), slow = reference_value(field);
        // Equality alone would let -0 match +0, so the sign bits are compared too.
        require(fast == slow && std::signbit(fast) == std::signbit(slow));
        start = i + 1;
    }
}

void check_results(const DatalogState& s, const DatalogSetup& setup, const MapGrid& target) {
    const DatalogFaultFlags& f = s.datalog_verdict_flags;
    // Fault numbers run from 1 to kDatalogFaultCount, so slot 0 and every slot above that range
    // must stay clear.
    for (size_t k = 0; k < f.size(); ++k)
        if (k == 0 || k > kDatalogFaultCount) require(!f[k]);
    require(s.log_has_warnings == any_fault_raised(f));
    require(s.log_blocks_autotune == blocks_autotune(f));
    const int read_faults = fault_raised(f, 1) + fault_raised(f, 2) + fault_raised(f, 3);
    // Faults 1 to 3 are treated as exclusive, and with one of them raised no later fault may be.
    if (read_faults > 0) {
        require(read_faults == 1);
        for (int k = 4; k <= kDatalogFaultCount; ++k) require(!fault_raised(f, k));
    } else {
        const Datalog& log = s.datalog;
        // With none of those faults the log was read, so its counts, interval and steady window
        // must lie in the ranges the reader and the timing step produce.
        require(log.log_raw_last_sample >= 12 && log.log_raw_last_sample < kMaxLogRows);
        require(log.log_last_sample >= -1 && log.log_last_sample <= log.log_raw_last_sample);
        require(log.log_ms_per_sample > 0 && std::isfinite(log.log_ms_per_sample));
        require(log.steady_window >= 1 && log.steady_window <= 4);
        require(s.log_ratings.log_quality >= 1 && s.log_ratings.log_quality <= 10);
        // Each analysed sample falls in exactly one of the 20 by 20 cells, so the hits add up to
        // the sample count. A cell's steady samples are a subset of its hits.
        double hits = 0;
        for (int n = 0; n < 20; ++n)
            for (int p = 0; p < 20; ++p) {
                hits += s.cell_hits(n, p);
                require(s.cell_steady_count(n, p) <= s.cell_hits(n, p));
            }
        require(hits == log.log_last_sample + 1);
        require(s.cell_counts.valid_cell_count <= 400 && s.cell_counts.lean_cell_count <= s.cell_counts.valid_cell_count);
    }

    MapGrid fuel, knock;
    // The measured maps are built for every input, failed reads included, and every fuel cell must
    // stay within 0 to 262.
    build_measured_maps(s, setup, target, fuel, knock);
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) require(fuel(n, p) >= 0 && fuel(n, p) <= 262);

    const DashboardView view = dashboard_view(f);
    // The Enter hint shows exactly when autotune is not blocked.
    require(view.blocks == s.log_blocks_autotune && view.enter_hint != view.blocks);
    // For each exit key the outcome may not both leave the file and go on. It may build maps only
    // when autotune goes on, and Override must always go on.
    for (DatalogExit exit : {DatalogExit::StatisticsQuit, DatalogExit::Enter, DatalogExit::DashboardQuit,
                             DatalogExit::Override}) {
        const DatalogOutcome o = datalog_outcome(f, exit);
        require(!(o.leave_file && o.autotune_goes_on));
        require(!o.build_measured_maps || o.autotune_goes_on);
        if (exit == DatalogExit::Override) require(o.autotune_goes_on);
    }
}

}  // namespace

int datalog_fuzz_one(const uint8_t* data, size_t size) {
    // Kept across inputs and never freed, so the large sample tables are allocated only once.
    static DatalogState* state = new DatalogState;  // the tables stay allocated from one input to the next
    static const DatalogSetup base = generated_setup();
    static const MapGrid base_target = stock_like_target_map(base.rpm_axis, base.pim_axis);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The last byte picks the data file's switches and a few odd targets.
    const unsigned pick = size ? data[size - 1] : 0;
    // The chosen byte also stays in the bytes that are analysed.
    DatalogSetup setup = base;
    setup.o2_feedback_on = pick & 1;
    setup.isc_valve_enabled = pick & 2;
    setup.fuel_temp_sensor_enabled = pick & 4;
    // Bits 3 and 4 give a knock warning level of 0, 40, 80 or 120; pick 0x18 gives 3 * 40 = 120.
    setup.knock_warning_level = float((pick >> 3 & 3) * 40);
    // Bits 5 to 7 zero two injector entries and put a zero and a negative value into the target
    // map.
    if (pick & 0x20) setup.injector_data[6] = setup.injector_data[7] = 0;
    MapGrid target = base_target;
    if (pick & 0x40) target(5, 5) = 0;
    if (pick & 0x80) target(6, 6) = -12;

    analyse_datalog_bytes(bytes, setup, target, 17.8f, *state);
    check_results(*state, setup, target);
    // The field reader is checked on the same bytes whether or not they formed a log.
    check_fields(bytes);
    return 0;
}
