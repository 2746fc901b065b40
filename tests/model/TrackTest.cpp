/*
 * Tests for Track, using fake elements whose start and end times are compared as (start, end)
 * pairs after each edit. Each test builds a track over a fixed area and viewport, fills it through
 * insertElement, and then checks splitting, moving, duration changes, lookups by playhead and
 * mouse, the selection and active flags, cloning, height animation and change reporting. Track
 * reads the global playhead, mouse time and visible range, so the fixture resets those globals
 * around every test. A seeded random run checks that the track stays sorted and free of overlaps.
 */
#include "model/Track.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "support/FakeElement.h"

namespace bw {
namespace {

using test::asFake;
using test::FakeElement;
using Span = std::pair<int32_t, int32_t>;

class TrackTest : public ::testing::Test {
protected:
    // The visible range 0..60000 covers every span used below, so no element is hidden unless a
    // test narrows the range.
    void SetUp() override {
        globShowEnd = 0;
        globPlayhead = 0;
        globVisibleStart = 0;
        globVisibleEnd = 60000;
    }
    // Restoring the globals after each test keeps a moved playhead or visible start from leaking
    // into the next test.
    void TearDown() override { SetUp(); }

    // Deselecting after the inserts means each test starts with nothing selected, whatever
    // insertElement leaves selected.
    std::shared_ptr<Track> makeTrack(const std::vector<Span>& spans) {
        auto track = std::make_shared<Track>(&area_, &viewport_, 0.0f);
        for (const Span& s : spans) track->insertElement(FakeElement::make(s.first, s.second));
        track->deselectAllElements();
        return track;
    }
    // Pairs come out in track order, so one vector comparison checks both the order and the exact
    // ends.
    static std::vector<Span> spans(const Track& track) {
        std::vector<Span> result;
        for (const auto& e : track.getElements()) result.emplace_back(e->startTime, e->endTime);
        return result;
    }
    // Only sets flags; elements already selected stay selected.
    static void select(Track& track, std::initializer_list<int> indices) {
        for (int i : indices) track.getElement(i)->selected = true;
    }

    // The track is given the addresses of these rects, so they live as fixture members for as long
    // as any track made here.
    kit::Rect area_{100, 50, 5000, 900};
    kit::Rect viewport_{100, 30, 1200, 900};
};

TEST_F(TrackTest, ConstructionPlacesTheRow) {
    auto track = std::make_shared<Track>(&area_, &viewport_, 160.0f);
    // The top 210 is the area top 50 plus the offset 160, and the bottom 290 is 80 below it, the
    // starting height seen in the animation tests.
    EXPECT_EQ(track->getRect(), kit::Rect(100, 210, 1200, 290));
    EXPECT_EQ(track->getDeviceType(), DeviceType());
    EXPECT_EQ(track->getOriginX(), 100);
    // A new track reports one change, and takeChanged clears it.
    EXPECT_TRUE(track->takeChanged());
    EXPECT_FALSE(track->takeChanged());
    // Indices out of range give nullptr instead of failing.
    EXPECT_EQ(track->getElement(-1), nullptr);
    EXPECT_EQ(track->getElement(0), nullptr);
}

TEST_F(TrackTest, InsertingSplitsReplacesAndNormalises) {
    auto track = makeTrack({{500, 3000}});
    asFake(track->getElement(0))->tag = 9;
    // 1000..2000 lands inside 500..3000, so the old element is cut to 500..1000 and a copy keeps
    // 2000..3000.
    track->insertElement(FakeElement::make(1000, 2000));
    EXPECT_EQ(spans(*track), (std::vector<Span>{{500, 1000}, {1000, 2000}, {2000, 3000}}));
    EXPECT_EQ(asFake(track->getElement(2))->tag, 9);  // the right part is a clone of the old element

    // An exact match replaces the middle element, so the count stays 3 and the new tag shows.
    track->insertElement(FakeElement::make(1000, 2000, 4));
    EXPECT_EQ(track->getElementCount(), 3);
    EXPECT_EQ(asFake(track->getElement(1))->tag, 4);

    auto reversed = makeTrack({});
    // Ends given in reverse are swapped to 200..500.
    reversed->insertElement(FakeElement::make(500, 200));
    reversed->takeChanged();
    // A zero-length span, 700..700, is dropped.
    reversed->insertElement(FakeElement::make(700, 700));
    EXPECT_EQ(spans(*reversed), (std::vector<Span>{{200, 500}}));
    EXPECT_TRUE(reversed->takeChanged());  // marked even though the element was dropped
}

TEST_F(TrackTest, MovingTheSelectionClampsAndDrops) {
    auto track = makeTrack({{100, 600}});
    select(*track, {0});
    // The start would be -200 and is clamped to 0, while the end moves to 300, so the length goes
    // from 500 to 300.
    track->moveSelectedElements(-300);
    EXPECT_EQ(spans(*track), (std::vector<Span>{{0, 300}}));  // start clamped, length lost
    // The whole span falls below 0, so the element is removed.
    track->moveSelectedElements(-700);
    EXPECT_EQ(track->getElementCount(), 0);

    // Moved elements win over unselected ones in the way; later moved ones over earlier ones.
    auto busy = makeTrack({{0, 1000}, {1000, 2000}, {2000, 3000}, {3000, 4000}});
    select(*busy, {0, 2});
    // Elements 0 and 2 become 1500..2500 and 3500..4500; the unselected 1000..2000 is cut to
    // 1000..1500 and 3000..4000 to 3000..3500.
    busy->moveSelectedElements(1500);
    EXPECT_EQ(spans(*busy), (std::vector<Span>{{1000, 1500}, {1500, 2500}, {3000, 3500}, {3500, 4500}}));
}

TEST_F(TrackTest, SettingTheSelectedDurationKeepsNeighboursTouching) {
    struct Case {
        std::vector<Span> before;
        std::vector<int> selected;
        int32_t duration;
        std::vector<Span> after;
    };
    const Case cases[] = {
        // Touching elements stay touching; the second is pushed right.
        {{{0, 1000}, {1000, 2000}}, {0, 1}, 1500, {{0, 1500}, {1500, 3000}}},
        // Shortened touching elements are pulled left.
        {{{0, 1000}, {1000, 2000}}, {0, 1}, 500, {{0, 500}, {500, 1000}}},
        // A gap is kept when the lengthened element does not reach the next one.
        {{{0, 1000}, {3000, 4000}}, {0, 1}, 2000, {{0, 2000}, {3000, 5000}}},
        // A lengthened element pushes a selected successor it now overlaps.
        {{{0, 1000}, {1500, 2000}}, {0, 1}, 2000, {{0, 2000}, {2000, 4000}}},
        // Unselected elements are trimmed by the lengthened ones.
        {{{0, 1000}, {1000, 3000}}, {0}, 1500, {{0, 1500}, {1500, 3000}}},
        // A duration of 0 leaves the ends as they were.
        {{{0, 1000}}, {0}, 0, {{0, 1000}}},
    };
    // SCOPED_TRACE tags each failure with the case's duration.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration);
        auto track = makeTrack(c.before);
        for (int i : c.selected) track->getElement(i)->selected = true;
        track->setSelectedDuration(c.duration);
        EXPECT_EQ(spans(*track), c.after);
    }
}

TEST_F(TrackTest, LookupsByPlayheadMouseAndSelection) {
    auto track = makeTrack({{0, 1000}, {1000, 2000}, {3000, 4000}, {4000, 5000}, {6000, 7000}});
    globPlayhead = 1000;
    // 1000 is both the end of element 0 and the start of element 1, and element 1 is found, so
    // starts count and ends do not.
    EXPECT_EQ(track->getElementAtCursor(), track->getElement(1));
    globPlayhead = 2000;
    // 2000 falls in the gap 2000..3000.
    EXPECT_EQ(track->getElementAtCursor(), nullptr);

    EXPECT_FALSE(track->updateCursorElement());  // still -1
    globPlayhead = 3500;
    // updateCursorElement reports true only when the cached index moves, here to element 2.
    EXPECT_TRUE(track->updateCursorElement());
    EXPECT_FALSE(track->updateCursorElement());

    select(*track, {2, 4});
    // Index 3 is one away from both 2 and 4 and gives 2.
    EXPECT_EQ(track->getNearestSelectedIndex(3), 2);
    EXPECT_EQ(track->getNearestSelectedIndex(4), 4);
    EXPECT_EQ(track->getNearestSelectedIndex(0), 2);
    EXPECT_FALSE(track->allSelected());
    track->deleteSelectedElements();
    EXPECT_EQ(spans(*track), (std::vector<Span>{{0, 1000}, {1000, 2000}, {4000, 5000}}));

    // The mouse: inside the row only, the first element whose closed span holds the time.
    globMouseTime = 1000;
    // Time 1000 closes element 0 and opens element 1; the closed span of element 0 matches first.
    // A y of 20 is above the row, which starts at 50.
    EXPECT_EQ(track->getElementIndexUnderMouse({200, 60}), 0);
    EXPECT_EQ(track->getElementIndexUnderMouse({200, 20}), -1);
    globVisibleStart = 1001;  // the first element is no longer visible
    // Element 0 ends at 1000, before the visible start of 1001, so element 1 matches.
    EXPECT_EQ(track->getElementIndexUnderMouse({200, 60}), 1);
    globVisibleStart = 1500;
    globVisibleEnd = 4000;
    // Visible range 1500..4000: 1000..2000 overlaps it, and 4000..5000 starts on its end and still
    // counts.
    std::vector<AbstractElement*> visible = track->getVisibleElements();
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0]->startTime, 1000);
    EXPECT_EQ(visible[1]->startTime, 4000);
}

// The element under the playhead is searched for, not walked to: every playhead around every edge
// (before the first element, on starts and ends, in gaps, after the last) finds what a walk finds,
// whichever element the previous frame found.
TEST_F(TrackTest, TheElementUnderThePlayheadIsTheOneAWalkFinds) {
    auto track = makeTrack({{100, 1000}, {1000, 2000}, {3000, 4000}, {4000, 5000}, {6000, 7000}});
    auto empty = makeTrack({});
    // The list ends by going back to earlier times, so the cached hint also has to work when the
    // playhead moves backwards.
    for (int32_t at : {-1,   0,    99,   100,  999,  1000,      1999, 2000, 2500, 2999, 3000,
                       4000, 5000, 5999, 6999, 7000, INT32_MAX, 3500, 3999, 1500, 150,  -1}) {
        globPlayhead = at;
        Track::ElementPtr walked;
        // The reference answer is the first element whose containsCursor is true.
        for (const Track::ElementPtr& e : track->getElements()) {
            if (e->containsCursor()) {
                walked = e;
                break;
            }
        }
        EXPECT_EQ(track->getElementAtCursor(), walked) << "playhead " << at;
        // The check is repeated after the hint is updated, so a stale hint and a fresh one must
        // agree.
        track->updateCursorElement();
        EXPECT_EQ(track->getElementAtCursor(), walked) << "playhead " << at << " found again";
        EXPECT_EQ(empty->getElementAtCursor(), nullptr);
    }
    // What was found last is a hint only: an element put into the gap, or one taken away, is seen.
    globPlayhead = 2500;
    track->updateCursorElement();
    const auto filling = FakeElement::make(2200, 2800);
    // The new element is found without calling updateCursorElement first.
    track->insertElement(filling);
    EXPECT_EQ(track->getElementAtCursor(), filling);
    EXPECT_TRUE(track->updateCursorElement());
    track->deselectAllElements();
    filling->selected = true;
    track->deleteSelectedElements();
    EXPECT_EQ(track->getElementAtCursor(), nullptr);
}

TEST_F(TrackTest, SelectionAndActiveFlags) {
    auto track = makeTrack({{0, 1000}, {1000, 2000}});
    // An empty track counts as all selected.
    EXPECT_TRUE(makeTrack({})->allSelected());
    track->getElement(1)->active = true;
    EXPECT_EQ(track->getActiveElementIndex(), 1);
    // updateActiveIndex reports the change once; the second call finds nothing new.
    EXPECT_TRUE(track->updateActiveIndex());
    EXPECT_FALSE(track->updateActiveIndex());
    track->selectAllElements();
    EXPECT_TRUE(track->allSelected());
    // Element 1 was active, but selecting all is expected to leave no active element.
    EXPECT_FALSE(track->hasActiveElement());
    track->setCurrent();
    // deselect clears both the element selection and the current flag.
    track->deselect();
    EXPECT_FALSE(track->hasSelectedElements());
    EXPECT_FALSE(track->isCurrent());
}

TEST_F(TrackTest, CloneCopiesElementsAndHeightButNoCaches) {
    auto track = makeTrack({{0, 1000}, {2000, 3000}});
    track->setDeviceType(DeviceType(48));
    track->setCurrent();
    track->setTargetHeight(40);
    // Each step moves a fifth of the way: 80 + (40 - 80) * 0.2 = 72, then 72 + (40 - 72) * 0.2 =
    // 65.6.
    track->animateHeight();  // 80 -> 72
    auto copy = track->clone();
    // The clone takes the current height as both its height and its target.
    EXPECT_EQ(copy->getHeight(), 72);
    EXPECT_EQ(copy->getTargetHeight(), 72);
    EXPECT_TRUE(copy->isCurrent());
    EXPECT_EQ(copy->getDeviceType(), DeviceType(48));
    EXPECT_EQ(spans(*copy), spans(*track));
    // The elements are copied as separate objects, not shared.
    EXPECT_NE(copy->getElement(0), track->getElement(0));
    EXPECT_FALSE(copy->getDataCaches());
}

TEST_F(TrackTest, HeightAnimationSnapsWhenClose) {
    auto track = makeTrack({});
    track->setTargetHeight(40);
    std::vector<float> heights;
    // The cap of 100 stops the loop if the height never reaches the target.
    while (track->getHeight() != track->getTargetHeight() && heights.size() < 100) {
        track->animateHeight();
        heights.push_back(track->getHeight());
    }
    EXPECT_FLOAT_EQ(heights[0], 72);
    EXPECT_FLOAT_EQ(heights[1], 65.6f);
    // Moving a fifth of the gap each time never gets exactly to 40, so finishing in under 30 steps
    // shows the height snaps once it is close.
    EXPECT_LT(heights.size(), 30u);
    EXPECT_EQ(track->getHeight(), 40);
}

TEST_F(TrackTest, ChangeReportingAsksEveryElement) {
    auto track = makeTrack({{0, 1000}, {1000, 2000}});
    // A new track reports a change once.
    EXPECT_TRUE(track->hasChanged());
    EXPECT_FALSE(track->hasChanged());
    asFake(track->getElement(0))->tag = 3;
    asFake(track->getElement(1))->tag = 3;
    EXPECT_TRUE(track->hasChanged());
    EXPECT_FALSE(track->hasChanged());  // both snapshots were refreshed by the first call
}

// Thousands of random edits; after each one the track must hold its invariant.
TEST_F(TrackTest, RandomEditsKeepTheTrackSortedAndFreeOfOverlaps) {
    // A fixed seed makes any failing step repeatable.
    std::mt19937 random(20240611);
    auto uniform = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    auto track = makeTrack({});
    const DeviceType& type = track->getDeviceType();
    for (int step = 0; step < 4000; ++step) {
        SCOPED_TRACE(step);
        // Ops 0-3 insert, 4-5 move, 6-7 set the duration, 8 resizes one element and 9 deletes.
        const int op = uniform(0, 9);
        track->deselectAllElements();
        for (const auto& e : track->getElements()) e->selected = uniform(0, 3) == 0;
        // An empty track always gets an insert, because the resize op picks an existing index.
        if (op <= 3 || track->getElementCount() == 0) {
            const int32_t start = uniform(-2000, 30000);
            // The end may fall before or on the start, which exercises reversed and zero-length
            // input.
            auto e = FakeElement::make(start, start + uniform(-3000, 5000));
            // Two fake element fields are varied at random.
            e->lockSizing = uniform(0, 1) == 1;
            e->periodMs = uniform(0, 1) * 100;
            track->insertElement(e);
        } else if (op <= 5) {
            track->moveSelectedElements(uniform(-8000, 8000));
        } else if (op <= 7) {
            track->setSelectedDuration(uniform(-2000, 6000));
        } else if (op == 8) {
            // Resizing one element as the editing tools do: taken out, an end moved, put back.
            auto e = track->getElement(uniform(0, track->getElementCount() - 1));
            track->deselectAllElements();
            e->selected = true;
            track->deleteSelectedElements();
            if (uniform(0, 1) == 1) {
                e->setStartTime(e->startTime + uniform(-3000, 3000), type);
            } else {
                e->setEndTime(e->endTime + uniform(-3000, 3000), type);
            }
            track->insertElement(e);
        } else {
            track->deleteSelectedElements();
        }

        // After every step, each element must have a positive length, start at 0 or later, and end
        // no later than the next one starts.
        const auto& elements = track->getElements();
        for (size_t i = 0; i < elements.size(); ++i) {
            const AbstractElement& e = *elements[i];
            ASSERT_LT(e.startTime, e.endTime);
            ASSERT_GE(e.startTime, 0);
            ASSERT_GT(e.endTime, 0);
            if (i > 0) {
                ASSERT_LE(elements[i - 1]->endTime, e.startTime);
            }
        }
    }
}

}  // namespace
}  // namespace bw
