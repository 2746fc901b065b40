// Placing a new element: drawing it out from the drop time over one or several tracks, the drop
// through the insertion rule (and its undo step), zero-length drops, Escape, and an image spread
// over props of different lengths with Shift.

#include "timeline/ElementPlacement.h"

#include "ElementToolFixture.h"

namespace bw {
namespace {

class ElementPlacementTest : public test::ElementToolFixture {
protected:
    std::shared_ptr<ElementPlacement> placement() { return tool<ElementPlacement>(ToolSlot::Placement); }
    static std::shared_ptr<AbstractElement> solidAt(int32_t ms) {
        auto e = std::make_shared<KxSolidElement>();
        e->startTime = e->endTime = ms;
        return e;
    }
    std::vector<size_t> targetIndexes() {
        std::vector<size_t> out;
        const auto tracks = trackList->getTracks();
        for (const auto& t : placement()->getTargetTracks())
            out.push_back(size_t(std::find(tracks.begin(), tracks.end(), t) - tracks.begin()));
        return out;
    }
};

TEST_F(ElementPlacementTest, DrawsOutOverTracksAndDropsWhatItShows) {
    addGroups({136, 136, 136, 136});
    const auto old = put(3, 500, 1500);
    const auto templ = solidAt(2000);
    placement()->startPlacement(templ, {track(1)});
    ASSERT_TRUE(placement()->isActive());
    EXPECT_EQ(trackList->getActiveElement(), templ);

    // Two tracks down and to the left: three copies, the drop time becomes the end.
    EXPECT_TRUE(move(at(3, 1000)));
    EXPECT_EQ(targetIndexes(), (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(templ->startTime, 1000);
    EXPECT_EQ(templ->endTime, 2000);
    // Up past the drop track, then back onto it: never fewer than the initial track.
    move(at(0, 2500));
    EXPECT_EQ(targetIndexes(), (std::vector<size_t>{0, 1}));
    move(at(1, 2500));
    EXPECT_EQ(targetIndexes(), (std::vector<size_t>{1}));
    // Off the rows the targets stay, the time still follows.
    move(at(3, 1000));
    move(offRows(1200));
    EXPECT_EQ(targetIndexes(), (std::vector<size_t>{1, 2, 3}));
    // The copies carry the times shown now, not those of the previous pointer event.
    for (const auto& c : placement()->getCopies()) {
        EXPECT_EQ(c->startTime, 1200);
        EXPECT_EQ(c->endTime, 2000);
    }

    const int32_t steps = historySteps();
    EXPECT_TRUE(press(at(3, 1200)));
    EXPECT_FALSE(placement()->isActive());
    EXPECT_TRUE(track(0)->getElements().empty());
    for (size_t i : {1, 2, 3}) {
        const auto& e = track(i)->getElements().back();
        EXPECT_EQ(e->startTime, 1200) << i;
        EXPECT_EQ(e->endTime, 2000) << i;
        EXPECT_TRUE(e->selected);
    }
    // The insertion rule trimmed what was there.
    EXPECT_EQ(old->endTime, 1200);
    EXPECT_EQ(trackList->getActiveElement(), track(1)->getElements().front());
    EXPECT_EQ(historySteps(), steps + 1);
}

TEST_F(ElementPlacementTest, ZeroLengthDropAndEscapeInsertNothingAndReleaseThePicture) {
    addGroups({136});
    for (const bool escape : {false, true}) {
        const int32_t id = picture(escape ? "b.png" : "a.png", escape ? 20 : 10);
        placement()->startPlacement(image(id, 3000, 3000), {track(0)});
        // The rows changing meanwhile keep the picture of the template.
        trackList->removeUnusedImages();
        EXPECT_TRUE(storeHas(id));
        if (escape) {
            move(at(0, 4000));
            // Escape is not taken, so the keyboard shortcuts still see it.
            EXPECT_FALSE(key(kit::key::Escape, 0));
            EXPECT_FALSE(placement()->isActive());
            EXPECT_FALSE(press(at(0, 4000)));
        } else {
            EXPECT_TRUE(press(at(0, 3000)));
            EXPECT_FALSE(placement()->isActive());
        }
        EXPECT_TRUE(track(0)->getElements().empty()) << escape;
        EXPECT_FALSE(storeHas(id)) << escape;
    }
}

TEST_F(ElementPlacementTest, ShiftSpreadsAnImageOverPropsOfDifferentLengths) {
    addGroups({136, 136, 136});
    // Props 10, 20 and 10 units long (resolution over LED density).
    DeviceType shortProp(136);
    shortProp.resolution = 100;
    shortProp.ledDensity = 10;
    DeviceType longProp = shortProp;
    longProp.resolution = 200;
    group(0)->setDeviceType(shortProp);
    group(1)->setDeviceType(longProp);
    group(2)->setDeviceType(shortProp);

    const int32_t id = picture("a.png", 10);
    placement()->startPlacement(image(id, 1000, 1000), {track(0)});
    move(at(2, 3000));
    ASSERT_EQ(placement()->getCopies().size(), 3u);
    for (const auto& c : placement()->getCopies()) {
        const auto& copy = dynamic_cast<ImgElement&>(*c);
        EXPECT_FLOAT_EQ(copy.getAdjustments().adjOffsetTop, 0);
        EXPECT_FLOAT_EQ(copy.getAdjustments().adjOffsetBottom, 0);
        EXPECT_FALSE(copy.lockSizing);
    }

    EXPECT_FALSE(key(kit::key::LeftShift, kit::mod::Shift));
    EXPECT_TRUE(placement()->isShiftHeld());
    struct Expected {
        float top, bottom;
    };
    const Expected expected[] = {{0, -3}, {-0.5f, -0.5f}, {-3, 0}};
    for (size_t i = 0; i < 3; ++i) {
        auto& copy = dynamic_cast<ImgElement&>(*placement()->getCopies()[i]);
        EXPECT_FLOAT_EQ(copy.getAdjustments().adjOffsetTop, expected[i].top) << i;
        EXPECT_FLOAT_EQ(copy.getAdjustments().adjOffsetBottom, expected[i].bottom) << i;
        EXPECT_TRUE(copy.lockSizing) << i;
        EXPECT_NEAR(copy.getRepeats(track(i)->getDeviceType()), 1.0, 0.01) << i;
    }
    // A pointer event without Shift after the element was drawn out keeps the spread.
    move(at(2, 3500));
    EXPECT_TRUE(placement()->isShiftHeld());
    press(at(2, 3500));
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(track(i)->getElementCount(), 1) << i;
        EXPECT_TRUE(track(i)->getElements()[0]->lockSizing) << i;
    }
    EXPECT_FALSE(placement()->isShiftHeld());
}

}  // namespace
}  // namespace bw
