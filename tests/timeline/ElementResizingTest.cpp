// Resizing elements by their edges: the hover distance and the 20 px minimum, the edge modes a press
// picks, runs of touching elements, flipping past the start, trimming what the runs overlap,
// proportional stretching with Shift, Escape, and the double-click extension to the next stop.

#include "ElementToolsTestSupport.h"

namespace bw::test {
namespace {

// Key code handed to keyDown in the Escape test; 27 is the ASCII escape character.
constexpr int KEY_ESCAPE = 27;

// Adds nothing to the fixture: each test builds its tracks and elements with the shared helpers,
// where one pixel is 10 ms.
class ElementResizingTest : public ElementToolsTest {};

TEST_F(ElementResizingTest, EdgesShowTheResizePointerWithinFivePixels) {
    addTracks(1);
    addElement(0, 1000, 3000);
    addElement(0, 5000, 5190);  // 19 px wide: no edges
    // Each case puts the pointer dx px from an edge time; a hover must also show the resize cursor
    // and report that edge's time in globMouseTime.
    struct Case {
        int32_t time;
        int dx;
        bool hovered;
    };
    // Five px outside either edge still hovers and six px does not; the 19 px element's edges
    // never hover, even with the pointer exactly on them.
    for (const Case& c : {Case{3000, 5, true}, Case{3000, 6, false}, Case{1000, -5, true},
                          Case{1000, -6, false}, Case{5000, 0, false}, Case{5190, 0, false}}) {
        move({x(c.time) + c.dx, y(0)});
        EXPECT_EQ(resizing().isHovered(), c.hovered) << c.time << " " << c.dx;
        EXPECT_EQ(globCursorId, c.hovered ? ElementResizing::CURSOR_RESIZE : -1);
        if (c.hovered) {
            EXPECT_EQ(globMouseTime, c.time);
        }
    }
}

TEST_F(ElementResizingTest, PressOnAnUnselectedEdgeSelectsItsElement) {
    addTracks(1);
    auto a = addElement(0, 1000, 2000);
    auto b = addElement(0, 2000, 3000);
    // c starts selected so that the press on b's end edge can be seen to drop it.
    auto c = addElement(0, 5000, 6000, true);
    // An end edge: only that element stays selected.
    press(at(3000, 0));
    EXPECT_EQ(resizing().getEdgeMode(), ElementResizing::MODE_END);
    EXPECT_TRUE(b->selected && b->active);
    EXPECT_FALSE(c->selected);
    // A press and release without a drag leaves every time as it was.
    release(at(3000, 0));
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 2000}, {2000, 3000}, {5000, 6000}}));

    // Where one ends and the next begins: the first is selected, and the boundary moves.
    trackList->deselectAllElements();
    // At 2000 a's end meets b's start, so the press picks the boundary mode and selects only a;
    // dragging to 2500 moves both sides, giving 1000-2500 and 2500-3000.
    press(at(2000, 0));
    EXPECT_EQ(resizing().getEdgeMode(), ElementResizing::MODE_BOUNDARY);
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    drag(at(2500, 0));
    release(at(2500, 0));
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 2500}, {2500, 3000}, {5000, 6000}}));
}

// a and b touch and form one run, c is a run of its own and d sits on track 1; a 500 ms drag from
// c's end moves the end of each run: b to 2500, c to 4500, d to 7500, while a keeps its end inside
// its run.
TEST_F(ElementResizingTest, EndEdgeMovesTheEndOfEveryRun) {
    addTracks(2);
    auto a = addElement(0, 0, 1000, true);
    auto b = addElement(0, 1000, 2000, true);
    auto c = addElement(0, 3000, 4000, true);
    auto d = addElement(1, 6000, 7000, true);
    // Records the elements just added, so the drag alone makes the one undo step checked below.
    settle();
    const int32_t steps = history->getUndoCount();
    press(at(4000, 0));
    drag(at(4200, 0));
    EXPECT_EQ(spans(0), std::vector<Span>{});  // held by the tool while dragging
    drag(at(4500, 0));
    release(at(4500, 0));
    EXPECT_EQ(spans(0), (std::vector<Span>{{0, 1000}, {1000, 2500}, {3000, 4500}}));
    EXPECT_EQ(spans(1), (std::vector<Span>{{6000, 7500}}));
    EXPECT_FALSE(resizing().isActive());
    EXPECT_EQ(history->getUndoCount(), steps + 1);
    // One undo brings back all four elements' times.
    undo();
    EXPECT_EQ(spans(0), (std::vector<Span>{{0, 1000}, {1000, 2000}, {3000, 4000}}));
    EXPECT_EQ(spans(1), (std::vector<Span>{{6000, 7000}}));
}

TEST_F(ElementResizingTest, EndDraggedBeforeTheStartFlipsAndRunsTrimWhatTheyCover) {
    addTracks(1);
    addElement(0, 1000, 2000, true);
    // Dragging the end from 2000 to 500, before the start at 1000, flips the element to 500-1000.
    press(at(2000, 0));
    drag(at(500, 0));
    release(at(500, 0));
    EXPECT_EQ(spans(0), (std::vector<Span>{{500, 1000}}));

    // A run dragged over the next selected run and over an unselected element.
    track(0)->selectAllElements();
    // Empties the track for the second scene.
    trackList->deleteSelectedElements(true);
    addElement(0, 1000, 2000, true);
    addElement(0, 3000, 4000, true);
    addElement(0, 4000, 5000, true);
    addElement(0, 7000, 9000, false);
    // 1000-2000 is one run and 3000-5000 another; a 2500 ms drag ends them at 4500 and 7500, so
    // the first covers 3000-4000 and the start of 4000-5000, and the second trims the unselected
    // 7000-9000 to start at 7500.
    press(at(2000, 0));
    drag(at(4500, 0));
    release(at(4500, 0));
    // 3000-4000 collapsed to nothing and is gone; the next one starts where the first now ends.
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 4500}, {4500, 7500}, {7500, 9000}}));
}

// Moving the start to 1500 stays inside the element; to 400 it passes the unselected 200-600,
// which is cut to 200-400; to 2500 it passes the end and flips to 2000-2500.
TEST_F(ElementResizingTest, StartEdgeMovesAndFlipsPastTheEnd) {
    struct Case {
        int32_t to;
        Span expected;
    };
    for (const Case& c : {Case{1500, {1500, 2000}}, Case{400, {400, 2000}}, Case{2500, {2000, 2500}}}) {
        // TearDown then SetUp gives each case a fresh window and history.
        TearDown();
        SetUp();
        addTracks(1);
        addElement(0, 1000, 2000, true);
        addElement(0, 200, 600, false);
        settle();
        const int32_t steps = history->getUndoCount();
        press(at(1000, 0));
        EXPECT_EQ(resizing().getEdgeMode(), ElementResizing::MODE_START);
        drag(at(c.to, 0));
        release(at(c.to, 0));
        const auto s = spans(0);
        // The track keeps its elements in time order, so back() is the resized element and front()
        // the unselected one at 200.
        EXPECT_EQ(s.back(), c.expected) << c.to;
        // What the new start covers is trimmed.
        EXPECT_EQ(s.front(), c.to == 400 ? Span(200, 400) : Span(200, 600)) << c.to;
        EXPECT_EQ(history->getUndoCount(), steps + 1);
    }
}

// With Shift the run 0-1000 is stretched to 0-2000 as a whole, so each 500 ms element doubles to
// 1000 ms.
TEST_F(ElementResizingTest, ShiftStretchesProportionallyAlsoWhenPressedDuringTheDrag) {
    addTracks(1);
    auto a = addElement(0, 0, 500, true);
    auto b = addElement(0, 500, 1000, true);
    press(at(1000, 0), MOD_SHIFT);
    drag(at(2000, 0), MOD_SHIFT);
    release(at(2000, 0), MOD_SHIFT);
    EXPECT_EQ(spans(0), (std::vector<Span>{{0, 1000}, {1000, 2000}}));

    // Without Shift only b's end follows; pressing Shift mid-drag rescales the run 0-3000 at once,
    // a to 0-1500 and b to 1500-3000, and releasing it goes back to a 0-1000.
    press(at(2000, 0));
    drag(at(3000, 0));
    EXPECT_EQ(Span(b->startTime, b->endTime), Span(1000, 3000));
    keyDown(0, MOD_SHIFT);
    EXPECT_EQ(Span(a->startTime, a->endTime), Span(0, 1500));
    EXPECT_EQ(Span(b->startTime, b->endTime), Span(1500, 3000));
    keyUp(0);
    EXPECT_EQ(Span(a->startTime, a->endTime), Span(0, 1000));
    release(at(3000, 0));
    EXPECT_EQ(spans(0), (std::vector<Span>{{0, 1000}, {1000, 3000}}));
}

// The drag over the unselected 3000-4000 is undone by Escape, which must be handled, end the tool
// and drop the cursor; the release after it changes nothing.
TEST_F(ElementResizingTest, EscapeRestoresTheTimesOfTheDragStart) {
    addTracks(1);
    addElement(0, 1000, 2000, true);
    addElement(0, 3000, 4000, false);
    press(at(2000, 0));
    drag(at(3500, 0));
    EXPECT_TRUE(keyDown(KEY_ESCAPE).handled());
    EXPECT_FALSE(resizing().isActive());
    EXPECT_EQ(globCursorId, -1);
    release(at(3500, 0));
    EXPECT_EQ(spans(0), (std::vector<Span>{{1000, 2000}, {3000, 4000}}));
}

// Stops in each case: the neighbour's start at 5000 comes before the marker at 8000; a marker at
// 3000; the show end at 7000; a show end at 2000 leaves the element as it is; a start edge goes
// back to the show start at 200.
TEST_F(ElementResizingTest, DoubleClickExtendsToTheNextStop) {
    struct Case {
        std::string name;
        bool neighbour;  // another element at 5000-6000
        int32_t marker;  // -1 none
        int32_t showEnd;
        Span expected;
        bool startEdge = false;
    };
    const Case cases[] = {
        {"element", true, 8000, 60000, {1000, 5000}},
        {"marker", false, 3000, 60000, {1000, 3000}},
        {"show end", false, -1, 7000, {1000, 7000}},
        {"nothing later", false, -1, 2000, {1000, 2000}},
        {"start to show start", false, -1, 60000, {200, 2000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        addTracks(1);
        globShowEnd = c.showEnd;
        globShowStart = c.startEdge ? 200 : 0;
        if (c.marker >= 0) globMarkers.push_back({c.marker, c.marker, false, true});
        auto e = addElement(0, 1000, 2000, true);
        if (c.neighbour) addElement(0, 5000, 6000, false);
        doubleClick(at(c.startEdge ? 1000 : 2000, 0));
        EXPECT_EQ(Span(e->startTime, e->endTime), c.expected);
        EXPECT_FALSE(resizing().isActive());
        // The element is extended in place, so the same object stays first on the track.
        EXPECT_EQ(track(0)->getElements().front(), e);
    }
}

}  // namespace
}  // namespace bw::test
