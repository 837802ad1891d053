/*
 * Handles page 2, the trailing ignition map, through its split: the leading advance minus the
 * trailing advance in each of the 20 by 20 cells. The checks scan regions bounded by the two boost
 * rows and append findings. apply_tweak later turns a finding's tweak kind into a new trailing
 * value, always written through within_file_advance, and undo restores the loaded split under the
 * current leading value. The show routine settles keys and draws the table, 2D or 3D view in plain
 * or split form. On a scan pass it stores the minimum split and the last-column state in g_pages
 * before checking, and apply_tweak reads that minimum.
 */
#include "pages/igt_map_page.h"

#include <algorithm>
#include <string>

#include "config/config_state.h"
#include "datafile/datafile_state.h"
#include "pages/page_table.h"
#include "pages/page_text.h"
#include "pages/pages_state.h"
#include "pages/settle.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/glyphs.h"
#include "ui/key_hint.h"
#include "ui/ui_state.h"
#include "views/map_editor.h"
#include "views/map_ranges.h"
#include "views/map_views.h"

namespace {

constexpr int kPage = 2;

// Split of cell (n, p), where n is the RPM column: leading 30 and trailing 18 give 12.
double split(const DataFileState& d, int n, int p) { return double(d.igl_map(n, p)) - d.igt_map(n, p); }
double split(int n, int p) { return split(g_datafile, n, p); }

// Every cell of RPM column 19 has a split of 15 (a soft-cut rev limiter).
bool last_column_split_15(const DataFileState& d) {
    // All 20 rows of column 19 must hold exactly 15; any other value returns false.
    for (int p = 0; p <= 19; ++p)
        if (split(d, 19, p) != 15) return false;
    return true;
}

// Sets the trailing advance of a cell, never below what the file can hold.
void set_igt(int n, int p, double value) { g_datafile.igt_map(n, p) = within_file_advance(value); }

// Returns whether a trailing value was written; SplitSmoothDrop on column 0 and an unknown kind
// write nothing.
bool apply_tweak(int kind, int n, int p) {
    const double igl = g_datafile.igl_map(n, p);
    switch (kind) {
        case SplitZero: set_igt(n, p, igl); return true;
        // Uses the minimum stored by show_igt_map_page at the last scan: leading 30 with a minimum
        // of 13 writes 17.
        case SplitToMinimum: set_igt(n, p, igl - g_pages.min_split); return true;
        case SplitTo15: set_igt(n, p, igl - 15); return true;
        case SplitSmoothDrop:
            if (n < 1) return false;
            // Leaves the split one degree under the split of the cell to its left: a left split of
            // 8 makes this one 7, whatever it was before.
            set_igt(n, p, igl + 1 - split(n - 1, p));
            return true;
        case SplitTo4: set_igt(n, p, igl - 4); return true;
        default: return false;
    }
}

}  // namespace

float min_split_for_config() { return min_split_for_config(g_config.car_config); }

// Fifteen less the reductions below, kept within 10 to 15: all three options give 15 - 1 - 2 - 2 =
// 10.
float min_split_for_config(const CarConfig& c) {
    // Each of these allows a smaller split: the intake air sensor before the
    // elbow by one degree, 98 RON fuel and water injection by two each.
    const int sum = 15 - (c.iat_sensor_location ? 1 : 0) - (c.fuel_octane ? 2 : 0) - (c.water_injection ? 2 : 0);
    return float(std::clamp(sum, 10, 15));
}

// Back to the loaded split under the current leading advance.
void undo_igt_cell(int n, int p) {
    const DataFileState& d = g_datafile;
    // Keeps the loaded split, not the loaded trailing value: loaded 30 and 20 (split 10) under a
    // current leading advance of 28 gives 18.
    set_igt(n, p, double(d.igl_map(n, p)) - (double(d.igl_map_loaded(n, p)) - d.igt_map_loaded(n, p)));
}

TweakResult igt_map_change(PagePass&, const FindingKey& k) {
    const int n = k.item, p = k.second;
    // A cell outside the 20 by 20 map yields an empty result.
    if (n < 0 || n > 19 || p < 0 || p > 19) return {};
    if (!k.tweaking) {
        undo_igt_cell(n, p);
        return tweak_applied();
    }
    // An unknown kind, or a smooth-drop tweak on column 0, is reported as not applied.
    return {apply_tweak(k.finding->tweak_kind, n, p), {}};
}

void igt_map_checks(const CheckData& in, PagePass& pass) {
    if (!pass.checks_due) return;
    const DataFileState& d = in.data;
    const CarConfig& c = in.config.car_config;
    auto split = [&d](int n, int p) { return ::split(d, n, p); };
    // The boost rows from the file are clamped into 0..19 so the loops below stay inside the map.
    const int boost_row = std::clamp(d.boost_row, 0, 19);
    const int high_boost_row = std::clamp(d.high_boost_row, 0, 19);
    // Every negative-split finding proposes a split of 0; only the detail text differs by region.
    auto negative = [&](int n, int p, const char* detail) {
        const std::string fault = "Negative Split at " + map_cell_text(p, n);
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(n),
                                   .second_index = float(p),
                                   .check = SplitZero,
                                   .weight_kind = Weight::Safety,
                                   .weight = 0.5,
                                   .fault_text = fault,
                                   .tweak_text = "Eliminated " + fault,
                                   .detail_text = detail,
                                   .tweak_kind = SplitZero});
    };
    const char* kBoostNegative = "Negative split on boost may damage engine and increase emissions";

    // 1-3: negative split.
    if (!in.config.session_options.allow_negative_split)
        for (int p = 0; p <= boost_row - 1; ++p)
            for (int n = 0; n <= 19; ++n)
                if (split(n, p) < 0)
                    negative(n, p, "Your preferences do NOT allow negative split in map cruise region");
    // From boost_row to row 14, negative splits are reported in all columns whatever the
    // preference. From high_boost_row up, only columns 0 to 7 are tested here, and columns 8 to 19
    // of those rows fall under the minimum-split check below.
    for (int p = boost_row; p <= 14; ++p)
        for (int n = 0; n <= 19; ++n)
            if (split(n, p) < 0) negative(n, p, kBoostNegative);
    for (int p = high_boost_row; p <= 19; ++p)
        for (int n = 0; n <= 7; ++n)
            if (split(n, p) < 0) negative(n, p, kBoostNegative);

    // 4: too little split on high boost.
    const float min_split = min_split_for_config(c);
    // A cell is reported only when it is more than a degree under the minimum. The weight grows
    // half a point per degree short and stops at 5: with a minimum of 15, a split of 12 gives 1.5,
    // and a split of -2 would give 8.5 and is capped at 5.
    for (int p = high_boost_row; p <= 19; ++p)
        for (int n = 8; n <= 19; ++n)
            if (split(n, p) < double(min_split) - 1)
                append_finding(pass.sink,
                               {.page = kPage,
                                .item = float(n),
                                .second_index = float(p),
                                .check = SplitToMinimum,
                                .weight_kind = Weight::Safety,
                                .weight = float(std::min((double(min_split) - split(n, p)) * 0.5, 5.0)),
                                .fault_text = "Low split at " + map_cell_text(p, n),
                                .tweak_text = "Increased split at " + map_cell_text(p, n) + " for better engine safety",
                                .detail_text = "Too low split increases the chance of knock resulting in engine damage",
                                .tweak_kind = SplitToMinimum});


    // 5: high split off boost; the last column is left alone when it holds a
    // soft-cut rev limiter (split 15 all the way up) or the option asks for one.
    const int last_n = (in.config.session_toggles.soft_rev_limiter || last_column_split_15(d)) ? 18 : 19;
    // A two-step launch turns the whole off-boost check off. Otherwise any cell in rows up to and
    // including boost_row with a split above 4 gets a tweak to exactly 4.
    if (!c.two_step_launch)
        for (int p = 0; p <= boost_row; ++p)
            for (int n = 0; n <= last_n; ++n)
                if (split(n, p) > 4) {
                    const std::string fault = "High split at " + map_cell_text(p, n);
                    append_finding(
                        pass.sink,
                        {.page = kPage,
                         .item = float(n),
                         .second_index = float(p),
                         .check = SplitTo4,
                         .weight_kind = Weight::Performance,
                         .weight = 0.5,
                         .fault_text = fault,
                         .tweak_text = "Corrected " + fault,
                         .detail_text = "Lower split in this area can improve engine smoothness and performance",
                         .tweak_kind = SplitTo4});
                }

    // 6: more split than needed on boost.
    for (int p = boost_row + 1; p <= 19; ++p)
        for (int n = 0; n <= 19; ++n)
            if (split(n, p) > 15) {
                // Covers rows above boost_row in every column; the tweak brings the split down to
                // 15.
                const std::string fault = "High split at " + map_cell_text(p, n);
                append_finding(pass.sink, {.page = kPage,
                                           .item = float(n),
                                           .second_index = float(p),
                                           .check = SplitTo15,
                                           .weight_kind = Weight::Performance,
                                           .weight = 1,
                                           .fault_text = fault,
                                           .tweak_text = "Corrected " + fault,
                                           .detail_text = "Unnecessarily high split (above 15) in boost area will "
                                                          "result in loss of power & has no benefits",
                                           .tweak_kind = SplitTo15});
            }

    // 7, 8: the split falls by more than a degree from one RPM cell to the next.
    auto sharp_drop = [&](int n, int p, double limit) {
        // Both cells must be under the limit, the current one must not be negative, and the fall
        // must exceed one degree: with limit 5, splits 4 then 2 qualify, but 4 then 3 do not.
        // Columns start at 5, so the first five are never compared.
        const double s = split(n, p), before = split(n - 1, p);
        return s < limit && before < limit && s >= 0 && before - s > 1;
    };
    auto drop = [&](int n, int p) {
        const std::string fault = "Sharp split drop at " + map_cell_text(p, n);
        append_finding(pass.sink, {.page = kPage,
                                   .item = float(n),
                                   .second_index = float(p),
                                   .check = SplitSmoothDrop,
                                   .weight_kind = Weight::Performance,
                                   .weight = 0.5,
                                   .fault_text = fault,
                                   .tweak_text = "Corrected " + fault,
                                   .detail_text = "Sharp split drops can result in detonation and engine damage",
                                   .tweak_kind = SplitSmoothDrop});
    };
    for (int p = 0; p <= boost_row; ++p)
        for (int n = 5; n <= 19; ++n)
            if (sharp_drop(n, p, 5)) drop(n, p);
    // Between the boost rows the limit rises to 16, and the check is skipped with a two-step
    // launch; rows from high_boost_row up are never checked for drops.
    if (!c.two_step_launch)
        for (int p = boost_row + 1; p <= high_boost_row - 1; ++p)
            for (int n = 5; n <= 19; ++n)
                if (sharp_drop(n, p, 16)) drop(n, p);
}

namespace {

// "[S]plit display mode" and its lamp.
void draw_split_switch(int col) {
    const UiState& s = g_ui;
    print_key_hint_at(s.grid_top_row, col, "S", "]plit display mode ");
    // The lamp is green while the split view is on and dark grey otherwise.
    print_lamp(g_views.igt_split_view ? s.colour_green : s.colour_grey_80);
    plat::color(s.colour_white);
}

}  // namespace

void draw_igt_map_page(const MapPass& pass) {
    const UiState& s = g_ui;
    ViewsState& v = g_views;
    const bool show_split = v.igt_split_view;
    // The ranges are recomputed before any view reads the minimum and maximum fields below.
    update_igt_ranges();

    // The table view returns here, drawing neither the key panel nor the map explorer.
    if (v.map_view_mode == ViewTable) {
        if (show_split)
            draw_map_table({split_value, v.split_min, v.split_max, "IGT Timing Map"}, pass);
        else
            draw_map_table({igt_value, v.igt_min, v.igt_max, "IGT Timing Map"}, pass);
        draw_split_switch(s.grid_column_origin + 62);
        return;
    }
    draw_map_key_panel(pass);
    if (v.map_view_mode == ViewGraph2D) {
        Graph2DLayout layout;
        layout.label_suffix = std::string(1, kDegree);
        layout.title = "IGT Timing Graphs";
        if (show_split) {
            layout.value = split_value;
            // Split graphs use a grid step of 1, advance graphs a step of 5.
            layout.range = {v.split_graph_min, v.split_graph_max, v.split_graph_y_scale, v.split_graph_x_step};
            layout.grid_step = 1;
        } else {
            layout.value = igt_value;
            layout.range = {v.igt_graph_min, v.igt_graph_max, v.igt_graph_y_scale, v.igt_graph_x_step};
            layout.grid_step = 5;
        }
        draw_map_graph_2d(layout, pass);
        draw_split_switch(s.grid_column_origin + 24);
        draw_graph_legend();
    } else {
        plat::color(s.colour_white);
        plat::locate(s.grid_top_row, s.grid_column_origin);
        plat::print("3D IGT Timing Graph");
        draw_split_switch(s.grid_column_origin + 24);
        plat::color(s.colour_text);
        plat::locate(s.grid_row_origin, 4);
        if (!show_split) {
            plat::print("IGT Advance");
            draw_map_graph_3d(graph3d_heights(igt_value, v.igt_graph_min, v.igt_graph_max), false, pass);
        } else {
            plat::print("IGT Split");
            // The split is drawn along the RPM cells: node [P][19 - N].
            HeightGrid heights{};
            // Each split is scaled into the graph range: with a minimum of -5 and a maximum of 15,
            // a split of 5 gives (5 + 5) / 20 = 0.5.
            const float span = v.split_graph_max - v.split_graph_min;
            for (int i = 0; i < 20; ++i)
                for (int j = 0; j < 20; ++j)
                    heights[size_t(i)][size_t(j)] = (split_value(19 - j, i) - v.split_graph_min) / span;
            draw_map_graph_3d(heights, true, pass);
        }
    }
    // The explorer is drawn only in the 2D and 3D views.
    if (v.map_editor_on) draw_map_explorer(pass);
    plat::color(s.colour_white);
}

void show_igt_map_page(PagePass& pass) {
    // A key taken by settle_keys is cleared before drawing.
    if (settle_keys(pass, kPage)) pass.key = {};
    draw_igt_map_page(pass.map);
    if (pass.checks_due) {
        // What the page's T and the page itself keep of the scan.
        g_pages.min_split = min_split_for_config();
        g_pages.last_column_split_15 = last_column_split_15(g_datafile);
    }
    igt_map_checks(working_check_data(), pass);
}
