/*
 * Tests for KxRainbowElement, which sweeps the hue once per period from the start colour, keeping
 * its saturation and value. They cover the 600-column pattern and Zeq text built from six fades
 * per period, with a loop of whole periods and a tail. They also cover the lead fade for an offset
 * hue, the 10 ms minimum period, period from repeats and lock sizing, clamping, change detection
 * with cloning, and a GL texture that matches the pattern and ignores the period.
 */
#include "model/KxRainbowElement.h"

#include <gtest/gtest.h>

#include "model/ElementTestSupport.h"
#include "support/GlFixture.h"
#include "support/TestColors.h"
#include "utils/ColorUtils.h"

namespace bw {
namespace {

using test::RED;
using test::Rgb;
using test::rgbAt;

TEST(KxRainbowElementTest, PatternSweepsTheHueOnceFromTheColour) {
    KxRainbowElement e(RED, 1000);
    const kit::Surface s = e.renderPattern(DeviceType(48));
    // The hue advances 1/600 per column, so columns 100, 200 and 400 reach the hues of yellow,
    // green and blue.
    ASSERT_EQ(s.size(), kit::ivec2(600, 48));
    EXPECT_EQ(rgbAt(s, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgbAt(s, 100, 0), (Rgb{255, 255, 0}));
    EXPECT_EQ(rgbAt(s, 200, 47), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgbAt(s, 400, 20), (Rgb{0, 0, 255}));
    EXPECT_TRUE(test::columnIsUniform(s, 333));

    // A darker, paler colour keeps its value and saturation and starts at its own hue.
    KxRainbowElement blue(kit::Color(0.25f, 0.25f, 0.5f), 1000);
    const kit::vec3 hsv = blue.getHsv();
    const kit::Surface b = blue.renderPattern(DeviceType(48));
    const kit::Color first = utils::hsvToRgbSmooth(hsv.x, hsv.y, hsv.z);
    EXPECT_EQ(rgbAt(b, 0, 0), (Rgb{int(first.r * 255), int(first.g * 255), int(first.b * 255)}));
    // The first column is the colour's own HSV converted back, and (0.25, 0.25, 0.5) has hue 2/3.
    EXPECT_NEAR(hsv.x, 2.0 / 3.0, 1e-6);
}

TEST(KxRainbowElementTest, ZeqTextLoopsSixFadesAndContinuesInTheTail) {
    KxRainbowElement e(RED, 600);
    e.setTimes(0, 1300);
    // Period 600 gives six 100 ms fades; 1300 ms holds two whole periods, looped as 1200 ms, and
    // the tail continues the fades at 1200 and 1300.
    EXPECT_EQ(e.getZeqText("a"),
              "# rainbow\n"
              "0ms: setrgb a 0ms > 255, 0, 0\n"
              "0ms: loop 1200ms\n"
              "\t0ms: setrgb a 100ms > 255, 255, 0\n"
              "\t100ms: setrgb a 100ms > 0, 255, 0\n"
              "\t200ms: setrgb a 100ms > 0, 255, 255\n"
              "\t300ms: setrgb a 100ms > 0, 0, 255\n"
              "\t400ms: setrgb a 100ms > 255, 0, 255\n"
              "\t500ms: setrgb a 100ms > 255, 0, 0\n"
              "\t600ms: end \n"
              "1200ms: setrgb a 100ms > 255, 255, 0\n"
              "1300ms: setrgb a 100ms > 0, 255, 0\n");

    KxRainbowElement shortOne(RED, 1000);
    shortOne.setTimes(40, 540);
    // A 500 ms element shorter than the period has no loop; fades of trunc(1000 / 6) = 166 ms
    // start at 40, 206, 372 and 538, and the next at 704 is past the end.
    EXPECT_EQ(shortOne.getZeqText("b"),
              "# rainbow\n"
              "40ms: setrgb b 0ms > 255, 0, 0\n"
              "40ms: setrgb b 166ms > 255, 255, 0\n"
              "206ms: setrgb b 166ms > 0, 255, 0\n"
              "372ms: setrgb b 166ms > 0, 255, 255\n"
              "538ms: setrgb b 166ms > 0, 0, 255\n");
}

TEST(KxRainbowElementTest, AnOffsetHueFirstFadesToTheNextSixth) {
    // An orange of hue 0.1: the next sixth is 1/6 (yellow), reached after trunc((1/6 − 0.1) × period).
    const kit::Color orange = utils::hsvToRgbSmooth(0.1f, 1, 1);
    KxRainbowElement offset(orange, 600);
    offset.setTimes(1000, 1300);
    const float h = offset.getHsv().x;
    ASSERT_GT(h, 0.05f);
    ASSERT_LT(h, 1.0f / 6);
    // The first fade's length is the time to the next sixth of hue, truncated.
    const int lead = static_cast<int>((1.0f / 6 - h) * 600.0f);
    const std::string text = offset.getZeqText("a");
    EXPECT_NE(text.find("1000ms: setrgb a " + std::to_string(lead) + "ms > 255, 255, 0\n"), std::string::npos)
        << text;
}

TEST(KxRainbowElementTest, PeriodsBelowTheMinimumNeverReachTheDivision) {
    KxRainbowElement loaded(RED, 0);
    // Periods of 0 and −100 are raised to 10.
    EXPECT_EQ(loaded.period, 10);
    loaded.setPeriod(-100);
    EXPECT_EQ(loaded.period, 10);
    loaded.setTimes(0, 100);
    // The rainbow panel writes the field directly.
    loaded.period = 0;
    const std::string text = loaded.getZeqText("a");
    // A period of 0 written straight to the field still gives a 10 ms loop body in the Zeq text
    // and a positive scale.
    EXPECT_NE(text.find("0ms: loop 100ms\n"), std::string::npos);
    EXPECT_NE(text.find("\t10ms: end \n"), std::string::npos);
    EXPECT_GT(loaded.getScaleMicros(DeviceType(136)), 0);
}

TEST(KxRainbowElementTest, RepeatsSetThePeriodAndLockSizingKeepsThem) {
    const DeviceType d(200);
    KxRainbowElement e(RED, 1000);
    e.setTimes(0, 3000);
    // 3000 ms at a 1000 ms period is 3 repeats; lock sizing then doubles the period to 2000 when
    // the end moves to 6000.
    EXPECT_DOUBLE_EQ(e.getRepeats(d), 3);
    e.lockSizing = true;
    e.setEndTime(6000, d);
    EXPECT_EQ(e.period, 2000);
    e.setRepeats(1e9, d);
    // 6000 / 1e9 falls below the minimum and is raised to 10.
    EXPECT_EQ(e.period, 10);
}

TEST(KxRainbowElementTest, ColourIsClampedAndTheKindGivesBlackAsItsColour) {
    KxRainbowElement e(kit::Color(4, 0, -1), 1000);
    EXPECT_EQ(e.getStartColor(), RED);
    // getColor returns black although the start colour is red.
    EXPECT_EQ(e.getColor(), kit::Color(0, 0, 0));
    e.setColor(kit::Color(0, 2, 0));
    EXPECT_EQ(e.getStartColor(), kit::Color(0, 1, 0));
    e.setTimes(0, 100);
    // Skipping the 10 characters of the header, the first setrgb uses the clamped start colour.
    EXPECT_EQ(e.getZeqText("a").substr(10, 30), "0ms: setrgb a 0ms > 0, 255, 0\n");
}

TEST(KxRainbowElementTest, ChangeDetectionSeesThePeriod) {
    KxRainbowElement e;
    e.setTimes(0, 1000);
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
    e.setPeriod(500);
    EXPECT_TRUE(e.hasChanged());
    e.setColor(RED);
    EXPECT_TRUE(e.hasChanged());
    EXPECT_FALSE(e.hasChanged());
    auto copy = e.clone();
    EXPECT_EQ(std::static_pointer_cast<KxRainbowElement>(copy)->period, 500);
    // A clone keeps the period and reports no change.
    EXPECT_FALSE(copy->hasChanged());
}

class KxRainbowElementGlTest : public test::GlFixture {};

TEST_F(KxRainbowElementGlTest, TextureShowsTheSamePatternAsTheProps) {
    KxRainbowElement e(kit::Color(0.2f, 0.9f, 0.4f), 1000);
    const kit::Surface pixels = e.getTexture()->read();
    ASSERT_EQ(pixels.size(), kit::ivec2(600, 200));
    const kit::Surface pattern = e.renderPattern(DeviceType(200));
    for (const int x : {0, 77, 150, 299, 450, 599}) {
        // Sampled texture columns match the device-200 pattern within 4 levels.
        EXPECT_TRUE(test::near(rgbAt(pixels, x, 100), rgbAt(pattern, x, 0), 4)) << x;
    }
    // The period does not change the texture.
    const kit::Surface before = e.getTexture()->read();
    e.setPeriod(300);
    EXPECT_EQ(e.getTexture()->read(), before);
}

}  // namespace
}  // namespace bw
