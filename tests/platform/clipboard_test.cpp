/*
 * Checks that text put on the headless clipboard comes back with each lone LF made CR LF, existing
 * CR LF pairs kept single, and empty text kept empty.
 */
#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/screen.h"

using namespace plat;

TEST(Clipboard, HeadlessRoundTripGivesCrLfLineEnds) {
    screen_open(ScreenMode::Headless, 64, 32);
    clipboard_set("12.5\t13\r\n14\n\n15");
    EXPECT_EQ(clipboard_get(), "12.5\t13\r\n14\r\n\r\n15");
    clipboard_set("\nA\r\n");
    EXPECT_EQ(clipboard_get(), "\r\nA\r\n");
    clipboard_set("");
    EXPECT_EQ(clipboard_get(), "");
}
