// Every unit test starts on the platform's fake clock: waits, the frame limiter,
// scripted keys and the message timer then move it forward at once instead of
// sleeping, so the suite runs at the speed of the processor. A test that needs
// real time says so with plat::clock_use_fake(nullptr).
#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

double g_test_clock = 0;

class FakeClockForEveryTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        g_test_clock = 1000.0;
        plat::clock_use_fake(&g_test_clock);
    }
    void OnTestEnd(const testing::TestInfo&) override { plat::clock_use_fake(nullptr); }
};

const bool g_registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FakeClockForEveryTest);
    return true;
}();

}  // namespace
