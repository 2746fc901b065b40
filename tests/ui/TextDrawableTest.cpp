/*
 * Tests TextDrawable, which draws a short text inside a rectangle: where each alignment places it,
 * how wide it reports itself, and which colour wins when it is both disabled and hovered.
 */
#include "support/DrawTestSupport.h"

#include "ui/TextDrawable.h"

namespace bw::test {
namespace {

using TextDrawableTest = DrawFixture;

// getWidth is the text width with 6 points on each side. Alignment 0 ends the text 6 points before
// the right edge, 1 starts it 6 points in, and 2 centres it in the 100-wide rectangle.
TEST_F(TextDrawableTest, PlacesTheTextByAlignmentAndMeasuresItsWidth) {
    const float tw = Draw::measureText("Ctrl+S", 13).x;
    const kit::Rect rect{100, 0, 200, 20};
    struct Case {
        int alignment;
        float x;
    } cases[] = {
        {0, 200 - 6 - tw},  // ends 6 points before the right edge
        {1, 106},
        {2, 100 + (100 - tw) / 2},
    };
    for (const Case& c : cases) {
        TextDrawable d("Ctrl+S", c.alignment, {1, 1, 1});
        EXPECT_FLOAT_EQ(d.getWidth(), 6 + tw + 6);
        d.draw(rect, true, false);
        EXPECT_FLOAT_EQ(d.getLabel().position.x, c.x) << c.alignment;
        EXPECT_FLOAT_EQ(d.getLabel().position.y, 14);
    }
}

TEST_F(TextDrawableTest, DisabledWinsOverHovered) {
    TextDrawable d("A", 1, {1, 0, 0});
    d.setHoverColor({0, 1, 0});
    d.draw({0, 0, 50, 20}, true, true);
    EXPECT_EQ(d.getLabel().color, kit::ColorA(0, 1, 0, 1));
    // With the second argument false the fixed grey replaces the hover green, even though the
    // third still says hovered.
    d.draw({0, 0, 50, 20}, false, true);
    EXPECT_EQ(d.getLabel().color, kit::ColorA(0.3f, 0.3f, 0.3f, 1));
}

}  // namespace
}  // namespace bw::test
