// Selecting with a rubber band: which presses start it, the band as a closed intersection, Shift
// and Ctrl against the selection of the press (also changed during the drag by the keys alone),
// presses without a drag, what the release leaves active and selected, and where the band is drawn.

#include "timeline/ElementAreaSelection.h"

#include "ElementToolFixture.h"
#include "kit/GlFbo.h"
#include "kit/Surface.h"

namespace bw {
namespace {

using Flags = std::vector<bool>;

class ElementAreaSelectionTest : public test::ElementToolFixture {
protected:
    void SetUp() override {
        ElementToolFixture::SetUp();
        addGroups({136, 136, 136});
        a = put(0, 1000, 2000);
        b = put(0, 3000, 4000);
        c = put(1, 2000, 3000);
        d = put(2, 500, 900);
    }
    std::shared_ptr<ElementAreaSelection> band() {
        return tool<ElementAreaSelection>(ToolSlot::AreaSelection);
    }
    Flags selected() { return selectedFlags({a, b, c, d}); }
    void select(const Flags& flags) {
        const std::vector<std::shared_ptr<AbstractElement>> all{a, b, c, d};
        for (size_t i = 0; i < all.size(); ++i) all[i]->selected = flags[i];
    }
    std::shared_ptr<AbstractElement> a, b, c, d;
};

TEST_F(ElementAreaSelectionTest, BandSelectsWhatItMeetsEdgesIncluded) {
    const float topOfLast = track(2)->getRect().y1;
    struct Case {
        const char* what;
        kit::ivec2 from, to;
        Flags expected;
    };
    const Case cases[] = {
        {"touches a's end, covers c", at(0, 2500), at(1, 2000), {1, 0, 1, 0}},
        {"touches d's top edge",
         {at(1, 800).x, int(topOfLast) - 10},
         {at(1, 600).x, int(topOfLast)},
         {0, 0, 0, 1}},
        {"between elements", at(0, 2200), at(0, 2800), {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        select({0, 1, 0, 0});
        const int32_t steps = historySteps();
        EXPECT_FALSE(press(k.from));
        EXPECT_TRUE(band()->isActive()) << k.what;
        EXPECT_TRUE(drag(k.to));
        EXPECT_EQ(selected(), k.expected) << k.what;
        EXPECT_TRUE(release(k.to));
        EXPECT_FALSE(band()->isActive());
        // The first selected element is active, its row selected; a selection is a minor step.
        const bool any = k.expected != Flags{0, 0, 0, 0};
        EXPECT_EQ(historySteps(), steps + (any ? 1 : 0)) << k.what;
        if (k.expected[0]) {
            EXPECT_EQ(trackList->getActiveElement(), a);
            EXPECT_TRUE(group(0)->isSelected() && group(1)->isSelected());
            EXPECT_FALSE(group(2)->isSelected());
        }
    }
}

TEST_F(ElementAreaSelectionTest, OnAnElementOnlyAltStartsTheBand) {
    const kit::ivec2 onB = at(0, 3500);
    press(onB);
    EXPECT_FALSE(band()->isActive());
    release(onB);
    press(onB, kit::mod::Alt);
    EXPECT_TRUE(band()->isActive());
    drag(at(0, 1500), kit::mod::Left | kit::mod::Alt);
    EXPECT_EQ(selected(), (Flags{1, 1, 0, 0}));
    release(at(0, 1500), kit::mod::Alt);
}

TEST_F(ElementAreaSelectionTest, ShiftAddsCtrlTogglesAndTheKeysApplyAtOnce) {
    select({1, 0, 1, 0});
    // Ctrl: a (selected, in the band) goes, b (in the band) comes, c (outside) stays.
    press(at(0, 4500), kit::mod::Ctrl);
    drag(at(0, 1500), kit::mod::Left | kit::mod::Ctrl);
    EXPECT_EQ(selected(), (Flags{0, 1, 1, 0}));
    // Shift pressed during the drag wins over Ctrl: the union, without moving the mouse.
    EXPECT_TRUE(key(kit::key::LeftShift, kit::mod::Shift | kit::mod::Ctrl));
    EXPECT_EQ(selected(), (Flags{1, 1, 1, 0}));
    EXPECT_TRUE(key(kit::key::LeftCtrl, kit::mod::Shift, false));
    EXPECT_EQ(selected(), (Flags{1, 1, 1, 0}));
    EXPECT_TRUE(key(kit::key::LeftShift, 0, false));
    EXPECT_EQ(selected(), (Flags{1, 1, 0, 0}));
    // Escape does not end the band.
    key(kit::key::Escape, 0);
    EXPECT_TRUE(band()->isActive());
    release(at(0, 1500));
    EXPECT_FALSE(key(kit::key::LeftShift, kit::mod::Shift));  // inactive: keys pass
}

TEST_F(ElementAreaSelectionTest, PressWithoutDrag) {
    struct Case {
        unsigned mods;
        Flags expected;
    };
    // Without modifiers the selection goes, and no history step is recorded; with Ctrl it stays.
    for (const Case& k : {Case{0, {0, 0, 0, 0}}, Case{kit::mod::Ctrl, {1, 0, 1, 0}}}) {
        select({1, 0, 1, 0});
        const int32_t steps = historySteps();
        press(at(0, 2500), k.mods);
        release(at(0, 2500), k.mods);
        EXPECT_EQ(selected(), k.expected) << k.mods;
        if (k.mods == 0) {
            EXPECT_EQ(historySteps(), steps);
        }
    }
    // Shift alone keeps it too, as far as the band is concerned.
    select({1, 0, 1, 0});
    auto down = mouse(at(0, 2500), kit::mod::Shift);
    band()->mouseDown(down);
    auto up = mouse(at(0, 2500), kit::mod::Shift);
    band()->mouseUp(up);
    EXPECT_EQ(selected(), (Flags{1, 0, 1, 0}));
}

// A band dragged out over the ruler (as it is while the view scrolls under it) is drawn over the rows
// only.
TEST_F(ElementAreaSelectionTest, TheBandIsDrawnOnlyOverTheTrackArea) {
    const kit::Rect rows = window->getTrackAreaRect();
    const kit::ivec2 from = offRows(5000);
    press(from);
    drag({from.x + 100, int(rows.y1) - 20});
    const kit::Surface s = drawOverlay();
    const int x = from.x + 50;
    EXPECT_GT(s.pixel(x, int(rows.y1) + 3)[2], 40);
    EXPECT_EQ(s.pixel(x, int(rows.y1) - 10)[2], 0);
    release({from.x + 100, int(rows.y1) - 20});
}

}  // namespace
}  // namespace bw
