/*
 * Renders a colour swatch and an empty drawable into one frame, then checks three things: only a
 * red disc of radius five is lit, the empty drawable lights no pixel, and the empty drawable's
 * width is zero.
 */
#include "support/DrawTestSupport.h"

#include "ui/ColorIndicator.h"
#include "ui/EmptyDrawable.h"

namespace bw::test {
namespace {

using ColorIndicatorTest = DrawFixture;

TEST_F(ColorIndicatorTest, DiscOfRadiusFiveInTheNormalColourOnly) {
    ColorIndicator swatch({1, 0, 0});
    swatch.setHoverColor({0, 1, 0});
    swatch.setDisabledColor({0, 0, 1});
    swatch.draw({0, 0, 20, 20}, false, true);
    // This draw adds nothing. The lit bounds below stay near 5..15, so no pixel in the 40..60 band
    // is lit.
    EmptyDrawable().draw({40, 0, 60, 20}, true, false);
    const kit::Surface s = render();
    EXPECT_EQ(s.pixel(10, 10), (kit::Surface::Pixel{255, 0, 0, 255}));
    const kit::Area a = litBounds(s);
    // The centre of the 20 x 20 box is (10, 10), so a radius of five spans 5..15 on each axis,
    // with one pixel of slack.
    EXPECT_NEAR(a.x1, 5, 1);
    EXPECT_NEAR(a.x2, 15, 1);
    EXPECT_NEAR(a.y1, 5, 1);
    EXPECT_NEAR(a.y2, 15, 1);
    EXPECT_EQ(swatch.getWidth(), 20);
    EXPECT_EQ(EmptyDrawable().getWidth(), 0);
}

}  // namespace
}  // namespace bw::test
