/*
 * Tests for KxGradientElement, a single 256-column blend from a start to an end colour. They cover
 * the pattern's colours and uniform columns and the period that always spans the whole element.
 * They also cover widening of columns longer than the device limit, a two-line Zeq fade and colour
 * clamping with change detection. Timeline drawing is checked through a recording painter,
 * including greying and skipping off-window draws, and a GL test reads the texture before and
 * after a colour change.
 */
#include "model/KxGradientElement.h"

#include <gtest/gtest.h>

#include "model/ElementTestSupport.h"
#include "support/GlFixture.h"

namespace bw {
namespace {

using test::Rgb;
using test::rgbAt;
using Call = test::RecordingPainter::Call;

TEST(KxGradientElementTest, PatternBlendsAcrossTheColumns) {
    KxGradientElement e(kit::Color(0, 0, 0), kit::Color(1, 1, 1));
    const kit::Surface s = e.renderPattern(DeviceType(80));
    // The pattern is 256 columns wide and as tall as the device resolution, here 80.
    ASSERT_EQ(s.size(), kit::ivec2(256, 80));
    for (const int i : {0, 1, 127, 128, 254, 255}) {
        // From black to white, column i has grey level i, and each column is one colour top to
        // bottom.
        EXPECT_EQ(rgbAt(s, i, 0), (Rgb{i, i, i})) << i;
        EXPECT_TRUE(test::columnIsUniform(s, i));
    }
    KxGradientElement mixed(kit::Color(1, 0, 0.2f), kit::Color(0, 1, 0.6f));
    const kit::Surface m = mixed.renderPattern(DeviceType(1));
    // 0.2 and 0.6 convert to 51 and 153.
    EXPECT_EQ(rgbAt(m, 0, 0), (Rgb{255, 0, 51}));
    EXPECT_EQ(rgbAt(m, 255, 0), (Rgb{0, 255, 153}));
}

TEST(KxGradientElementTest, OnePeriodSpansTheElementWhereverItsEndMoves) {
    KxGradientElement e;
    e.setTimes(0, 1000);
    const DeviceType d(136);
    EXPECT_DOUBLE_EQ(e.getRepeats(d), 1);
    // One repeat across the element: 1000 ms × 1000 / 256 columns = 3906.25 us per column.
    EXPECT_DOUBLE_EQ(e.getScaleMicros(d), 1000.0 * 1000 / 256);
    e.setEndTime(5000, d);
    EXPECT_DOUBLE_EQ(e.getRepeats(d), 1);
    // setEndTime keeps one repeat and also rewrites the scale field from the new column length.
    EXPECT_DOUBLE_EQ(e.scale, 5000.0 * 1000 / 256 / 420);  // stored as a side effect
}

TEST(KxGradientElementTest, ElementDataWidensColumnsLongerThanThePropShows) {
    KxGradientElement e;
    e.setTimes(0, 20000);  // 78125 us per column
    const auto data = e.getElementData(DeviceType(136));
    EXPECT_DOUBLE_EQ(data->scaleMicros, 78125);
    // 20000 ms over 256 columns is 78125 us each, above the device's 62500 us, so the surface
    // widens by 78125 / 62500 = 1.25 to 320 columns.
    EXPECT_DOUBLE_EQ(data->limitedScaleMicros, 62500);
    EXPECT_EQ(data->surface.size(), kit::ivec2(320, 136));  // 256 × 1.25
}

TEST(KxGradientElementTest, ZeqTextSetsTheStartAndFadesToTheEnd) {
    KxGradientElement e(kit::Color(0, 0, 0), kit::Color(1, 1, 1));
    e.setTimes(0, 2000);
    // The start colour is set at once, then a single fade lasting the whole element reaches the
    // end colour.
    EXPECT_EQ(e.getZeqText("b"), "0ms: setrgb b 0ms > 0, 0, 0\n0ms: setrgb b 2000ms > 255, 255, 255\n");
}

TEST(KxGradientElementTest, ColoursAreClampedAndWatched) {
    KxGradientElement e(kit::Color(2, 0, 0), kit::Color(0, -1, 0.5f));
    EXPECT_EQ(e.getColor(), kit::Color(1, 0, 0));
    EXPECT_EQ(e.getColorEnd(), kit::Color(0, 0, 0.5f));
    e.setTimes(0, 10);
    EXPECT_TRUE(e.hasChanged());
    e.setColors(kit::Color(0, 0, 0), kit::Color(1, 1, 5));
    EXPECT_EQ(e.getColorEnd(), kit::Color(1, 1, 1));
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
}

TEST(KxGradientElementTest, DrawsATwoColourRectangle) {
    test::PainterScope scope;
    KxGradientElement e(kit::Color(1, 0, 0), kit::Color(0, 0, 1));
    e.setTimes(0, 1000);
    // The 1000 ms element spans 100 px and is shifted right by the offset 20, drawn at the given
    // alpha.
    e.draw(kit::Rect(0, 5, 1000, 85), 20, DeviceType(136), 0.4f);
    // Dragged: greyed halfway towards the luma and opaque; not greyed: at the alpha; off-window:
    // nothing.
    e.drawAt(kit::vec2(10, 10), 0, 80, DeviceType(136), 0.3f, 0.5f);
    e.drawAt(kit::vec2(10, 10), 0, 80, DeviceType(136), 0.3f, 0);
    // Drawn far past the window, this call records nothing, leaving three calls from four draws.
    e.drawAt(kit::vec2(5000, 10), 0, 80, DeviceType(136), 0.3f, 0);
    const auto& calls = scope.painter->calls;
    ASSERT_EQ(calls.size(), 3u);
    for (const Call& c : calls) EXPECT_EQ(c.kind, Call::Gradient);
    EXPECT_EQ(calls[0].rect, kit::Rect(20, 5, 120, 85));
    EXPECT_EQ(calls[0].color, kit::ColorA(1, 0, 0, 0.4f));
    EXPECT_EQ(calls[0].colorRight, kit::ColorA(0, 0, 1, 0.4f));

    EXPECT_EQ(calls[1].rect, kit::Rect(10, 10, 110, 90));
    // luma(red) = 0.3, luma(blue) = 0.11.
    EXPECT_NEAR(calls[1].color.r, 0.65f, 1e-6f);
    EXPECT_NEAR(calls[1].color.g, 0.15f, 1e-6f);
    EXPECT_NEAR(calls[1].color.b, 0.15f, 1e-6f);
    EXPECT_FLOAT_EQ(calls[1].color.a, 1);
    EXPECT_NEAR(calls[1].colorRight.r, 0.055f, 1e-6f);
    EXPECT_NEAR(calls[1].colorRight.b, 0.555f, 1e-6f);
    EXPECT_FLOAT_EQ(calls[1].colorRight.a, 1);

    EXPECT_EQ(calls[2].color, kit::ColorA(1, 0, 0, 0.3f));
    EXPECT_EQ(calls[2].colorRight, kit::ColorA(0, 0, 1, 0.3f));
}

class KxGradientElementGlTest : public test::GlFixture {};

TEST_F(KxGradientElementGlTest, TextureRunsFromStartToEndColour) {
    KxGradientElement e(kit::Color(1, 0, 0), kit::Color(0, 0, 1));
    const kit::Surface pixels = e.getTexture()->read();
    ASSERT_EQ(pixels.size(), kit::ivec2(256, 200));
    EXPECT_TRUE(test::near(rgbAt(pixels, 0, 0), {255, 0, 0}, 1));
    EXPECT_TRUE(test::near(rgbAt(pixels, 128, 100), {127, 0, 128}, 2));
    EXPECT_TRUE(test::near(rgbAt(pixels, 255, 199), {0, 0, 255}, 1));

    e.setColors(kit::Color(0, 1, 0), kit::Color(0, 1, 0));
    EXPECT_EQ(rgbAt(e.getTexture()->read(), 200, 50), (Rgb{0, 255, 0}));
}

}  // namespace
}  // namespace bw
