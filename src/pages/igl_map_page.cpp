/*
 * Checks the leading advance map (IGL) and applies or undoes per-cell tweaks; every tweak moves
 * the trailing map (IGT) by the same amount the leading cell moves. The checks read the map as
 * loaded, not the working copy, and report each finding with a tweak kind; igl_map_change later
 * takes that kind back through apply_tweak, or restores the loaded cell when the key is not
 * tweaking. The tweaks write g_datafile's maps directly, and the decel minimums come from g_pages.
 * show_igl_map_page settles keys, draws the table, 2D or 3D view, then runs the checks.
 */
#include "pages/igl_map_page.h"

#include <algorithm>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "pages/page_table.h"
#include "pages/pages_state.h"
#include "pages/settle.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/ui_state.h"
#include "views/map_editor.h"
#include "views/map_ranges.h"
#include "views/map_views.h"

namespace {

// The page index put on every finding and passed to settle_keys.
constexpr int kPage = 1;

// The starting-cell reference: rows and columns beyond the table count as 0.
float starting_reference(const CheckData& in, int p, int n) {
    // Only indices 0 through 10 are read from the table; for example, a boost row of 12 gives 0
    // here.
    if (p < 0 || p > 10 || n < 0 || n > 10) return 0;
    return in.pages.ref_table_j[size_t(p)][size_t(n)];
}

// Adds 3 when turbo_heat_shields is set, so a reference of 10 gives 13; otherwise the reference
// itself.
float starting_threshold(const CheckData& in, int p, int n) {
    // Without heat shields the starting cells want 3 degrees more.
    return float(double(starting_reference(in, p, n)) + (in.config.car_config.turbo_heat_shields ? 3.0 : 0.0));
}

// Applies the tweak of kind `kind` to cell (N, P); false when the kind does not
// apply to the cell (nothing changed then).
bool apply_tweak(int kind, int n, int p) {
    // References, so each tweak edits the working maps in place.
    DataFileState& d = g_datafile;
    MapGrid& igl = d.igl_map;
    MapGrid& igt = d.igt_map;
    // Lowers IGL to `value` and IGT by the same amount.
    auto set_igl = [&](double value) {
        // A positive delta lowers both maps and a negative one raises both; for example, IGL 42
        // set to 38 gives a delta of 4, and IGT 30 becomes within_file_advance(26).
        const float delta = float(double(igl(n, p)) - value);
        igl(n, p) = float(value);
        igt(n, p) = within_file_advance(double(igt(n, p)) - delta);
    };
    switch (kind) {
        case IglRaiseDip: {
            // n from 1 to 18 keeps both RPM neighbours n-1 and n+1 inside the 20 columns, and p of
            // at least 1 keeps the lower load row p-1.
            if (n < 1 || n > 18 || p < 1) return false;
            // The rise to the lower of the two RPM neighbours, at most up to the lower load row.
            const float rise_lower_rpm = igl(n - 1, p) - igl(n, p);
            const float rise_higher_rpm = igl(n + 1, p) - igl(n, p);
            // Takes the smaller rise, then caps it at the lower load row. For example, with
            // neighbours 30 and 28, a cell of 25 and a row p-1 cell of 27: the rises are 5 and 3,
            // the delta is 3, 28 exceeds 27, so the delta becomes 2 and the cell ends at 27.
            float delta = rise_lower_rpm > rise_higher_rpm ? rise_higher_rpm : rise_lower_rpm;
            if (igl(n, p) + delta > igl(n, p - 1)) delta = igl(n, p - 1) - igl(n, p);
            // From the cell as it is now (as loaded, unless a neighbour's tweak
            // had this one raised already).
            igl(n, p) = igl(n, p) + delta;
            igt(n, p) = within_file_advance(double(igt(n, p)) + delta);
            return true;
        }
        case IglMatchLowerLoad:
            // Row 0 has no lower load row to copy.
            if (p < 1) return false;
            set_igl(igl(n, p - 1));
            return true;
        case IglClampTo38: set_igl(38); return true;
        // One degree above the check's floor of 2n+9; for example, column 3 is set to 16.
        case IglRaiseIdle: set_igl(2.0 * n + 10); return true;
        // Recomputes the threshold from the working data, so the heat shield setting in force now
        // decides the value.
        case IglRaiseStart: set_igl(starting_threshold(working_check_data(), p, n)); return true;
        case IglRaiseDecel:
            // Columns 4 to 9 use their per-column minimum; from column 10 on the target is a flat
            // 38, and columns 0 to 3 are not tweaked.
            if (n > 3 && n < 10) {
                set_igl(g_pages.decel_min_igl[size_t(n)]);
                return true;
            }
            if (n >= 10) {
                set_igl(38);
                return true;
            }
            return false;
        default: return false;
    }
}

}  // namespace

// Back to the loaded leading advance; the trailing advance moves with it.
void undo_igl_cell(int n, int p) {
    DataFileState& d = g_datafile;
    // IGT is shifted by the current minus loaded IGL before IGL is reset; in the other order the
    // difference would always be 0.
    d.igt_map(n, p) = within_file_advance(double(d.igt_map(n, p)) - (double(d.igl_map(n, p)) - d.igl_map_loaded(n, p)));
    d.igl_map(n, p) = d.igl_map_loaded(n, p);
}

TweakResult igl_map_change(PagePass&, const FindingKey& k) {
    const int n = k.item, p = k.second;
    // Keys outside the 20 by 20 grid change nothing and return an empty result.
    if (n < 0 || n > 19 || p < 0 || p > 19) return {};
    // An undo always restores the cell from the loaded map, whatever the finding's kind.
    if (!k.tweaking) {
        undo_igl_cell(n, p);
        return tweak_applied();
    }
    return {apply_tweak(k.finding->tweak_kind, n, p), {}};
}

namespace {

// The checks on leading map `igl` (the scan's: the map as loaded).
void check_igl_cells(const CheckData& in, const PagePass& pass, const MapGrid& igl) {
    // No findings are appended unless the pass asks for them.
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    const auto& pim = d.pim_axis;
    const bool two_step = in.config.car_config.two_step_launch;
    auto too_high = [&](int n, int p) {
        // The weight grows with the excess over 38; for example, 43 gives 0.1.
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(n),
                                   .second_index = float(p),
                                   .check = IglClampTo38,
                                   .weight_kind = Weight::Safety,
                                   .weight = float((double(igl(n, p)) - 38) * 0.02),
                                   .fault_text = "IGL unnecessarily high at " + map_cell_text(p, n),
                                   .tweak_text = "Reduced IGL to avoid knock at " + map_cell_text(p, n),
                                   .detail_text = "Unnecessarily High IGL increases chance of knock",
                                   .tweak_kind = IglClampTo38});
    };

    // 1, 2: more advance than any engine needs at light load.
    for (int p = 0; p <= 6; ++p)
        if (pim[size_t(p)] < 8000)
            for (int n = 7; n <= 19; ++n)
                if (igl(n, p) > 38) too_high(n, p);
    // Higher load rows, up to a pressure axis value of 12000, are checked only from column 12.
    for (int p = 7; p <= 10; ++p)
        if (pim[size_t(p)] < 12000)
            for (int n = 12; n <= 19; ++n)
                if (igl(n, p) > 38) too_high(n, p);

    // 3: a cell below both RPM neighbours and below the cell of the lower load.
    for (int p = 3; p <= 14; ++p)
        for (int n = 4; n <= 17; ++n)
            if (igl(n, p) > igl(n + 1, p) && igl(n + 2, p) > igl(n + 1, p) && igl(n + 2, p) < 39 &&
                igl(n, p) < 39 && igl(n + 1, p - 1) > igl(n + 1, p)) {
                // The dip is cell n+1, with n as its left neighbour. Since n runs from 4 to 17,
                // the dip cell runs from 5 to 18, inside the range IglRaiseDip accepts. Both
                // neighbours of the dip must be below 39.
                const std::string fault = "IGL dip with RPM at " + map_cell_text(p, n + 1);
                append_finding(pass.sink, {.page = kPage,
                                           .item = float(n + 1),
                                           .second_index = float(p),
                                           .check = IglRaiseDip,
                                           .weight_kind = Weight::Performance,
                                           .weight = 1,
                                           .fault_text = fault,
                                           .tweak_text = "Eliminated " + fault,
                                           .detail_text = "IGL timing dips result in loss of power",
                                           .tweak_kind = IglRaiseDip});
            }

    // 4: more advance at the higher load row.
    for (int p = 3; p <= 18; ++p)
        for (int n = 4; n <= 19; ++n)
            if (igl(n, p + 1) > igl(n, p) && igl(n, p + 1) < 39 && !two_step) {
                // The finding sits on the higher load row p+1, and its tweak copies row p's value
                // into it. With two-step launch set, nothing is reported.
                const std::string fault = "Timing curve crossing at " + map_cell_text(p + 1, n);
                append_finding(pass.sink, {.page = kPage,
                                           .item = float(n),
                                           .second_index = float(p + 1),
                                           .check = IglMatchLowerLoad,
                                           .weight_kind = Weight::Safety,
                                           .weight = 0.03,
                                           .fault_text = fault,
                                           .tweak_text = "Corrected " + fault,
                                           .detail_text = "IGL timing anomalies result in loss of power",
                                           .tweak_kind = IglMatchLowerLoad});
            }

    // 5: idling cells.
    for (int p = 0; p <= 7; ++p)
        if (pim[size_t(p)] <= 8000)
            for (int n = 0; n <= 3; ++n)
                if (igl(n, p) < 2 * n + 9)
                    append_finding(pass.sink,
                                   {.page = kPage,
                                    .item = float(n),
                                    .second_index = float(p),
                                    .check = IglRaiseIdle,
                                    .weight_kind = Weight::Performance,
                                    .weight = float((2.0 * n + 10 - igl(n, p)) * 0.2),
                                    .fault_text = "IGL low for idling cell " + map_cell_text(p, n),
                                    .tweak_text = "Increased IGL for better idling stability at " + map_cell_text(p, n),
                                    .detail_text = "Low IGL on idling cells reduces torque",
                                    .tweak_kind = IglRaiseIdle});

    // 6: starting cells around the first boost row; rows outside the map are skipped.
    for (int p = std::max(0, d.boost_row - 1); p <= std::min(19, d.boost_row + 1); ++p)
        for (int n = 0; n <= 2; ++n) {
            // Rows run from boost_row-1 to boost_row+1, clipped to 0 through 19, and only columns
            // 0 to 2 are checked.
            const double threshold = starting_threshold(in, p, n);
            if (threshold > igl(n, p)) {
                // For example, an IGL of 5 gives (9-5)*0.2 = 0.8. At 9 or more, the shortfall is
                // used instead: an IGL of 10 against a threshold of 13 gives 0.6.
                double weight = (9.0 - igl(n, p)) * 0.2;
                if (!(weight > 0)) weight = (threshold - igl(n, p)) * 0.2;
                append_finding(pass.sink,
                               {.page = kPage,
                                .item = float(n),
                                .second_index = float(p),
                                .check = IglRaiseStart,
                                .weight_kind = Weight::Performance,
                                .weight = float(weight),
                                .fault_text = "IGL low for starting cell " + map_cell_text(p, n),
                                .tweak_text = "Increased IGL for better starting torque at " + map_cell_text(p, n),
                                .detail_text = "Low IGL around cranking cells reduces starting torque",
                                .tweak_kind = IglRaiseStart});
            }
        }

    // 7, 8: deceleration cells, one loop over the load rows.
    auto too_low = [&](int n, int p) {
        append_finding(pass.sink,
                       {.page = kPage,
                        .item = float(n),
                        .second_index = float(p),
                        .check = IglRaiseDecel,
                        .weight_kind = Weight::Performance,
                        .weight = 0.5,
                        .fault_text = "Too low IGL at " + map_cell_text(p, n),
                        .tweak_text = "Increased IGL to avoid exhaust decel popping at " + map_cell_text(p, n),
                        .detail_text = "Too low IGL results in exhaust popping during deceleration",
                        .tweak_kind = IglRaiseDecel});
    };
    // Only rows 0 to 2 whose pressure axis value is at most 3000 are checked.
    for (int p = 0; p <= 2; ++p) {
        if (!(pim[size_t(p)] <= 3000)) continue;
        // Columns 4 to 9 are compared with the per-column minimum; columns 10 to 18 are compared
        // with 38, which matches the tweak's targets.
        for (int n = 4; n <= 9; ++n)
            if (in.pages.decel_min_igl[size_t(n)] > igl(n, p)) too_low(n, p);
        for (int n = 10; n <= 18; ++n)
            if (igl(n, p) < 38) too_low(n, p);
    }
}

}  // namespace

// The scan always reads igl_map_loaded, so tweaks to the working map do not change what is
// checked.
void igl_map_checks(const CheckData& in, PagePass& pass) { check_igl_cells(in, pass, in.data.igl_map_loaded); }

void draw_igl_map_page(const MapPass& pass) {
    const UiState& s = g_ui;
    ViewsState& v = g_views;
    // Refreshed before the range is copied, so the graph scales match the current data.
    update_igl_range();
    const GraphRange range{v.igl_graph_min, v.igl_graph_max, v.igl_graph_y_scale, v.igl_graph_x_step};

    // The table view returns early and skips the key panel and the explorer.
    if (v.map_view_mode == ViewTable) {
        draw_map_table({igl_value, v.igl_min, v.igl_max, "IGL Timing Map"}, pass);
        return;
    }
    draw_map_key_panel(pass);
    if (v.map_view_mode == ViewGraph2D) {
        Graph2DLayout layout;
        layout.value = igl_value;
        layout.range = range;
        layout.grid_step = 5;
        layout.label_suffix = std::string(1, kDegree);
        layout.title = "IGL Timing Graphs";
        draw_map_graph_2d(layout, pass);
        draw_graph_legend();
    } else {
        // The 3D view has only its own title and axis label; it passes false and no layout.
        plat::color(s.colour_white);
        plat::locate(s.grid_top_row, s.grid_column_origin);
        plat::print("3D IGL Timing Graph");
        plat::color(s.colour_text);
        plat::locate(s.grid_row_origin, 4);
        plat::print("IGL Advance");
        draw_map_graph_3d(graph3d_heights(igl_value, v.igl_graph_min, v.igl_graph_max), false, pass);
    }
    // The explorer is drawn over the 2D or 3D graph only.
    if (v.map_editor_on) draw_map_explorer(pass);
    // Leaves the drawing colour set to white.
    plat::color(s.colour_white);
}

void show_igl_map_page(PagePass& pass) {
    // When settle_keys handles the key for this page, the key is cleared before drawing.
    if (settle_keys(pass, kPage)) pass.key = {};
    draw_igl_map_page(pass.map);
    // The checks run after drawing, on the working check data; the scan itself still reads the
    // loaded map.
    igl_map_checks(working_check_data(), pass);
}
