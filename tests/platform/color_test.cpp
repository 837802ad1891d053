/*
 * Checks colour packing, rounding and clearing. rgb() rounds each component half to even, clamps
 * it to 0..255 and packs it as 0xAARRGGBB with an opaque alpha byte. cls() fills every pixel,
 * drops the canvas's text runs and bumps its generation.
 */
#include <gtest/gtest.h>

#include "platform/canvas.h"
#include "platform/numbers.h"

using namespace plat;

TEST(Color, ComponentsRoundTiesToEvenThenClamp) {
    // Third case: 285 clamps to 255 (FF), -3 clamps to 0 and 127.5 ties to 128 (80). Last case:
    // 254.6 rounds to 255, 100.49 to 100 (64), and 1e9 clamps to 255.
    struct Case { double r, g, b; Color want; } cases[] = {
        {0, 0, 0, 0xFF000000u},
        {255, 255, 255, 0xFFFFFFFFu},
        {285, -3, 127.5, 0xFFFF0080u},   // clamped high and low, 127.5 -> 128
        {0.5, 1.5, 2.5, 0xFF000202u},    // ties to even
        {254.6, 100.49, 1e9, 0xFFFF64FFu},
    };
    for (const Case& c : cases) EXPECT_EQ(rgb(c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;
    // Alpha goes in the top byte: 180 is 0xB4.
    EXPECT_EQ(rgba(50, 50, 50, 180), 0xB4323232u);
}

TEST(Numbers, RoundEvenIsNeverTruncation) {
    EXPECT_EQ(round_even(0.5), 0);
    EXPECT_EQ(round_even(1.5), 2);
    EXPECT_EQ(round_even(-2.5), -2);
    EXPECT_EQ(round_even(-2.6), -3);
    EXPECT_EQ(round_even(2.4999), 2);
    EXPECT_EQ(round_even(std::nan("")), 0);
}

TEST(Canvas, ClsFillsOpaqueAndForgetsText) {
    canvas_init(16, 8);
    canvas().text_runs.push_back(TextRun{});
    uint64_t gen = canvas().generation;
    cls(rgb(1, 2, 3));
    EXPECT_EQ(get_pixel(15, 7), 0xFF010203u);
    // On a 16 by 8 canvas, x 16 is one past the last column.
    EXPECT_EQ(get_pixel(16, 0), 0u);  // outside reads as 0
    EXPECT_TRUE(canvas().text_runs.empty());
    EXPECT_GT(canvas().generation, gen);
}
