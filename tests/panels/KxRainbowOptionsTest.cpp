/*
 * Tests the rainbow colour panel: the period and the repeats derive from each other through the
 * element's length within the same update, periods are held to limits, the prototype mode keeps
 * repeats disabled, a length change reloads the values, and a double-click on the slider gives its
 * first stop.
 */
#include "panels/KxRainbowOptions.h"

#include "model/KxRainbowElement.h"
#include "panels/PanelFixture.h"
#include "support/TestColors.h"
#include "ui/Fader.h"
#include "support/WidgetTestSupport.h"

namespace bw::test {
namespace {

using KxRainbowOptionsTest = PanelFixture;

TEST_F(KxRainbowOptionsTest, TypedRepeatsShowTheNewPeriodOnTheSameFrame) {
    // An element 4000 long with period 1000 shows 4 repeats. Typing 8 sets the period to 4000 / 8
    // = 500, visible in the fader's entry on that same update.
    auto rainbow = put(std::make_shared<KxRainbowElement>(RED, 1000), 0, 4000, true, true);
    auto panel = showPanel<KxRainbowOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Rainbow");
    EXPECT_DOUBLE_EQ(panel->editedRepeats, 4.0);
    type(*panel->getRepeatsField(), "8");
    panel->update();
    EXPECT_EQ(rainbow->period, 500);
    EXPECT_EQ(panel->editedPeriod, 500);
    EXPECT_EQ(panel->getPeriodFader()->getEntry()->getText(), "500");
}

TEST_F(KxRainbowOptionsTest, APeriodChangeUpdatesTheRepeatsAtOnce) {
    auto rainbow = put(std::make_shared<KxRainbowElement>(RED, 1000), 0, 4000, true, true);
    auto panel = showPanel<KxRainbowOptions>();
    // A period of 2000 over a length of 4000 gives 2 repeats.
    type(*panel->getPeriodFader()->getEntry(), "2000");
    panel->update();
    EXPECT_EQ(rainbow->period, 2000);
    EXPECT_DOUBLE_EQ(panel->editedRepeats, 2.0);
    // Typed periods are held to 12 .. 60000.
    type(*panel->getPeriodFader()->getEntry(), "5");
    panel->update();
    EXPECT_EQ(rainbow->period, 12);
}

TEST_F(KxRainbowOptionsTest, WithThePrototypeThePeriodChangesAndRepeatsStayDisabled) {
    auto panel = showPanel<KxRainbowOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Set default rainbow");
    type(*panel->getPeriodFader()->getEntry(), "3000");
    panel->update();
    EXPECT_EQ(KxRainbowElement::getDefault()->period, 3000);
    EXPECT_FALSE(panel->getRepeatsField()->isEnabled());
}

TEST_F(KxRainbowOptionsTest, AShortenedElementReloadsPeriodAndRepeats) {
    auto rainbow = put(std::make_shared<KxRainbowElement>(RED, 1000), 0, 4000, true, true);
    auto panel = showPanel<KxRainbowOptions>();
    // Shortening to 2000 changes the shown repeats to 2 and leaves the element's period at 1000.
    rainbow->endTime = 2000;
    panel->update();
    EXPECT_DOUBLE_EQ(panel->editedRepeats, 2.0);
    EXPECT_EQ(rainbow->period, 1000);
}

TEST_F(KxRainbowOptionsTest, DoubleClickOnTheSliderGivesTheFirstStop) {
    auto panel = showPanel<KxRainbowOptions>();
    auto fader = panel->getPeriodFader();
    const kit::Rect track = fader->getTrackRect();
    // A double-click 50 points into the track sets the first stop, 100, not the value under the
    // pointer. With no element shown, the update writes it into the prototype.
    kit::MouseEvent click = mouseAt(track.x1 + 50, track.y1 + 1, kit::mod::Left);
    panel->mouseDoubleClick(click);
    EXPECT_EQ(panel->editedPeriod, 100);
    panel->update();
    EXPECT_EQ(KxRainbowElement::getDefault()->period, 100);
}

}  // namespace
}  // namespace bw::test
