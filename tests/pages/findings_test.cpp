#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pages/findings.h"

namespace {

// A finding's name tells the same findings apart as same_finding does: the
// settle loop looks findings up by name in a sorted list and one by one with
// same_finding, and both must find the same one.
TEST(Findings, NamesAreEqualExactlyForTheSameFinding) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto at = [](int page, int check, float item, float second) {
        Finding f;
        f.page = page;
        f.check = check;
        f.item = item;
        f.second_index = second;
        return f;
    };
    const Finding findings[] = {
        at(4, 1, 3, 7),   at(4, 1, 3, 7.5f), at(4, 2, 3, 7), at(5, 1, 3, 7),  at(4, 1, 0, 7),
        at(4, 1, -0.0f, 7), at(4, 1, 3, -0.0f), at(4, 1, 3, 0), at(4, 1, nan, 7), at(4, 1, 3, nan),
    };
    for (const Finding& a : findings)
        for (const Finding& b : findings) {
            FindingName x, y;
            const bool named = finding_name(a, x) && finding_name(b, y);
            EXPECT_EQ(named && x == y, same_finding(a, b))
                << a.page << "/" << a.check << "/" << a.item << "/" << a.second_index << " against " << b.page
                << "/" << b.check << "/" << b.item << "/" << b.second_index;
        }
}

}  // namespace
