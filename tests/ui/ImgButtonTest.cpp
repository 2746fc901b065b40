/*
 * Drives the image buttons through mouse events and draw calls. Recording icons stand in for
 * pictures, so each test can read back the rectangle, colour and states every draw passed.
 * ImgButton queues its action id on a left press, ImgToggle flips a bound bool, and ImgSwitch
 * steps a bound int through its icon list.
 */
#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"

#include "core/ActionQueue.h"
#include "support/Actions.h"
#include "ui/ImgButton.h"
#include "ui/ImgSwitch.h"
#include "ui/ImgToggle.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace bw::test {
namespace {

using kit::Rect;

// Remembers how its owner drew it.
struct RecordingDrawable : DrawableBase {
    // Stores normalColor as it stands at draw time, so a test can check the colour the button left
    // on the icon.
    void draw(const Rect& rect, bool enabled, bool hovered) override {
        draws.push_back({rect, enabled, hovered, normalColor});
    }
    struct Call {
        Rect rect;
        bool enabled, hovered;
        kit::Color color;
    };
    std::vector<Call> draws;
};

// Drawn into the fixture's buffer, so that no quad is left pending for a later test.
struct ImgButtonTest : DrawFixture {
    // Clears the action queue so that an action queued by a press does not reach a later test.
    void TearDown() override {
        clearActions();
        DrawFixture::TearDown();
    }
    Rect parent{10, 20, 300, 200};
    // A 24 x 24 button whose icon is inset 3 across and 2 down on each side.
    ButtonOptions options = ButtonOptions().setSize({24, 24}).setPadding({3, 2}).setTextColor({1, 0, 0, 1});
};

TEST_F(ImgButtonTest, DrawsTheIconInsetByThePaddingInTheTextColourWithItsStates) {
    auto icon = std::make_shared<RecordingDrawable>();
    ImgButton b(&parent, &parent, 4, {5, 5}, icon, options);  // bounds (15, 25, 39, 49)
    // The image rect is local: 24 - 3 = 21 and 24 - 2 = 22. When drawn, it is shifted by the
    // bounds' corner (15, 25) to (18, 27, 36, 47).
    EXPECT_EQ(b.getImageRect(), Rect(3, 2, 21, 22));
    b.draw();
    // This point is inside the bounds (15, 25, 39, 49), so the next draw is hovered.
    kit::MouseEvent in = mouseAt(20, 30);
    b.mouseMove(in);
    b.draw();
    b.setEnabled(false);
    b.draw();
    ASSERT_EQ(icon->draws.size(), 3u);
    EXPECT_EQ(icon->draws[0].rect, Rect(18, 27, 36, 47));
    EXPECT_EQ(icon->draws[0].color, kit::Color(1, 0, 0));
    EXPECT_FALSE(icon->draws[0].hovered);
    EXPECT_TRUE(icon->draws[1].hovered);
    EXPECT_FALSE(icon->draws[2].enabled);

    // The button is re-enabled first, because only an enabled button is expected to queue id 4 on
    // a press.
    kit::MouseEvent press = mouseAt(20, 30, kit::mod::Left);
    b.setEnabled(true);
    b.mouseDown(press);
    EXPECT_TRUE(takeAction(4));
}

TEST_F(ImgButtonTest, ToggleFlipsTheBoundBoolAndShowsTheMatchingIcon) {
    auto on = std::make_shared<RecordingDrawable>();
    auto off = std::make_shared<RecordingDrawable>();
    bool value = false;
    ImgToggle t(&parent, &parent, &value, {0, 0}, on, off, options);
    t.draw();
    // At (0, 0) the toggle spans (10, 20, 34, 44), so (12, 22) is inside it.
    kit::MouseEvent press = mouseAt(12, 22, kit::mod::Left);
    t.mouseDown(press);
    EXPECT_TRUE(value);
    EXPECT_TRUE(press.handled());
    t.draw();
    // The first draw showed the off icon for false and the second the on icon for true, once each.
    EXPECT_EQ(off->draws.size(), 1u);
    EXPECT_EQ(on->draws.size(), 1u);
    // Unlike ImgButton, the toggle queues nothing.
    EXPECT_TRUE(globActionQueue.empty());
}

TEST_F(ImgButtonTest, SwitchStepsThroughItsIconsAndWrapsAround) {
    std::vector<std::shared_ptr<RecordingDrawable>> icons;
    std::vector<DrawableRef> list;
    for (int i = 0; i < 3; ++i) {
        icons.push_back(std::make_shared<RecordingDrawable>());
        list.push_back(icons.back());
    }
    int value = 2;
    ImgSwitch s(&parent, &parent, &value, list, {0, 0}, options);
    s.draw();
    EXPECT_EQ(icons[2]->draws.size(), 1u);
    auto press = [&s] {
        kit::MouseEvent e = mouseAt(12, 22, kit::mod::Left);
        s.mouseDown(e);
    };
    // From 2 the press wraps to 0, and the next press goes to 1.
    press();
    EXPECT_EQ(value, 0);
    press();
    EXPECT_EQ(value, 1);

    // A value the owner set out of range draws nothing and comes back into range on the next press.
    value = 7;
    s.draw();
    for (const auto& icon : icons) EXPECT_LE(icon->draws.size(), 1u);
    press();
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 3);
    // nextValue wraps -1 to 0, and a count of zero gives 0.
    EXPECT_EQ(ImgSwitch::nextValue(-1, 3), 0);
    EXPECT_EQ(ImgSwitch::nextValue(4, 0), 0);
}

TEST_F(ImgButtonTest, AnEmptySwitchOrIconIsHarmless) {
    int value = 0;
    ImgSwitch s(&parent, &parent, &value, {}, {0, 0}, options);
    kit::MouseEvent press = mouseAt(12, 22, kit::mod::Left);
    // With no icons, a press must leave the value at 0 and a draw must not fail.
    s.mouseDown(press);
    s.draw();
    EXPECT_EQ(value, 0);
    // A null icon reference must be drawable too.
    ImgButton b(&parent, &parent, 4, {0, 0}, DrawableRef{}, options);
    b.draw();
}

}  // namespace
}  // namespace bw::test
