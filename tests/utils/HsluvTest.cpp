/*
 * Checks the HSLuv and HPLuv conversions against known values, grey and extreme-lightness cases,
 * and round trips over a grid. RGB channels lie in 0 to 1, hue is in degrees, and saturation and
 * lightness lie in 0 to 100. The helpers wrap the out-pointer interface so cases can be written as
 * triples.
 */
#include "utils/Hsluv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bw::utils {
namespace {

struct Triple {
    double a, b, c;
};

Triple toHsluv(Triple rgb) {
    Triple out;
    rgbToHsluv(rgb.a, rgb.b, rgb.c, &out.a, &out.b, &out.c);
    return out;
}

Triple fromHsluv(Triple hsl) {
    Triple out;
    hsluvToRgb(hsl.a, hsl.b, hsl.c, &out.a, &out.b, &out.c);
    return out;
}

void expectNear(Triple actual, Triple expected, double tolerance) {
    EXPECT_NEAR(actual.a, expected.a, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.c, expected.c, tolerance);
}

TEST(Hsluv, KnownColours) {
    const std::pair<Triple, Triple> cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 1, 1}, {0, 0, 100}},
        {{1, 0, 0}, {12.17705, 100, 53.23712}},
        {{0, 1, 0}, {127.71501, 100, 87.73552}},
        {{0, 0, 1}, {265.87432, 100, 32.30087}},
    };
    for (const auto& [rgb, hsl] : cases) expectNear(toHsluv(rgb), hsl, 1e-4);
}

TEST(Hsluv, GreysHaveNoHueAndSaturationIgnoresIt) {
    for (double v : {0.01, 0.2, 0.5, 0.77, 0.999}) {
        const Triple hsl = toHsluv({v, v, v});
        EXPECT_NEAR(hsl.b, 0, 1e-6) << v;
        // A grey's hue may come out near 0 or near 360, which are the same angle.
        EXPECT_TRUE(hsl.a < 1e-6 || hsl.a > 360 - 1e-6) << v << " gives hue " << hsl.a;
    }
    for (double h : {0.0, 90.0, 359.0}) {
        for (double s : {0.0, 50.0, 100.0}) {
            // Lightness 0 gives exact black and lightness 100 white, for any hue and saturation.
            expectNear(fromHsluv({h, s, 0}), {0, 0, 0}, 0);
            expectNear(fromHsluv({h, s, 100}), {1, 1, 1}, 1e-9);
        }
        const Triple grey = fromHsluv({h, 0, 60});
        // With saturation 0 the hue has no effect on the colour.
        expectNear(grey, fromHsluv({0, 0, 60}), 1e-12);
    }
}

TEST(Hsluv, RoundTripsEveryColourOfAGrid) {
    // Eleven steps per channel give 1331 colours, each converted through both spaces and back.
    for (int r = 0; r <= 10; ++r) {
        for (int g = 0; g <= 10; ++g) {
            for (int b = 0; b <= 10; ++b) {
                const Triple rgb{r / 10.0, g / 10.0, b / 10.0};
                expectNear(fromHsluv(toHsluv(rgb)), rgb, 1e-12);

                Triple hpl, back;
                rgbToHpluv(rgb.a, rgb.b, rgb.c, &hpl.a, &hpl.b, &hpl.c);
                hpluvToRgb(hpl.a, hpl.b, hpl.c, &back.a, &back.b, &back.c);
                expectNear(back, rgb, 1e-11);
            }
        }
    }
}

TEST(Hsluv, RecolouringRedKeepsSaturationAndLightness) {
    const Triple red = toHsluv({1, 0, 0});
    const Triple green = fromHsluv({120, red.b, red.c});
    // The same saturation and lightness at hue 120 give this green, which converts back to full
    // saturation and red's lightness.
    expectNear(green, {0.2645, 0.5661, 0.0}, 1e-4);
    const Triple back = toHsluv(green);
    EXPECT_NEAR(back.b, 100, 1e-6);
    EXPECT_NEAR(back.c, 53.237, 1e-3);
}

TEST(Hpluv, PastelLimitAndBlack) {
    Triple hpl;
    rgbToHpluv(1, 0, 0, &hpl.a, &hpl.b, &hpl.c);
    EXPECT_NEAR(hpl.a, 12.17705, 1e-4);  // hue and lightness as in HSLuv
    EXPECT_NEAR(hpl.c, 53.23712, 1e-4);
    EXPECT_GT(hpl.b, 100);  // pure red lies beyond the chroma every hue can reach
    Triple rgb;
    hpluvToRgb(200, 100, 0, &rgb.a, &rgb.b, &rgb.c);
    expectNear(rgb, {0, 0, 0}, 0);
}

}  // namespace
}  // namespace bw::utils
