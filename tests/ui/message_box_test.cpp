#include <gtest/gtest.h>

#include "platform/screen.h"
#include "ui/message_box.h"

namespace {

TEST(MessageBox, GeometryOfShortAndOverLongTexts) {
    plat::screen_open(plat::ScreenMode::Headless);
    const BoxGeometry m2 = message_box_geometry(2);
    EXPECT_EQ(m2.fill_x1, 569);
    EXPECT_EQ(m2.fill_x2, 631);
    EXPECT_EQ(m2.shade_x1, 574);
    EXPECT_EQ(m2.shade_x2, 626);
    EXPECT_EQ(m2.inner_x1, 576);
    EXPECT_EQ(m2.inner_x2, 624);
    EXPECT_EQ(m2.text_col, 75);
    EXPECT_EQ(m2.text_chars, 2u);

    const BoxGeometry q = confirmation_box_geometry(59);  // h = 29.5
    EXPECT_EQ(q.shade_x1, 342);
    EXPECT_EQ(q.shade_x2, 842);
    EXPECT_EQ(q.outer_x1, 340);
    EXPECT_EQ(q.outer_x2, 844);
    EXPECT_EQ(q.text_col, 46);  // 45.5 rounds to even

    for (const BoxGeometry& g : {message_box_geometry(300), confirmation_box_geometry(300)}) {
        EXPECT_EQ(g.shade_x1, 0);
        EXPECT_EQ(g.shade_x2, 1199);
        EXPECT_EQ(g.outer_x1, 0);
        EXPECT_EQ(g.outer_x2, 1199);
        EXPECT_EQ(g.text_col, 1);
        EXPECT_EQ(g.text_chars, 150u);
    }
}

}  // namespace
