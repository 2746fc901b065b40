/*
 * Tests the gradient colour panel: an edit reaches only the side being edited, the swap action
 * changes element and swatches and a second swap restores them, the edited side is switched by
 * action or by a press near a swatch, and hover follows the swatches while a release ends the
 * edit.
 */
#include "panels/KxGradientOptions.h"

#include "model/KxGradientElement.h"
#include "panels/PanelFixture.h"
#include "support/TestColors.h"
#include "support/WidgetTestSupport.h"

namespace bw::test {
namespace {

using KxGradientOptionsTest = PanelFixture;

TEST_F(KxGradientOptionsTest, EditingOneSideKeepsTheElementsOtherColour) {
    // Setting only the end swatch to BLUE leaves the element's start colour RED.
    auto gradient = put(std::make_shared<KxGradientElement>(RED, GREEN), 0, 1000, true, true);
    auto panel = showPanel<KxGradientOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Gradient");
    panel->editedEnd = BLUE;
    panel->update();
    EXPECT_EQ(gradient->getColor(), RED);
    EXPECT_EQ(gradient->getColorEnd(), BLUE);
}

TEST_F(KxGradientOptionsTest, SwapExchangesElementAndSwatchesAndASecondSwapRestoresThem) {
    auto gradient = put(std::make_shared<KxGradientElement>(RED, GREEN), 0, 1000, true, true);
    auto panel = showPanel<KxGradientOptions>();
    // The swap changes the element and both panel swatches and asks for a timeline redraw. The
    // second swap puts them back, and the prototype is not touched because an element is shown.
    pushAction(ACTION_SWAP_COLORS);
    panel->update();
    EXPECT_EQ(gradient->getColor(), GREEN);
    EXPECT_EQ(gradient->getColorEnd(), RED);
    EXPECT_EQ(panel->editedStart, GREEN);
    EXPECT_EQ(panel->editedEnd, RED);
    EXPECT_TRUE(list->takeRedraw());
    pushAction(ACTION_SWAP_COLORS);
    panel->update();
    EXPECT_EQ(gradient->getColor(), RED);
    EXPECT_EQ(panel->editedStart, RED);
    // The prototype keeps its colours through a swap.
    EXPECT_EQ(KxGradientElement::getDefault()->getColor(), (kit::Color{0, 0.67f, 1}));
}

// Without an element the panel edits the prototype. The swatch being edited is drawn with radius
// 15 and the other with 10; switching sides moves these radii and the drawn editor but keeps both
// colours.
TEST_F(KxGradientOptionsTest, KeyXSwitchesTheEditedSideButNotTheColours) {
    auto panel = showPanel<KxGradientOptions>();
    const kit::Color start = panel->editedStart;
    ASSERT_FALSE(panel->isEditingEnd());
    EXPECT_EQ(panel->radius(false), 15);
    pushAction(ACTION_SWITCH_EDITED_COLOR);
    panel->update();
    EXPECT_TRUE(panel->isEditingEnd());
    EXPECT_EQ(panel->drawnEditor(), panel->getEndEdit());
    EXPECT_EQ(panel->radius(true), 15);
    EXPECT_EQ(panel->radius(false), 10);
    EXPECT_EQ(panel->editedStart, start);
}

// The end swatch is centred at (185, 62); a press picks it within about 18 points.
TEST_F(KxGradientOptionsTest, APressNearASwatchPicksItsSide) {
    auto panel = showPanel<KxGradientOptions>();
    // A press 19 points below the end swatch's centre misses it, and one 17 points below picks it.
    // A press 17 points left of the start swatch at (40, 62) then switches back to the start.
    kit::MouseEvent far = mouseAt(185, 62 + 19, kit::mod::Left);
    panel->mouseDown(far);
    EXPECT_FALSE(panel->isEditingEnd());
    kit::MouseEvent near = mouseAt(185, 62 + 17, kit::mod::Left);
    panel->mouseDown(near);
    EXPECT_TRUE(panel->isEditingEnd());
    kit::MouseEvent start = mouseAt(40 - 17, 62, kit::mod::Left);
    panel->mouseDown(start);
    EXPECT_FALSE(panel->isEditingEnd());
}

TEST_F(KxGradientOptionsTest, HoverFollowsTheSwatchesAndAReleaseEndsTheEdit) {
    auto panel = showPanel<KxGradientOptions>();
    auto changed = recordElementChanged();
    kit::MouseEvent overEnd = mouseAt(185 + 9, 62);  // inside the small end swatch (radius 10)
    panel->mouseMove(overEnd);
    EXPECT_TRUE(panel->isHoveringEnd());
    EXPECT_FALSE(panel->isHoveringStart());
    // Twelve points right of the end swatch's centre lies outside its radius of 10, so the hover
    // is cleared.
    kit::MouseEvent beside = mouseAt(185 + 12, 62);
    panel->mouseMove(beside);
    EXPECT_FALSE(panel->isHoveringEnd());
    // A release far outside the panel still ends the edit, which raises one element-changed event
    // with false.
    kit::MouseEvent up = mouseAt(500, 500);
    panel->mouseUp(up);
    EXPECT_EQ(*changed, std::vector<bool>{false});
}

}  // namespace
}  // namespace bw::test
