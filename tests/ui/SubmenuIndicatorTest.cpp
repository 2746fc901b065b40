/*
 * Checks the triangle that SubmenuIndicator builds for a 24 by 24 rect: an equilateral triangle of
 * side 8 around the centre (12, 12), pointing right for any orientation but 1 and down for 1.
 */
#include "ui/SubmenuIndicator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bw::test {
namespace {

TEST(SubmenuIndicatorTest, TriangleOfSideEightCentredInTheRect) {
    // The height of a triangle with side 8 is sqrt(64 - 16) = sqrt(48), about 6.93.
    const float h = std::sqrt(48.0f);
    struct Case {
        int orientation;
        kit::vec2 apex, b, c;
    } cases[] = {
        {0, {16, 12}, {16 - h, 16}, {16 - h, 8}},
        {7, {16, 12}, {16 - h, 16}, {16 - h, 8}},  // any value but 1 points right
        {1, {12, 16}, {16, 16 - h}, {8, 16 - h}},
    };
    for (const Case& c : cases) {
        const auto t = SubmenuIndicator(c.orientation).triangle({0, 0, 24, 24});
        EXPECT_EQ(t[0], c.apex) << c.orientation;
        EXPECT_EQ(t[1], c.b) << c.orientation;
        EXPECT_EQ(t[2], c.c) << c.orientation;
    }
    EXPECT_NEAR(16 - h, 9.07f, 0.01f);
}

}  // namespace
}  // namespace bw::test
