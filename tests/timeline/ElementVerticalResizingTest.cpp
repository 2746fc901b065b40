// Vertical resizing: the edge hover rules, copies row by row as the pointer crosses tracks (the
// preview row gets none, going back leaves none), the staircase of staggered copies, grabbing an
// unselected element, release and Escape without a change, the double-click fill and its limits,
// and image slices with Shift. Each committed stretch is one history step.

#include "timeline/ElementVerticalResizing.h"

#include <gtest/gtest.h>

#include "model/ImgElement.h"
#include "timeline/EditingToolFixture.h"
#include "utils/Geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bw {
namespace {

using test::clearActions;
using test::countAction;
using test::Span;
using test::Spans;
// Modifier flags for presses and drags; LEFT stands for the held left button.
constexpr unsigned LEFT = kit::mod::Left;
constexpr unsigned SHIFT = kit::mod::Shift;

// Builds on the editing fixture's solid tracks, spans and action counting.
class ElementVerticalResizingTest : public test::EditingToolFixture {
protected:
    ElementVerticalResizing& tool() { return toolIn<ElementVerticalResizing>(ToolSlot::VerticalResizing); }
    // Tracks of solids; the first element of track 0 selected.
    void addTracks(const std::vector<Spans>& tracks) {
        addSolidTracks(tracks);
        // Selecting the first element of track 0 makes bottomEdge a selected element's edge.
        if (track(0)->getElementCount() > 0) trackList->selectElement(track(0)->getElement(0));
        frame();
    }
    // Elements the tool holds for track i during a drag, before anything is committed to the
    // track.
    Spans working(size_t i) {
        Spans out;
        for (const auto& e : tool().getWorking()[i].elements) out.push_back({e->startTime, e->endTime});
        return out;
    }
    // Window x of a time, measured from track 0's origin.
    float xOf(int32_t ms) { return track(0)->getOriginX() + utils::msToPx(ms, globZoom); }
    kit::ivec2 at(int32_t ms, float y) { return {int(std::lround(xOf(ms))), int(std::lround(y))}; }
    const kit::Rect& rowRect(size_t i) { return track(i)->getRect(); }
    float middle(size_t i) { return (rowRect(i).y1 + rowRect(i).y2) / 2; }
    bool move(kit::ivec2 p) {
        kit::MouseEvent e(kit::Button::None, p, 0);
        area().mouseMove(e);
        return e.handled();
    }
    // The move before the press lets the tool find the edge under the pointer, as it does on
    // hover.
    void press(kit::ivec2 p, unsigned mods = LEFT) {
        move(p);
        kit::MouseEvent e(kit::Button::Left, p, mods);
        area().mouseDown(e);
    }
    void drag(kit::ivec2 p, unsigned mods = LEFT) {
        kit::MouseEvent e(kit::Button::Left, p, mods);
        area().mouseDrag(e);
    }
    void release(kit::ivec2 p) {
        kit::MouseEvent e(kit::Button::Left, p, 0);
        area().mouseUp(e);
    }
    // Pressed on the bottom edge of track 0 at 1500 ms.
    kit::ivec2 bottomEdge() { return at(1500, rowRect(0).y2 - 2); }
};

// The top edge reaches 5 px into the row and gives edge mode 1 and cursor 1; 6 px in, or the row's
// middle, gives neither.
TEST_F(ElementVerticalResizingTest, EdgesGrabWithinReachButNotDeeperOrWhenTwoElementsCompete) {
    addTracks({{{1000, 2000}}, {{1000, 2000}}});
    const float top = rowRect(0).y1;
    EXPECT_FALSE(move(at(1500, top + 6)));
    EXPECT_EQ(tool().getEdgeMode(), 0);
    EXPECT_TRUE(move(at(1500, top + 5)));
    EXPECT_EQ(tool().getEdgeMode(), 1);
    EXPECT_EQ(globCursorId, 1);
    EXPECT_FALSE(move(at(1500, middle(0))));
    EXPECT_EQ(globCursorId, -1);

    // Between two rows both elements are within reach: the selected one wins, two selected or two
    // unselected ones give no pointer.
    const float between = rowRect(0).y2 + 1;
    EXPECT_TRUE(move(at(1500, between)));
    EXPECT_EQ(tool().getEdgeMode(), 2);
    track(1)->getElement(0)->selected = true;
    EXPECT_FALSE(move(at(1500, between)));
    trackList->deselectAllElements();
    EXPECT_FALSE(move(at(1500, between)));
}

// The row under the pointer is the target and gets only a preview; rows passed on the way get
// copies, so the drag to row 2 copies into row 1 alone.
TEST_F(ElementVerticalResizingTest, CrossedRowsGetCopiesAndTheRowUnderThePointerOnlyAPreview) {
    addTracks({{{1000, 2000}}, {}, {}, {}, {}});
    press(bottomEdge());
    ASSERT_TRUE(tool().isActive());
    drag(at(1500, middle(1)));
    EXPECT_EQ(tool().getTargetTrack(), 1);
    EXPECT_TRUE(working(1).empty());
    drag(at(1500, middle(2)));
    EXPECT_EQ(working(1), (Spans{{1000, 2000}}));
    EXPECT_TRUE(working(2).empty());

    // Down four rows and straight back into the selection's rows: no copy is left.
    drag(at(1500, middle(4)));
    EXPECT_EQ(working(3), (Spans{{1000, 2000}}));
    drag(at(1500, middle(0)));
    for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(working(i).empty()) << i;

    drag(at(1500, middle(2)));
    // Cleared here so that the count covers the release alone: one history record for the
    // committed stretch.
    clearActions();
    release(at(1500, middle(2)));
    EXPECT_FALSE(tool().isActive());
    EXPECT_EQ(spans(0), (Spans{{1000, 2000}}));
    EXPECT_EQ(spans(1), (Spans{{1000, 2000}}));
    EXPECT_TRUE(spans(2).empty());
    EXPECT_EQ(countAction(ACTION_RECORD_HISTORY), 1);
}

// With the pointer on row 3, copies land in rows 1 and 2, shifted by a half and the whole of the
// sideways distance: 1000 ms gives +500 and +1000, 400 ms +200 and +400.
TEST_F(ElementVerticalResizingTest, SidewaysMovementStaggersTheCopies) {
    struct Case {
        unsigned mods;
        int32_t sideways;
        Spans row1, row2;
    };
    const Case cases[] = {
        {LEFT, 1000, {{1500, 2500}}, {{2000, 3000}}},
        {LEFT, 400, {{1200, 2200}}, {{1400, 2400}}},          // 40 px: more than 20
        {LEFT | SHIFT, 400, {{1000, 2000}}, {{1000, 2000}}},  // with Shift 40 px is not enough
        {LEFT | SHIFT, 1000, {{1500, 2500}}, {{2000, 3000}}},
    };
    addTracks({{{1000, 2000}}, {}, {}, {}});
    for (const Case& c : cases) {
        press(bottomEdge(), c.mods);
        drag(at(1500 + c.sideways, middle(3)), c.mods);
        EXPECT_EQ(working(1), c.row1) << c.sideways << " mods " << c.mods;
        EXPECT_EQ(working(2), c.row2) << c.sideways << " mods " << c.mods;
        // Escape ends each case with no change to the tracks, so the next case starts from the
        // same rows.
        kit::KeyEvent escape(kit::key::Escape, 0, 0);
        area().keyDown(escape);
        EXPECT_TRUE(escape.handled());
        EXPECT_EQ(spans(0), (Spans{{1000, 2000}}));
        EXPECT_TRUE(spans(1).empty());
    }
}

// Track 1's second element is unselected; pressing its bottom edge moves the selection to it and
// away from track 0's element.
TEST_F(ElementVerticalResizingTest, AnUnselectedEdgeBecomesTheSelectionAndAPlainReleaseChangesNothing) {
    addTracks({{{1000, 2000}}, {{0, 500}, {1000, 2000}}});
    const auto other = track(1)->getElement(1);
    press(at(1500, rowRect(1).y2 - 2));
    ASSERT_TRUE(tool().isActive());
    release(at(1500, rowRect(1).y2 - 2));
    EXPECT_TRUE(other->selected);
    EXPECT_FALSE(track(0)->getElement(0)->selected);
    EXPECT_EQ(spans(0), (Spans{{1000, 2000}}));
    EXPECT_EQ(spans(1), (Spans{{0, 500}, {1000, 2000}}));
}

// The blocker sits in the fourth row from the top; if it overlaps 1000-2000 the fill stops at row
// 2, while 2000-2500 only touches the end and lets the fill reach row 4.
TEST_F(ElementVerticalResizingTest, DoubleClickFillsDownToTheFirstTrackInTheWay) {
    struct Case {
        Spans blocker;  // in the third track below
        size_t filled;
    };
    const Case cases[] = {{{}, 4}, {{{1500, 2500}}, 2}, {{{1000, 2500}}, 2}, {{{2000, 2500}}, 4}};
    for (const Case& c : cases) {
        // Empties the track list so each case builds its rows afresh.
        trackList->reset();
        addTracks({{{1000, 2000}}, {}, {}, c.blocker, {}});
        move(bottomEdge());
        kit::MouseEvent dbl(kit::Button::Left, bottomEdge(), LEFT);
        clearActions();
        area().mouseDoubleClick(dbl);
        EXPECT_TRUE(dbl.handled());
        EXPECT_EQ(countAction(ACTION_RECORD_HISTORY), 1);
        for (size_t i = 1; i <= 4; ++i) {
            const bool copied = i <= c.filled;
            const Spans row = spans(i);
            const bool has = std::find(row.begin(), row.end(), Span{1000, 2000}) != row.end();
            EXPECT_EQ(has, copied) << "row " << i << " blocker " << c.blocker.size();
        }
        EXPECT_FALSE(tool().isActive());
    }
}

// With Shift the image is stretched over all three rows at scale 3, each row's copy showing its
// own slice through the top and bottom offsets: (0, -2), (-1, -1), (-2, 0).
TEST_F(ElementVerticalResizingTest, ShiftSlicesAnImageOverTheCoveredTracks) {
    addTracks({{}, {}, {}});
    auto image = std::make_shared<ImgElement>();
    image->setTimes(1000, 2000);
    track(0)->insertElement(image);
    trackList->deselectAllElements();
    trackList->selectElement(image);
    frame();
    press(bottomEdge(), LEFT | SHIFT);
    drag(at(1500, rowRect(2).y2 + 10), LEFT | SHIFT);  // below the last row: it is the row under the pointer
    const auto& w = tool().getWorking();
    const std::vector<std::pair<float, float>> offsets{{0, -2}, {-1, -1}, {-2, 0}};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(w[i].elements.size(), 1u) << i;
        auto* img = dynamic_cast<ImgElement*>(w[i].elements[0].get());
        ASSERT_NE(img, nullptr);
        EXPECT_FLOAT_EQ(img->getAdjustments().adjOffsetTop, offsets[i].first) << i;
        EXPECT_FLOAT_EQ(img->getAdjustments().adjOffsetBottom, offsets[i].second) << i;
        EXPECT_DOUBLE_EQ(img->scale, 3.0) << i;
    }
    // The release commits the slices, so the last row keeps the image's times.
    release(at(1500, rowRect(2).y2 + 10));
    EXPECT_EQ(spans(2), (Spans{{1000, 2000}}));
}

}  // namespace
}  // namespace bw
