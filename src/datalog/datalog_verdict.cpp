// The 28 datalog faults, the verdict, what the warnings dashboard shows, what
// the viewer returns, and a whole run without a screen.
#include "datalog/datalog.h"
#include "datalog/datalog_state.h"

// Index 0 is empty so that fault k's text sits at index k, matching the flag numbering
// 1..kDatalogFaultCount used by every loop below.
const std::array<const char*, kDatalogFaultCount + 1> kDatalogFaultTexts = {
    "",
    "   Missing Wideband data",     "   Missing Advanced data",     "   Not a valid RX7 logfile",
    "   Very low data quality",     "     UEGO range <18.0:1",      "     Logfile too short",
    "  Excessive knock detected",   "     No valid WBO2 data",      " Differential mode disabled",
    "   Noisy wideband ground",     "    Erratic CAS signal",       "  False knocks detected",
    "Alternator voltage off spec",  " Wideband AFR out of range",   "    High EGTs detected",
    "Sharp voltage dips detected",  "  Water temp out of range",    " Air intake temp off range",
    "  TPS calibration fault",      "      No knock signal",        " Air pump on/ too lean map",
    "     Wrong AAS setting",       " Redundant data in logfile",   "  Faulty fuel temp sensor",
    "Excessive PFC supply voltage", "Faulty UEGO/ TK Box Aux Port", "    O2 feedback enabled!",
    " Injectors duty exceeds 90%",
};

namespace {

// These faults stop the autotune from using the log unless Alt+Up overrides it; faults 6, 7, 9,
// 12, 13 and 15 to 23 only warn.
bool fault_blocks_autotune(int fault) {
    switch (fault) {
    case 1: case 2: case 3: case 4: case 5: case 8: case 10: case 11: case 14:
    case 24: case 25: case 26: case 27: case 28:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Scans only 1..kDatalogFaultCount, so flags outside that range never block.
bool blocks_autotune(const DatalogFaultFlags& flags) {
    for (int k = 1; k <= kDatalogFaultCount; ++k)
        if (fault_raised(flags, k) && fault_blocks_autotune(k)) return true;
    return false;
}

// True on any raised fault, whether it blocks or only warns.
bool any_fault_raised(const DatalogFaultFlags& flags) {
    for (int k = 1; k <= kDatalogFaultCount; ++k)
        if (fault_raised(flags, k)) return true;
    return false;
}

// Builds the flags from an empty set, each fault from its own condition on the log, its checks and
// its cell counts; the order matters only for fault 21, which fault 26 can clear afterwards.
DatalogFaultFlags datalog_verdict(const Datalog& log, const LogChecks& c, const CellCounts& n,
                                  const DatalogSetup& setup) {
    DatalogFaultFlags f{};
    auto raise_if = [&f](int fault, bool condition) {
        if (condition) f[size_t(fault)] = true;
    };
    const double ms = log.log_ms_per_sample;
    // Adding one keeps the ratios finite when no cell is valid: 3 lean cells of 9 valid give 3 /
    // 10 = 0.3, which is not above 0.3, so fault 21 stays down.
    const double valid_plus_one = n.valid_cell_count + 1.0;
    // Knock in boost cells splits on the low-load knock count: more than three low cells raise 12,
    // three or fewer raise 7, so at most one of the two is raised.
    raise_if(12, n.knock_cells_boost > 0 && n.knock_cells_low > 3);
    raise_if(17, c.water_temp_fault);
    raise_if(18, c.air_temp_fault);
    raise_if(19, c.tps_fault);
    raise_if(20, c.boost_seen && c.no_knock_signal);
    raise_if(13, c.voltage_off_spec);
    raise_if(16, c.alternator_low_seen && !c.voltage_off_spec);
    raise_if(25, c.supply_voltage_high);
    raise_if(9, !log.log_afr_differential);
    // Log length in minutes: 50 ms per sample over 10000 samples gives 500000 / 60000 = 8.33,
    // under 10, so fault 6 is raised.
    raise_if(6, ms * log.log_raw_last_sample / 60000 < 10);
    raise_if(5, n.log_afr_max <= 17.5f && !log.maker_logger);
    raise_if(7, n.knock_cells_boost > 0 && n.knock_cells_low <= 3);
    raise_if(15, n.hot_cells_egt1 + n.hot_cells_egt2 > 0);
    raise_if(4, log.log_ms_per_sample > 80);
    raise_if(8, n.valid_cell_count == 0);
    raise_if(21, n.lean_cell_count / valid_plus_one > 0.3);
    // A wideband this noisy explains the lean cells: one fault, not both.
    if (n.noisy_cell_count / valid_plus_one > 0.7) {
        raise_if(26, true);
        // This clearing comes after fault 21's raise_if above, so the lean fault cannot come back
        // once 26 is raised.
        f[21] = 0;
    }
    raise_if(10, log.log_afr_ground_noise);
    raise_if(11, c.cas_erratic);
    // A peak AFR at or under 15.5 raises this fault and also fault 5 unless maker_logger is set.
    raise_if(14, n.log_afr_max >= 30 || n.log_afr_max <= 15.5f || n.log_afr_min <= 5.5f);
    raise_if(22, c.aas_fault);
    raise_if(23, c.redundant_channels);
    raise_if(24, c.fuel_temp_fault);
    raise_if(27, setup.o2_feedback_on);
    raise_if(28, n.duty_exceeded);
    return f;
}

// A blocking log gets only the "Cannot proceed" notice, with no Enter hint and no options;
// otherwise the Enter hint shows, and knock (7) or hot exhaust (15) add the poor-tune notice and
// offer their timing correction.
DashboardView dashboard_view(const DatalogFaultFlags& flags) {
    DashboardView v;
    for (int k = 1; k <= kDatalogFaultCount; ++k) v.lamp_lit[size_t(k)] = fault_raised(flags, k);
    v.blocks = blocks_autotune(flags);
    const bool knock = v.lamp_lit[7], hot = v.lamp_lit[15];
    if (v.blocks) {
        v.red_notice = " Cannot proceed with Auto-tune. See manual. ";
    } else {
        v.enter_hint = true;
        if (knock || hot) v.red_notice = " Proceeding may result in a poor tune. See manual. ";
        v.knock_option = knock;
        v.egt_option = hot;
    }
    return v;
}

// Faults 1 to 4 all block, so they can stop the measured maps only when Alt+Up overrode them.
// leave_file is set only for a blocking log, not for "Q" on the dashboard.
DatalogOutcome datalog_outcome(const DatalogFaultFlags& flags, DatalogExit exit) {
    DatalogOutcome o;
    if (exit == DatalogExit::StatisticsQuit) {
        o.clear_target_override = true;
        return o;
    }
    // Alt+Up takes the log despite its blocking faults.
    const bool blocks = exit != DatalogExit::Override && blocks_autotune(flags);
    if (exit == DatalogExit::DashboardQuit || blocks) {
        o.leave_file = blocks;
        return o;
    }
    o.autotune_goes_on = true;
    o.build_measured_maps = true;
    for (int k = 1; k <= 4; ++k)
        if (fault_raised(flags, k)) o.build_measured_maps = false;
    return o;
}

// The fault texts, the display name and the two dashboard options are left as they are, so they
// carry over to the next log.
void start_datalog_run(DatalogState& s) {
    s.datalog.clear();
    static_cast<CellStats&>(s).reset();
    s.measured_fuel_map = MapGrid{};
    s.measured_knock_map = MapGrid{};
    s.log_checks = LogChecks{};
    s.log_ratings = LogRatings{};
    s.cell_counts = CellCounts{};
    s.datalog_verdict_flags = DatalogFaultFlags{};
    s.log_has_warnings = false;
    s.log_blocks_autotune = false;
    s.dashboard_quit = false;
}

// Any fault, blocking or not, marks the log as having warnings, which is what makes the viewer
// show the dashboard.
void raise_datalog_fault(DatalogState& s, int fault) {
    s.datalog_verdict_flags[size_t(fault)] = true;
    s.log_has_warnings = true;
}

void check_and_rate_datalog(const DatalogSetup& setup, DatalogState& s) {
    s.log_checks = filter_knock_and_check(s.datalog, setup);
    s.log_ratings = rate_datalog(s.datalog);
}

// s itself is passed as the CellStats that binning fills, before the cells are counted against the
// target map and the lean threshold.
void bin_and_count_datalog(const DatalogSetup& setup, const MapGrid& target, float lean_threshold,
                           DatalogState& s) {
    bin_datalog(s.datalog, setup, s, s.cell_counts);
    count_cells(s, setup, target, lean_threshold, s.cell_counts);
}

// Merges into the existing flags, so a fault already raised stays raised and log_has_warnings
// follows each new one.
void raise_datalog_verdict(const DatalogSetup& setup, DatalogState& s) {
    const DatalogFaultFlags verdict = datalog_verdict(s.datalog, s.log_checks, s.cell_counts, setup);
    for (int k = 1; k <= kDatalogFaultCount; ++k)
        if (fault_raised(verdict, k)) raise_datalog_fault(s, k);
}

// With a read fault only that fault is raised and nothing is checked or binned;
// log_blocks_autotune is set in both branches.
void judge_datalog(int read_fault, const DatalogSetup& setup, const MapGrid& target, float lean_threshold,
                   DatalogState& s) {
    if (read_fault != 0) {
        raise_datalog_fault(s, read_fault);
    } else {
        check_and_rate_datalog(setup, s);
        bin_and_count_datalog(setup, target, lean_threshold, s);
        raise_datalog_verdict(setup, s);
    }
    s.log_blocks_autotune = blocks_autotune(s.datalog_verdict_flags);
}

// start_datalog_run must come first, or the previous log's flags, counts and tables would carry
// into this verdict.
void analyse_datalog_bytes(std::string_view bytes, const DatalogSetup& setup, const MapGrid& target,
                           float lean_threshold, DatalogState& s) {
    start_datalog_run(s);
    const int fault = read_datalog_bytes(bytes, s.datalog);
    judge_datalog(fault, setup, target, lean_threshold, s);
}
