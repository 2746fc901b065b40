/*
 * Computes and fills the submenu arrow. triangle() places an equilateral triangle of side 8 so
 * that its apex lies 4 points from the rectangle's centre along the pointing axis. draw() picks
 * the colour from the flags and fills that triangle.
 */
#include "ui/SubmenuIndicator.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include <cmath>

namespace bw {

namespace {
// The height of an equilateral triangle of side 8.
const float TRIANGLE_HEIGHT = std::sqrt(48.0f);
}  // namespace

SubmenuIndicator::SubmenuIndicator(int orient) : orientation(orient) {
    BW_ASSERT_MAIN_THREAD();
}

std::array<kit::vec2, 3> SubmenuIndicator::triangle(const kit::Rect& rect) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 c = rect.center();
    const float h = TRIANGLE_HEIGHT;
    // Down: apex at centre.y + 4, base h (about 6.93) back along y. Right: the same along x.
    if (orientation == POINTS_DOWN)
        return {kit::vec2{c.x, c.y + 4}, kit::vec2{c.x + 4, c.y + 4 - h}, kit::vec2{c.x - 4, c.y + 4 - h}};
    return {kit::vec2{c.x + 4, c.y}, kit::vec2{c.x + 4 - h, c.y + 4}, kit::vec2{c.x + 4 - h, c.y - 4}};
}

void SubmenuIndicator::draw(const kit::Rect& rect, bool enabled, bool hovered) {
    BW_ASSERT_MAIN_THREAD();
    kit::ColorA color{0.442f, 0.442f, 0.458f, 1};
    if (!enabled)
        color = {0.3f, 0.3f, 0.3f, 1};
    else if (hovered)
        color = {1, 1, 1, 1};
    const auto t = triangle(rect);
    Draw::fillTriangle(t[0], t[1], t[2], color);
}

}  // namespace bw
