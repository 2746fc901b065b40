/*
 * Checks a mouse event type that can carry a second, transformed position beside its own.
 * getMousePos reads the transformed position when one was set and the event's own position
 * otherwise. isPlainMouseEvent tells a base event from an extended one even when no transformed
 * position is set.
 */
#include "utils/ExtendedMouseEvent.h"

#include <gtest/gtest.h>

namespace bw::utils {
namespace {

TEST(ExtendedMouseEvent, ReceiversReadTheTransformedPositionWhenPresent) {
    const kit::MouseEvent plain(kit::Button::Left, {3, 4}, kit::mod::Shift);
    ExtendedMouseEvent clamped(kit::Button::Left, {10, 20}, kit::mod::Shift);
    ExtendedMouseEvent moved = clamped;
    moved.setTransformedPos({-7, 900});

    const std::tuple<const kit::MouseEvent*, kit::vec2, bool> cases[] = {
        {&plain, {3, 4}, true},
        {&clamped, {10, 20}, false},
        {&moved, {-7, 900}, false},
    };
    for (const auto& [event, pos, isPlain] : cases) {
        EXPECT_EQ(getMousePos(*event), pos);
        // Only the base event counts as plain; the extended event without a transformed position
        // still reports its own position.
        EXPECT_EQ(isPlainMouseEvent(*event), isPlain);
    }
    EXPECT_TRUE(moved.hasTransformedPos);
    EXPECT_EQ(moved.pos(), kit::ivec2(10, 20));  // its own position stays
    EXPECT_TRUE(moved.shift());
}

TEST(ExtendedMouseEvent, StartsEmpty) {
    const ExtendedMouseEvent e;
    EXPECT_FALSE(e.hasTransformedPos);
    EXPECT_EQ(e.transformedPos, kit::ivec2(0, 0));
    EXPECT_EQ(e.pos(), kit::ivec2(0, 0));
    EXPECT_FALSE(e.handled());
    EXPECT_EQ(e.mods(), 0u);
    EXPECT_EQ(e.button(), kit::Button::None);
    EXPECT_EQ(e.wheel(), 0.0f);

    // An extended event built from a base event keeps its button and position.
    const ExtendedMouseEvent copy(kit::MouseEvent(kit::Button::Right, {5, 6}, 0, 1.5f));
    EXPECT_EQ(getMousePos(copy), kit::vec2(5, 6));
    EXPECT_TRUE(copy.isRight());
}

}  // namespace
}  // namespace bw::utils
