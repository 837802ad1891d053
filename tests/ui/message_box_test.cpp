/*
 * Checks the horizontal geometry of message and confirmation boxes for a short text, a medium text
 * and an over-long text.
 */
#include <gtest/gtest.h>

#include "platform/screen.h"
#include "ui/message_box.h"

namespace {

TEST(MessageBox, GeometryOfShortAndOverLongTexts) {
    plat::screen_open(plat::ScreenMode::Headless);
    const BoxGeometry m2 = message_box_geometry(2);
    // Centred on x = 600: (569 + 631) / 2 = 600, and the inner edges sit 7 pixels in from the fill
    // on each side.
    EXPECT_EQ(m2.fill_x1, 569);
    EXPECT_EQ(m2.fill_x2, 631);
    EXPECT_EQ(m2.inner_x1, 576);
    EXPECT_EQ(m2.inner_x2, 624);

    // Boxes fit their text; an over-long text's box spans the canvas and keeps
    // the characters that fit.
    struct Case {
        const char* name;
        BoxGeometry g;
        double shade_x1, shade_x2, outer_x1, outer_x2;
        int text_col;
        size_t text_chars;
    };
    const Case cases[] = {
        {"message of 2", m2, 574, 626, 574, 626, 75, 2},
        {"confirmation of 59 (h = 29.5; 45.5 rounds to even)", confirmation_box_geometry(59), 342, 842, 340, 844, 46,
         59},
        {"message of 300", message_box_geometry(300), 0, 1199, 0, 1199, 1, 150},
        {"confirmation of 300", confirmation_box_geometry(300), 0, 1199, 0, 1199, 1, 150},
    };
    for (const Case& c : cases) {
        // Tags each failed expectation with the case it belongs to.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.g.shade_x1, c.shade_x1);
        EXPECT_EQ(c.g.shade_x2, c.shade_x2);
        EXPECT_EQ(c.g.outer_x1, c.outer_x1);
        EXPECT_EQ(c.g.outer_x2, c.outer_x2);
        EXPECT_EQ(c.g.text_col, c.text_col);
        EXPECT_EQ(c.g.text_chars, c.text_chars);
    }
}

}  // namespace
