#include <gtest/gtest.h>

#include <vector>

#include "../support/thread_times.h"
#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/screen.h"

using namespace plat;

TEST(Opacity, ByteIsLowBitsOfRoundingTiesToEven) {
    struct Case { double o; int want; } cases[] = {
        {255, 255}, {0, 0}, {1, 1}, {0.5, 0}, {2.5, 2}, {3.5, 4}, {254.5, 254},
        {254.6, 255}, {256, 0}, {-1, 255}, {511.5, 0}, {1.49, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(int(opacity_byte(c.o)), c.want) << c.o;
}

TEST(Opacity, NoWindowMeansNothingHappens) {
    screen_open(ScreenMode::Headless, 64, 32);
    EXPECT_EQ(window_handle(), 0u);
    set_window_opacity(0, 128);
    set_window_opacity(12345, 128);  // no window of ours: ignored, no error
    EXPECT_FALSE(take_close_request());
}

TEST(WindowIcon, CardinalsAreSizeThenEachPixelAsARGBRowByRow) {
    Image icon;
    icon.width = 2;
    icon.height = 3;
    icon.pixels = {0xFF112233, 0x80FF0000, 0x0000FF00, 0xFE010203, 0xFF0000FF, 0x01ABCDEF};
    EXPECT_EQ(net_wm_icon(icon), (std::vector<unsigned long>{2, 3, 0xFF112233, 0x80FF0000, 0x0000FF00,
                                                              0xFE010203, 0xFF0000FF, 0x01ABCDEF}));
    EXPECT_TRUE(net_wm_icon(Image{}).empty());
    icon.pixels.pop_back();  // a buffer short of its size
    EXPECT_TRUE(net_wm_icon(icon).empty());
}

TEST(Present, UnchangedCanvasIsNotUploadedAgain) {
    screen_open(ScreenMode::Headless, 64, 32);
    EXPECT_TRUE(autodisplay());
    present();
    EXPECT_FALSE(autodisplay());  // an explicit present ends automatic presentation
    uint64_t n = present_upload_count();
    present();
    present();
    EXPECT_EQ(present_upload_count(), n);
    cls(rgb(255, 0, 0));
    present();
    EXPECT_EQ(present_upload_count(), n + 1);
    present();
    EXPECT_EQ(present_upload_count(), n + 1);
}

TEST(Present, AutomaticPresentationComesFromThePumpAfter32ms) {
    screen_open(ScreenMode::Headless, 64, 32);
    double t = 50.0;
    clock_use_fake(&t);
    present();
    set_autodisplay(true);
    uint64_t n = present_upload_count();
    canvas_touch();
    pump();  // just presented: not due yet
    EXPECT_EQ(present_upload_count(), n);
    t += 0.04;
    pump();
    EXPECT_EQ(present_upload_count(), n + 1);
    t += 0.04;
    pump();  // due, but nothing changed
    EXPECT_EQ(present_upload_count(), n + 1);

    set_autodisplay(false);
    canvas_touch();
    t += 0.04;
    pump();
    EXPECT_EQ(present_upload_count(), n + 1);
}

// At real speed on purpose: the limiter holds the passes back to its rate.
// How close it keeps to the rate is BM_LimitPass's figure: a busy machine
// makes any pass late, so no bound here says how late. Nor can the passes be
// held to their whole periods from the moment the first one returned: that
// one may return late, and the limiter makes up to kBacklog of lateness by
// letting the next passes through early.
TEST(Limit, CapsThePassRate) {
    constexpr double kBacklog = 0.05;
    screen_open(ScreenMode::Headless, 64, 32);
    clock_use_fake(nullptr);
    limit(100);
    double t0 = now_seconds();
    for (int i = 0; i < 10; ++i) limit(100);
    EXPECT_GE(now_seconds() - t0, 0.1 - kBacklog);

    // The dial sweep's rate, 40,000 passes a second, is not one sleep per
    // pass: the thread goes to sleep of its own accord a few times at most
    // (being put aside for other work on a busy machine is no sleep of its own).
    limit(40000);
    t0 = now_seconds();
    const ThreadTimes before = thread_times();
    for (int i = 0; i < 8000; ++i) limit(40000);
    EXPECT_GE(now_seconds() - t0, 0.2 - kBacklog);
    EXPECT_LT(thread_times().sleeps - before.sleeps, 800);
}

TEST(Limit, OnTheFakeClockEachPassTakesItsPeriod) {
    screen_open(ScreenMode::Headless, 64, 32);
    limit(50);
    const double t0 = now_seconds();
    for (int i = 0; i < 10; ++i) limit(50);
    EXPECT_NEAR(now_seconds() - t0, 0.2, 1e-9);
}

// A key loop inside another's pass keeps its own pace; once it ends, the outer
// loop's next pass is due from the outer loop's last one, not from the inner
// loop's last (the key that ended it).
TEST(Limit, InnerLoopLeavesTheOuterPaceAlone) {
    screen_open(ScreenMode::Headless, 64, 32);
    limit(50);
    const double outer_pass = now_seconds();
    delay(0.5);  // the outer pass's work
    {
        const LimitScope inner;
        limit(50);  // due long ago: at once
        EXPECT_NEAR(now_seconds() - outer_pass, 0.5, 1e-9);
        limit(50);
        limit(50);
        EXPECT_NEAR(now_seconds() - outer_pass, 0.54, 1e-9);  // the inner passes keep 50 a second
    }
    limit(50);
    EXPECT_NEAR(now_seconds() - outer_pass, 0.54, 1e-9);
    limit(50);
    EXPECT_NEAR(now_seconds() - outer_pass, 0.56, 1e-9);  // and the outer ones too
}
