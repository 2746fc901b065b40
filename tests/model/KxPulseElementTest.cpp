/*
 * Tests for KxPulseElement, a 24-column pulse of black, a two-column white flash, black again and
 * two columns of the colour, followed by spacing up to the period. They cover the pattern, the 24
 * ms minimum period enforced by an exception and the Zeq loop over the whole element. They also
 * cover clamping with change detection and timeline drawing that depends on the global visible
 * range and realtime switch, plus the GL texture.
 */
#include "model/KxPulseElement.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "model/ElementTestSupport.h"
#include "support/GlFixture.h"

namespace bw {
namespace {

using test::Rgb;
using test::rgbAt;
using Call = test::RecordingPainter::Call;

// Expected pattern column: white at 10–11, the test colour (0, 0.5, 1) at 22–23, black elsewhere.
Rgb expectedColumn(int x) {
    if (x == 10 || x == 11) return {255, 255, 255};
    if (x == 22 || x == 23) return {0, 127, 255};
    return {0, 0, 0};
}

TEST(KxPulseElementTest, PatternIsBlackWithAWhiteFlashAndTheColourAtTheEnd) {
    KxPulseElement e(kit::Color(0, 0.5f, 1), 40);
    for (const int code : {1, 72, 200}) {
        const kit::Surface s = e.renderPattern(DeviceType(code));
        ASSERT_EQ(s.size(), kit::ivec2(24, DeviceType(code).resolution));
        for (int x = 0; x < 24; ++x) {
            EXPECT_EQ(rgbAt(s, x, s.height() - 1), expectedColumn(x)) << code << " column " << x;
            EXPECT_TRUE(test::columnIsUniform(s, x));
        }
    }
}

TEST(KxPulseElementTest, PeriodSetsTheSpacingAndRejectsShortPeriods) {
    KxPulseElement e;
    // The default period of 30 leaves a spacing of 30 − 24 = 6 after the 24 pattern columns.
    EXPECT_EQ(e.getPeriod(), 30);
    EXPECT_DOUBLE_EQ(e.spacing, 6);
    e.setPeriod(24);
    EXPECT_DOUBLE_EQ(e.spacing, 0);
    e.setTimes(0, 1000);
    for (const int code : {1, 48, 136}) {
        // Each column is 1 ms on every device, so a 24 ms period gives 1000 / 24 repeats.
        EXPECT_NEAR(e.getRepeats(DeviceType(code)), 1000.0 / 24, 1e-9) << code;  // 1 ms columns everywhere
    }

    // A rejected period throws with this message and leaves the period and spacing as they were.
    try {
        e.setPeriod(23);
        FAIL() << "a period below 24 was accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Period must be >= 24.");
    }
    EXPECT_EQ(e.getPeriod(), 24);
    EXPECT_DOUBLE_EQ(e.spacing, 0);
    // The constructor applies the same 24 ms minimum.
    EXPECT_THROW(KxPulseElement(kit::Color(1, 0, 0), 10), std::invalid_argument);
}

TEST(KxPulseElementTest, ZeqTextLoopsThePulseOverTheWholeElement) {
    KxPulseElement e(kit::Color(1, 0, 0), 50);
    e.setTimes(300, 1300);
    // The loop covers the whole 1000 ms element, and the pulse's changes fall at 0, 10, 12 and 22
    // ms, ending at the 50 ms period.
    EXPECT_EQ(e.getZeqText("AB"),
              "# pulse\n"
              "300ms: loop 1000ms\n"
              "\t0ms: setrgb AB 0ms > 0, 0, 0\n"
              "\t10ms: setrgb AB 0ms > 255, 255, 255\n"
              "\t12ms: setrgb AB 0ms > 0, 0, 0\n"
              "\t22ms: setrgb AB 0ms > 255, 0, 0\n"
              "\t50ms: end \n");
}

TEST(KxPulseElementTest, ColourIsClampedAndWatchedWithThePeriod) {
    KxPulseElement e(kit::Color(1.2f, -3, 0.5f), 30);
    EXPECT_EQ(e.getColor(), kit::Color(1, 0, 0.5f));
    e.setTimes(0, 100);
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
    e.setPeriod(60);
    EXPECT_TRUE(e.hasChanged());
    e.setColor(kit::Color(0, 9, 0));
    EXPECT_EQ(e.getColorEnd(), kit::Color(0, 1, 0));
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
}

TEST(KxPulseElementTest, TimelineTilesTheTextureAtHalfDensity) {
    test::PainterScope scope;
    // Drawing reads these globals: the visible time window and the realtime display switch.
    globVisibleStart = 0;
    globVisibleEnd = 60000;
    globRealtimeDisplay = 0;
    KxPulseElement e;
    e.setTimes(0, 1600);  // 160 px wide
    e.draw(kit::Rect(0, 0, 1000, 80), 0, DeviceType(136), 0.7f);
    e.drawAt(kit::vec2(0, 0), 0, 80, DeviceType(136), 0.7f, 0.25f);
    e.setTimes(70000, 71000);  // off the visible part of the timeline
    // Outside the visible window the draw records nothing, so only two calls remain.
    e.draw(kit::Rect(0, 0, 1000, 80), 0, DeviceType(136), 0.7f);
    const auto& calls = scope.painter->calls;
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, Call::TextureArea);
    // At 1600 ms the element is 160 px; half density gives 80 px, which over an 80 px row maps to
    // 200 texture pixels.
    EXPECT_EQ(calls[0].source, kit::Rect(0, 0, 200, 200));  // 160 × 0.5 ÷ 80 × 200
    EXPECT_FLOAT_EQ(calls[0].alpha, 0.7f);
    EXPECT_EQ(calls[1].source, kit::Rect(0, 0, 200, 200));
    EXPECT_FLOAT_EQ(calls[1].grayscale, 0.25f);
    EXPECT_EQ(scope.painter->count(Call::Icon), 0);

    // With realtime display on, the last draw records a Realtime call.
    globRealtimeDisplay = 1;
    e.setTimes(0, 1600);
    e.draw(kit::Rect(0, 0, 1000, 80), 0, DeviceType(136), 1);
    EXPECT_EQ(scope.painter->calls.back().kind, Call::Realtime);
}

class KxPulseElementGlTest : public test::GlFixture {};

TEST_F(KxPulseElementGlTest, TextureMatchesThePattern) {
    KxPulseElement e(kit::Color(0, 0.5f, 1), 30);
    const kit::Surface pixels = e.getTexture()->read();
    ASSERT_EQ(pixels.size(), kit::ivec2(24, 200));
    for (int x = 0; x < 24; ++x) {
        EXPECT_TRUE(test::near(rgbAt(pixels, x, 100), expectedColumn(x), 1)) << x;
    }
    e.setColor(kit::Color(1, 0, 0));
    EXPECT_EQ(rgbAt(e.getTexture()->read(), 23, 0), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace bw
