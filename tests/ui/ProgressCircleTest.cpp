/*
 * Draws a ProgressCircle bound to an int percentage and samples the ring at fixed clock angles.
 * Each sample shows whether that part of the ring has the full colour or the empty colour. A
 * change in the bound value is reported by update through needsRedraw.
 */
#include "support/DrawTestSupport.h"

#include "ui/ProgressCircle.h"

#include <cmath>

namespace bw::test {
namespace {

using kit::Rect;

using ProgressCircleTest = DrawFixture;

// A 200-point circle centred in the 256-point buffer, ring from radius 86 to 100.
struct Ring {
    // Alignment 2 on both axes centres the 200-point circle, so it spans 28 to 228 in the 256
    // buffer.
    Ring(const int* value) {
        ProgressCircleOptions o;
        o.size = 200;
        o.horizontalAlign = 2;
        o.verticalAlign = 2;
        o.fullColor = {1, 0, 0};
        o.emptyColor = {0, 0, 1};
        circle = std::make_unique<ProgressCircle>(&area, &area, kit::vec2{0, 0}, value, o);
    }
    // The pixel on the ring at a clock angle (degrees clockwise from twelve).
    static kit::Surface::Pixel at(const kit::Surface& s, float degrees) {
        // Radius 93 falls inside the 86-to-100 ring. x grows with sine and y shrinks with cosine,
        // so 0 degrees is straight up and angles run clockwise.
        const float a = degrees * 3.14159265f / 180;
        return s.pixel(static_cast<int>(128 + 93 * std::sin(a)), static_cast<int>(128 - 93 * std::cos(a)));
    }
    Rect area{0, 0, 256, 256};
    std::unique_ptr<ProgressCircle> circle;
};

bool red(kit::Surface::Pixel p) {
    return p[0] > 200 && p[2] < 50;
}
bool blue(kit::Surface::Pixel p) {
    return p[2] > 200 && p[0] < 50;
}

TEST_F(ProgressCircleTest, FillsClockwiseFromTwelveByThePercentage) {
    int value = 25;
    Ring ring(&value);
    EXPECT_EQ(ring.circle->getBounds(), Rect(28, 28, 228, 228));
    // 25% fills up to 90 degrees, so only 45 is full. 60% fills up to 216, which covers 135 but
    // not 225.
    struct Case {
        int value;
        bool fullAt[4];  // at 45, 135, 225 and 315 degrees
    } cases[] = {
        {0, {false, false, false, false}},
        {25, {true, false, false, false}},
        {60, {true, true, false, false}},
        {100, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        value = c.value;
        // The buffer is cleared to black each time, so no earlier draw is left over.
        Draw::clear({0, 0, 0});
        ring.circle->draw();
        const kit::Surface s = render();
        for (int i = 0; i < 4; ++i) {
            const auto p = Ring::at(s, 45.0f + 90.0f * i);
            EXPECT_TRUE(c.fullAt[i] ? red(p) : blue(p)) << c.value << "% at " << 45 + 90 * i;
        }
        // (35, 35) is about 131 from the centre, beyond radius 100. (208, 128) is 80 out, inside
        // radius 86.
        EXPECT_FALSE(lit(s, 35, 35)) << "outside the ring";
        EXPECT_FALSE(lit(s, 128 + 80, 128)) << "inside the ring";
    }
}

TEST_F(ProgressCircleTest, ANegativeValueDrawsNothingAndChangesAreReported) {
    int value = -1;
    Ring ring(&value);
    ring.circle->draw();
    // An inverted empty area means no pixel was lit.
    EXPECT_EQ(litBounds(render()), kit::Area(256, 256, 0, 0));
    // The first update after construction reports a redraw, a second with no change does not, and
    // a new value does.
    ring.circle->update();
    EXPECT_TRUE(ring.circle->needsRedraw()) << "made dirty";
    ring.circle->update();
    EXPECT_FALSE(ring.circle->needsRedraw());
    value = 5;
    ring.circle->update();
    EXPECT_TRUE(ring.circle->needsRedraw());

    // The text sits in the middle of the circle.
    ring.circle->draw();
    const kit::Area a = litBounds(render());
    EXPECT_EQ(ProgressCircle::valueText(5), "5%");
    const kit::Surface s = render();
    bool textLit = false;
    // Some pixel near the middle of the centre row is lit, where the value text is drawn.
    for (int x = 100; x < 156 && !textLit; ++x) textLit = lit(s, x, 128);
    EXPECT_TRUE(textLit);
    EXPECT_GE(a.x1, 28);
}

}  // namespace
}  // namespace bw::test
