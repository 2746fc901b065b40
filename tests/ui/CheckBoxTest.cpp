/*
 * Tests a checkbox's size and layout for each box alignment, its press rules on the text and the
 * box, its redraw on outside changes, and its tooltip offers. The fixture sets the label "Loop",
 * measures it at size 13, and builds checkboxes bound to a shared bool. Every checkbox gets a
 * listener that records the value it reports, so tests can check how often the listener fires and
 * with which value.
 */
#include "support/WidgetTestSupport.h"

#include "ui/CheckBox.h"
#include "ui/TooltipRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::test {
namespace {

using kit::Rect;

struct CheckBoxTest : ::testing::Test {
    void SetUp() override {
        options.label = "Loop";
        // The label width is measured with the same text size the checkbox uses, so expected
        // widths follow whatever font is loaded.
        labelWidth = Draw::measureText(options.label, 13).x;
    }
    // Restores the default tooltip sink that the tooltip test replaces.
    void TearDown() override { TooltipRequest::setSink({}); }

    std::unique_ptr<CheckBox> make(int boxAlign) {
        options.boxAlign = boxAlign;
        auto c = std::make_unique<CheckBox>(&parent, &parent, kit::vec2{0, 0}, &value, options);
        c->addListener([this](kit::MouseEvent, bool v) { heard.push_back(v); });
        return c;
    }

    Rect parent{100, 40, 400, 200};
    CheckBoxOptions options;
    float labelWidth = 0;
    bool value = false;
    std::vector<bool> heard;
};

TEST_F(CheckBoxTest, SizeAndPlacesOfBoxAndTextFollowTheBoxAlignment) {
    auto right = make(1);
    // Width is label, an 8-wide gap and the 16-wide box.
    EXPECT_FLOAT_EQ(right->getWidth(), labelWidth + 8 + 16);
    EXPECT_FLOAT_EQ(right->getHeight(), 16);
    const float x2 = right->getBounds().x2;
    // With alignment 1 the box takes the rightmost 16 pixels.
    EXPECT_EQ(right->getBox().getBounds(), Rect(x2 - 16, 40, x2, 56));
    EXPECT_EQ(right->getTextPosition(), kit::vec2(100, 52));

    auto left = make(0);
    EXPECT_EQ(left->getBox().getBounds(), Rect(100, 40, 116, 56));
    EXPECT_FLOAT_EQ(left->getTextPosition().x + labelWidth, left->getBounds().x2);
    // The image rect is inset by 2 on every side of the 16 × 16 box and is given relative to the
    // box.
    EXPECT_EQ(left->getBox().getImageRect(), Rect(2, 2, 14, 14));
}

TEST_F(CheckBoxTest, PressesOnTextAndBoxFlipByTheirRulesAndAlwaysNotify) {
    auto c = make(1);  // text at the left, box at (x2 - 16 .. x2)
    // x2 − 8 is the middle of the box.
    const float boxX = c->getBounds().x2 - 8;
    struct Case {
        const char* what;
        float x;
        unsigned mods;
        bool flips;
        // Only a left press on the box marks the event handled; presses on the text flip the value
        // with either button but leave the event for others.
        bool marksHandled;
    } cases[] = {
        {"right press on the text", 105, kit::mod::Right, true, false},
        {"left press on the text", 105, kit::mod::Left, true, false},
        {"right press on the box", boxX, kit::mod::Right, false, false},
        {"left press on the box", boxX, kit::mod::Left, true, true},
    };
    for (const Case& k : cases) {
        heard.clear();
        const bool before = value;
        kit::MouseEvent e = mouseAt(k.x, 48, k.mods);
        c->mouseDown(e);
        EXPECT_EQ(value, k.flips ? !before : before) << k.what;
        EXPECT_EQ(e.handled(), k.marksHandled) << k.what;
        // The listener fires once per press, even for the right press on the box that leaves the
        // value as it was.
        EXPECT_EQ(heard, std::vector<bool>{value}) << k.what;
        kit::MouseEvent up = mouseAt(k.x, 48);
        // The release ends the press so the next case starts from an idle checkbox.
        c->mouseUp(up);
    }
    heard.clear();
    kit::MouseEvent outside = mouseAt(99, 48, kit::mod::Left);
    c->mouseDown(outside);
    EXPECT_TRUE(heard.empty());
}

TEST_F(CheckBoxTest, AnOutsideChangeRedrawsOnTheNextFrameWithoutNotifying) {
    auto c = make(1);
    c->update();
    // This read clears any redraw flag set by construction or the first update.
    c->needsRedraw();
    EXPECT_FALSE(c->needsRedraw());
    value = true;
    EXPECT_FALSE(c->needsRedraw()) << "seen only at the next update";
    c->update();
    EXPECT_TRUE(c->needsRedraw());
    EXPECT_TRUE(heard.empty());
}

TEST_F(CheckBoxTest, OffersItsTooltipOnEveryMoveOverIt) {
    std::vector<Rect> offers;
    TooltipRequest::setSink([&](const std::string& t, const Rect& r) {
        EXPECT_EQ(t, "Repeat the show");
        offers.push_back(r);
    });
    options.tooltip = "Repeat the show";
    auto c = make(1);
    for (float x : {105.0f, 106.0f}) {
        kit::MouseEvent e = mouseAt(x, 48);
        c->mouseMove(e);
    }
    // Unlike a button, the checkbox offers its tooltip on every move over it, not only on
    // entering.
    EXPECT_EQ(offers, std::vector<Rect>(2, c->getBounds()));
}

}  // namespace
}  // namespace bw::test
