/*
 * Checks how each quantity's minimum and maximum are rounded into a graph range of bottom, top, y
 * scale and x step. It also covers the y-scale guard against empty or non-finite spans, and the
 * update functions that copy g_datafile map extremes into g_views range fields. The last tests
 * cover the colour ramps and the autotune change tint.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../support/views_fixture.h"
#include "views/map_ranges.h"
#include "views/views_state.h"

namespace {

TEST(MapRanges, RoundingPerQuantity) {
    struct Case {
        const char* what;
        GraphRange got;
        // Expected bottom and top of the rounded range, and the expected scale of 504 divided by
        // their span; for example 2..37 widens to 0..40, giving 12.6.
        float bottom, top, scale;
    } cases[] = {
        {"IGL 2..37", round_advance_range(2, 37), 0, 40, 504.0f / 40},
        {"IGL all 10", round_advance_range(10, 10), 10, 50, 504.0f / 40},
        {"IGL all 0", round_advance_range(0, 0), 0, 40, 504.0f / 40},
        {"IGL -7..-3", round_advance_range(-7, -3), -10, 0, 504.0f / 10},
        {"IGL at multiples", round_advance_range(-5, 35), -5, 35, 504.0f / 40},
        {"IGT -25..12", round_advance_range(-25, 12), -25, 15, 504.0f / 40},
        {"split -2..16", round_split_range(-2, 16), -3, 17, 504.0f / 20},
        {"split all 4", round_split_range(4, 4), 3, 5, 504.0f / 2},
        {"AFR from 0.98..1.2", round_afr_range(0.98f, 1.2f), 12, 15, 504.0f / 3},
        {"AFR all 1.0", round_afr_range(1, 1), 14, 15, 504.0f / 1},
        {"AFR of a zero factor", round_afr_range(0, 0), 0, 1, 504.0f / 1},
        {"pulse 2.3..14.6", round_pulse_range(2.3f, 14.6f), 2, 15, 504.0f / 13},
        {"pulse all 5", round_pulse_range(5, 5), 5, 25, 504.0f / 20},
        {"power 347", round_power_range(347), 0, 350, 504.0f / 350},
        {"power 0: one grid step", round_power_range(0), 0, 10, 504.0f / 10},
    };
    // Every case expects the same x_step, so the x step does not depend on the quantity or its
    // values.
    for (const Case& c : cases) {
        // Names the failing case in the output, since all cases share one loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got.bottom, c.bottom);
        EXPECT_EQ(c.got.top, c.top);
        EXPECT_FLOAT_EQ(c.got.y_scale, c.scale);
        EXPECT_FLOAT_EQ(c.got.x_step, 40.052631f);
    }
}

// The span is top minus bottom. When it is zero, negative, infinite or NaN, the third argument is
// used as the span instead, and a zero third argument becomes 1, as the last case shows.
TEST(MapRanges, ScaleNeverDividesByZeroOrInfinity) {
    EXPECT_FLOAT_EQ(graph_y_scale(3, 3, 5), 504.0f / 5);
    EXPECT_FLOAT_EQ(graph_y_scale(3, 1, 1), 504.0f);
    EXPECT_FLOAT_EQ(graph_y_scale(0, INFINITY, 10), 504.0f / 10);
    EXPECT_FLOAT_EQ(graph_y_scale(0, NAN, 0), 504.0f);
}

using MapRangeUpdate = ViewsFixture;

TEST_F(MapRangeUpdate, PagesFillTheirRangeVariables) {
    DataFileState& d = g_datafile;
    d.igl_map(3, 4) = -3.5f;
    d.igt_map(7, 0) = 40;  // split at (7, 0) becomes igl - 40
    // With a cell at -3.5 the minimum is -3.5 and the graph rounds out to -5..40.
    update_igl_range();
    EXPECT_EQ(g_views.igl_min, -3.5f);
    EXPECT_EQ(g_views.igl_max, 36);
    EXPECT_EQ(g_views.igl_graph_min, -5);
    EXPECT_EQ(g_views.igl_graph_max, 40);

    update_igt_ranges();
    EXPECT_EQ(g_views.igt_max, 40);
    EXPECT_EQ(g_views.split_min, -3.5f - d.igt_map(3, 4));  // lower than the split at (7, 0)
    // Split graphs are padded by one on each side rather than rounded to a grid step.
    EXPECT_EQ(g_views.split_graph_min, g_views.split_min - 1);
    EXPECT_EQ(g_views.split_graph_max, g_views.split_max + 1);

    update_afr_range();
    // The injector correction minimum is 1 - 4/256 for the fixture's data.
    EXPECT_FLOAT_EQ(g_views.injector_correction_min, 1 - 4 / 256.0f);
    EXPECT_EQ(g_views.afr_graph_max, 15);
    EXPECT_EQ(g_views.afr_graph_min, 14);

    // The effective pulse maximum starts at 0, the minimum at 100.
    d.base_fuel_map(4, 4) = 30;  // correction 1 + 4/256: effective 30.46875
    update_fuel_range();
    EXPECT_FLOAT_EQ(g_views.effective_pulse_max, 30.46875f);
    EXPECT_EQ(g_views.fuel_graph_min, 1);
    EXPECT_EQ(g_views.fuel_graph_max, 31);
    // Zeroing all 20 x 20 base fuel cells gives a zero effective maximum, yet the graph top is
    // still 20.
    for (int n = 0; n < 20; ++n)
        for (int p = 0; p < 20; ++p) d.base_fuel_map(n, p) = 0;
    update_fuel_range();
    EXPECT_EQ(g_views.effective_pulse_max, 0);
    EXPECT_EQ(g_views.fuel_graph_max, 20);
}

TEST(MapColours, RampsRoundAndClamp) {
    EXPECT_EQ(value_colour(10, 10, 30), plat::rgb(155, 255, 0));
    // The top value gives t = 20 / 20.01, so the span is widened by 0.01 and t stays just under 1.
    EXPECT_EQ(value_colour(30, 10, 30), plat::rgb(155 + 100 * 20 / 20.01, 255 - 255 * 20 / 20.01, 0));
    EXPECT_EQ(value_colour(10, 10, 10), plat::rgb(155, 255, 0));  // flat map: t = 0
    EXPECT_EQ(value_colour(5, 10, -100), plat::rgb(155, 255, 0)); // empty range: t = 0
    EXPECT_EQ(load_lines_colour(1), plat::rgb(255, 0, 0));
    EXPECT_EQ(load_lines_colour(0), plat::rgb(0, 250, 0));
    EXPECT_EQ(rpm_lines_colour(1), plat::rgb(255, 0, 0));  // 285 held at 255
    EXPECT_EQ(rpm_lines_colour(0), plat::rgb(35, 200, 0));
    EXPECT_EQ(rpm_lines_colour(NAN), plat::rgb(35, 200, 0));
    // Above the graph top: each channel clamped on its own, none bleeds.
    EXPECT_EQ(load_lines_colour(2), plat::rgb(255, 0, 0));
    // Masking to the low 24 bits shows that red sits at exactly 255 while green and blue stay at 0
    // when the input is above range.
    EXPECT_EQ(load_lines_colour(2) & 0xFFFFFF, 0xFF0000u);
}

// The tint depends on the size of the change. It rises by 30 for each percent, from 80 at 1% to
// 200 at 5%, and stays at 200 beyond that, as the -8% case shows.
TEST(MapColours, AutotuneTintGrowsFromOneToFivePercent) {
    EXPECT_EQ(change_tint(0.03f), 140);
    EXPECT_EQ(change_tint(0.01f), 80);
    EXPECT_EQ(change_tint(-0.08f), 200);
    EXPECT_EQ(change_tint(0.05f), 200);
}

}  // namespace
