/*
 * Tests the canvas drawing primitives: lines with 16-bit styles, boxes, circles and ellipses,
 * flood fill and the letter-command turtle of draw(). Small scenes are rendered and compared by
 * name with committed images. The other tests check exact pixel sets, where the pen ends and pixel
 * counts. drawn() turns the canvas into the set of non-background pixels, and diagonal() and
 * join() build the expected sets. The tests share the state canvas_init() resets: the pixels, the
 * pen position that pset, line, circle and draw leave behind, and the generation counter each call
 * bumps once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "../support/golden.h"
#include "platform/canvas.h"

using namespace plat;

namespace {

// Opaque colours in the 0xAARRGGBB layout rgb() builds. The tests rely on a freshly initialised
// canvas reading as kBlack, which is why drawn() defaults to it.
constexpr Color kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u,
                kGreen = 0xFF00B700u, kBlue = 0xFF0000FFu, kYellow = 0xFFFFFF00u,
                kGrey = 0xFF505050u;

using PixelSet = std::set<std::pair<int, int>>;

// Every pixel that is not `background`.
PixelSet drawn(Color background = kBlack) {
    PixelSet out;
    const Canvas& cv = canvas();
    // Scans row by row through get_pixel, so the result holds every lit coordinate of the canvas;
    // a set makes comparisons ignore drawing order and repeats.
    for (int y = 0; y < cv.height; ++y)
        for (int x = 0; x < cv.width; ++x)
            if (get_pixel(x, y) != background) out.insert({x, y});
    return out;
}

// Holds n + 1 points, both ends included: diagonal(499, 247, 1, 1, 4) is (499, 247) through (503,
// 251).
PixelSet diagonal(int x, int y, int dx, int dy, int n) {
    PixelSet out;
    for (int i = 0; i <= n; ++i) out.insert({x + i * dx, y + i * dy});
    return out;
}

// A union, so a pixel that two strokes share counts once, such as the corner (503, 251) where F4
// ends and E10 starts.
PixelSet join(std::initializer_list<PixelSet> parts) {
    PixelSet out;
    for (const PixelSet& p : parts) out.insert(p.begin(), p.end());
    return out;
}

// One golden case: name is the image golden::matches compares against, w and h are the canvas size
// canvas_init gets, and render draws onto that canvas.
struct Scene {
    const char* name;
    int w, h;
    std::function<void()> render;
};

// Small scenes rendered on their own canvas and compared with committed PNGs.
const Scene kScenes[] = {
    {"line_ends", 40, 40, [] {
         // The first two rows run the same span in opposite directions. The next ones cover a
         // vertical, both diagonal directions, a shallow slope and a steep one drawn upwards.
         line(2, 2, 12, 2, kWhite);
         line(12, 4, 2, 4, kRed);
         line(2, 6, 2, 16, kGreen);
         line(5, 6, 15, 16, kBlue);
         line(30, 6, 20, 16, kYellow);
         line(4, 20, 30, 26, kWhite);
         line(37, 36, 34, 4, kRed);
         line(20, 30, 20, 30, kGreen);           // zero length: one pixel
         line(5.5, 33.5, 14.5, 33.5, kYellow);   // (6, 34) to (14, 34)
     }},
    {"line_styles", 48, 26, [] {
         // Style bits are used from the most significant down, one per pixel, as the phase test
         // below spells out: 0xF0F0 draws four and skips four, 0xAAAA lights every other pixel,
         // 0x3333 starts with two off and 0x0F0F with four off.
         line(4, 2, 43, 2, kWhite, 0xF0F0);
         line(4, 4, 43, 4, kWhite, 0xAAAA);
         line(4, 6, 43, 6, kWhite, 0xCCCC);
         line(4, 8, 43, 8, kWhite, 0x3333);
         line(4, 10, 43, 10, kWhite, 0x0F0F);
         line(43, 12, 4, 12, kRed, 0xF0F0);      // phase starts at the right end
         line(4, 14, 13, 14, kGreen, 0xF0F0);    // two segments: each restarts
         line(14, 14, 23, 14, kYellow, 0xF0F0);
         // A 45-degree styled line takes one bit per pixel, so its ten pixels use ten bits of the
         // pattern.
         line(4, 16, 13, 25, kBlue, 0xF0F0);
         line(20, 25, 40, 17, kWhite, 0x3333);
     }},
    {"box_styles", 48, 32, [] {
         box(2, 2, 10, 8, kRed, true);
         box(20, 8, 12, 2, kGreen);              // corners in any order
         box(2, 12, 30, 28, kWhite, false, 0xCCCC);
         // Corners are given bottom-right first with a style, so the image also fixes where the
         // pattern starts on a reversed box.
         box(45, 28, 34, 12, kYellow, false, 0xAAAA);
         // Zero width with fill: a single column from y 2 to 8.
         box(40, 2, 40, 8, kBlue, true);
     }},
    {"circles_small", 84, 20, [] {
         // Radii 1 to 5, the smallest sizes, where every pixel of the outline shows.
         circle(5, 9, 1, kWhite);
         circle(14, 9, 2, kWhite);
         circle(25, 9, 3, kWhite);
         circle(38, 9, 4, kWhite);
         circle(53, 9, 5, kWhite);
         circle(69, 9, 3.5, kYellow);            // rounds to 4
         circle(79, 9, 0.4, kRed);               // rounds to 0: the centre pixel
         circle(79, 14, 2.5, kGreen);            // rounds to 2
     }},
    {"circles_large", 232, 232, [] {
         // Concentric rings of 110, 70, 18 and 15 on a 232-pixel canvas; the largest reaches from
         // 5 to 225 on each axis.
         circle(115, 115, 110, kWhite);
         circle(115, 115, 70, kRed);
         circle(115, 115, 18, kYellow);
         circle(115, 115, 15, kGreen);
     }},
    {"ellipse", 130, 34, [] { circle(64, 16, 60, kWhite, 0.21); }},
    {"paint_inside", 40, 30, [] {
         // White is the border colour, so only the box and the circle's outline stop the green
         // fill seeded at (5, 5); the red line and the yellow and blue dots lie inside and are
         // repainted.
         box(2, 2, 37, 27, kWhite);
         line(10, 3, 10, 26, kRed);
         line(20, 3, 20, 26, kGreen);            // already the fill colour
         circle(30, 14, 3, kWhite);              // border colour: its inside stays
         pset(6, 6, kYellow);
         pset(15, 20, kBlue);
         paint(5, 5, kGreen, kWhite);
     }},
    {"clip_edges", 40, 30, [] {
         // Each line here starts or ends off the canvas on a different side; the circles centred
         // on opposite corners and the boxes reaching past the edges must be cut to the part
         // inside.
         line(-5, 3, 10, 8, kWhite);
         line(20, -6, 26, 10, kWhite);
         line(25, 15, 45, 20, kWhite);
         line(4, 18, 9, 35, kWhite);
         // Starts 1000 pixels off the canvas, so the dotted phase on screen depends on counting
         // the style from that far point, as ClippedLinesKeepTheirStylePhase checks.
         line(-1000, -1000, 60, 60, kYellow, 0xAAAA);
         circle(0, 0, 6, kRed);
         circle(39, 29, 6, kRed);
         box(30, -3, 45, 4, kGreen, true);
         box(-3, 22, 6, 34, kBlue, false, 0xF0F0);
     }},
    {"turtle_marks", 64, 44, [] {
         // pset also moves the pen, so the string starts at (12, 15): BU5 to (12, 10), F5 to (17,
         // 15), H5 back, G5 to (7, 15), R10, l5 to (12, 15), and bu2 leaves the pen at (12, 13)
         // inside the arrowhead, where paint takes its seed.
         pset(12, 15, kWhite);
         draw("BU5F5H5G5R10l5bu2", kWhite);     // arrowhead, then filled from the pen
         paint(canvas().cursor_x, canvas().cursor_y, kGrey, kWhite);
         pset(50, 8, kBlue);
         // The tick of TurtleMovesPrefixesAndRotation, about 18 left and 8 down from (50, 8); the
         // plain r20 from (30, 20) is a reference drawn at angle zero.
         draw("ta-156r20ta0", kBlue);
         pset(30, 20, kBlue);
         draw("r20", kBlue);
         pset(6, 32, kYellow);
         // From (6, 32): H4 to (2, 28), D8 to (2, 36), E4 back to (6, 32), a closed triangle.
         draw("H4D8E4", kYellow);
     }},
    {"turtle_lamps", 72, 36, [] {
         // circle leaves the pen at the ring's centre, and the pset after it moves the pen to
         // where the mark starts.
         circle(17, 17, 15, kGreen);
         pset(10, 19, kWhite);
         // F4 then E10 from (10, 19) ends at (24, 9), about 10.6 from the centre (17, 17) and so
         // inside the ring of radius 15.
         draw("f4e10", kWhite);
         circle(53, 17, 15, kRed);
         pset(53, 17, kWhite);
         // Each N move draws a diagonal of 6 and returns the pen, so the four arms form a cross
         // centred on (53, 17).
         draw("Nf6NE6NH6NG6", kWhite);
     }},
    {"turtle_arrows", 96, 44, [] {
         // The pen is placed by assigning the cursor directly, which lights no pixel, unlike pset.
         canvas().cursor_x = 20; canvas().cursor_y = 4;
         // From (20, 4): L16 to (4, 4), D9 to (4, 13), R1, U8 to (5, 5), then R15 to (20, 5), a
         // bracket ending one row below its start.
         draw("L16D9R1U8R15", kYellow);
         canvas().cursor_x = 20; canvas().cursor_y = 38;
         draw("L16U9R1D8R15", kBlue);
         canvas().cursor_x = 70; canvas().cursor_y = 4;
         draw("R16d9L1U8L15", kBlue);
         canvas().cursor_x = 70; canvas().cursor_y = 38;
         draw("R16U9L1D8L15", kBlue);
     }},
    {"turtle_icon", 44, 30, [] {
         // A light background, so the black strokes stand out from it; only the golden image
         // checks this scene, since drawn() assumes a black background.
         cls(rgb(200, 200, 200));
         canvas().cursor_x = 4; canvas().cursor_y = 10;
         // Unit steps in every direction, where each segment's end pixel is the next one's start
         // and the pen must land exactly on it.
         draw("R1U1R1U1R4F1E1R1E1R1E1R1D1F1R1D1U2R1U1R3U1R1U1", kRed);
         canvas().cursor_x = 4; canvas().cursor_y = 24;
         draw("E2R1E1U1R1U1D1F1D1R1D1R2E3R1E1R1D2R1D1U1R1U1R1U2R1U1R1", kBlack);
     }},
    {"turtle_waves", 150, 140, [] {
         canvas().cursor_x = 2; canvas().cursor_y = 66;
         // From (2, 66): U60, then eleven R13 with ten D6 between them, ending at (145, 66) on the
         // starting row; any drift in the pen would show at the far right.
         draw("U60R13D6R13D6R13D6R13D6R13D6R13D6R13D6R13D6R13D6R13D6R13", kBlue);
         canvas().cursor_x = 2; canvas().cursor_y = 104;
         draw("U30R13D6R13D6R13D6R13D6R13D6R78", kBlue);
         canvas().cursor_x = 2; canvas().cursor_y = 136;
         draw("U15R6D3R6D3R6D3R6D3R6D3R36", kYellow);
         canvas().cursor_x = 80; canvas().cursor_y = 136;
         draw("U15R6D3R6D3R6D3R6D3R6D3R36", kGreen);
     }},
    {"turtle_frames", 280, 40, [] {
         canvas().cursor_x = 4; canvas().cursor_y = 4;
         // A closed 110 by 20 rectangle ending back at (4, 4), where the last segment meets the
         // first.
         draw("R110D20L110U20", kGrey);
         canvas().cursor_x = 132; canvas().cursor_y = 4;
         draw("R110D20L110U20", kGreen);
     }},
    {"turtle_connectors", 680, 500, [] {
         // Start rows 4, 18, 32 and 46; the longest reaches are R670 to x 674 and 46 + 451 = 497,
         // both inside the 680 by 500 canvas.
         const char* strings[] = {"R670", "R120D170R120", "R100D310R120", "R80D451R120"};
         for (int i = 0; i < 4; ++i) {
             canvas().cursor_x = 4; canvas().cursor_y = 4 + 14 * i;
             draw(strings[i], i % 2 ? kGreen : kGrey);
         }
         // Lower-case r and d behave as R and D, as the case check in LampTickAndCrossExactPixels
         // shows.
         const char* more[] = {"R120D400", "r90d205", "L120D400", "L90d205"};
         const int starts[][2] = {{300, 70}, {300, 90}, {670, 70}, {670, 90}};
         for (int i = 0; i < 4; ++i) {
             canvas().cursor_x = starts[i][0]; canvas().cursor_y = starts[i][1];
             draw(more[i], kBlue);
         }
     }},
    {"turtle_drops", 860, 84, [] {
         // A straight drop of 78, flanked by two drops that step 415 sideways at half height: 425
         // - 415 = 10 and 435 + 415 = 850, both inside 860.
         canvas().cursor_x = 430; canvas().cursor_y = 2;
         draw("D78", kBlue);
         canvas().cursor_x = 425; canvas().cursor_y = 2;
         draw("D39L415D39", kBlue);
         canvas().cursor_x = 435; canvas().cursor_y = 2;
         draw("D39R415D39", kBlue);
     }},
};

}  // namespace

// Each scene gets a fresh canvas of its own size, and blending is switched on before each render;
// the failure message names the scene.
TEST(Draw, GoldenScenes) {
    for (const Scene& s : kScenes) {
        canvas_init(s.w, s.h);
        set_blend(true);
        s.render();
        EXPECT_TRUE(golden::matches(s.name)) << s.name;
    }
}

// f4 moves down-right 4 to (503, 251) and e10 up-right 10 to (513, 241), so the set is two
// diagonals sharing a corner; the N cases draw four arms of 7 pixels through the start and end
// where they began.
TEST(Draw, LampTickAndCrossExactPixels) {
    struct Case { const char* commands; int x, y; PixelSet want; int end_x, end_y; } cases[] = {
        {"f4e10", 499, 247, join({diagonal(499, 247, 1, 1, 4), diagonal(503, 251, 1, -1, 10)}), 513, 241},
        {"f4e10", 499, 283, join({diagonal(499, 283, 1, 1, 4), diagonal(503, 287, 1, -1, 10)}), 513, 277},
        {"Nf6NE6NH6NG6", 506, 245,
         join({diagonal(506, 245, 1, 1, 6), diagonal(506, 245, 1, -1, 6),
               diagonal(506, 245, -1, -1, 6), diagonal(506, 245, -1, 1, 6)}), 506, 245},
        {"Nf6NE6NH6NG6", 506, 280,
         join({diagonal(506, 280, 1, 1, 6), diagonal(506, 280, 1, -1, 6),
               diagonal(506, 280, -1, -1, 6), diagonal(506, 280, -1, 1, 6)}), 506, 280},
    };
    for (const Case& c : cases) {
        // canvas_init() with no size must give a canvas that reaches x 513 and y 287 for these
        // coordinates.
        canvas_init();
        pset(c.x, c.y, kWhite);
        draw(c.commands, kWhite);
        EXPECT_EQ(drawn(), c.want) << c.commands << " from " << c.x << "," << c.y;
        EXPECT_EQ(canvas().cursor_x, c.end_x) << c.commands;
        EXPECT_EQ(canvas().cursor_y, c.end_y) << c.commands;
    }
    // Upper- and lower-case letters draw the same.
    canvas_init();
    pset(499, 247, kWhite);
    draw("F4E10", kWhite);
    EXPECT_EQ(drawn(), cases[0].want);
}

// circle leaves the pen at its centre; the four axis points at distance 15 show the outline
// reaches the full radius.
TEST(Draw, LampMarkSitsInsideItsRing) {
    canvas_init();
    circle(506, 245, 15, kGreen);
    EXPECT_EQ(canvas().cursor_x, 506);
    EXPECT_EQ(canvas().cursor_y, 245);
    for (auto [x, y] : {std::pair{521, 245}, {491, 245}, {506, 230}, {506, 260}})
        EXPECT_EQ(get_pixel(x, y), kGreen) << x << "," << y;
    pset(499, 247, kWhite);
    draw("f4e10", kWhite);
    // White pixels are the mark, whose far end (513, 241) lies about 8.1 from the centre, within
    // 10; every other lit pixel belongs to the ring and must lie within 0.75 of radius 15.
    for (auto [x, y] : drawn()) {
        const double d = std::hypot(x - 506, y - 245);
        if (get_pixel(x, y) == kWhite) EXPECT_LE(d, 10.0) << x << "," << y;
        else EXPECT_NEAR(d, 15.0, 0.75) << x << "," << y;
    }
}

TEST(Draw, TurtleMovesPrefixesAndRotation) {
    struct Case { const char* commands; double x, y; double end_x, end_y; std::pair<int, int> lit; };
    // Each case starts at (x, y) on a 40 by 40 canvas, then checks where the pen ends and one
    // pixel the moves must have lit. E goes up-right, F down-right, G down-left and H up-left.
    const Case cases[] = {
        {"U3", 10, 10, 10, 7, {10, 7}},
        {"d2l3", 10, 10, 7, 12, {8, 12}},
        {"E2", 10, 10, 12, 8, {11, 9}},
        {"G", 10, 10, 9, 11, {9, 11}},              // count defaults to 1
        {"H2R", 10, 10, 9, 8, {9, 8}},
        {"BR5D1", 10, 10, 15, 11, {15, 11}},        // B moves without drawing
        {"NR4NU4", 10, 10, 10, 10, {10, 6}},        // N returns the pen
        {"BU5F5H5G5R10l5bu2", 20, 20, 20, 18, {15, 20}},
        {"TA 90 R4", 10, 10, 10, 6, {10, 7}},      // counter-clockwise: right becomes up
        {"ta-90r4", 10, 10, 10, 14, {10, 13}},
        {"ta180R3ta0R1", 10, 10, 8, 10, {7, 10}},
    };
    // Worked: from (20, 20), BU5F5H5G5R10l5bu2 visits (20, 15) unlit, then (25, 20), (20, 15),
    // (15, 20), (25, 20), (20, 20), and moves unlit to (20, 18). ta180R3ta0R1 draws left 3 to (7,
    // 10), then right 1 to (8, 10).
    for (const Case& c : cases) {
        canvas_init(40, 40);
        canvas().cursor_x = c.x;
        canvas().cursor_y = c.y;
        draw(c.commands, kWhite);
        EXPECT_NEAR(canvas().cursor_x, c.end_x, 1e-9) << c.commands;
        EXPECT_NEAR(canvas().cursor_y, c.end_y, 1e-9) << c.commands;
        EXPECT_EQ(get_pixel(c.lit.first, c.lit.second), kWhite) << c.commands;
    }
    // B draws nothing at all.
    canvas_init(40, 40);
    canvas().cursor_x = canvas().cursor_y = 10;
    // Two blind moves from (10, 10): not even the start pixel may be lit.
    draw("BR5BD5", kWhite);
    EXPECT_TRUE(drawn().empty());

    // TA-156 then 20 to the right: a tick slanting down to the left, about (-18, +8).
    canvas_init(60, 40);
    pset(40, 10, kBlue);
    // 20 times cos(-156 degrees) is about -18.27 and the downward part about 8.13, so the pen ends
    // near (21.73, 18.13) and the last pixel rounds to (22, 18).
    draw("ta-156r20ta0", kBlue);
    EXPECT_NEAR(canvas().cursor_x, 40 - 18.27, 0.01);
    EXPECT_NEAR(canvas().cursor_y, 10 + 8.13, 0.01);
    EXPECT_EQ(get_pixel(22, 18), kBlue);
    EXPECT_EQ(drawn().size(), 19u);  // 18 columns wide: 19 pixels, start included
}

TEST(Draw, LinesIncludeBothEndsInAnyDirection) {
    // Horizontal, vertical, shallow and steep segments in both directions, plus a single point.
    // Each must light exactly max(|dx|, |dy|) + 1 pixels (for example, (3, 3) to (20, 25) lights
    // 23) and the same pixels when drawn back to front.
    const int segs[][4] = {{3, 3, 20, 3}, {3, 3, 3, 25}, {3, 3, 20, 25}, {20, 3, 3, 9},
                           {5, 20, 6, 2}, {10, 10, 27, 13}, {10, 10, 10, 10}};
    for (const auto& s : segs) {
        canvas_init(30, 30);
        line(s[0], s[1], s[2], s[3], kWhite);
        const PixelSet forward = drawn();
        EXPECT_TRUE(forward.count({s[0], s[1]}) && forward.count({s[2], s[3]}));
        const size_t n = size_t(std::max(std::abs(s[2] - s[0]), std::abs(s[3] - s[1])) + 1);
        EXPECT_EQ(forward.size(), n) << s[0] << "," << s[1] << " " << s[2] << "," << s[3];
        // line leaves the pen on its second end point.
        EXPECT_EQ(canvas().cursor_x, s[2]);
        EXPECT_EQ(canvas().cursor_y, s[3]);
        canvas_init(30, 30);
        line(s[2], s[3], s[0], s[1], kWhite);
        EXPECT_EQ(drawn(), forward) << "reversed";
    }
    // Coordinates round ties to even.
    canvas_init(10, 10);
    // 0.5 rounds to 0 and 2.5 to 2, so three pixels are lit, not two or four.
    line(0.5, 0.5, 2.5, 0.5, kWhite);
    EXPECT_EQ(drawn(), (PixelSet{{0, 0}, {1, 0}, {2, 0}}));
    canvas_init(10, 10);
    pset(1.5, 2.5, kWhite);
    EXPECT_EQ(drawn(), (PixelSet{{2, 2}}));
}

TEST(Draw, ClippedLinesKeepTheirStylePhase) {
    // Style index counts from (x1, y1) even where that point is off the canvas.
    canvas_init(20, 4);
    line(-3, 1, 30, 1, kWhite, 0xF0F0);
    for (int x = 0; x < 20; ++x) {
        // x + 3 is the pixel's index counted from x = -3. For x = 0 it is 3, which reads bit 12 of
        // 0xF0F0 and is on; x 1 to 4 read bits 11 to 8 and are off; x 5 to 8 are on again.
        const bool on = (0xF0F0 >> (15 - ((x + 3) & 15))) & 1;
        EXPECT_EQ(get_pixel(x, 1), on ? kWhite : kBlack) << x;
    }
    canvas_init(20, 20);
    line(-1000, -1000, 100, 100, kWhite, 0xAAAA);
    // Pixel (k, k) has index k + 1000 from the start; 1000 is even, so with 0xAAAA the even k are
    // on.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(get_pixel(k, k), k % 2 == 0 ? kWhite : kBlack) << k;

    // Absurd coordinates still draw what is visible (that they finish at
    // once is BM_AbsurdLines' figure).
    canvas_init(50, 10);
    line(-1e12, 5, 1e12, 5, kWhite);
    // This line stays above the canvas, and the radius-1e9 circle around (25, 5) lies far outside
    // it, so no red may appear; the white line lights all of row 5.
    line(-1e9, -1e9, 1e9, -5, kRed);     // never on the canvas
    line(1e15, 1e15, -1e15, -1e15, kYellow, 0x3333);
    circle(25, 5, 1e9, kRed);
    for (int x = 0; x < 50; ++x) EXPECT_NE(get_pixel(x, 5), kBlack) << x;
    for (uint32_t p : canvas().pixels) EXPECT_NE(p, kRed);
}

TEST(Draw, BoxCornersInclusiveAnyOrder) {
    canvas_init(20, 20);
    // Columns 3 to 12 and rows 2 to 9, corners included: 10 by 8 = 80 pixels.
    box(12.5, 9, 3, 2, kWhite, true);  // 12.5 rounds to 12
    EXPECT_EQ(drawn().size(), 10u * 8u);
    EXPECT_EQ(get_pixel(3, 2), kWhite);
    EXPECT_EQ(get_pixel(12, 9), kWhite);
    EXPECT_EQ(get_pixel(13, 9), kBlack);
    canvas_init(20, 20);
    box(12, 9, 3, 2, kWhite);
    // Outline only: two rows of 10 plus two columns of the 6 rows between them make 32 pixels, and
    // the inside stays black.
    EXPECT_EQ(drawn().size(), 2u * 10u + 2u * 6u);
    EXPECT_EQ(get_pixel(7, 5), kBlack);
}

TEST(Draw, FillFromInsideClosedCirclesNeverLeaks) {
    struct Shape { double r, aspect; };
    // Whole and half radii, where 1.5 rounds to 2, 2.5 to 2 and 3.5 to 4 under ties to even, plus
    // the golden scenes' circles and ellipse.
    std::vector<Shape> shapes = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {1.5, 1}, {2.5, 1},
                                 {3.5, 1}, {4.6, 1}, {15, 1}, {18, 1}, {70, 1}, {110, 1},
                                 {60, 0.21}};
    // Every ellipse with radii 1..20 on each axis.
    for (int rx = 1; rx <= 20; ++rx)
        for (int ry = 1; ry <= 20; ++ry) shapes.push_back({double(rx), double(ry) / rx});
    for (const Shape& s : shapes) {
        // The expected radii use the same ties-to-even rounding. The ellipse (60, 0.21) gets a
        // vertical radius of 13 from 12.6, and rx * (ry / rx) comes back to ry after rounding even
        // where the product is inexact.
        const int rx = int(std::nearbyint(s.r)), ry = int(std::nearbyint(s.r * s.aspect));
        // A margin of 4 pixels on every side leaves room for a leak to show; cx and cy are the
        // middle pixel.
        const int w = 2 * rx + 9, h = 2 * ry + 9, cx = w / 2, cy = h / 2;
        canvas_init(w, h);
        circle(cx, cy, s.r, kWhite, s.aspect);
        // The outline reaches its radius on both axes and goes no further.
        EXPECT_EQ(get_pixel(cx + rx, cy), kWhite) << s.r << " " << s.aspect;
        EXPECT_EQ(get_pixel(cx - rx, cy), kWhite) << s.r << " " << s.aspect;
        EXPECT_EQ(get_pixel(cx, cy + ry), kWhite) << s.r << " " << s.aspect;
        EXPECT_EQ(get_pixel(cx, cy - ry), kWhite) << s.r << " " << s.aspect;
        // Filling red from the centre must stay inside the outline: any drawn pixel outside the rx
        // by ry bounding box counts as a leak.
        paint(cx, cy, kRed, kWhite);
        EXPECT_EQ(get_pixel(cx, cy), kRed) << s.r << " " << s.aspect;
        size_t outside = 0;
        for (auto [x, y] : drawn())
            if (std::abs(x - cx) > rx || std::abs(y - cy) > ry) ++outside;
        EXPECT_EQ(outside, 0u) << "leak from r " << s.r << " aspect " << s.aspect;
    }
}

TEST(Draw, FillSeedsAndWhatItRepaints) {
    auto scene = [] {
        // The white box border leaves an inside of columns 3 to 26 and rows 3 to 16.
        canvas_init(30, 20);
        box(2, 2, 27, 17, kWhite);
        line(10, 3, 10, 16, kGreen);   // already the fill colour: does not block
        pset(5, 5, kRed);              // other colours inside are repainted
        pset(20, 10, kBlue);
    };
    scene();
    // Seeded inside the box, every non-white inside pixel turns green, up to (26, 16), while the
    // border and the outside keep their colours.
    paint(4, 4, kGreen, kWhite);
    EXPECT_EQ(get_pixel(5, 5), kGreen);
    EXPECT_EQ(get_pixel(20, 10), kGreen);
    EXPECT_EQ(get_pixel(26, 16), kGreen);
    EXPECT_EQ(get_pixel(1, 1), kBlack);
    EXPECT_EQ(get_pixel(2, 2), kWhite);

    // Seed on the border or off the canvas: nothing changes.
    for (auto [x, y] : {std::pair{2.0, 9.0}, {-1.0, 5.0}, {5.0, 20.0}, {1e12, 3.0}}) {
        // (2, 9) is on the left border, (-1, 5) and (5, 20) lie just off the canvas and 1e12 lies
        // far off; each seed must leave every pixel as it was.
        scene();
        const std::vector<uint32_t> before = canvas().pixels;
        paint(x, y, kYellow, kWhite);
        EXPECT_EQ(canvas().pixels, before) << x << "," << y;
    }
    // Outside the box the fill runs to the canvas edges and around the box.
    scene();
    // From (0, 0) the fill goes round the box but not through its white border, so (5, 5) keeps
    // its red.
    paint(0, 0, kYellow, kWhite);
    EXPECT_EQ(get_pixel(29, 19), kYellow);
    EXPECT_EQ(get_pixel(5, 5), kRed);
}

TEST(Draw, EveryCallBumpsTheGenerationOnce) {
    canvas_init(20, 20);
    // One bump per call, however many pixels or pen moves the call makes: the draw string has four
    // moves, and paint sets many pixels.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"pset", [] { pset(1, 1, kWhite); }},
        {"line", [] { line(0, 0, 5, 5, kWhite); }},
        {"box", [] { box(0, 0, 5, 5, kWhite, true); }},
        {"circle", [] { circle(10, 10, 3, kWhite); }},
        {"paint", [] { paint(10, 10, kRed, kWhite); }},
        {"draw", [] { draw("R3D3L3U3", kWhite); }},
    };
    for (const auto& [name, call] : calls) {
        const uint64_t before = canvas().generation;
        call();
        EXPECT_EQ(canvas().generation, before + 1) << name;
    }
}
