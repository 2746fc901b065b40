/*
 * Checks how insertElementIntoTrack places a new element in a track. The new element always wins:
 * anything it overlaps is removed, split or trimmed, and it is selected and stored as the same
 * object. The insertion also extends the global show end. Later tests cover the span,
 * active-element and image-id helpers, cloning, time-point collection and callback firing. SetUp
 * resets the show-end and marker globals that these functions read and write, so tests cannot leak
 * state into each other.
 */
#include "model/ElementSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "model/Track.h"
#include "support/FakeElement.h"

namespace bw {
namespace {

using test::asFake;
using test::FakeElement;

// A half-open span [start, end) plus a tag, so whole tracks can be compared with one EXPECT_EQ.
struct Timed {
    int32_t start, end, tag;
    bool operator==(const Timed&) const = default;
};

// Lets gtest print spans readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Timed& p) {
    return out << "[" << p.start << ", " << p.end << ") #" << p.tag;
}

class ElementSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        globShowStart = 0;
        globShowEnd = 0;
        globMarkers.clear();
        globMarkersVisible = true;
    }
    // Resetting again after each test keeps the globals clean for later suites too.
    void TearDown() override { SetUp(); }

    static ElementVector vectorOf(const std::vector<Timed>& timed) {
        ElementVector v;
        for (const Timed& p : timed) v.push_back(FakeElement::make(p.start, p.end, p.tag));
        return v;
    }
    // Reads the tag back through asFake, so every element must be a FakeElement.
    static std::vector<Timed> timedOf(const ElementVector& v) {
        std::vector<Timed> result;
        for (const ElementPtr& e : v) result.push_back({e->startTime, e->endTime, asFake(e)->tag});
        return result;
    }

    // Code 136 is passed to insertion and to getRepeats wherever a device type is needed.
    const DeviceType type_{136};
};

// The element being inserted (tag 0) always wins; what it overlaps is removed, split or trimmed.
TEST_F(ElementSetTest, InsertionRuleCases) {
    struct Case {
        const char* what;
        std::vector<Timed> before;
        Timed inserted;
        std::vector<Timed> after;
    };
    const Case cases[] = {
        {"into an empty track", {}, {1000, 2000, 0}, {{1000, 2000, 0}}},
        {"touching in front", {{1000, 2000, 1}}, {0, 1000, 0}, {{0, 1000, 0}, {1000, 2000, 1}}},
        {"touching behind", {{1000, 2000, 1}}, {2000, 3000, 0}, {{1000, 2000, 1}, {2000, 3000, 0}}},
        {"equal span replaces", {{1000, 2000, 1}}, {1000, 2000, 0}, {{1000, 2000, 0}}},
        {"covering removes", {{1000, 2000, 1}}, {500, 2500, 0}, {{500, 2500, 0}}},
        {"strictly inside splits",
         {{1000, 2000, 1}},
         {1200, 1500, 0},
         {{1000, 1200, 1}, {1200, 1500, 0}, {1500, 2000, 1}}},
        {"across three",
         {{1000, 2000, 1}, {2000, 3000, 2}, {3000, 4000, 3}},
         {1500, 3500, 0},
         {{1000, 1500, 1}, {1500, 3500, 0}, {3500, 4000, 3}}},
        {"shared start trims the head",
         {{1000, 2000, 1}},
         {1000, 1500, 0},
         {{1000, 1500, 0}, {1500, 2000, 1}}},
        {"shared end trims the tail", {{1000, 2000, 1}}, {1500, 2000, 0}, {{1000, 1500, 1}, {1500, 2000, 0}}},
        {"into a gap",
         {{0, 1000, 1}, {3000, 4000, 2}},
         {1500, 2500, 0},
         {{0, 1000, 1}, {1500, 2500, 0}, {3000, 4000, 2}}},
        {"filling a gap exactly",
         {{0, 1000, 1}, {3000, 4000, 2}},
         {1000, 3000, 0},
         {{0, 1000, 1}, {1000, 3000, 0}, {3000, 4000, 2}}},
        {"over the gap's neighbours",
         {{0, 1000, 1}, {3000, 4000, 2}, {5000, 6000, 3}},
         {500, 3500, 0},
         {{0, 500, 1}, {500, 3500, 0}, {3500, 4000, 2}, {5000, 6000, 3}}},
        {"reversed times", {}, {3000, 1000, 0}, {{1000, 3000, 0}}},
        {"negative start clamped", {{500, 800, 1}}, {-500, 1000, 0}, {{0, 1000, 0}}},
        {"ending at 0 dropped", {{500, 800, 1}}, {-500, 0, 0}, {{500, 800, 1}}},
        {"zero length dropped", {{500, 800, 1}}, {600, 600, 0}, {{500, 800, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElementVector v = vectorOf(c.before);
        // The inserted element is made without a tag, which reads back as 0 in the expected lists.
        insertElementIntoTrack(FakeElement::make(c.inserted.start, c.inserted.end), v, type_);
        EXPECT_EQ(timedOf(v), c.after);
    }
}

TEST_F(ElementSetTest, InsertedElementIsSharedAndSelected) {
    ElementVector v = vectorOf({{1000, 2000, 1}});
    auto split = FakeElement::make(1200, 1500);
    insertElementIntoTrack(split, v, type_);
    // The vector holds the very pointer that was passed in, which is now selected.
    EXPECT_EQ(v[1], split);
    EXPECT_TRUE(split->selected);
    // The split produces a new right-hand element, and the left part stays unselected.
    EXPECT_NE(v[2], v[0]);  // the right part is an element of its own
    EXPECT_FALSE(v[0]->selected);

    auto empty = FakeElement::make(700, 700);
    insertElementIntoTrack(empty, v, type_);
    // A zero-length element is rejected before any change, so it is not even selected.
    EXPECT_FALSE(empty->selected);  // left untouched
    auto early = FakeElement::make(0, -300);
    insertElementIntoTrack(early, v, type_);
    // (0, -300) is swapped to (-300, 0) and selected. Because it ends at 0 it is then dropped,
    // with its start not clamped, and the track keeps its three elements.
    EXPECT_TRUE(early->selected);  // normalised and selected, but not inserted
    EXPECT_EQ(early->startTime, -300);
    EXPECT_EQ(v.size(), 3u);
}

TEST_F(ElementSetTest, ShowEndOnlyGrows) {
    globShowEnd = 8000;
    ElementVector v;
    insertElementIntoTrack(FakeElement::make(2000, 9000), v, type_);
    // The show end becomes the largest end seen and is never lowered.
    EXPECT_EQ(globShowEnd, 9000);
    insertElementIntoTrack(FakeElement::make(0, 100), v, type_);
    EXPECT_EQ(globShowEnd, 9000);
    insertElementIntoTrack(FakeElement::make(-100, 0), v, type_);  // dropped before the show end
    EXPECT_EQ(globShowEnd, 9000);
}

TEST_F(ElementSetTest, LaterInsertionWinsOverEarlier) {
    ElementVector v;
    insertElementIntoTrack(FakeElement::make(1000, 3000, 1), v, type_);
    insertElementIntoTrack(FakeElement::make(2000, 4000, 2), v, type_);
    // The second element trims the first to [1000, 2000).
    EXPECT_EQ(timedOf(v), (std::vector<Timed>{{1000, 2000, 1}, {2000, 4000, 2}}));
}

// Splitting and trimming go through the time setters, so lock-sized parts keep their repeats.
TEST_F(ElementSetTest, LockSizedPartsKeepTheirRepeats) {
    auto locked = FakeElement::make(0, 1000, 1);
    locked->patternWidth = 100;
    // A 1000 ms span with a 100 ms period gives 1000 / 100 = 10 repeats.
    locked->periodMs = 100;  // 10 repeats
    locked->lockSizing = true;
    ElementVector v{locked};
    insertElementIntoTrack(FakeElement::make(200, 500), v, type_);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_DOUBLE_EQ(v[0]->getRepeats(type_), 10);
    EXPECT_DOUBLE_EQ(v[2]->getRepeats(type_), 10);
    // The left part is 200 ms, so 10 repeats give a 20 ms period; the right part is 500 ms, so the
    // period becomes 50 ms.
    EXPECT_DOUBLE_EQ(asFake(v[0])->periodMs, 20);
    EXPECT_DOUBLE_EQ(asFake(v[2])->periodMs, 50);
}

TEST_F(ElementSetTest, SpansActiveElementsAndImageIds) {
    // An empty input gives the inverted span {INT32_MAX, INT32_MIN}, which any real element
    // narrows.
    EXPECT_EQ(getElementsTimeSpan({}), (TimeSpan{INT32_MAX, INT32_MIN}));
    std::vector<TrackElements> tracks{{nullptr, vectorOf({{500, 900, 1}, {1000, 2000, 2}})},
                                      {nullptr, vectorOf({{100, 600, 3}})}};
    EXPECT_EQ(getElementsTimeSpan(tracks[0].elements), (TimeSpan{500, 2000}));
    // The span over tracks is the union of the per-track spans: 100 from track 1, 2000 from track
    // 0.
    EXPECT_EQ(getTracksTimeSpan(tracks), (TimeSpan{100, 2000}));
    EXPECT_EQ(getTracksTimeSpan({}), (TimeSpan{INT32_MAX, INT32_MIN}));

    EXPECT_EQ(findActiveElementInTracks(tracks), nullptr);
    EXPECT_EQ(getActiveDurationInTracks(tracks), 0);
    tracks[1].elements[0]->active = true;
    tracks[0].elements[1]->active = true;
    // Tracks are searched in order, so track 0's active element is found even though track 1 also
    // has one. Its 1000 ms length is the active duration.
    EXPECT_EQ(findActiveElementInTracks(tracks), tracks[0].elements[1]);
    EXPECT_EQ(getActiveDurationInTracks(tracks), 1000);
    EXPECT_EQ(findActiveElement(tracks[1].elements), tracks[1].elements[0]);

    auto image = std::make_shared<FakeElement>(0, 10, 0, ElementType::Image);
    image->imageId = 4;
    auto other = std::make_shared<FakeElement>(0, 10, 0, ElementType::Image);
    other->imageId = 1;
    tracks[0].elements.push_back(image);
    tracks[1].elements.push_back(other);
    tracks[1].elements.push_back(FakeElement::make(0, 10));  // not an image
    // Only image elements contribute ids; the set is sorted and free of duplicates.
    EXPECT_EQ(collectImageIds(tracks), (std::set<int32_t>{1, 4}));
}

TEST_F(ElementSetTest, ClonesAndTimePoints) {
    const ElementVector v = vectorOf({{0, 1000, 5}, {1000, 2500, 6}});
    const ElementVector copies = cloneElementVector(v);
    ASSERT_EQ(copies.size(), 2u);
    // Clones are distinct objects with the same times and tags.
    EXPECT_NE(copies[0], v[0]);
    EXPECT_EQ(timedOf(copies), timedOf(v));

    // Records without elements are left out; the others keep their track and order.
    const kit::Rect bounds{0, 0, 1000, 100};
    const auto a = std::make_shared<Track>(&bounds, &bounds, 0.0f);
    const auto b = std::make_shared<Track>(&bounds, &bounds, 0.0f);
    const std::vector<TrackElements> records{{a, {}}, {b, v}, {a, vectorOf({{3000, 4000, 7}})}};
    // Records with no elements are dropped. The kept records share their Track pointers but hold
    // cloned elements.
    const std::vector<TrackElements> kept = cloneNonEmptyRecords(records);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].track, b);
    EXPECT_EQ(timedOf(kept[0].elements), timedOf(v));
    EXPECT_NE(kept[0].elements[1], v[1]);
    EXPECT_EQ(kept[1].track, a);
    EXPECT_EQ(timedOf(kept[1].elements), (std::vector<Timed>{{3000, 4000, 7}}));

    globShowEnd = 2500;
    globMarkers = {{300, 300, false, true}, {1000, 1000, false, false}};
    globMarkersVisible = false;
    // Points come from element starts and ends plus the show end, sorted and without duplicates.
    // Hidden markers add nothing.
    EXPECT_EQ(collectTimePoints(v), (std::vector<int32_t>{0, 1000, 2500}));
    globMarkersVisible = true;
    // Visible markers add 300; the second marker's 1000 is already a point and appears only once.
    EXPECT_EQ(collectTimePoints(v), (std::vector<int32_t>{0, 300, 1000, 2500}));

    EventList<> list;
    std::string order;
    list.add([&] { order += "a"; });
    list.add([&] { order += "b"; });
    // Callbacks run in the order they were added.
    fireCallbacks(list);
    EXPECT_EQ(order, "ab");
}

}  // namespace
}  // namespace bw
