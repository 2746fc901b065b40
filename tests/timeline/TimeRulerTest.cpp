// The time ruler: tick steps and labels across the zoom range, the show marks, markers (adding,
// selecting, dragging, merging, deleting) and the playhead.

#include "timeline/TimeRuler.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "model/TrackList.h"
#include "support/Actions.h"

#include <memory>

namespace bw {
namespace {

using kit::MouseEvent;

class TimeRulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::clearActions();
        globMarkers.clear();
        globMarkersVisible = true;
        globZoom = 0.1f;  // 10 ms per point
        globPlayhead = 0;
        globShowStart = 1000;
        globShowEnd = 5000;
        globMouseTime = 0;
        globCursorId = -1;
        globSnapPlayhead = globSnapShowStart = globSnapShowEnd = true;
        globEndMarkDrag = false;
        ruler = std::make_unique<TimeRuler>(&content, &view, trackList, nullptr);
        ruler->show();
        ruler->update();
    }
    void TearDown() override { globMarkers.clear(); }

    // x of a time in the view.
    float xOf(int32_t t) const { return content.x1 + t * globZoom; }

    // A press at a time, in the marker band (y 20) or the handle band (y 30); the track area has
    // set the time under the pointer before the ruler sees the event.
    void pressAt(int32_t t, float y, unsigned mods = kit::mod::Left, kit::Button b = kit::Button::Left) {
        globMouseTime = t;
        MouseEvent e(b, {int(xOf(t)), int(view.y1 + y)}, mods);
        ruler->mouseMove(e);
        ruler->mouseDown(e);
    }
    void dragTo(int32_t t, float y = 20) {
        globMouseTime = t;
        MouseEvent e(kit::Button::Left, {int(xOf(t)), int(view.y1 + y)}, kit::mod::Left);
        ruler->mouseDrag(e);
    }
    void releaseAt(unsigned mods = 0) {
        MouseEvent e(kit::Button::Left, {0, 0}, mods);
        ruler->mouseUp(e);
    }
    void click(int32_t t, unsigned mods = kit::mod::Left) {
        pressAt(t, 20, mods);
        releaseAt(mods);
    }
    void addMarkers(std::initializer_list<int32_t> times) {
        for (int32_t t : times) ruler->addMarker(t);
    }
    static std::vector<int32_t> markerTimes() {
        std::vector<int32_t> times;
        for (const Marker& m : globMarkers) times.push_back(m.time);
        return times;
    }
    static std::vector<bool> selection() {
        std::vector<bool> s;
        for (const Marker& m : globMarkers) s.push_back(m.selected);
        return s;
    }

    kit::Rect content{100, 136, 10100, 400};
    kit::Rect view{100, 100, 1116, 420};
    std::shared_ptr<TrackList> trackList = std::make_shared<TrackList>();
    std::unique_ptr<TimeRuler> ruler;
};

TEST_F(TimeRulerTest, TickStepsAndLabelsAcrossTheZoomRange) {
    struct Case {
        float zoom;
        int32_t step, minor;
        std::string secondLabel;
    };
    const Case cases[] = {
        {ZOOM_MAX, 10, 1, "00:00.010"},  // labels carry milliseconds below a second
        {1.0f, 200, 10, "00:00.200"},       {0.1f, 2000, 100, "00:02"}, {0.0012f, 120000, 10000, "02:00"},
        {ZOOM_MIN, 300000, 60000, "05:00"},  // minutes as two digits and more
    };
    for (const Case& c : cases) {
        const size_t i = TimeRuler::stepIndexFor(c.zoom);
        EXPECT_EQ(TimeRuler::TICK_STEPS[i], c.step) << c.zoom;
        EXPECT_EQ(TimeRuler::MINOR_STEPS[i], c.minor) << c.zoom;
        const auto ticks = TimeRuler::computeTicks(0, 1000, 0, c.zoom);
        std::vector<TimeRuler::Tick> majors;
        for (const auto& t : ticks)
            if (t.major) majors.push_back(t);
        ASSERT_GE(majors.size(), 2u) << c.zoom;
        EXPECT_EQ(majors[1].label, c.secondLabel);
        EXPECT_EQ(majors[1].time, c.step);
        // Every tick is at least 120 points from the next major one.
        EXPECT_GE(majors[1].x - majors[0].x, TimeRuler::MIN_TICK_SPACING - 0.01f);
    }
}

TEST_F(TimeRulerTest, TicksFollowTheScrolledContent) {
    // Content scrolled 1234 points left of the view: the first major tick is the step at or before
    // the view's left edge, and each tick lies where its time is.
    const auto ticks = TimeRuler::computeTicks(100, 1000, 100 - 1234, 0.1f);
    ASSERT_FALSE(ticks.empty());
    EXPECT_TRUE(ticks.front().major);
    EXPECT_EQ(ticks.front().time, 12000);
    for (const auto& t : ticks) EXPECT_FLOAT_EQ(t.x, 100 - 1234 + t.time * 0.1f);
    int majors = 0, minors = 0;
    for (const auto& t : ticks) (t.major ? majors : minors)++;
    // 12340 .. 22340 ms: majors 12000 to 22000 in steps of 2000, 19 minor ticks after each.
    EXPECT_EQ(majors, 6);
    EXPECT_EQ(minors, 6 * 19);
    EXPECT_EQ(TimeRuler::computeTicks(100, 1000, 100 + 5000, 0.1f).front().label, "-00:50");
}

TEST_F(TimeRulerTest, LabelsStayWithTheirTicksAndNeverOverlapAfterScrolling) {
    struct Case {
        float tickX;
        std::optional<float> left;  // of a 30-point label in a view from 100 to 1100
    };
    const Case cases[] = {
        {600, 585},            // centred
        {100, 102},            // at the left edge: moved inside
        {1100, 1068},          // at the right edge: moved inside
        {99, std::nullopt},    // scrolled off to the left: not drawn at the edge
        {1101, std::nullopt},  // off to the right
    };
    for (const Case& c : cases) EXPECT_EQ(TimeRuler::labelLeft(c.tickX, 30, 100, 1100), c.left) << c.tickX;

    // Scrolled by every few points through two steps: the drawn labels keep apart, left to right.
    for (float scrolled = 0; scrolled < 400; scrolled += 7) {
        float previousRight = -1e9f;
        for (const auto& tick : TimeRuler::computeTicks(100, 1000, 100 - scrolled, 0.1f)) {
            if (!tick.major) continue;
            const auto left = TimeRuler::labelLeft(tick.x, 30, 100, 1100);
            if (!left) continue;
            EXPECT_GT(*left, previousRight) << "scrolled " << scrolled << ", " << tick.label;
            previousRight = *left + 30;
        }
    }
}

TEST_F(TimeRulerTest, VisibleRangeFollowsTheViewAndTheContent) {
    EXPECT_EQ(globVisibleStart, 0);
    EXPECT_EQ(globVisibleEnd, 10000);  // (view right - content left - 16) at 10 ms per point
    content = content.offset({-500, 0});
    ruler->update();
    EXPECT_EQ(globVisibleStart, 5000);
    EXPECT_EQ(globVisibleEnd, 15000);
}

TEST_F(TimeRulerTest, AddingMarkersKeepsThemSortedAndUnique) {
    addMarkers({3000, 1000, 2000});
    EXPECT_EQ(markerTimes(), (std::vector<int32_t>{1000, 2000, 3000}));
    globMarkers[0].selected = true;
    globMarkersVisible = false;
    ruler->addMarker(2000);  // one sits there already: nothing added, but all shown and deselected
    EXPECT_EQ(markerTimes(), (std::vector<int32_t>{1000, 2000, 3000}));
    EXPECT_TRUE(globMarkersVisible);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(globMarkers[0].timeCopy, 1000);
    EXPECT_TRUE(globMarkers[0].snappable);

    // Action 0 adds at the playhead; "m" held adds once; "M" (with Shift) adds nothing.
    globPlayhead = 4000;
    pushAction(ACTION_ADD_MARKER);
    ruler->update();
    kit::KeyEvent m('m', U'm', 0);
    ruler->keyDown(m);
    globPlayhead = 4500;
    ruler->keyDown(m);  // still held
    kit::KeyEvent up('m', U'm', 0);
    ruler->keyUp(up);
    kit::KeyEvent capital('m', U'M', kit::mod::Shift);
    globPlayhead = 4700;
    ruler->keyDown(capital);
    EXPECT_EQ(markerTimes(), (std::vector<int32_t>{1000, 2000, 3000, 4000}));
}

TEST_F(TimeRulerTest, ClickingMarkers) {
    addMarkers({1000, 2000, 3000, 4000});
    // An unselected marker: selected alone, and the playhead jumps to it.
    click(2000);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(globPlayhead, 2000);
    // Ctrl toggles another one into the selection; a press on a selected marker keeps the
    // selection and the playhead, and the release leaves it the only selected one.
    click(4000, kit::mod::Left | kit::mod::Ctrl);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false, true}));
    globPlayhead = 0;
    pressAt(2000, 20);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false, true}));
    releaseAt();
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(globPlayhead, 0);
    // Shift selects the range from the last clicked marker, which becomes the new anchor.
    click(4000, kit::mod::Left | kit::mod::Shift);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(ruler->getLastClickedMarker(), 3);
    // With Alt, or with the right button, a press only deselects.
    pressAt(3000, 20, kit::mod::Left | kit::mod::Alt);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false}));
    click(1000);
    pressAt(1000, 20, 0, kit::Button::Right);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false}));
    // A press below the ruler (elsewhere in the timeline) deselects too.
    click(1000);
    MouseEvent below(kit::Button::Left, {int(xOf(1000)), int(view.y1 + 100)}, kit::mod::Left);
    ruler->mouseDown(below);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false}));
}

TEST_F(TimeRulerTest, ShiftClickWithoutAnAnchorSelectsFromTheFirstMarker) {
    addMarkers({1000, 2000, 3000, 4000});
    click(3000, kit::mod::Left | kit::mod::Shift);
    EXPECT_EQ(selection(), (std::vector<bool>{true, true, true, false}));
}

TEST_F(TimeRulerTest, DraggingMarkersMovesMergesAndDeletes) {
    addMarkers({1000, 2000, 3000});
    // Drag the middle one by 500 ms.
    pressAt(2000, 20);
    EXPECT_FALSE(globMarkers[1].snappable);  // a dragged marker is no snap point meanwhile
    dragTo(2300);
    EXPECT_TRUE(ruler->isDragging());
    dragTo(2500);
    releaseAt();
    EXPECT_EQ(markerTimes(), (std::vector<int32_t>{1000, 2500, 3000}));
    EXPECT_TRUE(globMarkers[1].snappable);
    EXPECT_FALSE(ruler->isDragging());

    // Onto another marker's time: one marker remains there.
    pressAt(2500, 20);
    dragTo(3000);
    releaseAt();
    EXPECT_EQ(markerTimes(), (std::vector<int32_t>{1000, 3000}));

    // Before time 0: deleted at the release.
    pressAt(1000, 20);
    dragTo(-200);
    releaseAt();
    EXPECT_EQ(markerTimes(), (std::vector<int32_t>{3000}));
}

TEST_F(TimeRulerTest, DeleteActionRemovesTheSelectedMarkers) {
    addMarkers({1000, 2000, 3000});
    click(1000);
    click(3000, kit::mod::Left | kit::mod::Ctrl);
    pushAction(ACTION_DELETE_MARKERS);
    ruler->update();
    EXPECT_EQ(markerTimes(), (std::vector<int32_t>{2000}));
    EXPECT_EQ(ruler->getLastClickedMarker(), -1);
    pushAction(ACTION_TOGGLE_MARKERS);
    ruler->update();
    EXPECT_FALSE(globMarkersVisible);
}

TEST_F(TimeRulerTest, ShowMarksDragOnlyWithinTheirLimits) {
    // End mark: grabbed in the handle band where the pointer rests on it.
    pressAt(5000, 30);
    EXPECT_TRUE(globEndMarkDrag);
    EXPECT_FALSE(globSnapShowEnd);
    dragTo(6000, 30);
    EXPECT_EQ(globShowEnd, 6000);
    dragTo(1000, 30);  // to the start: unchanged
    EXPECT_EQ(globShowEnd, 6000);
    releaseAt();
    EXPECT_FALSE(globEndMarkDrag);
    EXPECT_TRUE(globSnapShowEnd);

    pressAt(1000, 30);
    EXPECT_FALSE(globSnapShowStart);
    for (int32_t t : {-10, 6000, 7000}) {  // below 0 and at or beyond the end: unchanged
        dragTo(t, 30);
        EXPECT_EQ(globShowStart, 1000) << t;
    }
    dragTo(0, 30);
    EXPECT_EQ(globShowStart, 0);
    releaseAt();
}

TEST_F(TimeRulerTest, APressMovesThePlayheadAndTellsTheSeekListeners) {
    static int32_t seen = -1;
    cursorSeekListeners.add([](int32_t t) { seen = t; });
    pressAt(2345, 5);
    EXPECT_EQ(globPlayhead, 2345);
    EXPECT_EQ(seen, 2345);
    EXPECT_FALSE(globSnapPlayhead);
    EXPECT_TRUE(globActionQueue.contains(ACTION_REFRESH_PREVIEW));
    dragTo(-300, 5);
    EXPECT_EQ(globPlayhead, 0);  // never negative
    releaseAt();
    EXPECT_TRUE(globSnapPlayhead);
}

TEST_F(TimeRulerTest, ListenersSetTheHighlightAndTheSnapTimes) {
    rulerColorListeners.raise(kit::ColorA{1, 0, 0.8f, 1});
    EXPECT_EQ(ruler->getHighlightColor().target, (kit::ColorA{1, 0, 0.8f, 1}));
    for (int i = 0; i < 40; ++i) ruler->update();
    EXPECT_EQ(ruler->getHighlightColor().current, (kit::ColorA{1, 0, 0.8f, 1}));
    snapTimesListeners.raise({1000, 2000});
    EXPECT_EQ(ruler->getSnapTimes(), (std::vector<int32_t>{1000, 2000}));
    // A ruler that is gone is no longer reached.
    ruler.reset();
    snapTimesListeners.raise({});
}

}  // namespace
}  // namespace bw
