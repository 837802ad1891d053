#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <vector>

#include "../support/thread_times.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/screen.h"

using namespace plat;

class MessageTimer : public ::testing::Test {
protected:
    double t = 100.0;
    int runs = 0;
    void SetUp() override {
        screen_open(ScreenMode::Headless, 64, 32);
        clock_use_fake(&t);
        timer_create(5.0, [this] { ++runs; });
    }
    void TearDown() override {
        timer_off();
        timer_hold(false);
        clock_use_fake(nullptr);
    }
};

TEST_F(MessageTimer, RunsFromThePumpOnlyOnceItsDeadlineHasPassed) {
    EXPECT_FALSE(timer_is_on());  // created switched off
    timer_on();
    t = 104.99;
    pump();
    EXPECT_EQ(runs, 0);
    t = 105.0;
    pump();
    EXPECT_EQ(runs, 1);
    pump();
    EXPECT_EQ(runs, 1);  // the next period starts at the run
    t = 110.0;
    pump();
    EXPECT_EQ(runs, 2);  // periodic while left on
}

TEST_F(MessageTimer, OnRestartsThePeriod) {
    timer_on();
    t = 104.0;
    timer_on();  // the five seconds start again now
    t = 108.9;
    pump();
    EXPECT_EQ(runs, 0);
    t = 109.0;
    pump();
    EXPECT_EQ(runs, 1);
}

TEST_F(MessageTimer, HeldAndOffMeanNoRun) {
    timer_on();
    timer_hold(true);
    t = 120.0;
    pump();
    EXPECT_EQ(runs, 0);
    timer_hold(false);
    pump();
    EXPECT_EQ(runs, 1);  // the held-back run comes when released

    timer_off();
    t = 1000.0;
    pump();
    EXPECT_FALSE(timer_poll());
    EXPECT_EQ(runs, 1);
}

TEST_F(MessageTimer, HandlerThatSwitchesItselfOffFiresOncePerArming) {
    timer_create(5.0, [this] { ++runs; timer_off(); });
    timer_on();
    t = 106.0;
    pump();
    t = 200.0;
    pump();
    EXPECT_EQ(runs, 1);
    timer_on();
    t = 205.0;
    pump();
    EXPECT_EQ(runs, 2);
}

class Waits : public ::testing::Test {
protected:
    void SetUp() override {
        screen_open(ScreenMode::Headless, 64, 32);
        clear_keys();
    }
    void TearDown() override {
        keys_script({});
        clear_keys();
        timer_off();
    }
};

// On the fake clock a wait moves the clock to where it ends: its own end, or the
// key that ends it.
TEST_F(Waits, SleepOrKeyEndsEarlyOnAKeyAndDelayDoesNot) {
    keys_script({{0.03, Key::ch('k')}});
    double t0 = now_seconds();
    EXPECT_TRUE(sleep_or_key(2.0));
    EXPECT_NEAR(now_seconds() - t0, 0.03, 1e-9);
    EXPECT_EQ(inkey(), Key::ch('k'));  // the key stays for the caller

    keys_script({{0.02, Key::ch('d')}});
    t0 = now_seconds();
    delay(0.15);
    EXPECT_NEAR(now_seconds() - t0, 0.15, 1e-9);
    EXPECT_EQ(inkey(), Key::ch('d'));

    t0 = now_seconds();
    EXPECT_FALSE(sleep_or_key(0.05));
    EXPECT_NEAR(now_seconds() - t0, 0.05, 1e-9);
}

TEST_F(Waits, TheMessageTimerRunsInsideAWaitAtItsDeadline) {
    std::vector<double> runs;
    timer_create(5.0, [&] { runs.push_back(now_seconds()); });
    const double t0 = now_seconds();
    timer_on();
    delay(12.0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0] - t0, 5.0, 1e-9);
    EXPECT_NEAR(runs[1] - t0, 10.0, 1e-9);

    // Held back (a chooser is open), it does not end a wait early, and runs once released.
    runs.clear();
    timer_hold(true);
    EXPECT_FALSE(sleep_or_key(30.0));
    EXPECT_TRUE(runs.empty());
    timer_hold(false);
    pump();
    EXPECT_EQ(runs.size(), 1u);
    timer_create(5.0, nullptr);
}

// On the real clock a wait sleeps: a quarter of a second of waiting, for a delay
// and for a key, goes to sleep a few times, not once a millisecond (as serving
// the window every millisecond did), and costs a small part of a core: the
// bound, 5 %, leaves room for a shared machine's noise (a quiet one measures
// 0.1 %), far below a busy wait. Measured on the waiting thread, by the
// kernel's counts, after one short wait (the first wait of a run faults in its
// code and data: up to a few ms once).
TEST_F(Waits, RealWaitsSleepInsteadOfPolling) {
    clock_use_fake(nullptr);
    delay(0.01);
    ThreadTimes before = thread_times();
    double t0 = now_seconds();
    delay(0.25);
    ThreadTimes after = thread_times();
    EXPECT_GE(now_seconds() - t0, 0.25);
    EXPECT_LT(after.running - before.running, 0.0125);
    EXPECT_LE(after.sleeps - before.sleeps, 10);

    t0 = now_seconds();
    keys_script({{0.25, Key::ch('w')}});
    before = thread_times();
    wait_key();
    after = thread_times();
    EXPECT_GE(now_seconds() - t0, 0.25);
    EXPECT_LT(after.running - before.running, 0.0125);
    EXPECT_LE(after.sleeps - before.sleeps, 10);
    EXPECT_EQ(inkey(), Key::ch('w'));
}

TEST(DateTime, LocalDateAndTimeText) {
    EXPECT_TRUE(std::regex_match(date_text(), std::regex(R"((0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])-\d{4})")))
        << date_text();
    EXPECT_TRUE(std::regex_match(time_text(), std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d)"))) << time_text();
}
