/*
 * Tests the track list that holds every row, its views, layout, hit tests, drawing, change
 * tracking and callback lists, and the row and element operations reached through actions. Each
 * test builds rows with the fixture's addRow and put helpers, pushes actions and runs frames. It
 * then compares describe() strings, element spans and tags, or the model dump. Actions that other
 * parts handle, such as the new-track menu or marker deletion, are checked with countAction.
 */
#include "model/TrackList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "show/DataCacheList.h"
#include "support/Actions.h"
#include "support/TrackListFixture.h"

namespace bw {
namespace {

using test::asFake;
using test::StubHeader;

// The rows' names and types, in list order.
std::vector<std::string> describe(const TrackList::GroupVector& groups) {
    // Each row reads as its name, a colon, the device code, "x" and the track count, followed by "
    // sel" and " cur" when they apply, for example "A:2x2 sel cur".
    std::vector<std::string> out;
    for (const auto& g : groups) {
        std::string s = g->getName() + ":" + std::to_string(g->getDeviceType().type) + "x" +
                        std::to_string(g->getTrackCount());
        if (g->isSelected()) s += " sel";
        if (g->isCurrent()) s += " cur";
        out.push_back(s);
    }
    return out;
}

class TrackListTest : public test::TrackListFixture {
protected:
    // Three single rows "A", "B", "C" of code 1, none selected, with one element each.
    void buildThreeRows() {
        // New rows come selected, so they are deselected before each one gets an element from 1000
        // to 2000 with tags 1, 2 and 3.
        for (const char* name : {"A", "B", "C"}) addRow(1, name);
        list->deselectGroups();
        int tag = 1;
        for (const auto& t : list->getTracks(true)) put(t, 1000, 2000, tag++);
    }
    // Cache lists are filled through dataCachesOf so that allCachesEmpty can show when the list
    // drops them.
    static void fillCaches(const std::shared_ptr<Track>& t) { dataCachesOf(*t); }
    bool allCachesEmpty() const {
        // With true the query covers every row, including rows that a view hides.
        const auto tracks = list->getTracks(true);
        return std::all_of(tracks.begin(), tracks.end(), [](const auto& t) { return !t->getDataCaches(); });
    }
};

// ------------------------------------------------------------------------------- the show driver

// The selection queries keep their answer between frames; every way the selection can change shows
// in the next answer: a mark written on an element, an element added or deleted, a row gone.
TEST_F(TrackListTest, SelectionQueriesFollowEveryChangeOfTheSelection) {
    // With nothing selected, the selection start is 0.
    buildThreeRows();
    list->deselectAllElements();
    const auto tracks = list->getTracks(true);
    EXPECT_FALSE(list->hasSelectedElements());
    EXPECT_EQ(list->getSelectionStart(), 0);

    const auto b = tracks[1]->getElement(0);
    b->selected = true;
    b->active = true;
    // A mark written straight onto an element is seen without any notification call.
    EXPECT_EQ(list->getSelectedElements(), TrackList::ElementVector{b});
    EXPECT_EQ(list->getActiveElement(), b);
    b->startTime = 500;  // times are read live from the kept elements
    EXPECT_EQ(list->getSelectionStart(), 500);

    const auto added = put(tracks[0], 3000, 4000, 9);
    added->selected = true;
    // Selected elements come back in track order, so the one added to track 0 comes before b on
    // track 1.
    EXPECT_EQ(list->getSelectedElements(), (TrackList::ElementVector{added, b}));
    tracks[1]->deleteSelectedElements();
    EXPECT_EQ(list->getSelectedElements(), TrackList::ElementVector{added});
    // Deleting the active element leaves no active element.
    EXPECT_EQ(list->getActiveElement(), nullptr);

    list->clearGroups();
    EXPECT_FALSE(list->hasSelectedElements());
}

// With no type used yet, the action asks for the menu instead of adding a row. Once a type has
// been picked, the action adds another row of that type, selected and current.
TEST_F(TrackListTest, NewTrackActionAsksForATypeFirstThenRepeatsTheLastOne) {
    auto kindsSeen = std::make_shared<std::vector<ElementType>>();
    selectedKindListeners.add([kindsSeen](ElementType k) { kindsSeen->push_back(k); });
    const std::vector<ElementType>& kinds = *kindsSeen;

    pushAction(ACTION_NEW_TRACK);
    frame();
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(test::countAction(ACTION_NEW_TRACK_MENU), 1);

    list->newTrack(DeviceType(48));  // picked from the menu
    pushAction(ACTION_NEW_TRACK);
    frame();
    ASSERT_EQ(list->getGroupCount(), 2u);
    EXPECT_EQ(describe(list->getGroups()),
              (std::vector<std::string>{"Quasar Poi 1:48x1", "Quasar Poi 2:48x1 sel cur"}));
    // The new row is reported to the kind listeners as a track.
    EXPECT_EQ(kinds.back(), ElementType::Track);
    // The new row spans the viewport and the area grew to hold both rows.
    EXPECT_EQ(list->getGroups()[1]->getTrackA()->getRect().x2, viewport.x2);
    // Two 80 px rows with the 1 px gap between them make 161.
    EXPECT_FLOAT_EQ(area.y2 - area.y1, 80 + 1 + 80);
}

// Type 2 makes a row with two channels of type 2 and is remembered as the last type. The addition
// records one history step.
TEST_F(TrackListTest, NewAbTrackOnAnEmptyProjectHasTwoChannels) {
    list->newTrack(DeviceType(2));
    ASSERT_EQ(list->getGroupCount(), 1u);
    const auto g = list->getGroup(0);
    EXPECT_EQ(describe(list->getGroups()), std::vector<std::string>{"Device AB 1:2x2 sel cur"});
    for (const auto& t : g->getTracks()) EXPECT_EQ(t->getDeviceType().type, 2);
    EXPECT_EQ(list->getLastUsedDeviceType().type, 2);
    EXPECT_EQ(test::countAction(ACTION_RECORD_HISTORY), 1);
}

// Under an active view the new row is also appended to the view. groupIndices give positions in
// the full list, so the new fourth row is 3.
TEST_F(TrackListTest, NewTrackUnderAViewCountsOnlyTheViewsRows) {
    buildThreeRows();
    TrackFilter& view = list->addView(TrackFilter("two"));
    view.groups = {list->getGroups(true)[0], list->getGroups(true)[2]};
    list->setActiveView(&view);

    list->newTrack(DeviceType(48));
    EXPECT_EQ(list->getGroups(true).back()->getName(), "Quasar Poi 2");
    EXPECT_EQ(view.groups.back(), list->getGroups(true).back());
    EXPECT_EQ(view.groupIndices, (std::vector<int32_t>{0, 2, 3}));
}

// ---------------------------------------------------------------------------- views and queries

TEST_F(TrackListTest, AnEmptyViewListsNothingButAllRowsStayReachable) {
    buildThreeRows();
    // The row is activated before the view exists, and again after the view hides it.
    list->getGroups(true)[1]->activate();  // current, but hidden by the view below
    TrackFilter& empty = list->addView(TrackFilter("empty"));
    list->setActiveView(&empty);
    list->getGroups(true)[1]->activate();

    EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(list->getTracks(false).empty());
    EXPECT_EQ(list->getTracks(true).size(), 3u);
    EXPECT_FALSE(list->hasCurrentGroup());
    // With no current row, the device type falls back to code 136.
    EXPECT_EQ(list->getCurrentDeviceType().type, 136);

    // Removing the now empty active view shows every row again, none selected.
    list->removeEmptyViews();
    EXPECT_FALSE(list->hasActiveView());
    EXPECT_TRUE(list->getViews().empty());
    EXPECT_EQ(list->getGroupCount(), 3u);
    EXPECT_FALSE(list->hasSelectedGroup());
}

// Deleting a row removes it from every view. The indices follow the full list, where all[2] is now
// at 1 and all[1] at 0.
TEST_F(TrackListTest, ViewsKeepTheirOrderAndIndicesThroughRowChanges) {
    buildThreeRows();
    const auto all = list->getGroups(true);
    TrackFilter& view = list->addView(TrackFilter("v"));
    view.groups = {all[2], all[0], all[1]};
    all[0]->setSelected(true);
    list->deleteSelectedGroups();
    EXPECT_EQ(view.groups, (TrackList::GroupVector{all[2], all[1]}));
    EXPECT_EQ(view.groupIndices, (std::vector<int32_t>{1, 0}));

    list->removeView(nullptr);  // no view has that address
    EXPECT_EQ(list->getViews().size(), 1u);
    list->removeView(&view);
    EXPECT_TRUE(list->getViews().empty());
}

// Rows 1 to 3 are selected whichever order the bounds come in, and row 1 is made current. A bound
// of -1, or one past the last row, selects nothing and clears the selection.
TEST_F(TrackListTest, GroupRangeAndCurrentTrackSelection) {
    for (int i = 0; i < 5; ++i) addRow(1);
    list->selectGroupRange(3, 1);
    EXPECT_EQ(describe(list->getGroups()),
              (std::vector<std::string>{"Device 1:1x1", "Device 2:1x1 sel cur", "Device 3:1x1 sel",
                                        "Device 4:1x1 sel", "Device 5:1x1"}));
    list->selectGroupRange(-1, 2);
    EXPECT_FALSE(list->hasSelectedGroup());
    list->selectGroupRange(2, 5);  // beyond the last row: nothing
    EXPECT_FALSE(list->hasSelectedGroup());

    // With one track per row, track index 3 is also row 3. Setting -1 clears the current track and
    // the row selection.
    list->setCurrentTrack(3);
    EXPECT_EQ(list->getCurrentTrackIndex(), 3);
    EXPECT_EQ(list->getCurrentGroupIndex(), 3);
    list->setCurrentTrack(-1);
    EXPECT_EQ(list->getCurrentTrack(), nullptr);
    EXPECT_FALSE(list->hasCurrentGroup());
    EXPECT_FALSE(list->hasSelectedGroup());
}

// From track 2 both selections are one track away, and the lower one, track 1, wins. From track 0
// the nearest is also track 1.
TEST_F(TrackListTest, NearestTrackWithSelectionPrefersTheLowerOnATie) {
    for (int i = 0; i < 5; ++i) addRow(1);
    const auto tracks = list->getTracks();
    put(tracks[1], 0, 100)->selected = true;
    put(tracks[3], 0, 100)->selected = true;
    EXPECT_EQ(list->getNearestTrackWithSelection(2), tracks[1]);
    EXPECT_EQ(list->getNearestTrackWithSelection(4), tracks[3]);
    EXPECT_EQ(list->getNearestTrackWithSelection(0), tracks[1]);
    list->deselectAllElements();
    EXPECT_EQ(list->getNearestTrackWithSelection(2), nullptr);
}

// ---------------------------------------------------------------------------- layout and hits

TEST_F(TrackListTest, ShortContentRestsOnTheViewportBottom) {
    // An empty list has no height and a single background fill.
    EXPECT_EQ(list->getContentHeight(), 0);
    EXPECT_EQ(area.y2, area.y1);
    EXPECT_EQ(list->getBackgroundFills().size(), 1u);

    for (int i = 0; i < 3; ++i) addRow(1);
    const auto third = list->getGroups()[2]->getTrackA();
    third->setHeight(40);
    third->setTargetHeight(40);
    list->relayout();
    // 80 + 1 + 80 + 1 + 40 = 202. The rows are pushed down by the 98 px the viewport has left, so
    // the last row ends on the viewport's bottom.
    EXPECT_FLOAT_EQ(list->getContentHeight(), 202);
    EXPECT_FLOAT_EQ(area.y2, area.y1 + 202);
    const float down = viewport.height() - 202;  // 98
    const auto tracks = list->getTracks();
    EXPECT_FLOAT_EQ(tracks[0]->getRect().y1, area.y1 + down);
    // Each row starts 81 px after the one before: 80 px of track plus the 1 px gap.
    EXPECT_FLOAT_EQ(tracks[1]->getRect().y1, area.y1 + down + 81);
    EXPECT_FLOAT_EQ(tracks[2]->getRect().y1, area.y1 + down + 162);
    EXPECT_FLOAT_EQ(tracks[2]->getRect().y2, viewport.y2);
}

// In the case table -1 means no hit. The header takes the left end of each row, so x1 + 10 is over
// it and x1 + 500 is not.
TEST_F(TrackListTest, HitTests) {
    addRow(1);
    addRow(2);
    const auto tracks = list->getTracks();  // row 0: one track; row 1: channels A and B
    const kit::Rect r0 = tracks[0]->getRect();
    const kit::Rect r2 = tracks[2]->getRect();
    // Half a pixel below a row's bottom lies in the 1 px gap, which belongs to no track.
    const float gapY = r0.y2 + 0.5f;

    struct Case {
        kit::vec2 point;
        int32_t trackIndex;
        bool overTrack;
        int32_t groupIndex;
        int32_t headerIndex;
    };
    const std::vector<Case> cases = {
        {{r0.x1 + 500, r0.y1 + 10}, 0, true, 0, -1},   // in the row, right of its header
        {{r0.x1 + 10, r0.y1 + 10}, 0, true, 0, 0},     // on the header
        {{r0.x1 - 50, r0.y1 + 10}, 0, false, -1, -1},  // left of the rows: the y alone finds the track
        {{r0.x1 + 500, gapY}, -1, false, -1, -1},      // the 1 px gap between rows
        {{r2.x1 + 10, r2.y2}, 2, true, 1, 1},          // bottom edge of channel B counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(list->getTrackIndexAt(c.point), c.trackIndex);
        EXPECT_EQ(list->isOverTrack(c.point), c.overTrack);
        EXPECT_EQ(list->getGroupIndexAt(c.point), c.groupIndex);
        EXPECT_EQ(list->getGroupIndexAtHandle(c.point), c.headerIndex);
    }
    EXPECT_EQ(list->getTrackAt({r2.x1 + 500, r2.y1 + 1}), tracks[2]);

    // A header that is editing its name is not hit; a point outside the viewport is never over one.
    auto& header = static_cast<StubHeader&>(*list->getGroup(0)->getHandle());
    // A header that is editing its name is skipped by the header hit test.
    header.editingName = true;
    EXPECT_EQ(list->getGroupAtHandle({r0.x1 + 10, r0.y1 + 10}), nullptr);
    EXPECT_TRUE(list->isOverHandle({r2.x1 + 10, r2.y1 + 5}));
    EXPECT_FALSE(list->isOverHandle({r2.x1 + 10, viewport.y2 + 1}));

    EXPECT_EQ(list->getTimeAt({area.x1 + 250, 0}), 2500);  // 10 ms per px
}

// Dimming and background fills are built for every track, in sight or not, so the scrolled
// viewport still yields one fill per track.
TEST_F(TrackListTest, DrawingDimsOutsideTheShowRangeOnEveryTrack) {
    for (int i = 0; i < 3; ++i) addRow(1);
    // Scroll so that the first row is out of sight; it is striped and dimmed all the same.
    viewport = {100, 200, 1100, 330};
    list->layout();
    ASSERT_LT(list->getVisibleTracks().size(), 3u);

    globShowStart = 0;
    globShowEnd = 5000;  // x = area.x1 + 500, left of the viewport's right edge
    const auto fills = list->getDimmingFills();
    ASSERT_EQ(fills.size(), 3u);  // nothing left of the show start: the view is at time 0
    for (const auto& f : fills) {
        EXPECT_FLOAT_EQ(f.rect.x1, area.x1 + 500);
        // Past the show end each track gets a fill of alpha 0.8 that starts at area.x1 + 500,
        // which is 5000 ms at 10 ms per px.
        EXPECT_FLOAT_EQ(f.color.a, 0.8f);
    }
    const auto background = list->getBackgroundFills();
    ASSERT_EQ(background.size(), 4u);
    // The background has one fill more than there are tracks, and neighbouring rows alternate
    // between red channels of 0.11 and 0.14.
    EXPECT_FLOAT_EQ(background[1].color.r, 0.11f);
    EXPECT_FLOAT_EQ(background[2].color.r, 0.14f);

    globShowStart = 1000;
    // A show start past 0 adds a second fill per track on the left, which makes six.
    EXPECT_EQ(list->getDimmingFills().size(), 6u);

    // Headless drawing runs every step that does not need GL.
    int drawListenerCalls = 0;
    // The draw listener runs once per draw.
    list->addDrawListener([&drawListenerCalls] { ++drawListenerCalls; });
    list->draw();
    EXPECT_EQ(drawListenerCalls, 1);
    const auto& header = static_cast<StubHeader&>(*list->getGroup(2)->getHandle());
    EXPECT_EQ(header.drawCalls, 1);
    // The last row added is the selected, current one, and its header draws it that way. The focus
    // order holds one entry per row.
    EXPECT_TRUE(header.drawnSelected && header.drawnCurrent);
    EXPECT_EQ(focusOrder.size(), 3u);
}

// ------------------------------------------------------------------------------ change tracking

TEST_F(TrackListTest, ChangeCheckTellsStepsAndSignificance) {
    // setModified(false) counts as a step that is not significant, and setModified(true) as a
    // significant one. checkModified reports each change once.
    buildThreeRows();
    list->checkModified();  // baseline
    EXPECT_FALSE(list->checkModified());

    list->setModified(false);
    EXPECT_TRUE(list->checkModified());
    EXPECT_FALSE(list->wasSignificantChange());
    list->setModified(true);
    EXPECT_TRUE(list->checkModified());
    EXPECT_TRUE(list->wasSignificantChange());

    for (const auto& t : list->getTracks()) fillCaches(t);
    // Moving the show end is a significant change and empties every cache.
    globShowEnd = globShowEnd + 500;
    EXPECT_TRUE(list->checkModified());
    EXPECT_TRUE(list->wasSignificantChange());
    EXPECT_TRUE(allCachesEmpty());

    for (const auto& t : list->getTracks()) fillCaches(t);
    // Flipping sequence repeat empties the caches but reports no change.
    globSeqRepeat = !globSeqRepeat;
    EXPECT_FALSE(list->checkModified());
    EXPECT_TRUE(allCachesEmpty());

    // Adding a marker and then moving it each report a change once.
    globMarkers.push_back({3000, 3000, false, true});
    EXPECT_TRUE(list->checkModified());
    EXPECT_FALSE(list->checkModified());
    globMarkers.back().time = 3500;  // a moved marker
    EXPECT_TRUE(list->checkModified());

    list->getTracks()[1]->getElement(0)->startTime = 1200;  // an edit no one reported
    EXPECT_TRUE(list->checkModified());
    EXPECT_TRUE(list->wasSignificantChange());
}

// Realtime display forces one more redraw, and a row rename forces one after that.
TEST_F(TrackListTest, RedrawFollowsEditsAndTheRealtimeMode) {
    buildThreeRows();
    list->takeRedraw();
    EXPECT_FALSE(list->takeRedraw());
    globRealtimeDisplay = 1;
    EXPECT_TRUE(list->takeRedraw());
    EXPECT_FALSE(list->takeRedraw());
    list->getGroup(0)->setName("renamed");
    EXPECT_TRUE(list->takeRedraw());
}

// Two resets in a row followed by a rebuild must not register the list's own callbacks twice.
// Deleting a row records one history step, and the tracks-changed listeners run exactly twice.
TEST_F(TrackListTest, OwnCallbacksRunOncePerEventAfterANewProject) {
    buildThreeRows();
    list->reset();
    list->reset();
    buildThreeRows();
    test::clearActions();
    auto changes = std::make_shared<int>(0);
    tracksChangedListeners.add([changes] { ++*changes; });
    const int& changed = *changes;
    list->getGroup(0)->setSelected(true);
    list->deleteSelectedGroups();
    EXPECT_EQ(test::countAction(ACTION_RECORD_HISTORY), 1);
    EXPECT_EQ(changed, 2);  // syncViews, then the list's groups callback

    test::clearActions();
    // Deleting elements also records a single step.
    list->deleteSelectedElements(false);
    EXPECT_EQ(test::countAction(ACTION_RECORD_HISTORY), 1);
}

// Filters run in registration order, and each is fed the previous result: (0 + 10) * 2 = 20, where
// the other order would give 10.
TEST_F(TrackListTest, PriorityListsFoldInRegistrationOrder) {
    buildThreeRows();
    EXPECT_EQ(list->getSelectionStart(), 0);
    EXPECT_EQ(list->getActiveElementDuration(), 0);
    EXPECT_EQ(list->getActiveElement(), nullptr);

    list->addSelectionStartFilter([](int32_t v) { return v + 10; });
    list->addSelectionStartFilter([](int32_t v) { return v * 2; });
    EXPECT_EQ(list->getSelectionStart(), 20);  // (0 + 10) * 2

    const auto substitute = test::FakeElement::make(0, 50);
    // An active-element filter can replace the element outright. The duration filter then sees
    // that element's 50 ms and returns 51.
    list->addActiveElementFilter(
        [substitute](TrackList::ElementPtr) -> TrackList::ElementPtr { return substitute; });
    list->addDurationFilter([](int32_t v) { return v + 1; });
    EXPECT_EQ(list->getActiveElement(), substitute);
    EXPECT_EQ(list->getActiveElementDuration(), 51);
    list->addSelectionStartFilter(nullptr);  // ignored
    EXPECT_EQ(list->getSelectionStart(), 20);
}

// The tools' held elements come back as each provider gives them, in registration order, and the
// providers stay registered through a new project as the other callbacks do.
TEST_F(TrackListTest, HeldElementsJoinEveryProviderInRegistrationOrder) {
    buildThreeRows();
    EXPECT_TRUE(list->heldElements().empty());
    const auto tracks = list->getTracks(true);
    const auto first = test::FakeElement::make(100, 200, 1);
    const auto second = test::FakeElement::make(300, 400, 2);
    const auto third = test::FakeElement::make(500, 600, 3);
    auto holding = std::make_shared<bool>(true);
    // This provider returns nothing once holding is cleared, which shows that the reset below
    // keeps providers registered and calls them again.
    list->addHeldElementsProvider([holding, tracks, first] {
        if (!*holding) return std::vector<TrackElements>{};
        return std::vector<TrackElements>{{tracks[2], {first}}};
    });
    list->addHeldElementsProvider(nullptr);  // ignored
    list->addHeldElementsProvider([] { return std::vector<TrackElements>{}; });
    list->addHeldElementsProvider([tracks, second, third] {
        // A track with an empty element list still comes back as an entry of its own.
        return std::vector<TrackElements>{{tracks[0], {second, third}}, {tracks[1], {}}};
    });
    const auto describeHeld = [this] {
        std::vector<std::pair<std::shared_ptr<Track>, std::vector<int>>> out;
        for (const TrackElements& r : list->heldElements()) {
            std::vector<int> tags;
            for (const auto& e : r.elements) tags.push_back(asFake(e)->tag);
            out.emplace_back(r.track, tags);
        }
        return out;
    };
    using Held = std::vector<std::pair<std::shared_ptr<Track>, std::vector<int>>>;
    // Entries from each provider follow one another in registration order, and a provider that
    // returns nothing adds nothing.
    EXPECT_EQ(describeHeld(), (Held{{tracks[2], {1}}, {tracks[0], {2, 3}}, {tracks[1], {}}}));

    *holding = false;
    list->reset();
    EXPECT_EQ(describeHeld(), (Held{{tracks[0], {2, 3}}, {tracks[1], {}}}));
}

// ----------------------------------------------------------------------------- row operations

TEST_F(TrackListTest, MergeTwoSelectedRowsIntoAb) {
    // Of the selected rows, only the first two merge. The first keeps its name and becomes a type
    // 2 row, with the second row's element as channel B. The third row is left as it was. The view
    // loses the merged-away row, and its indices close up.
    buildThreeRows();
    const auto all = list->getGroups(true);
    TrackFilter& view = list->addView(TrackFilter("all"));
    view.groups = all;
    list->rebuildViewIndices();
    all[0]->setSelected(true);
    all[1]->setSelected(true);
    all[2]->setSelected(true);  // a third selected row is not touched

    pushAction(ACTION_CONVERT_TO_AB);
    frame();
    EXPECT_EQ(describe(list->getGroups()), (std::vector<std::string>{"A:2x2 sel cur", "C:1x1"}));
    EXPECT_EQ(tagsOf(list->getGroup(0)->getTrackB()), std::vector<int>{2});
    for (const auto& t : list->getGroup(0)->getTracks()) EXPECT_EQ(t->getDeviceType().type, 2);
    EXPECT_EQ(view.groups, (TrackList::GroupVector{all[0], all[2]}));
    EXPECT_EQ(view.groupIndices, (std::vector<int32_t>{0, 1}));
}

TEST_F(TrackListTest, ConvertAndSplitAb) {
    // Each case starts from a reset list of three rows, with only one of them selected.
    struct Case {
        const char* name;
        std::vector<int32_t> codes;  // of rows "Device ...", "Left", "Device 3"
        int selectedRow;
        int32_t action;
        std::vector<std::string> expected;
    };
    // Converting acts only on single-track rows. Splitting gives two single rows that both keep
    // the name and the selection.
    const std::vector<Case> cases = {
        {"one single row gains a copy as channel B",
         {1, 1, 1},
         1,
         ACTION_CONVERT_TO_AB,
         {"Device 1:1x1", "Left:2x2 sel", "Device 3:1x1"}},
        {"only AB rows selected: nothing changes",
         {2, 2, 1},
         0,
         ACTION_CONVERT_TO_AB,
         {"Device AB 1:2x2 sel", "Left:2x2", "Device 3:1x1"}},
        {"split AB",
         {1, 2, 1},
         1,
         ACTION_SPLIT_AB,
         {"Device 1:1x1", "Left:1x1 sel", "Left:1x1 sel", "Device 3:1x1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->reset();
        addRow(c.codes[0]);
        addRow(c.codes[1], "Left");
        addRow(c.codes[2]);
        list->deselectGroups();
        list->getGroup(static_cast<size_t>(c.selectedRow))->setSelected(true);
        pushAction(c.action);
        frame();
        EXPECT_EQ(describe(list->getGroups()), c.expected);
    }
    // The channels of a split row keep their own elements.
    list->reset();
    const auto ab = addRow(2, "Left");
    put(ab->getTrackA(), 0, 100, 7);
    put(ab->getTrackB(), 0, 100, 8);
    pushAction(ACTION_SPLIT_AB);
    frame();
    ASSERT_EQ(list->getGroupCount(), 2u);
    // Channel A's element stays in the first row, and channel B's element goes to the second.
    EXPECT_EQ(tagsOf(list->getGroup(0)->getTrackA()), std::vector<int>{7});
    EXPECT_EQ(tagsOf(list->getGroup(1)->getTrackA()), std::vector<int>{8});
}

// Giving a single-channel type to an AB row splits it into two selected rows with the same name.
// The reverse turns one row into two channels, and the type is remembered as the last one used.
TEST_F(TrackListTest, DeviceTypeOfSelectedConvertsChannels) {
    addRow(2, "AB");
    list->setDeviceTypeOfSelected(DeviceType(48));
    EXPECT_EQ(describe(list->getGroups()), (std::vector<std::string>{"AB:48x1 sel", "AB:48x1 sel"}));
    EXPECT_EQ(list->getLastUsedDeviceType().type, 48);

    list->reset();
    addRow(48, "single");
    list->setDeviceTypeOfSelected(DeviceType(2));
    EXPECT_EQ(describe(list->getGroups()), std::vector<std::string>{"single:2x2 sel cur"});
}

// Row C is current through activate and counts as selected, so both A and C are copied. Each copy
// lands right after its original and takes over the selection, and its elements are new objects
// with the same tags.
TEST_F(TrackListTest, DuplicatePutsCopiesRightAfterTheirOriginals) {
    buildThreeRows();
    list->getGroup(0)->setSelected(true);
    list->getGroup(2)->activate();
    pushAction(ACTION_DUPLICATE_TRACKS);
    frame();
    EXPECT_EQ(describe(list->getGroups()),
              (std::vector<std::string>{"A:1x1", "A:1x1 sel", "B:1x1", "C:1x1", "C:1x1 sel"}));
    const auto original = list->getGroup(0)->getTrackA()->getElement(0);
    const auto copy = list->getGroup(1)->getTrackA()->getElement(0);
    EXPECT_NE(original, copy);
    EXPECT_EQ(asFake(copy)->tag, 1);
}

// A row that the active view hides but that is selected is deleted too and removed from the view.
// The picture that only it used leaves the store.
TEST_F(TrackListTest, DeletingRowsUnderAViewAlsoDeletesHiddenSelectedRows) {
    buildThreeRows();
    const int32_t hiddenImage = addPicture("hidden.png", 10);
    const auto all = list->getGroups(true);
    put(all[2]->getTrackA(), 5000, 6000);
    all[2]->getTrackA()->insertElement(imageElement(hiddenImage, 7000, 8000));
    TrackFilter& view = list->addView(TrackFilter("first two"));
    view.groups = {all[0], all[1]};
    list->setActiveView(&view);
    all[2]->setSelected(true);  // hidden by the view
    all[0]->setSelected(true);

    pushAction(ACTION_DELETE_TRACKS);
    frame();
    EXPECT_EQ(list->getGroups(true), TrackList::GroupVector{all[1]});
    EXPECT_EQ(view.groups, TrackList::GroupVector{all[1]});
    EXPECT_FALSE(storeHas(hiddenImage));  // no element uses it any more
}

// --------------------------------------------------------------------- element selection, editing

TEST_F(TrackListTest, SelectionByRangeAndRectangle) {
    buildThreeRows();
    const auto tracks = list->getTracks();
    const auto endsAt1000 = put(tracks[0], 500, 1000);
    const auto late = put(tracks[2], 4000, 4500);
    list->selectElementsInRange(5, -1, 4000, 1000);
    EXPECT_FALSE(endsAt1000->selected);
    EXPECT_FALSE(late->selected);
    EXPECT_TRUE(tracks[0]->getElement(1)->selected);
    EXPECT_TRUE(tracks[1]->getElement(0)->selected);
    EXPECT_TRUE(tracks[2]->getElement(0)->selected);

    list->deselectAllElements();
    // The rectangle covers x of 1500..1600 ms on track 1 only.
    const kit::Rect r1 = tracks[1]->getRect();
    // At 10 ms per px, x offsets of 160 and 150 are 1600 and 1500 ms, given with the right corner
    // first.
    list->selectElementsInRect({area.x1 + 160, r1.y1 + 5}, {area.x1 + 150, r1.y1 + 20});
    EXPECT_EQ(list->getSelectedElements(), TrackList::ElementVector{tracks[1]->getElement(0)});

    // Nothing to select in an empty list.
    list->reset();
    list->selectElementsInRange(0, 3, 0, 10000);
    EXPECT_FALSE(list->hasSelectedElements());
}

// Track 0 holds no selection, so the nearest track with one supplies the element to activate. That
// track and its row become current, and the listeners hear the element's kind.
TEST_F(TrackListTest, ClickSelectionActivatesTheNearestSelectedElement) {
    buildThreeRows();
    const auto tracks = list->getTracks();
    auto kindsSeen = std::make_shared<std::vector<ElementType>>();
    selectedKindListeners.add([kindsSeen](ElementType k) { kindsSeen->push_back(k); });
    const std::vector<ElementType>& kinds = *kindsSeen;

    tracks[2]->getElement(0)->selected = true;
    list->activateSelectedNear(0, 0);  // track 0 holds no selection: the nearest track's element
    EXPECT_TRUE(tracks[2]->getElement(0)->active);
    EXPECT_EQ(list->getCurrentTrack(), tracks[2]);
    EXPECT_EQ(list->getCurrentGroup(), list->getGroup(2));
    EXPECT_EQ(kinds, std::vector<ElementType>{ElementType::Solid});

    globMouseTime = 1500;
    const kit::Rect r1 = tracks[1]->getRect();
    EXPECT_EQ(list->getElementAt({area.x1 + 150, r1.y1 + 5}), tracks[1]->getElement(0));
    // Half a pixel below the track lies in the row gap, over no element.
    EXPECT_FALSE(list->isOverElement({area.x1 + 150, r1.y2 + 0.5f}));
    list->activateSelectedNear(7, 0);  // not a track: nothing
    EXPECT_TRUE(tracks[2]->getElement(0)->active);
}

// The first toggle selects every element and row and makes row 0 current, and the second clears it
// all. Each toggle is reported as a change.
TEST_F(TrackListTest, SelectAllTogglesAndRecordsMinorSteps) {
    buildThreeRows();
    list->checkModified();
    pushAction(ACTION_SELECT_ALL);
    frame();
    EXPECT_TRUE(list->allElementsSelected());
    EXPECT_EQ(list->getGroupCount(), list->getSelectedGroups().size());
    EXPECT_EQ(list->getCurrentGroupIndex(), 0);
    EXPECT_TRUE(list->checkModified());

    pushAction(ACTION_SELECT_ALL);
    frame();
    EXPECT_FALSE(list->hasSelectedElements());
    EXPECT_TRUE(list->checkModified());
}

// With nothing selected, the delete action is passed to marker deletion and leaves the model
// alone. Once an element is selected it is deleted, and no further marker deletion is asked for.
TEST_F(TrackListTest, DeleteWithoutSelectionGoesToTheMarkers) {
    buildThreeRows();
    const std::string before = dump();
    pushAction(ACTION_DELETE);
    frame();
    EXPECT_EQ(test::countAction(ACTION_DELETE_MARKERS), 1);
    EXPECT_EQ(dump(), before);

    list->getTracks()[0]->getElement(0)->selected = true;
    pushAction(ACTION_DELETE);
    frame();
    EXPECT_EQ(list->countElements(), 2u);
    EXPECT_EQ(test::countAction(ACTION_DELETE_MARKERS), 1);
}

// Without a selection the move does nothing. Otherwise it shifts every selected element by the
// same amount: the earliest start goes from 1000 to 1500, so the element at 3000 goes to 3500.
TEST_F(TrackListTest, MoveAndResizeTheSelection) {
    buildThreeRows();
    const std::string before = dump();
    list->moveSelectionTo(3000);
    EXPECT_EQ(dump(), before);

    const auto tracks = list->getTracks();
    tracks[0]->getElement(0)->selected = true;
    put(tracks[1], 3000, 3500)->selected = true;
    list->moveSelectionTo(1500);  // the earliest selected start goes to 1500
    EXPECT_EQ(spansOf(tracks[0]), (std::vector<std::pair<int32_t, int32_t>>{{1500, 2500}}));
    EXPECT_EQ(spansOf(tracks[1]), (std::vector<std::pair<int32_t, int32_t>>{{1000, 2000}, {3500, 4000}}));
    // The new duration counts from each selected element's start, giving 1500 to 1700.
    list->setSelectionDuration(200);
    EXPECT_EQ(spansOf(tracks[0]), (std::vector<std::pair<int32_t, int32_t>>{{1500, 1700}}));
}

// A selected element across the playhead limits splitting to the selected elements, and without
// one every element across it splits. A playhead on an element's start splits nothing and leaves
// no selection.
TEST_F(TrackListTest, SplitAtThePlayhead) {
    struct Case {
        const char* name;
        int32_t playhead;
        bool selectOther;     // an element on track 1 (not across the playhead) is selected
        bool selectOnTrack0;  // the element across the playhead on track 0 is selected
        std::vector<std::pair<int32_t, int32_t>> track0;
        std::vector<std::pair<int32_t, int32_t>> track2;
        size_t selectedAfter;
    };
    const std::vector<Case> cases = {
        // No selected element lies across: every track splits its element across the playhead.
        {"unselected elements while another is selected",
         5000,
         true,
         false,
         {{4000, 5000}, {5000, 6000}},
         {{4500, 5000}, {5000, 5500}},
         4},
        {"only the selected element across the playhead",
         5000,
         false,
         true,
         {{4000, 5000}, {5000, 6000}},
         {{4500, 5500}},
         2},
        {"playhead on a start: nothing split, selection cleared",
         4000,
         true,
         false,
         {{4000, 6000}},
         {{4500, 5500}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->reset();
        buildThreeRows();
        const auto tracks = list->getTracks();
        // Each case adds 4000 to 6000 on track 0 and 4500 to 5500 on track 2 to the three rows'
        // own elements.
        const auto across0 = put(tracks[0], 4000, 6000, 10);
        put(tracks[2], 4500, 5500, 30);
        if (c.selectOther) tracks[1]->getElement(0)->selected = true;
        if (c.selectOnTrack0) across0->selected = true;
        globPlayhead = c.playhead;
        pushAction(ACTION_SPLIT_AT_PLAYHEAD);
        frame();
        auto spans0 = spansOf(tracks[0]);
        spans0.erase(spans0.begin());  // the row's own first element, 1000-2000
        EXPECT_EQ(spans0, c.track0);
        auto spans2 = spansOf(tracks[2]);
        spans2.erase(spans2.begin());
        EXPECT_EQ(spans2, c.track2);
        EXPECT_EQ(list->getSelectedElements().size(), c.selectedAfter);
        // When anything stays selected, the active element is the part of track 0's split element
        // before the playhead.
        if (c.selectedAfter) {
            EXPECT_EQ(list->getActiveElement(), tracks[0]->getElement(1));
        }
    }
}

// Replacing a selected solid element makes a new image element with the template's picture over
// the old span. The new element stays selected, and the caches are emptied.
TEST_F(TrackListTest, ReplaceWithImageKeepsSpansAndImageAdjustments) {
    buildThreeRows();
    const int32_t first = addPicture("first.png", 20);
    const int32_t second = addPicture("second.png", 200);
    const auto tracks = list->getTracks();
    auto img = imageElement(first, 3000, 4000);
    img->setAdjustments(2.0f, true, false, false, false, 0, 0, 1.5f, 1, 1, 0.25f, false, 0);
    tracks[1]->insertElement(img);
    img->selected = false;
    tracks[0]->getElement(0)->selected = true;  // a solid element
    for (const auto& t : tracks) fillCaches(t);
    list->checkModified();

    list->replaceSelectedWithImage(imageElement(second, 0, 1));
    const auto replaced = std::dynamic_pointer_cast<ImgElement>(tracks[0]->getElement(0));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->getImageId(), second);
    EXPECT_EQ(spansOf(tracks[0]), (std::vector<std::pair<int32_t, int32_t>>{{1000, 2000}}));
    EXPECT_TRUE(replaced->selected);
    EXPECT_TRUE(allCachesEmpty());

    // An image element keeps its adjustments and shows the new picture; the change is a step.
    list->deselectAllElements();
    list->checkModified();
    img->selected = true;
    // A selected image element is swapped for a new object that carries its adjustments and the
    // new picture, and the swap counts as a significant step.
    list->replaceSelectedWithImage(imageElement(second, 0, 1));
    const auto adjusted = std::dynamic_pointer_cast<ImgElement>(tracks[1]->getElement(1));
    ASSERT_TRUE(adjusted);
    EXPECT_NE(adjusted, img);
    EXPECT_EQ(adjusted->getImageId(), second);
    EXPECT_EQ(adjusted->getAdjustments(), img->getAdjustments());
    EXPECT_TRUE(list->checkModified());
    EXPECT_TRUE(list->wasSignificantChange());

    // A template whose picture is not in the store replaces nothing.
    list->getImageStore().getEntries().clear();
    const std::string before = dump();
    auto orphan = std::make_shared<ImgElement>();
    list->replaceSelectedWithImage(orphan);
    EXPECT_EQ(dump(), before);
}

// Clean-up keeps the pictures used by rows that a view hides and the ids that a provider adds, and
// drops the rest.
TEST_F(TrackListTest, UnusedImagesGoButThoseOfHiddenRowsAndToolsStay) {
    buildThreeRows();
    const int32_t hidden = addPicture("hidden.png", 1);
    const int32_t held = addPicture("held.png", 2);
    const int32_t unused = addPicture("unused.png", 3);
    list->getTracks(true)[2]->insertElement(imageElement(hidden, 5000, 6000));
    TrackFilter& view = list->addView(TrackFilter("first"));
    view.groups = {list->getGroup(0)};
    list->setActiveView(&view);
    // A provider takes the ids gathered so far and returns them with its own ids added.
    list->addImageIdsProvider([held](std::set<int32_t> ids) {
        ids.insert(held);
        return ids;
    });
    list->removeUnusedImages();
    EXPECT_TRUE(storeHas(hidden));
    EXPECT_TRUE(storeHas(held));
    EXPECT_FALSE(storeHas(unused));
}

// Escape tells the kind listeners of an empty selection at once, but the rows are deselected only
// in the next frame.
TEST_F(TrackListTest, EscapeAndHeightActions) {
    addRow(2, "AB");
    auto kindsSeen = std::make_shared<std::vector<ElementType>>();
    selectedKindListeners.add([kindsSeen](ElementType k) { kindsSeen->push_back(k); });
    const std::vector<ElementType>& kinds = *kindsSeen;
    pushAction(ACTION_ESCAPE);
    frame();
    EXPECT_EQ(kinds, std::vector<ElementType>{ElementType::Empty});
    EXPECT_TRUE(list->hasSelectedGroup());  // the rows follow in the next frame
    frame();
    EXPECT_FALSE(list->hasSelectedGroup());

    const auto g = list->getGroup(0);
    // Collapsing sets each channel's target to 20 and animates. Once the animation settles, the
    // row is 40 px and the area matches.
    pushAction(ACTION_TOGGLE_COLLAPSED);
    frame();
    for (const auto& t : g->getTracks()) EXPECT_EQ(t->getTargetHeight(), 20);
    EXPECT_TRUE(g->isAnimating());
    for (int i = 0; i < 100 && g->isAnimating(); ++i) frame();
    EXPECT_FLOAT_EQ(list->getContentHeight(), 40);
    EXPECT_FLOAT_EQ(area.y2 - area.y1, 40);

    // After the shared-height toggle, each channel targets 40.
    pushAction(ACTION_TOGGLE_SHARED_HEIGHT);
    frame();
    EXPECT_FALSE(g->isSharedHeight());
    for (const auto& t : g->getTracks()) EXPECT_EQ(t->getTargetHeight(), 40);
}

}  // namespace
}  // namespace bw
