/*
 * Checks where an options panel's edit goes. With no active element, the panel shows its kind's
 * prototype, and an edit changes that default plus any selected elements of the panel's kind, with
 * no list redraw. With an active element, the edit goes to that element alone, and the list and
 * preview are asked to redraw. When a different element becomes active, the panel reloads its
 * controls from it instead of applying them. The repeats shortcut and the lock-sizing toggle reach
 * every selected element, whatever its kind.
 */
#include "panels/ElementOptions.h"

#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"
#include "panels/KxFlashOptions.h"
#include "panels/KxGradientOptions.h"
#include "panels/KxRainbowOptions.h"
#include "panels/KxSolidOptions.h"
#include "panels/KxSolidThumbnail.h"
#include "panels/PanelFixture.h"

namespace bw::test {
namespace {

// Two distinct colours, so each check shows whether an edit reached an element or left it as
// placed.
const kit::Color RED{1, 0, 0};
const kit::Color BLUE{0, 0, 1};

using ElementOptionsTest = PanelFixture;

TEST_F(ElementOptionsTest, WithNothingSelectedOnlyTheDefaultChanges) {
    // The arguments after the element are its start and end times and whether it is selected; this
    // one is unselected, so the edit must leave it blue.
    auto placed = put(std::make_shared<KxSolidElement>(BLUE), 0, 1000, false);
    auto changed = recordElementChanged();
    auto panel = showPanel<KxSolidOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Set default solid");
    EXPECT_TRUE(panel->isShowingPrototype());

    panel->editedColor = RED;
    panel->update();
    EXPECT_EQ(KxSolidElement::getDefault()->getColor(), RED);
    EXPECT_EQ(placed->getColor(), BLUE);
    EXPECT_FALSE(list->takeRedraw());
    EXPECT_EQ(previewRedraws, 0);
    // Exactly one element-changed notice is recorded for the single update that changed the
    // default.
    EXPECT_EQ(*changed, std::vector<bool>{true});

    // The library copies the default into the next element it places.
    KxSolidThumbnail thumbnail(&area);
    thumbnail.refresh();
    EXPECT_EQ(thumbnail.createElement(list->getImageStore())->getColor(), RED);
}

// Two selected solids and no active one: the edit goes to the default and to each selected solid,
// skips the unselected one, and asks for no list redraw.
TEST_F(ElementOptionsTest, SelectedElementsWithoutAnActiveOneChangeWithTheDefault) {
    auto a = put(std::make_shared<KxSolidElement>(BLUE), 0, 1000, true);
    auto b = put(std::make_shared<KxSolidElement>(BLUE), 1000, 2000, true);
    auto unselected = put(std::make_shared<KxSolidElement>(BLUE), 2000, 3000, false);
    auto panel = showPanel<KxSolidOptions>();
    panel->editedColor = RED;
    panel->update();
    EXPECT_EQ(a->getColor(), RED);
    EXPECT_EQ(b->getColor(), RED);
    EXPECT_EQ(unselected->getColor(), BLUE);
    EXPECT_EQ(KxSolidElement::getDefault()->getColor(), RED);
    EXPECT_FALSE(list->takeRedraw());
}

TEST_F(ElementOptionsTest, AnActiveElementIsEditedAndMarksTheShowChanged) {
    // Read before anything is placed, so the check below holds whatever value the default had when
    // this test began.
    const kit::Color before = KxSolidElement::getDefault()->getColor();
    // The fifth argument makes this element active, so the panel edits it instead of the prototype
    // and loads its colour into the controls.
    auto active = put(std::make_shared<KxSolidElement>(BLUE), 0, 1000, true, true);
    auto panel = showPanel<KxSolidOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Solid");
    EXPECT_EQ(panel->editedColor, BLUE);  // loaded from the element

    panel->editedColor = RED;
    panel->update();
    EXPECT_EQ(active->getColor(), RED);
    EXPECT_EQ(KxSolidElement::getDefault()->getColor(), before);
    EXPECT_TRUE(list->takeRedraw());
    // Editing an active element asks for one preview redraw and one list redraw.
    EXPECT_EQ(previewRedraws, 1);

    // Another element becoming active reloads the controls instead of applying them.
    auto other = put(std::make_shared<KxSolidElement>(BLUE), 2000, 3000, true, false);
    // Only the active flags are switched. The next update sees a different active element, loads
    // BLUE from it into the controls, and does not copy RED onto it.
    active->active = false;
    other->active = true;
    panel->update();
    EXPECT_EQ(panel->editedColor, BLUE);
    EXPECT_EQ(active->getColor(), RED);
}

TEST_F(ElementOptionsTest, AChangeReachesOnlyTheSelectedElementsOfThePanelsKind) {
    // The gradient is active and the solid is merely selected; the gradient panel's edit must not
    // spill onto the solid, although both are selected.
    auto gradient = put(std::make_shared<KxGradientElement>(BLUE, BLUE), 0, 1000, true, true);
    auto solid = put(std::make_shared<KxSolidElement>(BLUE), 1000, 2000, true);
    auto panel = showPanel<KxGradientOptions>();
    panel->editedStart = RED;
    panel->update();
    EXPECT_EQ(gradient->getColor(), RED);
    EXPECT_EQ(solid->getColor(), BLUE);
}

// Ctrl+digit: lock on for every selected element, and the repeats of the kinds that have them.
TEST_F(ElementOptionsTest, RepeatsShortcutSetsPeriodsAndLocksEverySelectedElement) {
    auto flash = put(std::make_shared<KxFlashElement>(), 0, 3000, true, true);
    auto rainbow = put(std::make_shared<KxRainbowElement>(), 3000, 9000, true);
    auto solid = put(std::make_shared<KxSolidElement>(BLUE), 9000, 10000, true);
    auto flashPanel = showPanel<KxFlashOptions>();
    auto rainbowPanel = showPanel<KxRainbowOptions>();  // every panel listens, shown or not

    // Three repeats: the flash spans 3000 and gets period 1000, and the rainbow spans 6000 and
    // gets 2000, so each period is the element's length divided by the repeats.
    repeatsListeners.raise(3.0);
    EXPECT_EQ(flash->getPeriod(), 1000);
    EXPECT_EQ(rainbow->period, 2000);
    EXPECT_EQ(solid->getColor(), BLUE);
    // The solid has no period, so only its lock flag changes.
    EXPECT_TRUE(flash->lockSizing && rainbow->lockSizing && solid->lockSizing);
    EXPECT_TRUE(list->takeRedraw());

    // The shown element's controls reload on the next update.
    flashPanel->update();
    // Until this update the controls still held the old period and repeats; the update reloads
    // them from the active flash.
    EXPECT_EQ(flashPanel->editedPeriod, 1000);
    EXPECT_DOUBLE_EQ(flashPanel->editedRepeats, 3.0);
    EXPECT_TRUE(flashPanel->isLockSizing());
}

TEST_F(ElementOptionsTest, LockToggleReachesEverySelectedElementAndThePrototypeOnlyWhileShown) {
    auto flash = put(std::make_shared<KxFlashElement>(), 0, 1000, true, true);
    auto solid = put(std::make_shared<KxSolidElement>(BLUE), 1000, 2000, true);
    auto panel = showPanel<KxFlashOptions>();
    panel->toggleLockSizing();  // what a click on the toggle or the key L does
    panel->update();
    EXPECT_TRUE(flash->lockSizing);
    EXPECT_TRUE(solid->lockSizing);
    // While an element is active, the prototype keeps its flag.
    EXPECT_FALSE(KxFlashElement::getDefault()->lockSizing);
    EXPECT_TRUE(list->takeRedraw());

    // The prototype shown: the flag goes to it and to the selection, and nothing is marked dirty.
    flash->active = false;
    panel->update();
    ASSERT_TRUE(panel->isShowingPrototype());
    pushAction(ACTION_TOGGLE_LOCK_SIZING);
    panel->update();
    EXPECT_TRUE(panel->isLockSizing());
    EXPECT_TRUE(KxFlashElement::getDefault()->lockSizing);
    // The selection is set to the prototype's new value, not flipped one by one: flash was already
    // locked by the first toggle and stays locked.
    EXPECT_TRUE(flash->lockSizing);
    // A change through the prototype marks nothing dirty, so no redraw is asked for.
    EXPECT_FALSE(list->takeRedraw());
}

// The same rule on the rainbow panel with no rainbow element placed: the selected solid still
// takes the prototype's new flag.
TEST_F(ElementOptionsTest, RainbowPrototypeLockReachesPrototypeAndSelection) {
    auto solid = put(std::make_shared<KxSolidElement>(BLUE), 0, 1000, true);
    auto panel = showPanel<KxRainbowOptions>();
    ASSERT_TRUE(panel->isShowingPrototype());
    pushAction(ACTION_TOGGLE_LOCK_SIZING);
    panel->update();
    EXPECT_TRUE(KxRainbowElement::getDefault()->lockSizing);
    EXPECT_TRUE(solid->lockSizing);
}

}  // namespace
}  // namespace bw::test
