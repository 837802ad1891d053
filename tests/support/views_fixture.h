// A small made-up set of maps and a headless canvas with the program's palette
// and fonts, for the map view tests.
#pragma once
#include <gtest/gtest.h>

#include "datafile/datafile_state.h"
#include "pages/findings.h"
#include "platform/canvas.h"
#include "platform/screen.h"
#include "platform/text.h"
#include "shell/shell_state.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "views/views_state.h"

class ViewsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        prog_clear_variables();
        // No split view, no markers, the base pulse table (the tests were made so).
        g_views.igt_split_view = false;
        g_views.graph_markers = false;
        g_views.fuel_table_mode = FuelTableMode::BasePulse;
        DataFileState& d = g_datafile;
        for (int n = 0; n < 20; ++n) {
            d.rpm_axis[size_t(n)] = 500.0f + 400.0f * float(n);
            d.pim_axis[size_t(n)] = 3000.0f + 1100.0f * float(n);  // row 19: 23900
            for (int p = 0; p < 20; ++p) {
                d.igl_map(n, p) = float(n + 19 - p - 2);  // advance falls with load
                d.igt_map(n, p) = d.igl_map(n, p) - float(p / 4);
                d.injector_correction_map(n, p) = 1.0f + float((n + p) % 9 - 4) / 256.0f;
                d.base_fuel_map(n, p) = 1.5f + 0.12f * float(p) + 0.03f * float(n);
            }
        }
        d.igl_map_loaded = d.igl_map;
        d.igt_map_loaded = d.igt_map;
        d.injector_correction_map_loaded = d.injector_correction_map;
        d.base_fuel_map_loaded = d.base_fuel_map;
        pass.fuel_cut_pressure = 23000;  // only load row 19 lies above the cut
    }

    // Palette, fonts and a cleared canvas for the drawing tests.
    void open_canvas() {
        plat::screen_open(plat::ScreenMode::Headless);
        ASSERT_TRUE(plat::fonts_load(QV_FONT_PATH));
        set_palette();
        set_series_colours();
        set_state_colours();
        plat::font_select(14);
        plat::cls(g_ui.colour_black);
        plat::color(g_ui.colour_white);
    }

    // The finding under the cursor: page 1, cell (N, P), status 0 (open).
    void mark_finding(int page, int n, int p, int status = 0) {
        pass.finding_under_cursor = true;
        pass.finding_page = page;
        pass.finding_n = n;
        pass.finding_p = p;
        pass.finding_status = status;
        pass.tweak_allowed = true;
    }

    MapPass pass;
};
