// Moving with the keys: arrow navigation of the playhead and the selection (jumps bounded by the
// visible width, the skip while playing, the ends of the track list), Ctrl edits of the active
// element (swapping touching neighbours, moving to the next time point, edges, carrying and
// stretching across tracks) and the commit on the Ctrl release or a mouse press, one history step.

#include "timeline/ElementKeyMoving.h"

#include <gtest/gtest.h>

#include "core/EventLists.h"
#include "timeline/EditingToolFixture.h"
#include "timeline/SelectionOrigin.h"

#include <vector>

namespace bw {
namespace {

using test::clearActions;
using test::countAction;
using test::Span;

std::vector<int32_t>* seekLog = nullptr;

class ElementKeyMovingTest : public test::EditingToolFixture {
protected:
    static void SetUpTestSuite() {
        EditingToolFixture::SetUpTestSuite();
        cursorSeekListeners.add([](int32_t t) {
            if (seekLog) seekLog->push_back(t);
        });
    }
    void SetUp() override {
        EditingToolFixture::SetUp();
        globPlaying = false;
        globMarkersVisible = false;
        globVisibleStart = 0;
        globVisibleEnd = 60000;
        seekLog = &seeks;
    }
    void TearDown() override {
        seekLog = nullptr;
        globPlaying = false;
        EditingToolFixture::TearDown();
    }
    ElementKeyMoving& tool() { return toolIn<ElementKeyMoving>(ToolSlot::KeyMoving); }

    // Tracks of solids; nothing selected and no track current.
    void addTracks(const std::vector<test::Spans>& tracks) {
        addSolidTracks(tracks);
        trackList->setCurrentTrack(-1);
        for (const auto& t : trackList->getTracks()) t->clearCurrent();
        // The window's update may move the visible range; the tests set their own.
        globVisibleStart = 0;
        globVisibleEnd = 60000;
    }
    void select(size_t t, size_t e) {
        trackList->setCurrentTrack(static_cast<int32_t>(t));
        trackList->deselectAllElements();
        trackList->selectElement(track(t)->getElement(static_cast<int32_t>(e)));
    }
    void key(int code, unsigned mods = 0) {
        kit::KeyEvent e(code, 0, mods);
        area().keyDown(e);
    }
    void releaseCtrl() {
        kit::KeyEvent e(kit::key::Unknown, 0, 0);
        area().keyUp(e);
    }

    std::vector<int32_t> seeks;
};

constexpr unsigned CTRL = kit::mod::Ctrl;
constexpr unsigned SHIFT = kit::mod::Shift;

TEST_F(ElementKeyMovingTest, RightAndLeftJumpToTimePointsWithinOneVisibleWidth) {
    addTracks({{{10000, 12000}}});
    globShowEnd = 20000;
    globVisibleEnd = 4000;  // 4 s visible
    key(kit::key::Right);
    EXPECT_EQ(globPlayhead, 4000);  // the next point is 10 s away
    EXPECT_EQ(countAction(ACTION_SCROLL_TO_ACTIVE_ELEMENT), 1);
    globVisibleEnd = 60000;
    key(kit::key::Right);
    EXPECT_EQ(globPlayhead, 10000);
    key(kit::key::Left);
    EXPECT_EQ(globPlayhead, 0);

    // At or after the show end, Right stays.
    globPlayhead = 25000;
    key(kit::key::Right);
    EXPECT_EQ(globPlayhead, 25000);

    // A focused text field keeps the keys.
    globFocusedId = 3;
    globPlayhead = 0;
    key(kit::key::Right);
    EXPECT_EQ(globPlayhead, 0);
}

TEST_F(ElementKeyMovingTest, WhilePlayingRightSkipsNearPointsAndSeeksTheTransport) {
    addTracks({{{0, 1400}, {1400, 1600}, {1600, 3000}}});
    globShowEnd = 3000;
    globPlayhead = 1000;
    globPlaying = true;
    key(kit::key::Right);
    // 1400 is 400 ms ahead: skipped; 1600 is 600 ms ahead.
    EXPECT_EQ(globPlayhead, 1600);
    EXPECT_EQ(seeks, (std::vector<int32_t>{1600}));
}

TEST_F(ElementKeyMovingTest, UpAndDownSelectUnderThePlayheadAndStopAtTheEnds) {
    addTracks({{{0, 1000}}, {{0, 1000}}, {{0, 1000}}});
    globPlayhead = 500;
    key(kit::key::Up);  // no current track: the last one
    EXPECT_EQ(trackList->getCurrentTrackIndex(), 2);
    EXPECT_EQ(trackList->getActiveElement(), track(2)->getElement(0));
    key(kit::key::Down);  // on the last: nothing changes
    EXPECT_EQ(trackList->getCurrentTrackIndex(), 2);
    EXPECT_EQ(trackList->getActiveElement(), track(2)->getElement(0));

    trackList->setCurrentTrack(-1);
    for (const auto& t : trackList->getTracks()) t->clearCurrent();
    trackList->deselectAllElements();
    key(kit::key::Down);  // no current track: the first one
    EXPECT_EQ(trackList->getCurrentTrackIndex(), 0);
    EXPECT_EQ(trackList->getActiveElement(), track(0)->getElement(0));
    key(kit::key::Up);
    EXPECT_EQ(trackList->getCurrentTrackIndex(), 0);
    EXPECT_EQ(trackList->getActiveElement(), track(0)->getElement(0));
}

TEST_F(ElementKeyMovingTest, ShiftRightExtendsTheSelectionFromTheOrigin) {
    addTracks({{{0, 1000}, {1000, 2000}, {2000, 3000}}, {{0, 3000}}});
    trackList->setCurrentTrack(1);
    key(kit::key::Up);  // selects [0, 1000] in track 0 and puts the origin there
    ASSERT_EQ(trackList->getActiveElement(), track(0)->getElement(0));
    const auto origin = area().getSelectionOrigin();
    EXPECT_EQ(origin->getAnchor(), 500);
    key(kit::key::Right, SHIFT);
    EXPECT_EQ(globPlayhead, 1000);
    EXPECT_EQ(trackList->getSelectedElements().size(), 2u);
    key(kit::key::Right, SHIFT);
    EXPECT_EQ(trackList->getSelectedElements().size(), 3u);
    EXPECT_EQ(trackList->getActiveElement(), track(0)->getElement(2));
    EXPECT_EQ(origin->getAnchor(), 500);
    EXPECT_FALSE(track(1)->getElement(0)->selected);
}

TEST_F(ElementKeyMovingTest, CtrlLeftSwapsTouchingNeighboursAndOtherwiseMovesToTheNextPoint) {
    addTracks({{{0, 1000}, {1000, 3000}}, {{500, 800}, {2000, 2500}}});
    globShowEnd = 5000;
    select(0, 1);
    clearActions();
    key(kit::key::Left, CTRL);
    // The slots stay; the elements exchange them.
    EXPECT_EQ(spans(0), (test::Spans{{0, 1000}, {1000, 3000}}));
    EXPECT_EQ(trackList->getActiveElement(), track(0)->getElement(0));
    EXPECT_EQ(track(0)->getElement(0)->getDuration(), 1000);
    EXPECT_FALSE(tool().isActive());
    EXPECT_EQ(globPlayhead, 0);

    // With a gap: an edit; the element moves left until an edge lands on the nearest earlier point.
    select(1, 1);
    globPlayhead = 2000;
    key(kit::key::Left, CTRL);
    ASSERT_TRUE(tool().isActive());
    EXPECT_EQ(tool().getEdited()->startTime, 1000);  // its start lands on 1000
    EXPECT_EQ(globPlayhead, 1000);
    EXPECT_EQ(trackList->getSelectionStart(), 1000);  // the panels see the edited element
    clearActions();
    releaseCtrl();
    EXPECT_FALSE(tool().isActive());
    EXPECT_EQ(spans(1), (test::Spans{{500, 800}, {1000, 1500}}));
    EXPECT_EQ(countAction(ACTION_RECORD_HISTORY), 1);
}

TEST_F(ElementKeyMovingTest, CtrlShiftDownThreeTimesCopiesIntoTheTracksBelow) {
    addTracks({{{1000, 2000}}, {}, {}, {}, {}});
    select(0, 0);
    for (int i = 0; i < 3; ++i) key(kit::key::Down, CTRL | SHIFT);
    EXPECT_EQ(tool().getToTrack(), 3);
    clearActions();
    releaseCtrl();
    for (size_t t = 0; t < 4; ++t) {
        ASSERT_EQ(spans(t), (test::Spans{{1000, 2000}})) << t;
        EXPECT_TRUE(track(t)->getElement(0)->selected) << t;
    }
    EXPECT_TRUE(spans(4).empty());
    EXPECT_EQ(trackList->getActiveElement(), track(3)->getElement(0));
    EXPECT_EQ(trackList->getCurrentTrackIndex(), 3);
    EXPECT_EQ(countAction(ACTION_RECORD_HISTORY), 1);
}

TEST_F(ElementKeyMovingTest, CtrlDownCarriesToTheLastTrackAndAMousePressCommits) {
    addTracks({{{1000, 2000}}, {}});
    select(0, 0);
    key(kit::key::Down, CTRL);
    key(kit::key::Down, CTRL);  // already on the last track
    EXPECT_EQ(tool().getFromTrack(), 1);
    kit::MouseEvent press(kit::Button::Left, {600, 300}, kit::mod::Left | CTRL);
    press.setHandled(true);  // an earlier tool took it: the edit still commits
    area().mouseDown(press);
    EXPECT_FALSE(tool().isActive());
    EXPECT_TRUE(spans(0).empty());
    EXPECT_EQ(spans(1), (test::Spans{{1000, 2000}}));
    EXPECT_EQ(trackList->getCurrentTrackIndex(), 1);
}

TEST_F(ElementKeyMovingTest, CtrlShiftRightMovesTheEdgeUnderThePlayheadToTheNextPoint) {
    addTracks({{{1000, 2000}, {3000, 4000}}});
    globShowEnd = 5000;
    select(0, 0);
    globPlayhead = 1500;  // on neither edge: goes to the end first
    key(kit::key::Right, CTRL | SHIFT);
    EXPECT_EQ(tool().getEdited()->endTime, 3000);
    EXPECT_EQ(globPlayhead, 3000);
    releaseCtrl();
    EXPECT_EQ(spans(0), (test::Spans{{1000, 3000}, {3000, 4000}}));

    // Without an active element it jumps instead.
    trackList->deselectAllElements();
    globPlayhead = 0;
    key(kit::key::Right, CTRL | SHIFT);
    EXPECT_FALSE(tool().isActive());
    EXPECT_EQ(globPlayhead, 1000);
}

}  // namespace
}  // namespace bw
