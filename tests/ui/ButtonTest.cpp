/*
 * Tests a button's press, release, hover, tooltip, status-text and text-layout rules. Each test
 * builds buttons inside a 300 × 250 parent whose top-left is (100, 50), so a button at offset {0,
 * 0} covers (100, 50, 160, 70). SetUp and TearDown empty the global action queue and swap the
 * tooltip sink for a lambda that records every offered tooltip with its rect, so requests made by
 * one test never reach another. Buttons are built with one of three action kinds: an action id
 * pushed onto the queue, a plain callback, or a callback given a bound id.
 */
#include "support/WidgetTestSupport.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "support/Actions.h"
#include "ui/Button.h"
#include "ui/TooltipRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw::test {
namespace {

using kit::ColorA;
using kit::Rect;

// Expected background colours for the normal, hovered and pressed looks.
const ColorA NORMAL{0.159f, 0.159f, 0.159f, 1};
const ColorA HOVER{0.2421f, 0.2421f, 0.2578f, 1};
const ColorA PRESSED{0, 0.4765f, 0.7968f, 1};
constexpr unsigned LEFT = kit::mod::Left;
constexpr unsigned RIGHT = kit::mod::Right;

struct ButtonTest : ::testing::Test {
    void SetUp() override {
        clearActions();
        TooltipRequest::setSink([this](const std::string& t, const Rect& r) { tooltips.push_back({t, r}); });
    }
    void TearDown() override {
        clearActions();
        TooltipRequest::setSink({});
    }

    Rect parent{100, 50, 400, 300};
    std::vector<std::pair<std::string, Rect>> tooltips;
};

// The button at (100, 50) is 60 × 20: (100, 50, 160, 70).

TEST_F(ButtonTest, PressesThatRunNothingLeaveTheEventUnmarked) {
    // Each case is one reason a press must do nothing: wrong button, already handled, inert flag
    // set, hidden, or outside the bounds.
    struct Case {
        const char* what;
        kit::MouseEvent event;
        bool handledBefore = false;
        bool inert = false;
        bool hidden = false;
    } cases[] = {
        {"right button", mouseAt(120, 60, RIGHT)},
        {"already handled", mouseAt(120, 60, LEFT), true},
        {"bound flag set", mouseAt(120, 60, LEFT), false, true},
        {"hidden", mouseAt(120, 60, LEFT), false, false, true},
        {"outside", mouseAt(161, 60, LEFT)},
    };
    for (Case& c : cases) {
        int runs = 0;
        // The button reads the flag through a pointer, so the copy must stay alive for the
        // button's lifetime.
        bool inert = c.inert;
        Button b(
            &parent, &parent, [&] { ++runs; }, {0, 0}, &inert, ButtonOptions());
        if (c.hidden) b.hide();
        // Presetting handled checks that the button leaves an already set flag as it found it.
        c.event.setHandled(c.handledBefore);
        b.mouseDown(c.event);
        EXPECT_EQ(runs, 0) << c.what;
        EXPECT_EQ(c.event.handled(), c.handledBefore) << c.what;
        EXPECT_FALSE(b.isPressed()) << c.what;
    }
}

TEST_F(ButtonTest, LeftPressRunsEachKindOfActionOnceOnThePress) {
    int calls = 0;
    int gotId = -1;
    Button pusher(&parent, &parent, 57, {0, 0}, ButtonOptions());
    Button caller(
        &parent, &parent, [&] { ++calls; }, {0, 30}, ButtonOptions());
    Button idCaller(
        &parent, &parent, [&](int id) { gotId = id; }, 9, {0, 60}, ButtonOptions());

    // Each press lands on an edge: y 50 and 80 are the top edges of the first two buttons and 130
    // is the bottom edge of the third (110 to 130), so all edges count as inside.
    auto press = [](Button& b, float y) {
        kit::MouseEvent e = mouseAt(100, y, LEFT);  // the left edge counts as inside
        b.mouseDown(e);
        EXPECT_TRUE(e.handled());
        EXPECT_EQ(b.getCurrentBackground(), PRESSED);
    };
    press(pusher, 50);
    press(caller, 80);
    press(idCaller, 130);
    // The id button pushed 57 onto the global action queue instead of calling anything.
    EXPECT_TRUE(takeAction(57));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotId, 9);

    // An empty callback is no action at all (and pushes no id).
    Button empty(&parent, &parent, Button::Callback{}, {0, 0}, ButtonOptions());
    kit::MouseEvent e = mouseAt(110, 60, LEFT);
    empty.mouseDown(e);
    EXPECT_TRUE(globActionQueue.empty());
}

TEST_F(ButtonTest, ReleaseAfterMovingOutRestoresTheNormalLook) {
    int runs = 0;
    Button b(
        &parent, &parent, [&] { ++runs; }, {0, 0}, ButtonOptions());
    kit::MouseEvent move = mouseAt(110, 60);
    b.mouseMove(move);
    EXPECT_EQ(b.getCurrentBackground(), HOVER);
    kit::MouseEvent down = mouseAt(110, 60, LEFT);
    b.mouseDown(down);
    // The action runs on the press itself, not on the release.
    EXPECT_EQ(runs, 1);
    kit::MouseEvent out = mouseAt(300, 200, LEFT);
    b.mouseMove(out);
    kit::MouseEvent up = mouseAt(300, 200);
    b.mouseUp(up);
    EXPECT_EQ(b.getCurrentBackground(), NORMAL);
    EXPECT_FALSE(b.isPressed());
    // Releasing outside after dragging out runs nothing more.
    EXPECT_EQ(runs, 1);

    // A release inside shows the hover colour again.
    kit::MouseEvent moveAgain = mouseAt(110, 60);
    b.mouseMove(moveAgain);
    kit::MouseEvent downAgain = mouseAt(110, 60, LEFT);
    b.mouseDown(downAgain);
    kit::MouseEvent upInside = mouseAt(110, 60);
    b.mouseUp(upInside);
    EXPECT_EQ(b.getCurrentBackground(), HOVER);
}

TEST_F(ButtonTest, HoverOffersTheTooltipAndWritesTheStatusTextUntilLeftOrHidden) {
    bool inert = true;
    std::string status;
    Button b(
        &parent, &parent, [] {}, {0, 0}, &inert, ButtonOptions().setTooltip("Save"));
    b.setHoverText(&status, "Saves the project");
    // Entering the button is expected to reset the cursor id to -1.
    globCursorId = 3;

    kit::MouseEvent enter = mouseAt(110, 60);
    b.mouseMove(enter);
    EXPECT_TRUE(enter.handled());
    ASSERT_EQ(tooltips.size(), 1u);
    EXPECT_EQ(tooltips[0], (std::pair<std::string, Rect>{"Save", {100, 50, 160, 70}}));
    EXPECT_EQ(globCursorId, -1);
    EXPECT_EQ(status, "Saves the project");
    // Hover still reacts while inert, but the background stays normal.
    EXPECT_EQ(b.getCurrentBackground(), NORMAL) << "an inert button keeps its normal background";

    kit::MouseEvent within = mouseAt(120, 65);
    b.mouseMove(within);
    EXPECT_TRUE(within.handled());
    EXPECT_EQ(tooltips.size(), 1u) << "only entering offers the tooltip";

    kit::MouseEvent leave = mouseAt(200, 65);
    b.mouseMove(leave);
    // Leaving leaves the event unhandled so other widgets can take it, and clears the status text.
    EXPECT_FALSE(leave.handled());
    EXPECT_EQ(status, "");

    kit::MouseEvent enterAgain = mouseAt(110, 60);
    b.mouseMove(enterAgain);
    EXPECT_EQ(status, "Saves the project");
    b.hide();
    // Hiding clears the status text written on hover and disables the button.
    EXPECT_EQ(status, "");
    EXPECT_FALSE(b.isEnabled());
}

TEST_F(ButtonTest, UpdateGreysTheTextWhileInertAndReportsTheChangeOnce) {
    bool inert = false;
    Button b(
        &parent, &parent, [] {}, {0, 0}, &inert, ButtonOptions().setText("OK"));
    // The first update takes the current inert state; the read of needsRedraw then clears the flag
    // before the change.
    b.update();
    b.needsRedraw();
    inert = true;
    b.update();
    EXPECT_EQ(b.getCurrentTextColor(), ColorA(0.442f, 0.442f, 0.458f, 1));
    EXPECT_TRUE(b.needsRedraw());
    b.update();
    // A second update with the same state asks for no redraw, so the change is reported once.
    EXPECT_FALSE(b.needsRedraw());
}

TEST_F(ButtonTest, TextIsPlacedByTheTextAlignment) {
    const std::string text = "Apply";
    const kit::vec2 t = Draw::measureText(text, 13);
    // The baseline centres the text height in the 20-high button and lifts it by 3: y = 50 + (20 −
    // t.y) / 2 + t.y − 3.
    const float y = 50 + (20 - t.y) * 0.5f + t.y - 3;
    struct Case {
        int align;
        float x;
    } cases[] = {{0, 108}, {1, 160 - t.x - 8}, {2, 100 + (60 - t.x) * 0.5f}};
    for (const Case& c : cases) {
        Button b(&parent, &parent, 1, {0, 0}, ButtonOptions().setText(text).setTextAlign(c.align));
        EXPECT_FLOAT_EQ(b.getTextPosition().x, c.x) << c.align;
        EXPECT_FLOAT_EQ(b.getTextPosition().y, y) << c.align;
    }
}

}  // namespace
}  // namespace bw::test
