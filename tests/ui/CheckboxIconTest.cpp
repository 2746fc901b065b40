/*
 * Renders the checkbox mark enabled and disabled side by side and checks where it lands and how
 * bright each copy is.
 */
#include "support/DrawTestSupport.h"

#include "ui/CheckboxIcon.h"

namespace bw::test {
namespace {

using CheckboxIconTest = DrawFixture;

TEST_F(CheckboxIconTest, DrawsTheMarkInACentredSquareGreyWhenDisabled) {
    CheckboxIcon icon;
    // The mark square is 14 wide and centred: (24 − 14) / 2 = 5, ending at 19.
    EXPECT_EQ(CheckboxIcon::markSquare({0, 0, 24, 24}), kit::Rect(5, 5, 19, 19));
    icon.draw({0, 0, 24, 24}, true, false);
    icon.draw({100, 0, 124, 24}, false, true);
    const kit::Surface s = render();
    // The bounds of every lit pixel begin with the enabled mark, so only their left and bottom
    // edges are checked.
    const kit::Area enabledArea = litBounds(s);  // the disabled mark lies further right
    EXPECT_GE(enabledArea.x1, 5);
    EXPECT_LE(enabledArea.y2, 19);
    int brightest = 0;
    int brightestDisabled = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Channel index 1 is read from each pixel at the same offset in both copies.
            brightest = std::max<int>(brightest, s.pixel(x, y)[1]);
            brightestDisabled = std::max<int>(brightestDisabled, s.pixel(x + 100, y)[1]);
        }
    EXPECT_GE(brightest, 250);
    EXPECT_GT(brightestDisabled, 0);
    EXPECT_LE(brightestDisabled, 77);  // 0.3 of white
}

}  // namespace
}  // namespace bw::test
