/*
 * Checks that stateColor returns the disabled colour whenever the drawable is disabled, whether
 * hovered or not, the hover colour only when enabled and hovered, and the plain colour otherwise,
 * each with alpha 1.
 */
#include "ui/DrawableBase.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

TEST(DrawableBaseTest, StateColourPrefersDisabledOverHovered) {
    DrawableBase d;
    EXPECT_EQ(d.getWidth(), 0);
    d.setColor({0.1f, 0.2f, 0.3f});
    d.setHoverColor({0.4f, 0.5f, 0.6f});
    d.setDisabledColor({0.7f, 0.8f, 0.9f});
    struct Case {
        bool enabled, hovered;
        kit::ColorA expected;
    } cases[] = {
        {true, false, {0.1f, 0.2f, 0.3f, 1}},
        {true, true, {0.4f, 0.5f, 0.6f, 1}},
        {false, false, {0.7f, 0.8f, 0.9f, 1}},
        {false, true, {0.7f, 0.8f, 0.9f, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(d.stateColor(c.enabled, c.hovered), c.expected);
}

}  // namespace
}  // namespace bw::test
