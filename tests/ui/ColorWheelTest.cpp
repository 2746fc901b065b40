#include "ui/ColorWheel.h"

#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"
#include "support/GlFixture.h"
#include "utils/ColorUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace bw {
namespace {

using test::mouseAt;

constexpr float PI = std::numbers::pi_v<float>;

// The wheel builds its shader program, so it needs a GL context.
class ColorWheelTest : public test::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        wheel =
            std::make_unique<ColorWheel>(&parent, &parent, kit::vec2{0, 0}, &color, ColorEditOptions{175});
    }

    // The pointer at a distance and screen angle (degrees, clockwise) from the centre.
    kit::MouseEvent at(float radius, float degrees, unsigned mods = 0) const {
        const kit::vec2 c = wheel->getCenter();
        const float a = degrees * PI / 180;
        return mouseAt(c.x + radius * std::cos(a), c.y + radius * std::sin(a), mods);
    }

    kit::Rect parent{0, 0, 256, 256};
    kit::Color color{1, 0, 0};
    std::unique_ptr<ColorWheel> wheel;
};

TEST_F(ColorWheelTest, GeometryFollowsTheSide) {
    EXPECT_FLOAT_EQ(wheel->getOuterRadius(), 87.5f);
    EXPECT_FLOAT_EQ(wheel->getInnerRadius(), 73.5f);
    EXPECT_FLOAT_EQ(wheel->getTriangleRadius(), 69.5f);
    EXPECT_EQ(wheel->getCenter(), kit::vec2(87.5f, 87.5f));
    // Red: hue 0, so the hue corner points right and the selector stands on it.
    EXPECT_NEAR(wheel->getSelectorPosition().x, 87.5f + 69.5f, 0.5f);
}

TEST_F(ColorWheelTest, PressAtTheCentrePicksSaturationAndValue) {
    auto down = mouseAt(87.5f, 87.5f);
    wheel->mouseDown(down);
    EXPECT_TRUE(wheel->isDraggingTriangle());
    EXPECT_FALSE(down.handled());
    // The centre is the triangle's centroid, offset by the pointer's whole-point rounding.
    EXPECT_NEAR(wheel->getValue(), 2.0f / 3, 0.01f);
    EXPECT_NEAR(wheel->getSaturation(), 0.5f, 0.01f);
    EXPECT_EQ(color, kit::Color(1, 0, 0));  // written in update, not at once
    wheel->update();
    EXPECT_EQ(color, utils::hsvToRgbSmooth(wheel->getHue(), wheel->getSaturation(), wheel->getValue()));
}

TEST_F(ColorWheelTest, RingHitsLieBetweenTheRadiiWithAPointOfSlack) {
    auto onRing = mouseAt(87.5f - 72.5f, 87.5f);  // radius r - 1, on the left
    wheel->mouseDown(onRing);
    EXPECT_TRUE(wheel->isDraggingRing());
    EXPECT_NEAR(wheel->getHue(), 0.5f, 0.01f);
    auto up = mouseAt(0, 0);
    wheel->mouseUp(up);

    const float before = wheel->getHue();
    auto beyond = at(89.6f, 225);  // R + 2, still inside the bounds
    wheel->mouseDown(beyond);
    EXPECT_FALSE(wheel->isDraggingRing());
    EXPECT_FALSE(wheel->isDraggingTriangle());
    EXPECT_EQ(wheel->getHue(), before);
}

TEST_F(ColorWheelTest, ShiftSnapsTheHueToTwelfths) {
    auto down = at(80, 0);
    wheel->mouseDown(down);
    ASSERT_TRUE(wheel->isDraggingRing());
    auto drag = at(80, 40);
    const kit::vec2 d = kit::vec2(drag.pos()) - wheel->getCenter();
    wheel->mouseDrag(drag);
    EXPECT_NEAR(wheel->getHue(), std::atan2(d.y, d.x) / (2 * PI), 1e-6f);
    EXPECT_FALSE(wheel->isDiscrete());

    auto snapped = at(80, 40, kit::mod::Shift);
    wheel->mouseDrag(snapped);
    EXPECT_FLOAT_EQ(wheel->getHue(), 1.0f / 12);
    EXPECT_FLOAT_EQ(wheel->getAngle(), 2 * PI / 12);
    EXPECT_TRUE(wheel->isDiscrete());

    // Near a full turn the snapped hue becomes 1, the same colour as 0.
    auto last = at(80, 359, kit::mod::Shift);
    wheel->mouseDrag(last);
    EXPECT_FLOAT_EQ(wheel->getHue(), 1);
}

TEST_F(ColorWheelTest, ShiftKeyShowsFlatHuesOnlyWhileDraggingTheRing) {
    kit::KeyEvent shiftDown(kit::key::LeftShift, 0, kit::mod::Shift);
    wheel->keyDown(shiftDown);
    EXPECT_FALSE(wheel->isDiscrete());
    auto down = at(80, 90);
    wheel->mouseDown(down);
    kit::KeyEvent again(kit::key::LeftShift, 0, kit::mod::Shift);
    wheel->keyDown(again);
    EXPECT_TRUE(wheel->isDiscrete());
    kit::KeyEvent shiftUp(kit::key::LeftShift, 0, 0);
    wheel->keyUp(shiftUp);
    EXPECT_FALSE(wheel->isDiscrete());
}

TEST_F(ColorWheelTest, DraggingOutsideTheTriangleClampsToItsBorder) {
    auto down = mouseAt(87.5f, 87.5f);
    wheel->mouseDown(down);
    // Far left of the white-black edge: no saturation left, value between the corners.
    auto left = mouseAt(-100, 87.5f);
    wheel->mouseDrag(left);
    EXPECT_FLOAT_EQ(wheel->getSaturation(), 0.0001f);
    EXPECT_NEAR(wheel->getValue(), 0.5f, 0.01f);
    // Far beyond the black corner: both at their floor.
    auto black = at(400, 240);
    wheel->mouseDrag(black);
    EXPECT_FLOAT_EQ(wheel->getSaturation(), 0.0001f);
    EXPECT_FLOAT_EQ(wheel->getValue(), 0.0001f);
    EXPECT_TRUE(wheel->isDraggingTriangle());
}

TEST_F(ColorWheelTest, FollowsOutsideChangesButNotItsOwnWrites) {
    // The wheel's own grey keeps the hue it was picked with.
    auto down = mouseAt(87.5f, 87.5f);
    wheel->mouseDown(down);
    auto left = mouseAt(-100, 87.5f);
    wheel->mouseDrag(left);
    wheel->update();
    EXPECT_EQ(wheel->getHue(), 0);
    auto up = mouseAt(0, 0);
    wheel->mouseUp(up);

    color = {0, 0, 1};
    wheel->update();
    EXPECT_NEAR(wheel->getHue(), 2.0f / 3, 0.01f);
    const kit::vec2 hueCorner = wheel->getRotatedCorners()[0] - wheel->getCenter();
    EXPECT_NEAR(std::atan2(hueCorner.y, hueCorner.x), 2 * PI * wheel->getHue() - 2 * PI, 0.01f);
    EXPECT_NEAR(glm::length(wheel->getSelectorPosition() - wheel->getRotatedCorners()[0]), 0, 0.5f);
}

using ColorWheelPixelTest = test::DrawFixture;

TEST_F(ColorWheelPixelTest, RingHueRunsClockwiseAndTheTriangleIsDrawn) {
    kit::Rect parent{0, 0, 256, 256};
    kit::Color color{1, 0, 0};
    ColorWheel wheel(&parent, &parent, {0, 0}, &color, ColorEditOptions{175});
    wheel.draw();
    const kit::Surface s = render();
    const auto below = s.pixel(87, 167);  // a quarter turn clockwise: (0.5, 1, 0)
    EXPECT_NEAR(below[0], 128, 20);
    EXPECT_GT(below[1], 230);
    EXPECT_LT(below[2], 30);
    const auto left = s.pixel(8, 87);  // half a turn: cyan
    EXPECT_LT(left[0], 30);
    EXPECT_GT(left[1], 230);
    EXPECT_GT(left[2], 230);
    const auto centre = s.pixel(87, 87);
    EXPECT_GT(centre[0], centre[1] + 50);
    const auto corner = s.pixel(3, 3);  // outside the ring
    EXPECT_LT(corner[0] + corner[1] + corner[2], 10);
}

}  // namespace
}  // namespace bw
