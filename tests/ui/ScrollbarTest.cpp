/*
 * Tests Scrollbar geometry and input against a 300 by 400 view over content 1000 high, with the
 * bar writing into a shared offset. setup binds the content rect, view rect and offset by pointer
 * and lays the bar out; after changing any of them a test calls layout, or a scroll call that lays
 * the bar out again. Wheel and button scrolls set a target that update approaches each frame;
 * track presses, drags and setOffset move the offset at once. globCursorId is a global that the
 * bar checks before taking a press or a drag, so the fixture resets it around every test.
 */
#include "support/WidgetTestSupport.h"

#include "core/Globals.h"
#include "ui/Scrollbar.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;
namespace mod = kit::mod;

// A vertical bar beside a view 400 high over a content 1000 high.
struct ScrollbarTest : ::testing::Test {
    void SetUp() override {
        globCursorId = -1;
        bar.vertical = true;
        bar.shown = true;
        // setup lays the bar out immediately, so the geometry can be checked straight after it.
        bar.setup(&content, &view, &offset);
    }
    void TearDown() override { globCursorId = -1; }

    // Runs frames until the animation stops (at most `limit`); returns how many ran.
    int settle(int limit = 100) {
        int frames = 0;
        // The limit keeps a test from looping forever if an animation never ends.
        while (bar.animating && frames < limit) {
            bar.update();
            ++frames;
        }
        return frames;
    }

    Rect content{0, 0, 300, 1000};
    Rect view{0, 0, 300, 400};
    vec2 offset{0, 0};
    Scrollbar bar;
};

TEST_F(ScrollbarTest, ThumbShowsTheVisibleShare) {
    // The bar is 16 wide, right of the view; the track is 400 minus two 16-pixel buttons, 368. The
    // thumb gets 400/1000 of that, 147.2, leaving 220.8 free.
    EXPECT_EQ(bar.barRect, Rect(300, 0, 316, 400));
    EXPECT_EQ(bar.backButtonRect, Rect(300, 0, 316, 16));
    EXPECT_EQ(bar.forwardButtonRect, Rect(300, 384, 316, 400));
    EXPECT_FLOAT_EQ(bar.trackLength, 368);
    EXPECT_FLOAT_EQ(bar.thumbLength, 147.2f);
    EXPECT_FLOAT_EQ(bar.freeTrack, 220.8f);

    // The largest offset is 1000 - 400 = 600, so offset 300 puts the thumb at 300/600 of 220.8,
    // which is 110.4.
    offset.y = 300;
    bar.layout();
    EXPECT_FLOAT_EQ(bar.thumbPosition, 110.4f);
    EXPECT_FLOAT_EQ(bar.thumbRect.y1, 16 + 110.4f);

    offset.y = 900;  // beyond the end: pulled back
    bar.layout();
    EXPECT_FLOAT_EQ(offset.y, 600);
    EXPECT_FLOAT_EQ(bar.thumbPosition, bar.freeTrack);
}

TEST_F(ScrollbarTest, ShortTracksAndTinyViewsAreHandled) {
    content = {0, 0, 300, 100000};
    bar.layout();
    // Content 100000 high would give a thumb under 4 pixels; it is raised to the thickness of 16.
    EXPECT_FLOAT_EQ(bar.thumbLength, 16);  // never shorter than the thickness

    // A 40-pixel view is shorter than the two buttons plus a minimum thumb, 48, so the bar hides
    // itself; the horizontal case below hides the same way during setup.
    view = {0, 0, 300, 40};  // less than 3 thicknesses: no room for a bar
    bar.layout();
    EXPECT_FALSE(bar.shown);

    Scrollbar horizontal;
    horizontal.vertical = false;
    horizontal.shown = true;
    Rect wide{0, 0, 1000, 10};
    Rect narrow{0, 0, 40, 10};
    vec2 o{0, 0};
    horizontal.setup(&wide, &narrow, &o);
    EXPECT_FALSE(horizontal.shown);
}

TEST_F(ScrollbarTest, WheelAnimatesFortyPercentPerFrameAndSnaps) {
    bar.wheelPlain = true;
    offset.y = 300;
    bar.layout();
    // A positive amount scrolls up; one notch is 100 pixels, so from 300 the target is 200. The
    // event is left unhandled.
    kit::MouseEvent wheel = mouseAt(150, 200, 0, 1);  // one notch away from the user: up
    bar.mouseWheel(wheel);
    EXPECT_FALSE(wheel.handled());
    EXPECT_TRUE(bar.animating);
    EXPECT_FLOAT_EQ(bar.target, 200);

    // Each frame covers 40% of the remaining gap: 300 - 0.4 × 100 = 260, then 260 - 0.4 × 60 =
    // 236. The animation snaps to exactly 200 once it stops.
    bar.update();
    EXPECT_FLOAT_EQ(offset.y, 260);
    bar.update();
    EXPECT_FLOAT_EQ(offset.y, 236);
    settle();
    EXPECT_FALSE(bar.animating);
    EXPECT_EQ(offset.y, 200);
    EXPECT_FLOAT_EQ(bar.thumbPosition, 200 * 220.8f / 600);

    // A hundred notches down would aim at 10300; the target clamps at the largest offset, 600.
    kit::MouseEvent far = mouseAt(150, 200, 0, -100);  // far past the end: clamped
    bar.mouseWheel(far);
    EXPECT_FLOAT_EQ(bar.target, 600);
}

TEST_F(ScrollbarTest, WheelOverTheViewNeedsAcceptedModifiers) {
    struct Case {
        unsigned mods;
        vec2 at;
        bool scrolls;
    } cases[] = {
        {0, {150, 200}, true},
        {mod::Shift, {150, 200}, false},
        {mod::Ctrl, {150, 200}, false},
        {mod::Alt, {150, 200}, false},
        {mod::Ctrl, {308, 200}, true},  // over the bar itself anything goes
        {mod::Shift | mod::Alt, {308, 200}, true},
        {0, {350, 200}, false},  // outside both
    };
    bar.wheelPlain = true;
    offset.y = 300;
    bar.layout();
    for (const Case& c : cases) {
        // animating is cleared by hand, so each case shows whether its own event started a scroll.
        bar.animating = false;
        kit::MouseEvent e = mouseAt(c.at.x, c.at.y, c.mods, 1);
        bar.mouseWheel(e);
        EXPECT_EQ(bar.animating, c.scrolls) << c.mods << " at " << c.at.x;
    }

    bar.wheelPlain = false;
    // wheelShift accepts a Shift wheel over the view once wheelPlain is off.
    bar.wheelShift = true;
    bar.animating = false;
    kit::MouseEvent shifted = mouseAt(150, 200, mod::Shift, 1);
    bar.mouseWheel(shifted);
    EXPECT_TRUE(bar.animating);

    bar.animating = false;
    kit::MouseEvent handled = mouseAt(308, 200, 0, 1);
    // An event already marked handled is ignored, even over the bar.
    handled.setHandled();
    bar.mouseWheel(handled);
    EXPECT_FALSE(bar.animating);
}

TEST_F(ScrollbarTest, HeldForwardButtonStepsOnUntilRelease) {
    // The press at y 390 hits the forward button (y 384 to 400); it leaves the event unhandled,
    // colors the button as pressed and aims one step of 100 ahead.
    kit::MouseEvent press = mouseAt(308, 390, mod::Left);
    bar.mouseDown(press);
    EXPECT_FALSE(press.handled());
    EXPECT_TRUE(bar.forwardHeld);
    EXPECT_EQ(bar.forwardColor, bar.pressedColor);
    EXPECT_FLOAT_EQ(bar.target, 100);

    settle(1);
    while (offset.y < 100) bar.update();
    EXPECT_EQ(offset.y, 100);
    EXPECT_TRUE(bar.animating);  // the next step started as the first arrived
    EXPECT_FLOAT_EQ(bar.target, 200);
    while (offset.y < 200) bar.update();
    EXPECT_FLOAT_EQ(bar.target, 300);

    kit::MouseEvent release = mouseAt(308, 390);
    // The release is taken even from an event marked handled, so a held button always lets go.
    release.setHandled();  // released whatever the flag
    bar.mouseUp(release);
    EXPECT_FALSE(bar.forwardHeld);
    EXPECT_EQ(bar.forwardColor, bar.hoverColor);
    // The step already under way, to 300, still finishes after the release.
    settle();
    EXPECT_EQ(offset.y, 300);
    EXPECT_FALSE(bar.animating);
}

TEST_F(ScrollbarTest, TrackPressCentresTheThumbAtOnce) {
    // Thumb at 16 .. 163.2; a press at 300 puts its centre there.
    kit::MouseEvent press = mouseAt(308, 300, mod::Left);
    // The press lands on the track below the thumb. The thumb jumps so its centre is at 300: 300 -
    // 16 - 73.6 = 210.4, and the offset is 600 × 210.4 / 220.8, with no animation.
    bar.mouseDown(press);
    EXPECT_FALSE(bar.animating);
    EXPECT_FLOAT_EQ(bar.thumbPosition, 300 - 16 - 147.2f * 0.5f);
    EXPECT_FLOAT_EQ((bar.thumbRect.y1 + bar.thumbRect.y2) * 0.5f, 300);
    EXPECT_FLOAT_EQ(offset.y, 600 * bar.thumbPosition / 220.8f);

    // Centring at 383 would need a thumb position past 220.8, so it clamps there and the offset is
    // 600.
    kit::MouseEvent end = mouseAt(308, 383, mod::Left);  // past the thumb's reach: clamped
    bar.mouseDown(end);
    EXPECT_FLOAT_EQ(offset.y, 600);
}

TEST_F(ScrollbarTest, DraggingTheThumbMovesTheOffsetProportionally) {
    // y 50 lies on the thumb (16 to 163.2), so this press starts a drag instead of a jump.
    kit::MouseEvent press = mouseAt(308, 50, mod::Left);
    bar.mouseDown(press);
    ASSERT_TRUE(bar.dragging);
    EXPECT_EQ(bar.thumbColor, bar.pressedColor);

    kit::MouseEvent drag = mouseAt(308, 72, mod::Left);
    bar.mouseDrag(drag);
    // The drag moves the thumb by the pointer's travel, 72 - 50 = 22, and the offset follows as
    // 600 × 22 / 220.8.
    EXPECT_FLOAT_EQ(bar.thumbPosition, 22);
    EXPECT_FLOAT_EQ(offset.y, 600 * 22 / 220.8f);

    globCursorId = 1;  // over a splitter the drag belongs to the splitter
    kit::MouseEvent splitter = mouseAt(308, 100, mod::Left);
    bar.mouseDrag(splitter);
    EXPECT_FLOAT_EQ(bar.thumbPosition, 22);
    globCursorId = -1;

    kit::MouseEvent away = mouseAt(100, 82, mod::Left);  // the drag stays captured off the bar
    // The drag stays captured after the pointer leaves the bar: only the y travel counts, 82 - 50
    // = 32.
    bar.mouseDrag(away);
    EXPECT_FLOAT_EQ(bar.thumbPosition, 32);

    kit::MouseEvent release = mouseAt(308, 72);
    bar.mouseUp(release);
    kit::MouseEvent after = mouseAt(308, 120, mod::Left);
    // After the release, drags no longer move the thumb.
    bar.mouseDrag(after);
    EXPECT_FLOAT_EQ(bar.thumbPosition, 32);
}

TEST_F(ScrollbarTest, HoverLooksFollowThePointerUnlessHandled) {
    kit::MouseEvent overThumb = mouseAt(308, 60);
    // Hover colors are set from the pointer position; the bar does not mark the move handled.
    bar.mouseMove(overThumb);
    EXPECT_EQ(bar.thumbColor, bar.hoverColor);
    EXPECT_EQ(bar.backColor, bar.normalColor);
    EXPECT_FALSE(overThumb.handled());

    kit::MouseEvent taken = mouseAt(308, 8);
    taken.setHandled();
    bar.mouseMove(taken);
    EXPECT_EQ(bar.thumbColor, bar.hoverColor);  // unchanged
    EXPECT_EQ(bar.backColor, bar.normalColor);

    kit::MouseEvent overBack = mouseAt(308, 8);
    bar.mouseMove(overBack);
    EXPECT_EQ(bar.thumbColor, bar.normalColor);
    EXPECT_EQ(bar.backColor, bar.hoverColor);
}

TEST_F(ScrollbarTest, PressesAreIgnoredWhenHandledHiddenOrOverASplitter) {
    for (int variant = 0; variant < 3; ++variant) {
        Scrollbar b;
        // Variant 0 is a handled press, 1 a hidden bar, 2 a press with globCursorId 0; none of
        // them holds the button or scrolls.
        b.shown = variant != 1;
        b.setup(&content, &view, &offset);
        globCursorId = variant == 2 ? 0 : -1;
        kit::MouseEvent press = mouseAt(308, 390, mod::Left);
        if (variant == 0) press.setHandled();
        b.mouseDown(press);
        EXPECT_FALSE(b.forwardHeld) << variant;
        EXPECT_FALSE(b.animating) << variant;
    }
}

TEST_F(ScrollbarTest, ScrollsClampAndAShortContentStaysAtZero) {
    // scrollTo clamps its target into 0 .. 600, and scrollForward does too.
    bar.scrollTo(-50);
    EXPECT_EQ(bar.target, 0);
    bar.scrollForward(5000);
    EXPECT_EQ(bar.target, 600);
    // setOffset writes the offset and thumb at once, without animating.
    bar.setOffset(250);
    EXPECT_EQ(offset.y, 250);
    EXPECT_FALSE(bar.animating);
    EXPECT_FLOAT_EQ(bar.thumbPosition, 250 * 220.8f / 600);

    // Content shorter than the view leaves a largest offset of 0, so both setOffset and a scroll
    // end at 0.
    content = {0, 0, 300, 100};  // shorter than the view
    bar.setOffset(250);
    EXPECT_EQ(offset.y, 0);
    bar.scrollTo(50);
    settle();
    EXPECT_EQ(offset.y, 0);
}

}  // namespace
}  // namespace bw::test
