// Knock filter, wideband lag, pulse filter, cell binning, steady samples and
// the measured maps, on block logs whose numbers are worked out by hand.
//
// At 50 ms a sample the wideband lag is 0 at 6000 rpm and 12000 PIM and 3
// samples at 2800 rpm and 6000 PIM; at 100 ms it is 0 at 8000 rpm and 20000
// PIM. The look-back drops the first 30 samples at 50 ms and 15 at 100 ms.
#include <functional>

#include "../support/datalog_fixture.h"

namespace {

using dltest::block;
using dltest::layout_at;

// A sample with only speed and load set; every other field keeps LogSample's defaults.
LogSample at(float rpm, float pim) {
    LogSample s;
    s.rpm = rpm;
    s.pim = pim;
    return s;
}
// `s` is taken by value, so the caller's sample is left unchanged and the edited copy is returned.
LogSample with(LogSample s, std::function<void(LogSample&)> change) {
    change(s);
    return s;
}

// One binning case: its sample interval in ms, the blocks of the log, the checks on the resulting
// state, and the target map used when measured maps are built.
struct BinCase {
    const char* name;
    double ms;
    std::vector<LogBlock> blocks;
    std::function<void(const DatalogState&)> check;
    MapGrid target = dltest::flat_map(14.7f);
};

TEST(DatalogBinning, EdgeCasesOnBlockLogs) {
    // By the header comment, fast and top have no wideband lag; fast lies in cell (14, 11) and
    // fast_next, at 6400 rpm, in the neighbouring cell (15, 11).
    const LogSample fast = at(6000, 12000), fast_next = at(6400, 12000), top = at(8000, 20000);
    // Each helper returns a copy of a sample with one field changed.
    auto afr = [](LogSample s, float v) { return with(s, [v](LogSample& x) { x.afr = v; }); };
    auto knock = [](LogSample s, float v) { return with(s, [v](LogSample& x) { x.knock = v; }); };
    auto pulse = [](LogSample s, float v) { return with(s, [v](LogSample& x) { x.injector_pw = v; }); };
    const DatalogSetup setup = generated_setup();
    // Builds the fuel and knock grids from a finished run; only the fuel grid depends on `target`.
    auto measured = [&setup](const DatalogState& s, const MapGrid& target) {
        MapGrid fuel, knock_map;
        build_measured_maps(s, setup, target, fuel, knock_map);
        return std::pair{fuel, knock_map};
    };
    // Every other cell has a target of 12.
    MapGrid clamp_target = dltest::flat_map(12);
    clamp_target(14, 11) = 0.3f;  // 8.01 ms x 14.7 / 0.3 = 392.5
    clamp_target(13, 11) = 0;     // no measured value without a target

    const std::vector<BinCase> cases = {
        {"a steady knock of 30 filters to 1", 50, {block(60, knock(fast, 30))},
         [](const DatalogState& s) {
             // Index 30 is the row of the spike, straight after the 30 rows of the first block.
             const float* k = s.datalog.table(SampleTable::KnockFiltered);
             for (int i = 0; i < 60; ++i) EXPECT_EQ(k[i], 1) << i;
         }},
        {"a spike of 80 between neighbours of 20 becomes 60", 50,
         {block(30, knock(fast, 20)), block(1, knock(fast, 80)), block(29, knock(fast, 20))},
         [](const DatalogState& s) {
             const float* k = s.datalog.table(SampleTable::KnockFiltered);
             EXPECT_EQ(k[29], 1);
             EXPECT_EQ(k[30], 60);
             EXPECT_EQ(k[31], 1);
         }},
        {"at 100 ms the first 15 samples and the 15 after a short pulse are dropped", 100,
         {block(30, top), block(1, pulse(top, 1.0f)), block(29, top)},
         [](const DatalogState& s) {
             // 60 raw rows end at row 59; the first 15 rows and rows 30 to 45 (the pulse and the
             // 15 after it) are dropped, which leaves 15 + 14 = 29 kept samples, all in cell (19,
             // 19).
             EXPECT_EQ(s.datalog.log_raw_last_sample, 59);
             EXPECT_EQ(s.datalog.log_last_sample, 28);  // rows 15..29 and 46..59
             EXPECT_EQ(s.cell_hits(19, 19), 29);
         }},
        {"a pulse of exactly 1.2 ms drops only its own sample", 100,
         {block(30, top), block(1, pulse(top, 1.2f)), block(29, top)},
         [](const DatalogState& s) { EXPECT_EQ(s.datalog.log_last_sample, 43); }},
        {"at 66.7 ms the look-back is 22 samples", 66.7, {block(60, fast)},
         [](const DatalogState& s) { EXPECT_EQ(s.datalog.log_last_sample, 37); }},
        {"loads and speeds on and around the midpoints", 50,
         {block(50, at(6000, 1500)), block(50, at(6000, 1499)), block(50, at(6000, 19500)),
          block(50, at(6000, 30000)), block(50, at(6000, 500)), block(50, at(600, 5000))},
         [](const DatalogState& s) {
             // 300 rows, the first 30 dropped: 20 of the 1500 block land in the upper cell, while
             // the 1499 and 500 blocks, 50 rows each, share cell 0.
             EXPECT_EQ(s.cell_hits(14, 1), 20);   // a load on a midpoint: the upper cell
             EXPECT_EQ(s.cell_hits(14, 0), 100);  // below the first midpoint, however small
             // The 19500 and 30000 blocks, 50 rows each, fill the last load cell.
             EXPECT_EQ(s.cell_hits(14, 19), 100); // at or above the last midpoint
             EXPECT_EQ(s.cell_hits(1, 4), 50);
         }},
        {"with a window of 2 kept samples 0 and 1 count for nothing", 100,
         {block(15, top), block(2, knock(afr(top, 19), 50)), block(23, afr(top, 14))},
         [](const DatalogState& s) {
             // At 100 ms the first block of 15 is dropped by the look-back, so the 2 odd samples
             // are the first two kept in the cell and fall inside the steady window.
             EXPECT_EQ(s.datalog.steady_window, 2);
             // Hits count all 25 kept samples, but steady counts, AFR maxima and knock maxima come
             // only from the 23 after the window, so 19 and the knock of 50 are not seen.
             EXPECT_EQ(s.cell_hits(19, 19), 25);
             EXPECT_EQ(s.cell_steady_count(19, 19), 23);
             EXPECT_EQ(s.cell_afr_max(19, 19), 14);
             EXPECT_EQ(s.cell_knock_max(19, 19), 1);
         }},
        {"a new cell starts its steady count again", 100, {block(40, top), block(20, at(7600, 20000))},
         [](const DatalogState& s) {
             // 40 - 15 dropped = 25 hits in (19, 19), less a window of 2, gives 23; the 20 samples
             // at 7600 rpm start over in (18, 19), 20 - 2 = 18.
             EXPECT_EQ(s.cell_steady_count(19, 19), 23);
             EXPECT_EQ(s.cell_steady_count(18, 19), 18);
         }},
        {"9 steady samples give an average but no measured value", 50,
         {block(60, fast), block(13, afr(fast_next, 12.6f))},
         [&](const DatalogState& s) {
             // At 50 ms the window is 4, so 13 samples in the new cell leave 13 - 4 = 9 steady
             // ones.
             EXPECT_EQ(s.cell_steady_count(15, 11), 9);
             EXPECT_FLOAT_EQ(s.cell_afr_avg(15, 11), 12.6f);
             // Only the cell of the 30 kept fast samples counts as valid; one more steady sample
             // in (15, 11) makes it 2.
             EXPECT_EQ(s.cell_counts.valid_cell_count, 1);
             // Fewer than 10 steady samples leave the measured fuel at 0.
             EXPECT_EQ(measured(s, dltest::flat_map(12)).first(15, 11), 0);
         }},
        {"10 steady samples give a measured value", 50, {block(60, fast), block(14, afr(fast_next, 12.6f))},
         [&](const DatalogState& s) {
             EXPECT_EQ(s.cell_counts.valid_cell_count, 2);
             // 8.05 ms of effective pulse, 5 % leaner than the target.
             EXPECT_FLOAT_EQ(measured(s, dltest::flat_map(12)).first(15, 11), 8.05f * 12.6f / 12);
         }},
        {"measured values stay within 0..262, and need a target above 0", 50,
         {block(60, fast), block(20, afr(fast_next, -5)), block(20, knock(at(5600, 12000), 9))},
         [&](const DatalogState& s) {
             // Cell (14, 11) would give 392.5 and is clamped to 262; the AFR of -5 in (15, 11) is
             // clamped to 0; (13, 11) has a target of 0 and stays 0.
             const auto [fuel, knock_map] = measured(s, clamp_target);
             EXPECT_EQ(fuel(14, 11), 262);
             EXPECT_EQ(fuel(15, 11), 0);
             EXPECT_EQ(fuel(13, 11), 0);
             // The cell still has plenty of steady samples (20 - 4 = 16), so its 0 comes from the
             // target alone.
             EXPECT_GT(s.cell_steady_count(13, 11), 10);
             // The knock grid takes each cell's knock maximum as it stands.
             EXPECT_EQ(knock_map(14, 11), s.cell_knock_max(14, 11));
         }},
        {"no warm, fuelling sample leaves every grid empty", 50,
         {block(200, with(fast, [](LogSample& x) { x.water_temp = 75; }))},
         [](const DatalogState& s) {
             // No sample at this water temperature is kept, so the kept range is empty (-1) and
             // every cell keeps its starting values: hits and maximum AFR at 0, minimum AFR at 20.
             EXPECT_EQ(s.datalog.log_last_sample, -1);
             EXPECT_EQ(s.cell_counts.valid_cell_count, 0);
             for (int n = 0; n < 20; ++n)
                 for (int p = 0; p < 20; ++p) {
                     EXPECT_EQ(s.cell_hits(n, p), 0);
                     EXPECT_EQ(s.cell_afr_max(n, p), 0);
                     EXPECT_EQ(s.cell_afr_min(n, p), 20);
                 }
         }},
        {"the wideband trails by 3 samples at 2800 rpm and 6000 PIM", 50,
         {block(40, at(2800, 6000)), block(1, afr(at(2800, 6000), 16)), block(19, at(2800, 6000))},
         [](const DatalogState& s) {
             const float* a = s.datalog.table(SampleTable::Afr);  // kept sample k is row k + 30
             // The reading of 16 sits in raw row 40; a lag of 3 moves it to row 37, which is kept
             // sample 7, and row 40 itself keeps the default 14.7.
             EXPECT_EQ(a[7], 16);
             EXPECT_FLOAT_EQ(a[10], 14.7f);
             // The log-wide AFR maximum picks up the moved reading.
             EXPECT_EQ(s.cell_counts.log_afr_max, 16);
         }},
        {"no lag when whole samples per second round to 0", 20000,
         {block(5, fast), block(1, afr(fast, 16)), block(14, fast)},
         [](const DatalogState& s) {
             // At 20000 ms per sample all 20 rows are kept, and the reading of 16 stays in row 5.
             EXPECT_EQ(s.datalog.log_last_sample, 19);  // no look-back either
             EXPECT_EQ(s.datalog.table(SampleTable::Afr)[5], 16);
         }},
        {"no lag when speed times load is not above 0", 50,
         {block(40, at(-3000, 6000)), block(1, afr(at(-3000, 6000), 16)), block(19, at(-3000, 6000))},
         [](const DatalogState& s) { EXPECT_EQ(s.datalog.table(SampleTable::Afr)[10], 16); }},
    };
    for (const BinCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its log text at its own interval and runs it through reading and
        // binning with the shared setup and the case's target.
        const DatalogState& s = dltest::run(block_log_text(layout_at(c.ms), c.blocks), setup, c.target);
        const DatalogFaultFlags& f = s.datalog_verdict_flags;
        // Faults 1 to 3 are what read_datalog_bytes returns for a header without a wideband, one
        // without the advanced channel, and a file it cannot use as a log.
        ASSERT_FALSE(fault_raised(f, 1) || fault_raised(f, 2) || fault_raised(f, 3)) << "the log was not read";
        c.check(s);
    }
}

}  // namespace
