/*
 * Checks a solid-colour element from every side it shows: the pattern surface it renders for each
 * device type, how many columns its time span yields, its one-line Zeq text, the clamping of
 * out-of-range channels, its once-per-edit change flag and its clones, the single rectangle it
 * paints, the shared default instance and its GL texture. The GL case runs under GlFixture. All
 * other cases run headless, and the drawing case goes through a recording painter.
 */
#include "model/KxSolidElement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/ElementTestSupport.h"
#include "support/GlFixture.h"

namespace bw {
namespace {

using test::Rgb;
using test::rgbAt;

// Channels are truncated here, not rounded: 0.5 * 255 = 127.5 gives 127, 0.25 * 255 = 63.75 gives
// 63, and 1.0 gives 255. The column's height follows the resolution of each code.
TEST(KxSolidElementTest, PatternIsOneColumnOfTruncatedChannelsForEveryProp) {
    KxSolidElement e(kit::Color(0.5f, 0.25f, 1.0f));
    for (const int code : {1, 4, 48, 136, 200}) {
        SCOPED_TRACE(code);
        const DeviceType d(code);
        const kit::Surface s = e.renderPattern(d);
        EXPECT_EQ(s.width(), 1);
        EXPECT_EQ(s.height(), d.resolution);
        EXPECT_FALSE(s.hasAlpha());
        EXPECT_EQ(rgbAt(s, 0, 0), (Rgb{127, 63, 255}));
        EXPECT_EQ(rgbAt(s, 0, s.height() - 1), (Rgb{127, 63, 255}));
    }
}

// A column at scale one takes 420 us, so 840 ms is 840000 / 420 = 2000 columns. A larger scale
// changes neither the count nor the limited column time, while a spacing of 1 halves the count to
// 1000.
TEST(KxSolidElementTest, ColumnTimeIsTheScaleOneTimeWhateverTheScale) {
    KxSolidElement e;
    e.setTimes(0, 840);
    const DeviceType d(136);  // scale one 420 us
    EXPECT_DOUBLE_EQ(e.getRepeats(d), 2000);
    e.scale = 3;
    EXPECT_DOUBLE_EQ(e.getRepeats(d), 2000);
    EXPECT_DOUBLE_EQ(e.getLimitedScaleMicros(d), 420);
    e.spacing = 1;
    EXPECT_DOUBLE_EQ(e.getRepeats(d), 1000);
}

// The line holds the start time, the name passed in, a zero fade time and the channels on a 0 to
// 255 scale.
TEST(KxSolidElementTest, ZeqTextIsOneColourLine) {
    KxSolidElement e(kit::Color(1, 0, 0));
    e.setTimes(1500, 2000);
    EXPECT_EQ(e.getZeqText("a"), "1500ms: setrgb a 0ms > 255, 0, 0\n");
}

// NaN comes out as 0, as a negative channel does. In the Zeq text 0.5 becomes 128, so this path
// rounds where the pattern in the first test truncates.
TEST(KxSolidElementTest, ChannelsOutsideZeroToOneAreClamped) {
    KxSolidElement e(kit::Color(1.5f, -0.2f, NAN));
    EXPECT_EQ(e.getColor(), kit::Color(1, 0, 0));
    e.setColor(kit::Color(7, 0.5f, -1));
    EXPECT_EQ(e.getColor(), kit::Color(1, 0.5f, 0));
    e.setTimes(0, 10);
    // A channel above 255 would spill into the neighbouring colour of a Zeq command.
    EXPECT_EQ(e.getZeqText("b"), "0ms: setrgb b 0ms > 255, 128, 0\n");
}

// hasChanged answers true once per edit and false on the next call, and setTimes counts as the
// first edit.
TEST(KxSolidElementTest, ChangeDetectionAndClones) {
    KxSolidElement e(kit::Color(0, 1, 0));
    e.setTimes(0, 100);
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
    e.setColor(kit::Color(0, 0, 1));
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());

    // A clone keeps the element type and the colour, reports an end colour equal to the colour,
    // and is not marked as a fresh copy.
    auto copy = e.clone();
    EXPECT_EQ(copy->type, ElementType::Solid);
    EXPECT_FALSE(copy->isFreshCopy());
    EXPECT_EQ(copy->getColor(), kit::Color(0, 0, 1));
    EXPECT_EQ(copy->getColorEnd(), kit::Color(0, 0, 1));
    copy->getTexture();
    EXPECT_FALSE(copy->hasChanged());  // the clone had the colour already
}

// The element's 1000 ms come out as a fill 100 px wide (105 to 205) that keeps the row's y range
// of 10 to 90, and the last draw argument becomes the fill's alpha.
TEST(KxSolidElementTest, DrawsAPlainColourRectangle) {
    test::PainterScope scope;
    KxSolidElement e(kit::Color(1, 0.5f, 0));
    e.setTimes(1000, 2000);
    e.draw(kit::Rect(0, 10, 500, 90), 5, DeviceType(136), 0.4f);
    ASSERT_EQ(scope.painter->calls.size(), 1u);
    const auto& call = scope.painter->calls[0];
    EXPECT_EQ(call.kind, test::RecordingPainter::Call::FillRect);
    EXPECT_EQ(call.rect, kit::Rect(105, 10, 205, 90));
    EXPECT_EQ(call.color, kit::ColorA(1, 0.5f, 0, 0.4f));
}

// Both calls return the same pointer while the test still holds the first one.
TEST(KxSolidElementTest, DefaultElementIsSharedWhileHeld) {
    auto a = KxSolidElement::getDefault();
    EXPECT_EQ(KxSolidElement::getDefault(), a);
    EXPECT_EQ(a->getColor(), kit::Color(0, 0.67f, 1));
}

class KxSolidElementGlTest : public test::GlFixture {};

// The texture is 256 by 200 and filled edge to edge. A clone given a new colour fills a texture of
// its own, so the original still reads red.
TEST_F(KxSolidElementGlTest, TextureIsFilledAndAFreshCloneGetsItsOwn) {
    KxSolidElement e(kit::Color(1, 0, 0));
    const kit::gl::TextureRef texture = e.getTexture();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->size(), kit::ivec2(256, 200));
    kit::Surface pixels = texture->read();
    EXPECT_EQ(rgbAt(pixels, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(pixels, 255, 199), (Rgb{255, 0, 0}));

    auto copy = std::static_pointer_cast<KxSolidElement>(e.clone());
    copy->setColor(kit::Color(0, 0, 1));
    EXPECT_EQ(rgbAt(copy->getTexture()->read(), 100, 100), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgbAt(e.getTexture()->read(), 100, 100), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace bw
