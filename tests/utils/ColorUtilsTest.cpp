/*
 * Checks the colour helpers: 0 to 255 channel text, grey and blending, plain and shaped HSV
 * conversion, a per-channel correction curve and channel remainders. Several cases feed values
 * outside 0 to 1, NaN and infinity. These pin down the clamping, the wrapping and the results for
 * non-finite input, which must come back without looping.
 */
#include "utils/ColorUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace bw::utils {
namespace {

// Compares red, green and blue only; alpha is ignored.
void expectColorNear(const kit::Color& a, const kit::Color& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.r, b.r, tolerance);
    EXPECT_NEAR(a.g, b.g, tolerance);
    EXPECT_NEAR(a.b, b.b, tolerance);
}

TEST(ColorText, RoundsHalvesAwayFromZeroWithoutClamping) {
    const std::pair<kit::Color, const char*> cases[] = {
        {{0, 0, 0}, "0, 0, 0"},
        {{0.5f, 0.5f, 0.5f}, "128, 128, 128"},
        {{0.998f, 0.002f, 1}, "254, 1, 255"},
        {{1, 0.5f, 0}, "255, 128, 0"},
        {{1.2f, -0.1f, 0}, "306, -26, 0"},
    };
    // Each channel is multiplied by 255 and rounded with halves away from zero: 0.5 gives 127.5
    // and so 128, and 0.998 gives 254.49 and so 254. 1.2 gives 306 and -0.1 gives -25.5 and so
    // -26.
    for (const auto& [color, text] : cases) EXPECT_EQ(colorToString(color), text);
}

TEST(ColorMix, GreysAndBlends) {
    // Green carries a weight of 0.59 in the grey, and the grey is written to all three channels.
    EXPECT_EQ(luma({0, 1, 0}), kit::Color(0.59f, 0.59f, 0.59f));
    const kit::Color a(1, 0.5f, 0), b(0, 0.25f, 1);
    // The weight belongs to the first colour: 1 returns a, 0 returns b, and 0.5 averages them.
    EXPECT_EQ(mixColor(a, b, 1), a);
    EXPECT_EQ(mixColor(a, b, 0), b);
    expectColorNear(mixColor(a, b, 0.5f), {0.5f, 0.375f, 0.5f});
}

TEST(PlainHsv, RgbToHsv) {
    struct Case {
        kit::Color rgb;
        kit::vec3 hsv;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 1}},        {{0, 1, 0}, {1.0f / 3, 1, 1}},
        {{0, 0, 1}, {2.0f / 3, 1, 1}}, {{0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {{2, -1, 0}, {0, 1, 1}},       {{0, 0, 0}, {0, 0, 0}},
        {{1, 0, 1}, {5.0f / 6, 1, 1}}, {{0.5f, 1, 1}, {0.5f, 0.5f, 1}},
    };
    for (const auto& c : cases) {
        float h, s, v;
        // Hue, saturation and value all lie in 0 to 1. (2, -1, 0) comes out as pure red, so
        // channels outside 0 to 1 are limited before converting, and a grey gets hue 0 and
        // saturation 0.
        rgbToHsv(c.rgb.r, c.rgb.g, c.rgb.b, h, s, v);
        EXPECT_NEAR(h, c.hsv.x, 1e-6f) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
        EXPECT_NEAR(s, c.hsv.y, 1e-6f);
        EXPECT_NEAR(v, c.hsv.z, 1e-6f);
    }
}

TEST(PlainHsv, HsvToRgbWrapsTheHueEitherWay) {
    const kit::Color quarter = hsvToRgb(0.25f, 1, 1);
    expectColorNear(quarter, {0.5f, 1, 0});
    expectColorNear(hsvToRgb(1.25f, 1, 1), quarter);
    expectColorNear(hsvToRgb(-0.75f, 1, 1), quarter);  // a negative hue is the same hue a turn later
    expectColorNear(hsvToRgb(-1.0f / 3, 1, 1), {0, 0, 1});
    // Zero saturation gives a grey at the value, whatever the hue.
    expectColorNear(hsvToRgb(0.4f, 0, 0.3f), {0.3f, 0.3f, 0.3f});
    expectColorNear(hsvToRgb(0.0f, 1, 3), {1, 0, 0});  // value clamped to 1
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // NaN and infinite hues give red, the colour of hue 0.
        expectColorNear(hsvToRgb(bad, 1, 1), {1, 0, 0});
    }
}

TEST(PlainHsv, RoundTrips) {
    // Hue steps of 0.05 at saturation 0.8 and value 0.6 must convert back to within 1e-5.
    for (float h = 0; h < 1; h += 0.05f) {
        const kit::Color c = hsvToRgb(h, 0.8f, 0.6f);
        float h2, s2, v2;
        rgbToHsv(c.r, c.g, c.b, h2, s2, v2);
        EXPECT_NEAR(h2, h, 1e-5f);
        EXPECT_NEAR(s2, 0.8f, 1e-5f);
        EXPECT_NEAR(v2, 0.6f, 1e-5f);
    }
}

TEST(Correction, CurveEntriesAndWrapping) {
    const std::pair<float, float> cases[] = {
        {0, 0},
        {1, 1},
        {1.0f / 255, 0.0366045f},
        {2.0f / 255, 0.0520417f},
        {64.0f / 255, 0.327095f},
        {127.0f / 255, 0.498693f},
        {128.0f / 255, 0.501307f},
        {191.0f / 255, 0.672905f},
        {253.0f / 255, 0.947958f},
        {254.0f / 255, 0.963396f},
        {-0.25f, 0.672905f},  // read as 0.75: index 191
        {1.5f, 0.501307f},    // read as 0.5: index 128
        {2.0f, 1},            // whole numbers above 1 read as 1
        {-1.0f, 0},
    };
    // Inputs outside 0 to 1 are wrapped into it, with whole numbers above 0 reading as 1. The
    // wrapped value times 255 is rounded to pick an entry: 0.75 * 255 = 191.25 gives entry 191,
    // and 0.5 * 255 = 127.5 gives entry 128.
    for (const auto& [x, entry] : cases) EXPECT_FLOAT_EQ(correctChannel(x), entry) << x;
}

TEST(Correction, HugeAndNonFiniteValuesEndAtOnce) {
    for (float x : {1e30f, -1e30f, 3e38f}) {
        const float c = correctChannel(x);
        EXPECT_GE(c, 0.0f);
        EXPECT_LE(c, 1.0f);
    }
    // Infinities and NaN give 0.
    EXPECT_EQ(correctChannel(std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(correctChannel(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(correctChannel(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(SmoothHsv, PrimariesAndTheShapedRamp) {
    expectColorNear(hsvToRgbSmooth(0, 1, 1), {1, 0, 0});
    expectColorNear(hsvToRgbSmooth(1.0f / 3, 1, 1), {0, 1, 0});
    expectColorNear(hsvToRgbSmooth(2.0f / 3, 1, 1), {0, 0, 1});
    // The shaped ramp lifts the green of hue 0.1 to 0.648, where the plain conversion gives 0.1 *
    // 6 = 0.6.
    expectColorNear(hsvToRgbSmooth(0.1f, 1, 1), {1, 0.648f, 0});
    expectColorNear(hsvToRgbSmooth(-0.5f, 1, 1), {0, 1, 1});  // negative hues wrap as in hsvToRgb
    expectColorNear(hsvToRgbSmooth(1.1f, 1, 1), hsvToRgbSmooth(0.1f, 1, 1));
}

TEST(SmoothHsv, CorrectedConversionGivesTheHueBack) {
    for (int i = 0; i < 100; ++i) {
        const float h = i / 100.0f;
        const kit::Color c = hsvToRgbSmooth(h, 1, 1);
        float h2, s2, v2;
        rgbToHsvCorrected(c.r, c.g, c.b, h2, s2, v2);
        EXPECT_NEAR(h2, h, 0.005f) << h;
        // The corrected conversion undoes the shaped ramp to within 0.005 of the hue, and its
        // single-colour form returns the same three values.
        EXPECT_EQ(rgbToHsvCorrected(c), kit::vec3(h2, s2, v2));
    }
}

TEST(FmodColor, WrapsRemaindersAndNeverHangs) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        kit::Color in;
        float divisor;
        kit::Color out;
    };
    const Case cases[] = {
        {{1.25f, -0.25f, 0.5f}, 1, {0.25f, 0.75f, 0.5f}},
        {{-1.5f, 3, -2}, 2, {0.5f, 1, 0}},
        {{inf, nan, -1e30f}, 1, {0, 0, 0}},
        {{-inf, 0.5f, 1e30f}, 1, {0, 0.5f, 0}},
        {{0.3f, 0.6f, 0.9f}, 0, {0, 0, 0}},
    };
    // Each channel is wrapped into 0 up to the divisor, negatives included. -0.25 by 1 is 0.75,
    // -1.5 by 2 is 0.5 and 3 by 2 is 1. Infinite, NaN and 1e30-sized channels and a zero divisor
    // give 0.
    for (const auto& c : cases) expectColorNear(fmodColor(c.in, c.divisor), c.out);
}

}  // namespace
}  // namespace bw::utils
