/*
 * Tests TextureIcon, which tints a texture into a square inside the given rectangle, and the
 * decoding of icon pictures.
 */
#include "support/DrawTestSupport.h"

#include "kit/Errors.h"
#include "ui/TextureIcon.h"

namespace bw::test {
namespace {

using kit::Area;
using kit::Rect;

using TextureIconTest = DrawFixture;

TEST_F(TextureIconTest, FillsTheSquareAtTheBottomRightCorner) {
    struct Case {
        Rect rect;
        Area covered;
    } cases[] = {
        {{0, 0, 40, 20}, {20, 0, 40, 20}},
        {{0, 0, 20, 40}, {0, 20, 20, 40}},
        {{10, 10, 30, 30}, {10, 10, 30, 30}},
    };
    // The square's side is the shorter edge and it sits at the bottom-right. A 40 by 20 rectangle
    // is covered from x 20 to 40, a 20 by 40 one from y 20 to 40, and a square rectangle is
    // covered whole.
    for (const Case& c : cases) {
        Draw::clear({0, 0, 0});
        TextureIcon icon(solidTexture({255, 255, 255, 255}), {1, 1, 1});
        icon.draw(c.rect, true, false);
        EXPECT_EQ(litBounds(render()), c.covered);
    }
}

TEST_F(TextureIconTest, TintsWithTheStateColourDisabledWinning) {
    TextureIcon icon(solidTexture({255, 255, 255, 255}), {1, 0, 0});
    icon.setHoverColor({0, 1, 0});
    icon.setDisabledColor({0, 0, 1});
    // Three draws in three cells give plain red, hovered green, and disabled blue even while
    // hovered; the white texture shows each tint unchanged.
    icon.draw({0, 0, 10, 10}, true, false);
    icon.draw({10, 0, 20, 10}, true, true);
    icon.draw({20, 0, 30, 10}, false, true);
    const kit::Surface s = render();
    EXPECT_EQ(s.pixel(5, 5), (kit::Surface::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(s.pixel(15, 5), (kit::Surface::Pixel{0, 255, 0, 255}));
    EXPECT_EQ(s.pixel(25, 5), (kit::Surface::Pixel{0, 0, 255, 255}));
    EXPECT_EQ(icon.getWidth(), 24);
}

TEST(TextureIconDecodeTest, ABrokenPictureRaisesAtConstruction) {
    const std::vector<uint8_t> garbage{1, 2, 3, 4};
    // Four bytes are no valid picture, so construction throws ImageError.
    EXPECT_THROW(makeTextureIcon(garbage), kit::ImageError);
}

}  // namespace
}  // namespace bw::test
