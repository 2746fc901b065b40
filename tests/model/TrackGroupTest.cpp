/*
 * Tests a track row that holds one or two channel tracks and a header. The fixture installs a
 * header factory that builds a FakeHeader bound by reference to the row's bounds and name, and it
 * keeps every header it made so a test can read what the row told its header. Before each test it
 * sets the shared-height and collapsed globals, and afterwards it restores them and the show end,
 * because row heights read them. The cases cover the height rule, channel duplication, layout and
 * hit bounds, which edits drop the tracks' caches, cloning, redraw collection and selection.
 */
#include "model/TrackGroup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "support/FakeElement.h"

namespace bw {

namespace {

using test::asFake;
using test::FakeElement;

// A header that records what the group asks of it and reads the group's name and bounds through
// the references it was given.
class FakeHeader : public TrackHeader {
public:
    // The two references read the row's own fields live, so they stay valid only while the row
    // outlives its header.
    FakeHeader(const kit::Rect& bounds, const std::string& name) : bounds(bounds), name(name) {}
    const kit::Rect& bounds;
    const std::string& name;
    // These fields hold the last values the row pushed: the shown name, the position and the
    // device type code. They also hold the redraw answer a test sets and a count of update calls.
    std::string shownName;
    kit::vec2 position{-1, -1};
    int shownType = 0;
    bool redraw = false;
    int updates = 0;

    void update() override { ++updates; }
    bool needsRedraw() override { return redraw; }
    void setPosition(kit::vec2 p) override { position = p; }
    void offset(kit::vec2 d) override { position += d; }
    void setDeviceType(const DeviceType& t) override { shownType = t.type; }
    void updateName() override { shownName = name; }
    void fitNameWidth() override {}
};

class TrackGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The second rectangle the factory receives is not used here, and headers_ keeps each
        // header alive for the whole test.
        TrackGroup::setHeaderFactory(
            [this](const kit::Rect& bounds, const kit::Rect&, const std::string& name) {
                auto header = std::make_shared<FakeHeader>(bounds, name);
                headers_.push_back(header);
                return header;
            });
        globSharedHeight = true;
        globTracksCollapsed = false;
    }
    void TearDown() override {
        TrackGroup::setHeaderFactory(nullptr);
        globSharedHeight = true;
        globTracksCollapsed = false;
        globShowEnd = 0;
    }

    // Each span becomes one FakeElement inserted into a track laid out against the fixture's area
    // and viewport.
    std::shared_ptr<Track> makeTrack(std::vector<std::pair<int32_t, int32_t>> spans = {}) {
        auto track = std::make_shared<Track>(&area_, &viewport_, 0.0f);
        for (auto [start, end] : spans) track->insertElement(FakeElement::make(start, end));
        return track;
    }
    std::shared_ptr<TrackGroup> makeGroup() {
        // A new row starts with a single track that holds one element from 0 to 1000.
        return std::make_shared<TrackGroup>(&area_, &viewport_, makeTrack({{0, 1000}}));
    }
    // The group only ever drops a track's cache list, so a stand-in pointer (never dereferenced,
    // owning nothing) shows whether it did.
    static void fillCaches(Track& track) {
        // Any non-null cache list serves, since the tests only check whether the row dropped it.
        struct StandIn : TrackCaches {};
        track.getDataCaches() = std::make_shared<StandIn>();
    }
    // The cast holds only while the factory above built the row's header.
    FakeHeader& header(const TrackGroup& g) { return static_cast<FakeHeader&>(*g.getHandle()); }

    // The viewport's x2 of 1200 is where the track rectangles end in the layout test.
    kit::Rect area_{100, 50, 5000, 900};
    kit::Rect viewport_{100, 30, 1200, 900};
    std::vector<std::shared_ptr<FakeHeader>> headers_;
};

// A single track is 80 px, and two tracks split that as 40 each. Collapsing makes each track 20
// and the row 40, and turning off shared height gives channel B a full 80 again.
TEST_F(TrackGroupTest, HeightsFollowTheRowRule) {
    auto group = makeGroup();
    EXPECT_EQ(group->getTrackA()->getTargetHeight(), 80);
    EXPECT_EQ(group->getTrackB(), nullptr);

    group->duplicateTrack();  // both tracks 40 px at once
    ASSERT_EQ(group->getTrackCount(), 2);
    for (const auto& t : group->getTracks()) {
        EXPECT_EQ(t->getHeight(), 40);
        EXPECT_EQ(t->getTargetHeight(), 40);
    }
    // A row holds at most two tracks, so a second duplicate changes nothing.
    group->duplicateTrack();
    EXPECT_EQ(group->getTrackCount(), 2);

    globTracksCollapsed = true;
    // With false the heights are set at once, and with true below they animate.
    group->updateTrackHeights(false);
    EXPECT_EQ(group->getTrackA()->getHeight(), 20);
    EXPECT_EQ(group->getHeight(), 40);

    globTracksCollapsed = false;
    group->setSharedHeight(false);
    group->updateTrackHeights(true);
    EXPECT_TRUE(group->isAnimating());
    EXPECT_EQ(group->getTrackB()->getTargetHeight(), 80);
    // The animation ends within 40 updates, and the header is updated once per row update.
    for (int i = 0; i < 40; ++i) group->update();
    EXPECT_FALSE(group->isAnimating());
    EXPECT_EQ(header(*group).updates, 40);
}

// Channel B gets the row's device type and its own copies of the elements, but the active flag
// stays on channel A only.
TEST_F(TrackGroupTest, DuplicatedChannelIsACopyWithoutActiveElements) {
    auto group = makeGroup();
    group->setDeviceType(DeviceType(2));
    group->getTrackA()->getElement(0)->active = true;
    group->duplicateTrack();
    auto b = group->getTrackB();
    EXPECT_EQ(b->getDeviceType(), DeviceType(2));
    EXPECT_NE(b->getElement(0), group->getTrackA()->getElement(0));
    EXPECT_FALSE(b->hasActiveElement());
    EXPECT_TRUE(group->getTrackA()->hasActiveElement());
}

TEST_F(TrackGroupTest, LayoutStacksTracksAndPlacesTheHeader) {
    auto group = makeGroup();
    group->duplicateTrack();
    // Top 100 is counted from the area's y1 of 50, so the row starts at 150. Each 40 px track
    // follows the one before with no gap, so the row ends at 230.
    group->setTop(100);
    EXPECT_EQ(group->getTrackA()->getRect(), kit::Rect(100, 150, 1200, 190));
    EXPECT_EQ(group->getTrackB()->getRect(), kit::Rect(100, 190, 1200, 230));
    EXPECT_EQ(group->getBounds(), kit::Rect(100, 150, 1200, 230));
    EXPECT_EQ(header(*group).position, kit::vec2(100, 150));
    EXPECT_EQ(header(*group).bounds, group->getBounds());  // the header sees the group's own bounds
    // The bounds test includes the bottom edge at 230 and stops at 231.
    EXPECT_TRUE(group->contains({1200, 230}));
    EXPECT_FALSE(group->contains({1200, 231}));

    // The offset moves the row and its header by the same 50 px.
    group->offset({0, -50});
    EXPECT_EQ(group->getBounds(), kit::Rect(100, 100, 1200, 180));
    EXPECT_EQ(header(*group).position, kit::vec2(100, 100));
}

// Content edits (the name, an element's data or its time) drop both tracks' caches. Changes of
// type, selection or a custom column limit keep them. Each edit is reported by exactly one
// hasChanged call.
TEST_F(TrackGroupTest, ChangeDetectionEmptiesCachesOnlyForContentChanges) {
    auto group = makeGroup();
    group->duplicateTrack();
    // This first call takes up the change left by building and duplicating.
    group->hasChanged();
    EXPECT_FALSE(group->hasChanged());

    struct Case {
        const char* what;
        std::function<void(TrackGroup&)> edit;
        bool cachesKept;
    };
    const Case cases[] = {
        {"rename", [](TrackGroup& g) { g.setName("Intro"); }, false},
        {"element edit", [](TrackGroup& g) { asFake(g.getTrackB()->getElement(0))->tag = 5; }, false},
        {"element moved", [](TrackGroup& g) { g.getTrackA()->getElement(0)->moveTo(300); }, false},
        {"type", [](TrackGroup& g) { g.setDeviceType(DeviceType(136)); }, true},
        {"selection", [](TrackGroup& g) { g.setSelected(!g.isSelected()); }, true},
        {"custom limit",
         [](TrackGroup& g) {
             DeviceType d = g.getDeviceType();
             d.setMaxColPerSec(100);
             g.setDeviceType(d);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filling the caches before each case lets every case show its own keep or drop.
        fillCaches(*group->getTrackA());
        fillCaches(*group->getTrackB());
        c.edit(*group);
        EXPECT_TRUE(group->hasChanged());
        EXPECT_EQ(static_cast<bool>(group->getTrackA()->getDataCaches()), c.cachesKept);
        EXPECT_EQ(static_cast<bool>(group->getTrackB()->getDataCaches()), c.cachesKept);
        EXPECT_FALSE(group->hasChanged());
    }
    // The row's cache list is channel A's own object, as the equal addresses show.
    EXPECT_EQ(&group->getDataCaches(), &group->getTrackA()->getDataCaches());
}

// A clone copies the selection but not the current flag, and it hands its name and type to its new
// header. It copies tracks and elements as new objects and starts with empty caches.
TEST_F(TrackGroupTest, ClonesAreDeepAndStartWithFreshSnapshots) {
    auto group = makeGroup();
    group->duplicateTrack();
    group->setName("Finale");
    group->setDeviceType(DeviceType(200));
    group->activate();
    fillCaches(*group->getTrackA());
    group->hasChanged();

    auto copy = group->clone();
    EXPECT_TRUE(copy->isSelected());
    EXPECT_FALSE(copy->isCurrent());
    EXPECT_EQ(copy->getName(), "Finale");
    EXPECT_EQ(header(*copy).shownName, "Finale");
    EXPECT_EQ(header(*copy).shownType, 200);
    ASSERT_EQ(copy->getTrackCount(), 2);
    for (const auto& t : copy->getTracks()) {
        EXPECT_EQ(t->getDeviceType(), DeviceType(200));
        EXPECT_FALSE(t->getDataCaches());
    }
    EXPECT_NE(copy->getTrackA(), group->getTrackA());
    EXPECT_NE(copy->getTrackA()->getElement(0), group->getTrackA()->getElement(0));
    EXPECT_TRUE(copy->hasChanged());  // a copy of a named, typed group reports a change first
    EXPECT_FALSE(copy->hasChanged());

    group->setSelected(false);
    // Clearing the selection also clears the current flag, so the second clone starts neither
    // selected nor current.
    EXPECT_FALSE(group->isCurrent());
    auto unselected = group->clone();
    EXPECT_FALSE(unselected->isSelected());
    EXPECT_FALSE(unselected->isCurrent());

    // Without a header factory (headless use) a group simply has no header.
    TrackGroup::setHeaderFactory(nullptr);
    // The calls on this clone must run with no header at all.
    auto headless = group->clone();
    EXPECT_FALSE(headless->getHandle());
    headless->setName("x");
    headless->setTop(0);
    headless->update();
}

// A row reports a redraw on the first take. Selected elements, a header that asks for a redraw and
// a rename each cause one more. The row's take also clears the track's own flag.
TEST_F(TrackGroupTest, RedrawCollectsEveryTrackAndTheHeader) {
    auto group = makeGroup();
    group->duplicateTrack();
    EXPECT_TRUE(group->takeRedraw());
    EXPECT_FALSE(group->takeRedraw());
    group->getTrackA()->selectAllElements();
    group->getTrackB()->selectAllElements();
    EXPECT_TRUE(group->takeRedraw());
    EXPECT_FALSE(group->getTrackB()->takeChanged());  // cleared by the group's take
    header(*group).redraw = true;
    EXPECT_TRUE(group->takeRedraw());
    header(*group).redraw = false;
    group->setName("A");
    EXPECT_TRUE(group->takeRedraw());
    EXPECT_FALSE(group->takeRedraw());
}

// Activating selects the row, and a current track makes the row current. Deselecting clears both
// current flags. Selecting all elements also selects the row, and deselect drops the elements'
// selection as well.
TEST_F(TrackGroupTest, SelectionClearsCurrentFlags) {
    auto group = makeGroup();
    group->activate();
    group->getTrackA()->setCurrent();
    EXPECT_TRUE(group->isCurrent());
    group->setSelected(false);
    EXPECT_FALSE(group->isCurrent());
    EXPECT_FALSE(group->getTrackA()->isCurrent());

    group->selectAllElements();
    EXPECT_TRUE(group->isSelected());
    EXPECT_TRUE(group->getTrackA()->allSelected());
    group->deselect();
    EXPECT_FALSE(group->isSelected());
    EXPECT_FALSE(group->getTrackA()->hasSelectedElements());
}

}  // namespace
}  // namespace bw
