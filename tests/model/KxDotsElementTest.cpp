/*
 * Tests for KxDotsElement: the two-column pattern of a dot and a dark column, repeat counting with
 * a fractional spacing, Zeq text export, clamping of constructor values and change detection. A GL
 * fixture checks the uploaded texture and that a clone owns its own texture.
 */
#include "model/KxDotsElement.h"

#include <gtest/gtest.h>

#include "model/ElementTestSupport.h"
#include "support/GlFixture.h"

namespace bw {
namespace {

using test::Rgb;
using test::rgbAt;

TEST(KxDotsElementTest, PatternIsTheDotAndOneDarkColumn) {
    KxDotsElement e(kit::Color(1, 0.5f, 0), 3);
    // Several device codes are tried, so the pattern height follows each device's resolution while
    // the width stays two columns.
    for (const int code : {2, 9, 136}) {
        const kit::Surface s = e.renderPattern(DeviceType(code));
        ASSERT_EQ(s.size(), kit::ivec2(2, DeviceType(code).resolution)) << code;
        // The bottom row of column 0 holds the dot colour; 0.5 becomes 127, so the conversion
        // truncates 127.5.
        EXPECT_EQ(rgbAt(s, 0, s.height() - 1), (Rgb{255, 127, 0}));
        EXPECT_EQ(rgbAt(s, 1, 0), (Rgb{0, 0, 0}));
    }
}

TEST(KxDotsElementTest, RepeatsCountTheDotTheDarkColumnAndTheSpacingInMilliseconds) {
    KxDotsElement e;
    e.setTimes(0, 1000);
    for (const int code : {1, 3, 32, 48, 136, 200}) {
        // With spacing 0 a period is the dot plus the dark column, 2 ms, so 1000 ms gives 500
        // repeats on every device.
        EXPECT_DOUBLE_EQ(e.getRepeats(DeviceType(code)), 500) << code;
    }
    e.spacing = 2.5;  // as the dots panel writes it
    // Period becomes 1 + 1 + 2.5 = 4.5 ms, so the repeats are 1000 / 4.5.
    EXPECT_DOUBLE_EQ(e.getRepeats(DeviceType(136)), 1000 / 4.5);
    const auto data = e.getElementData(DeviceType(48));
    // Element data truncates the spacing to 2 but keeps the two-column surface at 1000 us per
    // column.
    EXPECT_EQ(data->spacing, 2);
    EXPECT_EQ(data->surface.width(), 2);
    EXPECT_DOUBLE_EQ(data->scaleMicros, 1000);
}

TEST(KxDotsElementTest, ZeqTextEndsThePeriodAfterTheSpacing) {
    KxDotsElement e(kit::Color(0, 0, 1), 2.5);
    e.setTimes(100, 600);
    // The loop runs start to end (600 − 100 = 500 ms); the dot is at 0, the dark column at 1, and
    // the end at trunc(2 + 2.5) = 4.
    EXPECT_EQ(e.getZeqText("b"),
              "# dots\n"
              "100ms: loop 500ms\n"
              "\t0ms: setrgb b 0ms > 0, 0, 255\n"
              "\t1ms: setrgb b 0ms > 0, 0, 0\n"
              "\t4ms: end \n");
}

TEST(KxDotsElementTest, LoadedValuesAreHeldInRange) {
    KxDotsElement e(kit::Color(0.5f, 1.5f, -0.5f), -2);
    // Each component is clamped to 0..1.
    EXPECT_EQ(e.getColor(), kit::Color(0.5f, 1, 0));
    // A negative spacing of 2 would leave a period of no columns (endless repeats).
    EXPECT_DOUBLE_EQ(e.spacing, 0);
    e.setColor(kit::Color(2, 2, 2));
    EXPECT_EQ(e.getColorEnd(), kit::Color(1, 1, 1));
}

TEST(KxDotsElementTest, ChangeDetectionSeesTheSpacing) {
    KxDotsElement e;
    e.setTimes(0, 100);
    // The first call after setTimes reports a change and the second does not, so hasChanged clears
    // what it reported.
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
    e.spacing = 4;
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
    e.setColor(kit::Color(1, 0, 0));
    EXPECT_TRUE(e.hasChanged());
}

class KxDotsElementGlTest : public test::GlFixture {};

TEST_F(KxDotsElementGlTest, TextureHoldsTheDotAndTheDarkColumn) {
    KxDotsElement e(kit::Color(0, 1, 0), 0);
    const kit::Surface pixels = e.getTexture()->read();
    ASSERT_EQ(pixels.size(), kit::ivec2(2, 200));
    EXPECT_EQ(rgbAt(pixels, 0, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgbAt(pixels, 1, 199), (Rgb{0, 0, 0}));
    // The copy's colour change must show in its own texture only, while the original keeps green.
    auto copy = e.clone();
    std::static_pointer_cast<KxDotsElement>(copy)->setColor(kit::Color(1, 0, 0));
    EXPECT_EQ(rgbAt(copy->getTexture()->read(), 0, 100), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(e.getTexture()->read(), 0, 100), (Rgb{0, 255, 0}));
}

}  // namespace
}  // namespace bw
