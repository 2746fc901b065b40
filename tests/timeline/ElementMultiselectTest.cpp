// Selecting elements by clicking: a plain click (at the press on an unselected element, at the
// release on a selected one, kept by a drag), Ctrl toggling with the active element handed on,
// Shift ranges across tracks and time from the selection origin, and clicks on empty places.

#include "timeline/ElementMultiselect.h"

#include "ElementToolFixture.h"
#include "timeline/SelectionOrigin.h"

namespace bw {
namespace {

using test::clearActions;

class ElementMultiselectTest : public test::ElementToolFixture {
protected:
    void SetUp() override {
        ElementToolFixture::SetUp();
        addGroups({136, 136, 136, 136});
        e = {put(0, 1000, 2000), put(0, 3000, 4000), put(1, 1500, 2500),
             put(1, 6000, 7000), put(2, 4500, 5500), put(3, 2000, 3000)};
        trackList->deselectGroups();
    }
    std::vector<bool> selected() { return selectedFlags(e); }
    // A drag of the selection hands the moved elements back as new objects at their (kept) times:
    // follow them by track and times.
    void followMovedElements() {
        const auto tracks = trackList->getTracks();
        for (auto& old : e)
            for (const auto& track : tracks)
                for (const auto& now : track->getElements())
                    if (now != old && now->startTime == old->startTime && now->endTime == old->endTime &&
                        std::find(e.begin(), e.end(), now) == e.end() && !trackHolds(old))
                        old = now;
    }
    bool trackHolds(const std::shared_ptr<AbstractElement>& element) const {
        for (const auto& track : trackList->getTracks()) {
            const auto& es = track->getElements();
            if (std::find(es.begin(), es.end(), element) != es.end()) return true;
        }
        return false;
    }
    kit::ivec2 on(size_t i) {
        const auto tracks = trackList->getTracks();
        for (size_t t = 0; t < tracks.size(); ++t) {
            const auto& es = tracks[t]->getElements();
            if (std::find(es.begin(), es.end(), e[i]) != es.end())
                return at(t, (e[i]->startTime + e[i]->endTime) / 2);
        }
        return {};
    }
    std::vector<std::shared_ptr<AbstractElement>> e;
};

using Flags = std::vector<bool>;

TEST_F(ElementMultiselectTest, PlainClicksSelectAtThePressAndADragKeepsTheSelection) {
    clearActions();
    press(on(0));
    EXPECT_EQ(selected(), (Flags{1, 0, 0, 0, 0, 0}));  // before the release
    EXPECT_TRUE(takeAction(ACTION_CLEAR_PREVIEW));
    release(on(0));
    EXPECT_EQ(selected(), (Flags{1, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(group(0)->isSelected() && group(0)->isCurrent());

    click(on(1), kit::mod::Ctrl);
    click(on(2), kit::mod::Ctrl);
    ASSERT_EQ(selected(), (Flags{1, 1, 1, 0, 0, 0}));
    // A press on a selected element followed by a drag keeps all three; the pressed one is active.
    press(on(1));
    EXPECT_EQ(selected(), (Flags{1, 1, 1, 0, 0, 0}));
    drag(on(1) + kit::ivec2(5, 0));
    release(on(1) + kit::ivec2(5, 0));
    followMovedElements();
    EXPECT_EQ(selected(), (Flags{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(trackList->getActiveElement(), e[1]);
    // Without the drag the release keeps only the clicked one.
    click(on(2));
    EXPECT_EQ(selected(), (Flags{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(trackList->getActiveElement(), e[2]);
    EXPECT_FALSE(group(0)->isSelected());
    EXPECT_TRUE(group(1)->isSelected() && group(1)->isCurrent());
}

TEST_F(ElementMultiselectTest, CtrlTogglesAndHandsTheActiveElementOn) {
    click(on(0));
    const int32_t steps = historySteps();
    click(on(1), kit::mod::Ctrl);
    EXPECT_EQ(selected(), (Flags{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(trackList->getActiveElement(), e[1]);
    EXPECT_EQ(historySteps(), steps + 1);  // a minor step per completed click

    click(on(1), kit::mod::Ctrl);
    EXPECT_EQ(selected(), (Flags{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(trackList->getActiveElement(), e[0]);
    // Deselecting the last selected element leaves none active.
    click(on(0), kit::mod::Ctrl);
    EXPECT_EQ(selected(), (Flags{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(trackList->getActiveElement(), nullptr);
    EXPECT_FALSE(group(0)->isSelected());
}

TEST_F(ElementMultiselectTest, ShiftSelectsTheRangeAcrossTracksAndTime) {
    // From track 1 at 2 s to track 3 at 5 s: e2 (1.5-2.5 s), e4 (4.5-5.5 s), e5 (2-3 s); not
    // track 0's, nor e3 (6-7 s).
    click(at(1, 2000));
    click(at(3, 5000), kit::mod::Shift);
    EXPECT_EQ(selected(), (Flags{0, 0, 1, 0, 1, 1}));
    EXPECT_TRUE(group(1)->isSelected() && group(2)->isSelected() && group(3)->isSelected());
    EXPECT_FALSE(group(0)->isSelected());
    // The origin stays where it was: a second Shift+click ranges from it again.
    click(at(0, 3500), kit::mod::Shift);
    EXPECT_EQ(selected(), (Flags{0, 1, 1, 0, 0, 0}));
}

TEST_F(ElementMultiselectTest, ShiftWithoutAnOriginSelectsOnlyWhatIsUnderThePointer) {
    auto origin = area().getSelectionOrigin();
    ASSERT_FALSE(origin->isSet());  // no press yet, no active element
    // On an empty place: a range from the point to itself holds nothing.
    click(at(2, 8000), kit::mod::Shift);
    EXPECT_EQ(selected(), (Flags{0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(trackList->hasCurrentGroup());

    // A press on the ruler moves the origin off the tracks, which unsets it.
    click({at(0, 0).x, int(window->getTrackAreaRect().y1) - 5});
    EXPECT_EQ(origin->getTrackIndex(), -1);
    frame();
    EXPECT_FALSE(origin->isSet());
    // On an element: that element alone.
    click(on(4), kit::mod::Shift);
    EXPECT_EQ(selected(), (Flags{0, 0, 0, 0, 1, 0}));
}

TEST_F(ElementMultiselectTest, EmptyPlacesSelectTheRowOrNothing) {
    click(on(0));
    click(at(2, 9000));
    EXPECT_EQ(selected(), (Flags{0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(group(2)->isSelected() && group(2)->isCurrent());
    EXPECT_FALSE(group(0)->isSelected());
    // On no row: only deselects.
    ASSERT_TRUE(window->getTrackAreaRect().contains(kit::vec2(offRows(9000))));
    click(offRows(9000));
    for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(group(i)->isSelected()) << i;
    // The right button selects nothing.
    press(on(3), 0, kit::Button::Right);
    release(on(3), 0, kit::Button::Right);
    Menu::closeOpenMenu();
    EXPECT_TRUE(e[3]->selected);  // the element menu's doing, not this tool's
    trackList->deselectAllElements();
    auto right = mouse(on(3), 0, kit::Button::Right);
    tool<ElementMultiselect>(ToolSlot::Multiselect)->mouseDown(right);
    EXPECT_FALSE(e[3]->selected);
}

}  // namespace
}  // namespace bw
