// Vertical resizing: the edge hover rules, copies row by row as the pointer crosses tracks (the
// preview row gets none, going back leaves none), the staircase of staggered copies, grabbing an
// unselected element, release and Escape without a change, the double-click fill and its limits,
// and image slices with Shift. Each committed stretch is one history step.

#include "timeline/ElementVerticalResizing.h"

#include <gtest/gtest.h>

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "model/History.h"
#include "model/ImgElement.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "support/GlFixture.h"
#include "timeline/Composition.h"
#include "timeline/TimelineWindow.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "utils/Geometry.h"

#include <memory>
#include <utility>
#include <vector>

namespace bw {
namespace {

using Span = std::pair<int32_t, int32_t>;
using Spans = std::vector<Span>;
constexpr unsigned LEFT = kit::mod::Left;
constexpr unsigned SHIFT = kit::mod::Shift;

void clearActions() {
    while (!globActionQueue.empty()) takeAction(globActionQueue.ids().front());
}

int countAction(int id) {
    int n = 0;
    for (int a : globActionQueue.ids()) n += a == id;
    return n;
}

class ElementVerticalResizingTest : public test::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        Draw::init();
        DrawRealtime::init();
        clearActions();
        globZoom = 0.1f;
        globPlayhead = 0;
        globShowStart = 0;
        globShowEnd = 0;
        globCursorId = -1;
        globTracksCollapsed = false;
        setAppWindowSizeSource([] { return kit::ivec2{1280, 900}; });
        trackList = std::make_shared<TrackList>();
        history = std::make_shared<History>();
        window = std::make_unique<TimelineWindow>(&rect, trackList, nullptr, history);
        history->setup(trackList);
    }
    void TearDown() override {
        window.reset();
        setAppWindowSizeSource({});
        globCursorId = -1;
        clearActions();
    }
    Composition& area() { return window->getComposition(); }
    ElementVerticalResizing& tool() {
        return dynamic_cast<ElementVerticalResizing&>(*area().getTool(ToolSlot::VerticalResizing));
    }
    // One track per entry holding solids at the spans; the first element of track 0 selected.
    void addTracks(const std::vector<Spans>& tracks) {
        for (const auto& spans : tracks) {
            auto track = trackList->newTrack(DeviceType(136));
            for (auto [s, e] : spans) {
                auto el = std::make_shared<KxSolidElement>();
                el->setTimes(s, e);
                track->insertElement(el);
            }
        }
        trackList->deselectAllElements();
        if (track(0)->getElementCount() > 0) trackList->selectElement(track(0)->getElement(0));
        frame();
    }
    void frame() {
        window->update();
        window->update();
        clearActions();
    }
    std::shared_ptr<Track> track(size_t i) { return trackList->getTracks()[i]; }
    Spans spans(size_t i) {
        Spans out;
        for (const auto& e : track(i)->getElements()) out.push_back({e->startTime, e->endTime});
        return out;
    }
    Spans working(size_t i) {
        Spans out;
        for (const auto& e : tool().getWorking()[i].elements) out.push_back({e->startTime, e->endTime});
        return out;
    }
    float xOf(int32_t ms) { return track(0)->getOriginX() + utils::msToPx(ms, globZoom); }
    kit::ivec2 at(int32_t ms, float y) { return {int(std::lround(xOf(ms))), int(std::lround(y))}; }
    const kit::Rect& rowRect(size_t i) { return track(i)->getRect(); }
    float middle(size_t i) { return (rowRect(i).y1 + rowRect(i).y2) / 2; }
    bool move(kit::ivec2 p) {
        kit::MouseEvent e(kit::Button::None, p, 0);
        area().mouseMove(e);
        return e.handled();
    }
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

    kit::Rect rect{250, 100, 1280, 900};
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<History> history;
    std::unique_ptr<TimelineWindow> window;
};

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
    clearActions();
    release(at(1500, middle(2)));
    EXPECT_FALSE(tool().isActive());
    EXPECT_EQ(spans(0), (Spans{{1000, 2000}}));
    EXPECT_EQ(spans(1), (Spans{{1000, 2000}}));
    EXPECT_TRUE(spans(2).empty());
    EXPECT_EQ(countAction(ACTION_RECORD_HISTORY), 1);
}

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
        kit::KeyEvent escape(kit::key::Escape, 0, 0);
        area().keyDown(escape);
        EXPECT_TRUE(escape.handled());
        EXPECT_EQ(spans(0), (Spans{{1000, 2000}}));
        EXPECT_TRUE(spans(1).empty());
    }
}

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

TEST_F(ElementVerticalResizingTest, DoubleClickFillsDownToTheFirstTrackInTheWay) {
    struct Case {
        Spans blocker;  // in the third track below
        size_t filled;
    };
    const Case cases[] = {{{}, 4}, {{{1500, 2500}}, 2}, {{{1000, 2500}}, 2}, {{{2000, 2500}}, 4}};
    for (const Case& c : cases) {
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
    release(at(1500, rowRect(2).y2 + 10));
    EXPECT_EQ(spans(2), (Spans{{1000, 2000}}));
}

}  // namespace
}  // namespace bw
