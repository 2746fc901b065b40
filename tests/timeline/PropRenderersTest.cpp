#include "support/DrawTestSupport.h"

#include "PreviewTestSupport.h"
#include "timeline/PropRenderers.h"

#include <cmath>
#include <limits>

namespace bw::test {
namespace {

using kit::Rect;

constexpr Rect WHOLE{0, 0, 256, 256};
constexpr float CENTRE = 128;

// ---- arithmetic ----

TEST(PropRendererArithmetic, RpmToMicros) {
    EXPECT_FLOAT_EQ(rpmToMicros(60), 1000000.0f);
    EXPECT_NEAR(rpmToMicros(140), 428571.4f, 0.1f);
    EXPECT_FLOAT_EQ(rpmToMicros(300), 200000.0f);
}

TEST(PropRendererArithmetic, ColumnPositionWithinAPeriodAndItsGap) {
    struct Case {
        float timeMs, C, S, W, expected;
    } cases[] = {
        {0, 1000, 0, 4, 0},     {1, 1000, 0, 4, 0.25f},  // one of four columns
        {5, 1000, 0, 4, 0.25f},                          // the second period
        {5, 1000, 4, 4, 1.25f},  // a gap as wide as the pattern: 5 of 8 columns, in pattern widths
        {-3, 1000, 0, 4, 0},     // before the element's start counts as its start
        {-0.5f, 1000, 0, 4, 0}, {3, 0, 0, 4, 0},  // no column time: no period to place the instant in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeMs);
        EXPECT_NEAR(columnPosition(c.timeMs, c.C, c.S, c.W), c.expected, 1e-5f);
    }
}

TEST(PropRendererArithmetic, ColumnsAveragedAreThoseOfTwentyMilliseconds) {
    EXPECT_EQ(columnSampleCount(1000, true), 20);
    EXPECT_EQ(columnSampleCount(3000, true), 7);  // 6.67 rounded
    EXPECT_EQ(columnSampleCount(20000, true), 1);
    EXPECT_EQ(columnSampleCount(30000, true), 1) << "a column longer than 20 ms is one sample";
    EXPECT_EQ(columnSampleCount(1000, false), 1) << "multisample off";
    EXPECT_EQ(columnSampleCount(1, true), MAX_COLUMN_SAMPLES);
    EXPECT_EQ(columnSampleCount(0, true), 1);
    EXPECT_EQ(columnSampleCount(std::numeric_limits<float>::quiet_NaN(), true), 1);
}

// ---- drawings ----

class PropRendererDraw : public DrawFixture {
protected:
    // One turn per second and two columns of half a turn each: one period fills one turn, so pattern
    // column 0 covers the right half of the ring (twelve to six o'clock, clockwise) and column 1 the
    // left half.
    static constexpr float RPM = 60;
    static constexpr float HALF_TURN_MICROS = 500000;

    void ring(const kit::gl::TextureRef& t, float offset = 0, float start = 0, float end = 10,
              bool animate = false, bool beginAndEnd = false, bool upper = true, bool lower = true) {
        renderPoiRing(t, WHOLE, 200, 0.5f, RPM, HALF_TURN_MICROS, 0, 2, offset, start, end, animate,
                      beginAndEnd, upper, lower);
    }
    // The ring reaches from radius 64 to 128 pixels; 96 is its middle.
    static Pixel onRing(const kit::Surface& s, float degrees, float radius = 96) {
        return pixelAt(s, CENTRE, CENTRE, degrees, radius);
    }
};

TEST_F(PropRendererDraw, PoiRingShowsEachColumnAtItsAngle) {
    ring(columnTexture({RED, GREEN}));
    const kit::Surface s = render();
    for (float deg : {20.f, 45.f, 90.f, 135.f, 160.f}) EXPECT_TRUE(near(onRing(s, deg), RED)) << deg;
    for (float deg : {200.f, 225.f, 270.f, 315.f, 340.f}) EXPECT_TRUE(near(onRing(s, deg), GREEN)) << deg;
    EXPECT_TRUE(near(s.pixel(128, 128), BLACK)) << "inside the ring";
    EXPECT_TRUE(near(onRing(s, 90, 40), BLACK)) << "inside the ring";
    EXPECT_TRUE(near(s.pixel(2, 2), BLACK)) << "outside the circle";
}

TEST_F(PropRendererDraw, PoiRingBlackColumnsAreTransparent) {
    Draw::clear({0, 0, 1});
    ring(columnTexture({BLACK, WHITE}));
    const kit::Surface s = render();
    EXPECT_TRUE(near(onRing(s, 90), BLUE)) << "the background shows through a black column";
    EXPECT_TRUE(near(onRing(s, 270), WHITE));
    // A dim column keeps its hue at full strength and blends by its brightness.
    Draw::clear({0, 0, 1});
    ring(columnTexture({{128, 0, 0, 255}, WHITE}));
    EXPECT_TRUE(near(onRing(render(), 90), {128, 0, 127, 255}));
}

TEST_F(PropRendererDraw, PoiRingHalvesAreTheTwoChannels) {
    const auto t = columnTexture({RED, RED});
    // The strip's middle lies at 96 pixels: channel A outside it, channel B inside.
    struct Case {
        bool upper, lower;
        bool outerLit, innerLit;
    } cases[] = {{true, false, true, false}, {false, true, false, true}, {true, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "upper " << c.upper << " lower " << c.lower);
        Draw::clear({0, 0, 0});
        ring(t, 0, 0, 10, false, false, c.upper, c.lower);
        const kit::Surface s = render();
        for (float deg : {30.f, 150.f, 250.f}) {
            EXPECT_TRUE(near(onRing(s, deg, 112), c.outerLit ? RED : BLACK)) << deg;
            EXPECT_TRUE(near(onRing(s, deg, 78), c.innerLit ? RED : BLACK)) << deg;
        }
    }
}

TEST_F(PropRendererDraw, PoiRingTrailFadesBehindTheStrip) {
    // Animated at offset 0: the strip stands at twelve and has swept the circle clockwise, so an
    // angle's age behind it is 1 - n; alpha is 0.2 + 0.8 n.
    ring(columnTexture({RED, GREEN}), 0, 0, 10, true);
    const kit::Surface s = render();
    EXPECT_TRUE(near(onRing(s, 45), scaled(RED, 0.2f + 0.8f * 0.125f)));
    EXPECT_TRUE(near(onRing(s, 315), scaled(GREEN, 0.2f + 0.8f * 0.875f)));
}

TEST_F(PropRendererDraw, PoiRingBeginAndEndHideWhatTheElementHasNotReachedOrHasLeft) {
    const auto t = columnTexture({RED, RED});
    // A quarter turn after the start only the quarter behind the strip (twelve to three) is shown.
    ring(t, 0.25f, 0, 10, true, true);
    kit::Surface s = render();
    EXPECT_GT(onRing(s, 45)[0], 200);
    EXPECT_TRUE(near(onRing(s, 135), BLACK));
    EXPECT_TRUE(near(onRing(s, 250), BLACK));
    // A quarter turn after the end only the three quarters behind it still trail.
    Draw::clear({0, 0, 0});
    ring(t, 10.25f, 0, 10, true, true);
    s = render();
    EXPECT_TRUE(near(onRing(s, 45), BLACK));
    EXPECT_GT(onRing(s, 135)[0], 50);
    EXPECT_GT(onRing(s, 250)[0], 100);
    // Without animation both offsets are 0 and nothing is hidden.
    Draw::clear({0, 0, 0});
    ring(t, 0.25f, 0, 10, false, false);
    s = render();
    for (float deg : {45.f, 135.f, 250.f}) EXPECT_TRUE(near(onRing(s, deg), RED)) << deg;
}

TEST_F(PropRendererDraw, HoopAnimatedTrailsBehindTheHoop) {
    // Still hoop (offset 0, trail 0.75 turn) of radius 0.261 around a pivot circle of 0.239, both in
    // units of the side. At distance 0.45 a point lies on the hoop centred 0.0753 turn either side of
    // its angle; each of the two adds (age - 0.25) / 0.75 of the colour.
    renderHoopAnimated(columnTexture({RED, RED}), WHOLE, 200, 0.261f, RPM, HALF_TURN_MICROS, 0, 2, 0, 0, 10,
                       false, false);
    const kit::Surface s = render();
    const float radius = 0.45f * 256;
    EXPECT_TRUE(near(pixelAt(s, CENTRE, CENTRE, 225, radius), RED, 4));
    EXPECT_TRUE(near(pixelAt(s, CENTRE, CENTRE, 135, radius), scaled(RED, 1.0f / 3), 4));
    EXPECT_TRUE(near(pixelAt(s, CENTRE, CENTRE, 45, radius), BLACK));
    EXPECT_TRUE(near(s.pixel(128, 128), BLACK)) << "inside the hoop's reach";
    EXPECT_TRUE(near(s.pixel(3, 3), BLACK)) << "outside it";
}

TEST_F(PropRendererDraw, PoiColumnShowsTheCurrentColumnBottomUp) {
    // Two columns of 1 ms: red then green. The bar is 60 pixels wide, centred.
    const Rect bar{98, 0, 158, 256};
    const auto t = columnTexture({RED, GREEN});
    struct Case {
        float timeMs;
        Pixel expected;
    } cases[] = {{0.5f, RED}, {1.5f, GREEN}, {2.5f, RED}, {-3, RED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeMs);
        Draw::clear({0, 0, 0});
        renderPoiColumn(t, bar, 1000, 0, 2, 200, c.timeMs, false);
        const kit::Surface s = render();
        EXPECT_TRUE(near(s.pixel(128, 20), c.expected));
        EXPECT_TRUE(near(s.pixel(128, 240), c.expected));
        // Outside the middle fifth the glow fades colour and alpha together.
        const float glow = 1 - std::abs((104.5f - 98) / 60 - 0.5f) * 2;
        EXPECT_TRUE(near(s.pixel(104, 128), scaled(c.expected, glow * glow), 4));
        EXPECT_TRUE(near(s.pixel(90, 128), BLACK)) << "beside the bar";
    }
    // The bottom LED is the texture's bottom row.
    Draw::clear({0, 0, 0});
    renderPoiColumn(rowTexture({BLUE, RED}), bar, 1000, 0, 1, 200, 0, false);
    kit::Surface s = render();
    EXPECT_TRUE(near(s.pixel(128, 10), BLUE));
    EXPECT_TRUE(near(s.pixel(128, 245), RED));
    // Multisampling averages the 20 columns of 20 ms, from every period they reach into.
    Draw::clear({0, 0, 0});
    renderPoiColumn(t, bar, 1000, 0, 2, 200, 0.5f, true);
    s = render();
    EXPECT_TRUE(near(s.pixel(128, 128), {128, 128, 0, 255}, 4));
}

TEST_F(PropRendererDraw, HoopCircleLightsTheLedsAroundTheRing) {
    // Two LEDs: the first half of the turn (clockwise from twelve) is the bottom row, the second the
    // top row. The ring lies between radius 0.805 and 0.85 of the half side: 103 to 108.8 pixels.
    const auto t = rowTexture({GREEN, RED});
    renderHoopCircle(t, WHOLE, 1000, 0, 1, 0, 2, false, 0.0527f);
    const kit::Surface s = render();
    EXPECT_TRUE(near(pixelAt(s, CENTRE, CENTRE, 90, 106), RED));
    EXPECT_TRUE(near(pixelAt(s, CENTRE, CENTRE, 270, 106), GREEN));
    const Pixel halo = pixelAt(s, CENTRE, CENTRE, 90, 0.9f * 128);
    EXPECT_GT(halo[0], 10);
    EXPECT_LT(halo[0], 100) << "the halo is fainter than the ring";
    EXPECT_TRUE(near(s.pixel(128, 128), BLACK));
    EXPECT_TRUE(near(pixelAt(s, CENTRE, CENTRE, 90, 60), BLACK));
}

TEST_F(PropRendererDraw, NothingIsDrawnWithoutAUsableTextureOrTiming) {
    const auto t = columnTexture({RED, RED});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    renderPoiRing(nullptr, WHOLE, 200, 0.5f, RPM, HALF_TURN_MICROS, 0, 2, 0, 0, 1, false, false, true, true);
    renderPoiRing(t, WHOLE, 200, 0.5f, 0, HALF_TURN_MICROS, 0, 2, 0, 0, 1, false, false, true, true);
    renderPoiRing(t, WHOLE, 200, 0.5f, nan, HALF_TURN_MICROS, 0, 2, 0, 0, 1, false, false, true, true);
    renderHoopAnimated(t, WHOLE, 200, 0.26f, RPM, HALF_TURN_MICROS, 0, 0, 0, 0, 1, false, false);
    renderPoiColumn(t, WHOLE, 0, 0, 2, 200, 0, false);
    renderHoopCircle(t, {10, 10, 10, 200}, 1000, 0, 2, 0, 200, false, 0.05f);
    EXPECT_EQ(litBounds(render()), kit::Area(256, 256, 0, 0));
}

TEST_F(PropRendererDraw, TheTextureKeepsItsSampling) {
    const auto t = columnTexture({RED, GREEN});
    renderPoiRing(t, WHOLE, 200, 0.5f, RPM, HALF_TURN_MICROS, 0, 2, 0, 0, 1, false, false, true, true);
    EXPECT_EQ(t->format().wrapS, kit::gl::Wrap::Repeat);
    EXPECT_EQ(t->format().wrapT, kit::gl::Wrap::Repeat);
    EXPECT_EQ(t->format().minFilter, kit::gl::TexFilter::Linear);
}

}  // namespace
}  // namespace bw::test
