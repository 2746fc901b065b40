/*
 * Draws the plus icon into a 24-point square and checks that it is two white, opaque lines
 * crossing at 12, confined to 7 to 17 on each axis.
 */
#include "support/DrawTestSupport.h"

#include "ui/PlusIcon.h"

namespace bw::test {
namespace {

using PlusIconTest = DrawFixture;

TEST_F(PlusIconTest, TwoLinesAcrossATenPointSquare) {
    makePlusIcon()->draw({0, 0, 24, 24}, false, false);  // disabled changes nothing
    const kit::Surface s = render();
    EXPECT_EQ(litBounds(s), kit::Area(7, 7, 17, 17));
    EXPECT_TRUE(lit(s, 12, 8));
    EXPECT_TRUE(lit(s, 8, 12));
    EXPECT_FALSE(lit(s, 8, 8));
    EXPECT_EQ(s.pixel(12, 8), (kit::Surface::Pixel{255, 255, 255, 255}));
}

}  // namespace
}  // namespace bw::test
