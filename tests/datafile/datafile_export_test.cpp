// The export of one state after another through its memo is the export made
// anew, step by step: map cells changed alone (folded into the base map by
// each request of the writer's preprocessing), other values, the grids' spare
// cells, values no record can hold, and back to the start; and a cell the
// caller names as the only one moved, under each request.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "../support/datafile_fixture.h"
#include "datafile/record_fields.h"

namespace {

// One step of a cumulative sequence: change edits the state and requests in place, and later steps
// build on the result. When moved is set, the step names cell (n, p) of that grid to
// exported_after_cell instead of calling exported.
struct MemoStep {
    const char* name;
    std::function<void(DataFileState&, WriterRequests&)> change;
    // The one cell the step moves, named to the memo (exported_after_cell).
    MapGrid DataFileState::*moved = nullptr;
    int n = 0, p = 0;
};

// A step that moves base cell (N, P) alone and names it.
MemoStep base_cell_named(const char* name, int n, int p, float value) {
    // Captures by value so the lambda keeps n, p and value after this returns. The named grid is
    // always base_fuel_map.
    return {name, [=](DataFileState& d, WriterRequests&) { d.base_fuel_map(n, p) = value; },
            &DataFileState::base_fuel_map, n, p};
}

// One ExportMemo serves every step, so each call must reflect all changes made since its previous
// call. Each result is checked against become_exported_file run from scratch on a copy of the same
// state.
TEST(ExportMemo, EveryStepIsTheExportMadeAnew) {
    ASSERT_TRUE(dftest::load(sample_data_file_text()));
    // Kept for the final step, whose lambda captures it by reference.
    const DataFileState start = g_datafile;
    const MemoStep steps[] = {
        {"as loaded", [](DataFileState&, WriterRequests&) {}},
        {"the same again", [](DataFileState&, WriterRequests&) {}},
        {"a base cell", [](DataFileState& d, WriterRequests&) { d.base_fuel_map(7, 5) += 0.5f; }},
        base_cell_named("a base cell named", 7, 5, 3.25f),
        base_cell_named("the same cell named again", 7, 5, 3.5f),
        base_cell_named("a value no record holds, named", 7, 5, 400),
        {"cells of two base records",
         [](DataFileState& d, WriterRequests&) {
             // These two corners are meant to fall in different base records.
             d.base_fuel_map(0, 0) += 0.1f;
             d.base_fuel_map(19, 19) += 0.1f;
         }},
        {"timing cells", [](DataFileState& d, WriterRequests&) {
             d.igl_map(3, 4) += 2;
             d.igt_map(3, 4) -= 2;
         }},
        {"a correction cell", [](DataFileState& d, WriterRequests&) { d.injector_correction_map(2, 12) = 1.2f; }},
        {"every correction 1 (a recalced map)",
         [](DataFileState& d, WriterRequests&) {
             // Only the 20 by 20 cells are set. Spare cells of the grid are left as they were.
             for (int n = 0; n < 20; ++n)
                 for (int p = 0; p < 20; ++p) d.injector_correction_map(n, p) = 1;
         }},
        {"a recalc asked", [](DataFileState& d, WriterRequests& in) {
             d.injector_correction_map(4, 4) = 1.5f;
             in.recalc_on_export = true;
         }},
        {"a base cell folded by the recalc", [](DataFileState& d, WriterRequests&) { d.base_fuel_map(4, 4) = 3; }},
        base_cell_named("a base cell folded by the recalc, named", 4, 4, 2.5f),
        base_cell_named("a base cell the recalc cannot fold, named", 4, 4, 250),
        {"a correction cell named under the recalc",
         [](DataFileState& d, WriterRequests&) { d.injector_correction_map(4, 4) = 1.25f; },
         &DataFileState::injector_correction_map, 4, 4},
        {"a base cell under both water factor folds",
         [](DataFileState& d, WriterRequests& in) {
             in.recalc_on_export = false;
             in.water_factor_merge_low = in.water_factor_merge_high = true;
             d.base_fuel_map(9, 15) += 1;
         }},
        base_cell_named("a base cell under both folds, named", 9, 15, 6),
        base_cell_named("a low-load base cell under both folds, named", 9, 1, 2),
        {"a base cell under the injector rescale",
         [](DataFileState& d, WriterRequests& in) {
             in.water_factor_merge_low = in.water_factor_merge_high = false;
             in.injector_rescale_pending = true;
             // Setting injector_data to 90% of its loaded value gives the pending rescale a change
             // to apply.
             d.injector_data[0] = d.injector_data_loaded[0] * 0.9f;
             d.base_fuel_map(9, 16) += 1;
         }},
        base_cell_named("a base cell under the injector rescale, named", 9, 16, 7),
        {"a base cell under the load shift of a new boost offset",
         [](DataFileState& d, WriterRequests& in) {
             in.injector_rescale_pending = false;
             in.boost_offset_changed = in.boost_calibration_mode = true;
             in.boost_reading_mmhg = 40;
             d.base_fuel_map(9, 10) += 1;
         }},
        base_cell_named("a base cell named under the same shift", 9, 10, 8),
        {"more cells under the same shift", [](DataFileState& d, WriterRequests&) {
             d.base_fuel_map(9, 11) -= 1;
             d.igt_map(9, 11) -= 1;
         }},
        {"a cell of the launch columns",
         [](DataFileState& d, WriterRequests& in) {
             in.boost_offset_changed = in.boost_calibration_mode = false;
             in.two_step_requested = in.two_step_launch = true;
             d.base_fuel_map(16, 10) += 1;
         }},
        base_cell_named("a cell of the launch columns, named", 16, 10, 9),
        {"a value no record holds", [](DataFileState& d, WriterRequests&) { d.base_fuel_map(1, 1) = 400; }},
        {"a spare cell of a grid", [](DataFileState& d, WriterRequests&) { d.base_fuel_map(20, 3) = 1; }},
        {"a setting and a cell", [](DataFileState& d, WriterRequests&) {
             // Mixes a plain setting with a map cell in one step.
             d.rev_limit_rpm = 7000;
             d.base_fuel_map(2, 2) += 1;
         }},
        {"a record's text", [](DataFileState& d, WriterRequests&) { record_of(d, "B0")[5] = 'F'; }},
        {"a value that is no number", [](DataFileState& d, WriterRequests&) { d.igl_map(1, 1) = std::nanf(""); }},
        {"back to the start",
         [&](DataFileState& d, WriterRequests& in) {
             // Resets both state and requests, so the memo must return to the export of the start.
             d = start;
             in = {};
         }},
    };
    ExportMemo memo;
    DataFileState d = start;
    WriterRequests in;
    for (const MemoStep& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(d, in);
        // The from-scratch export works on its own copy and starts from fresh request outputs.
        // after is also fresh each step, so nothing leaks between them.
        DataFileState anew = d;
        WriterRequests after_anew, after;
        become_exported_file(anew, in, after_anew);
        // The memo reads d and in without their copy being exported, so d itself carries on to the
        // next step.
        const DataFileState& made = step.moved ? memo.exported_after_cell(d, in, after, step.moved, step.n, step.p)
                                               : memo.exported(d, in, after);
        EXPECT_EQ(made.data_file_records, anew.data_file_records);
        EXPECT_TRUE(made == anew);
        // memcmp compares bytes, so it also catches differences that == on floats hides, such as 0
        // against -0 or the NaN step.
        for (const MapField& m : map_fields()) {  // to the bit
            EXPECT_EQ(std::memcmp(&(made.*m.work), &(anew.*m.work), sizeof(MapGrid)), 0) << m.name;
            EXPECT_EQ(std::memcmp(&(made.*m.loaded), &(anew.*m.loaded), sizeof(MapGrid)), 0) << m.name;
        }
        // The requests the export leaves behind must match as well as the state.
        EXPECT_TRUE(after == after_anew);
    }
}

}  // namespace
