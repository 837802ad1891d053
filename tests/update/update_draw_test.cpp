/*
 * Checks the update screen's drawing by probing pixels: the panel and its ten-frame animation, the
 * two pass/fail lamps, the progress bar with its sweep and failure fill, and the wait per sweep
 * step. The fixture clears the canvas to `kTitle` first, so any pixel still of that colour was
 * never drawn over. It also sets the wait scale to zero, so the sweeps run at once; TearDown
 * restores 1, and only the timing test turns waiting back on. Present counts are read as
 * differences, so uploads from earlier draws do not count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "shell/shell_state.h"
#include "ui/palette.h"
#include "ui/ui_state.h"
#include "update/update.h"

namespace {

// Differs from every colour the checks below expect, so it can stand for pixels that were not
// drawn.
constexpr plat::Color kTitle = 0xFF010203;  // stands for the title screen

struct UpdateDrawTest : ::testing::Test {
    void SetUp() override {
        plat::screen_open(plat::ScreenMode::Headless);
        prog_clear_variables();
        set_palette();
        plat::cls(kTitle);
        // Global wait multiplier: zero removes every sweep delay in these tests.
        g_update_wait_scale = 0;
    }
    void TearDown() override { g_update_wait_scale = 1; }
};

using Pixels = std::set<std::pair<int, int>>;

// Collects every pixel of colour c in the inclusive rectangle (x0, y0) to (x1, y1), so shapes can
// be compared as whole sets.
Pixels pixels_of(plat::Color c, int x0, int y0, int x1, int y1) {
    Pixels out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (plat::get_pixel(x, y) == c) out.insert({x, y});
    return out;
}

// Diagonal stroke of n pixels from (x, y): n + 1 pixels.
void stroke(Pixels& p, int x, int y, int dx, int dy, int n) {
    // The inclusive bound adds the starting pixel, giving n + 1.
    for (int i = 0; i <= n; ++i) p.insert({x + i * dx, y + i * dy});
}

}  // namespace

TEST_F(UpdateDrawTest, PanelAfterTenAnimationFrames) {
    const uint64_t uploads = plat::present_upload_count();
    draw_update_panel();
    // One upload per animation frame, and the panel leaves automatic display switched off.
    EXPECT_EQ(plat::present_upload_count() - uploads, 10u);
    EXPECT_FALSE(plat::autodisplay());

    const plat::Color charcoal = g_ui.colour_charcoal, band = g_ui.colour_panel,
                      edge = g_ui.colour_highlight;
    struct Probe {
        int x, y;
        plat::Color c;
    };
    // The outline is two highlight lines, at 100 and 102 across and at 160 and 162 down, with
    // charcoal between them. The band runs from row 163 to 205, and one pixel outside the outline
    // keeps the title colour.
    const Probe probes[] = {
        {100, 400, edge},     {1100, 400, edge},    {600, 160, edge},     {600, 630, edge},
        {102, 400, edge},     {1098, 400, edge},    {600, 162, edge},     {600, 628, edge},
        {101, 400, charcoal}, {1099, 400, charcoal}, {600, 161, charcoal}, {600, 629, charcoal},
        {103, 163, band},     {1097, 205, band},    {103, 206, charcoal}, {1097, 206, charcoal},
        {600, 623, charcoal}, {103, 627, charcoal}, {102, 180, edge},     {1098, 180, edge},
        {99, 400, kTitle},    {1101, 400, kTitle},  {600, 159, kTitle},   {600, 631, kTitle},
    };
    for (const Probe& p : probes) EXPECT_EQ(plat::get_pixel(p.x, p.y), p.c) << p.x << "," << p.y;
    // The body is whole: nothing of the title screen is left inside the outline.
    EXPECT_TRUE(pixels_of(kTitle, 100, 160, 1100, 630).empty());
}

TEST_F(UpdateDrawTest, LampsRingTickAndCross) {
    struct Case {
        int lamp;
        bool passed;
        int cx, cy;
    };
    // Lamp 2 sits 35 rows below lamp 1, on the same column, 506.
    const Case cases[] = {{1, true, 506, 245}, {1, false, 506, 245}, {2, true, 506, 280}, {2, false, 506, 280}};
    for (const Case& c : cases) {
        plat::cls(g_ui.colour_charcoal);
        draw_update_lamp(c.lamp, c.passed);

        Pixels mark;
        if (c.passed) {
            // The tick starts 2 rows below the centre in lamp 1 and 3 in lamp 2. It runs 4 steps
            // down-right to its lowest point, then 10 steps up-right: 5 + 11 − 1 = 15 pixels.
            const int sx = 499, sy = c.lamp == 1 ? 247 : 283;
            stroke(mark, sx, sy, 1, 1, 4);
            stroke(mark, sx + 4, sy + 4, 1, -1, 10);
        } else {
            for (int dx : {-1, 1})
                for (int dy : {-1, 1}) stroke(mark, c.cx, c.cy, dx, dy, 6);
        }
        // Exact set equality, so no stray white pixel may appear anywhere on the canvas.
        EXPECT_EQ(pixels_of(g_ui.colour_white, 0, 0, 1199, 767), mark) << c.lamp << c.passed;

        const plat::Color ring_colour = c.passed ? g_ui.colour_key_green : g_ui.colour_red;
        const Pixels ring = pixels_of(ring_colour, 0, 0, 1199, 767);
        // Every ring pixel must lie within one pixel of radius 15, and the ring must touch all
        // four axis points.
        for (auto [x, y] : ring) EXPECT_LT(std::abs(std::hypot(x - c.cx, y - c.cy) - 15), 1.0) << x << "," << y;
        for (auto end : {std::pair{c.cx + 15, c.cy}, std::pair{c.cx - 15, c.cy}, std::pair{c.cx, c.cy + 15},
                         std::pair{c.cx, c.cy - 15}})
            EXPECT_TRUE(ring.count(end)) << end.first << "," << end.second;
        EXPECT_GE(ring.size(), 80u);
    }
    // The lowest pixel of the tick: 6 rows below the centre in lamp 1, 7 in lamp 2.
    plat::cls(g_ui.colour_charcoal);
    // Both lamps are drawn without clearing between them, so drawing lamp 2 must not erase lamp 1.
    draw_update_lamp(1, true);
    draw_update_lamp(2, true);
    EXPECT_EQ(plat::get_pixel(503, 251), g_ui.colour_white);
    EXPECT_EQ(plat::get_pixel(503, 287), g_ui.colour_white);
}

TEST_F(UpdateDrawTest, ProgressBarFrameSweepsAndFailureFill) {
    const plat::Color empty = g_ui.colour_panel;
    // Row r gets green 240 − 5r, from 240 on row 0 down to 90 on row 30.
    auto green = [](int r) { return plat::rgb(0, 240 - 5 * r, 0); };
    // Scans right from 210 to the first empty column and returns the column before it, or 209 if
    // column 210 is empty.
    auto fill_end = [](int row) {
        int x = 210;
        while (x <= 990 && plat::get_pixel(x, 410 + row) != g_ui.colour_panel) ++x;
        return x - 1;
    };

    draw_update_progress_frame();
    EXPECT_EQ(plat::get_pixel(208, 408), g_ui.colour_highlight);
    EXPECT_EQ(plat::get_pixel(992, 442), g_ui.colour_highlight);
    // The outline spans 208 to 992 and 408 to 442, and the interior spans 210 to 990 and 410 to
    // 440. The one-pixel ring between them is never drawn.
    EXPECT_EQ(plat::get_pixel(209, 420), kTitle);  // the ring between outline and interior
    EXPECT_EQ(plat::get_pixel(600, 441), kTitle);
    EXPECT_EQ(plat::get_pixel(210, 410), empty);
    EXPECT_EQ(plat::get_pixel(990, 440), empty);

    // The first step of a first half: one column at 210 in all 31 rows.
    sweep_update_progress(0, 0, 0.003);
    for (int r = 0; r <= 30; ++r) {
        EXPECT_EQ(plat::get_pixel(210, 410 + r), green(r)) << r;
        EXPECT_EQ(plat::get_pixel(211, 410 + r), empty) << r;
    }
    // The first step of a second half fills 210 to 600.
    draw_update_progress_frame();
    // A sweep from 0.5 to 0.5 fills the first half at once, up to 600.
    sweep_update_progress(0.5f, 0.5f, 0.003);
    EXPECT_EQ(fill_end(0), 600);

    // Two halves: 391 presented steps each; green to 989, column 990 stays empty.
    draw_update_progress_frame();
    // Switched on only to show that the sweep turns it off again.
    plat::set_autodisplay(true);
    uint64_t uploads = plat::present_upload_count();
    sweep_update_progress(0, 0.5f, 0.003);
    // One presented step per column: 600 − 210 + 1 = 391.
    EXPECT_EQ(plat::present_upload_count() - uploads, 391u);
    EXPECT_FALSE(plat::autodisplay());
    EXPECT_EQ(fill_end(0), 599);
    uploads = plat::present_upload_count();
    sweep_update_progress(0.5f, 1, 0.003);
    EXPECT_EQ(plat::present_upload_count() - uploads, 391u);
    for (int r = 0; r <= 30; ++r) {
        EXPECT_EQ(fill_end(r), 989) << r;
        EXPECT_EQ(plat::get_pixel(989, 410 + r), green(r)) << r;
    }

    // The failure fill: every row in its red, 210 to 990; the outline stays.
    mark_update_progress_failed();
    for (int r = 0; r <= 30; ++r)
        for (int x : {210, 600, 990}) EXPECT_EQ(plat::get_pixel(x, 410 + r), plat::rgb(240 - 5 * r, 0, 0)) << r;
    EXPECT_EQ(plat::get_pixel(991, 420), kTitle);
    // Column 991 keeps the title colour, so the failure fill stays inside the interior.
    EXPECT_EQ(plat::get_pixel(992, 420), g_ui.colour_highlight);
}

TEST_F(UpdateDrawTest, SweepWaitsEachStep) {
    // Waiting is turned back on only here. TearDown would set this same value again anyway.
    g_update_wait_scale = 1;
    draw_update_progress_frame();
    const double start = plat::now_seconds();
    sweep_update_progress(0, 0.5f, 0.002);
    // 391 × 0.002 = 0.782 seconds, which must match almost exactly.
    EXPECT_NEAR(plat::now_seconds() - start, 391 * 0.002, 1e-6);  // the fake clock: exactly the steps
}
