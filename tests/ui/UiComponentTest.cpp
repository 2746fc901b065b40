/*
 * Checks how a UI component places itself in its parent rectangle from its horizontal and vertical
 * alignment, its offset and its size, and how it reports visibility and redraw needs. The
 * component keeps pointers to the parent and clip rectangles. Tests therefore change those
 * rectangles in place, then call a setter to make the component recompute. needsRedraw both
 * reports and clears the dirty flag, so every check that reads it also consumes it.
 */
#include "support/WidgetTestSupport.h"

#include "ui/Content.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

TEST(UiComponentTest, PlacesByAlignmentAndOffset) {
    struct Case {
        Rect parent;
        vec2 size;
        vec2 offset;
        int h, v;
        vec2 expected;
    } cases[] = {
        {{100, 0, 300, 50}, {40, 10}, {10, 0}, ALIGN_RIGHT, ALIGN_TOP, {250, 0}},
        {{0, 0, 24, 24}, {13, 13}, {0, 0}, ALIGN_CENTER, ALIGN_MIDDLE, {5.5f, 5}},  // only y is floored
        {{0, 10, 100, 110}, {20, 30}, {5, 7}, ALIGN_LEFT, ALIGN_BOTTOM, {5, 73}},
        {{0, 0, 100, 100}, {10, 10}, {3, -4}, ALIGN_CENTER, ALIGN_MIDDLE, {48, 41}},
    };
    // Right and bottom alignment subtract the offset from the far edge, while centre and middle
    // add it to the centred spot. The first case gives 300 - 40 - 10 = 250 and the third 110 - 30
    // - 7 = 73. The fourth gives (100 - 10) / 2 + 3 = 48 and 45 - 4 = 41.
    for (const Case& c : cases) {
        ProbeComponent p(&c.parent, &c.parent, c.offset, c.size);
        p.setHorizontalAlign(c.h);
        p.setVerticalAlign(c.v);
        EXPECT_EQ(p.getPosition(), c.expected) << c.h << "/" << c.v;
        // The bounds are the position plus the size, so they move with every recomputation.
        EXPECT_EQ(p.getBounds(), Rect(c.expected, c.expected + c.size));
    }
}

TEST(UiComponentTest, UnknownAlignmentKeepsThatCoordinateAndSettersApplyAtOnce) {
    Rect parent{0, 0, 100, 100};
    ProbeComponent p(&parent, &parent, {10, 20}, {5, 5});
    EXPECT_EQ(p.getPosition(), vec2(10, 20));
    p.setHorizontalAlign(7);
    p.setOffset({50, 30});
    EXPECT_EQ(p.getPosition(), vec2(10, 30));  // x untouched by alignment 7, y follows the new offset

    parent = {200, 0, 300, 100};  // the parent moves; the child follows only on resize
    EXPECT_EQ(p.getPosition().y, 30);
    // A setter recomputes against the parent as it is now, so bottom alignment uses the moved
    // parent: 100 - 5 - 30 = 65. x stays 10 because alignment 7 still leaves it alone.
    p.setVerticalAlign(ALIGN_BOTTOM);
    EXPECT_EQ(p.getPosition(), vec2(10, 65));
}

TEST(UiComponentTest, HidingDisablesAndVisibilityCountsTouchingEdges) {
    Rect clip{0, 0, 100, 100};
    ProbeComponent p(&clip, &clip, {100, 100}, {10, 10});  // top-left corner on the clip's corner
    EXPECT_TRUE(p.isVisible());
    p.setOffset({101, 0});
    EXPECT_FALSE(p.isVisible());
    p.setOffset({-10, -10});  // bottom-right corner on the clip's top-left corner
    EXPECT_TRUE(p.isVisible());

    EXPECT_TRUE(p.needsRedraw());  // dirty from construction
    p.show();                      // already shown: nothing changes
    // False because the needsRedraw call above already cleared the flag, and a call that changes
    // nothing does not set it again.
    EXPECT_FALSE(p.needsRedraw());

    // Hiding also disables the component and marks it dirty once; repeating it sets nothing.
    p.hide();
    EXPECT_TRUE(p.isHidden());
    EXPECT_FALSE(p.isEnabled());
    EXPECT_FALSE(p.isVisible());
    EXPECT_TRUE(p.needsRedraw());
    p.hide();
    EXPECT_FALSE(p.needsRedraw());

    p.show();
    EXPECT_TRUE(p.isEnabled());
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(p.needsRedraw());
}

TEST(UiComponentTest, AnyNeedsRedrawClearsEveryFlag) {
    Rect r{0, 0, 10, 10};
    std::vector<std::shared_ptr<UiComponent>> list;
    // All three share one rectangle as parent and clip and start dirty from construction.
    for (int i = 0; i < 3; ++i) list.push_back(std::make_shared<ProbeComponent>(&r, &r, vec2{}, vec2{1, 1}));
    list[1]->needsRedraw();
    list[2]->needsRedraw();  // only the first stays dirty
    // True because the first is still dirty; afterwards no flag in the list is set, so a second
    // call reports false.
    EXPECT_TRUE(UiComponent::anyNeedsRedraw(list));
    for (const auto& c : list) EXPECT_FALSE(c->isDirty());
    EXPECT_FALSE(UiComponent::anyNeedsRedraw(list));
}

}  // namespace
}  // namespace bw::test
