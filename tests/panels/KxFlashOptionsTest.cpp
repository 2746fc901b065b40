/*
 * Tests the flash colour panel: the frequency text made from the period, a typed repeat count that
 * sets the period over the element's length, the period limit, reloading after a length change on
 * the timeline, the prototype mode, the colour swap, and the ratio cut to whole percent.
 */
#include "panels/KxFlashOptions.h"

#include "model/KxFlashElement.h"
#include "model/KxSolidElement.h"
#include "panels/PanelFixture.h"
#include "support/TestColors.h"
#include "ui/Fader.h"

namespace bw::test {
namespace {

using KxFlashOptionsTest = PanelFixture;

TEST_F(KxFlashOptionsTest, FrequencyIsRoundedToOneDecimal) {
    // The frequency is 1000 divided by the period in milliseconds, rounded to one decimal with a
    // trailing ".0" dropped. For example, 300 gives 3.333, shown as "3.3", and 250 gives exactly
    // 4, shown as "4 Hz".
    const std::vector<std::pair<double, std::string>> cases = {
        {100, "10 Hz"}, {300, "3.3 Hz"}, {30, "33.3 Hz"}, {250, "4 Hz"}, {5000, "0.2 Hz"}, {10, "100 Hz"}};
    for (const auto& [period, text] : cases) EXPECT_EQ(KxFlashOptions::frequencyText(period), text) << period;
}

TEST_F(KxFlashOptionsTest, TypedRepeatsSetThePeriodFaderAndFrequency) {
    // A flash with ratio 50 and period 100 on an element 1000 long shows 10 repeats.
    auto flash = put(std::make_shared<KxFlashElement>(RED, GREEN, 50, 100), 0, 1000, true, true);
    auto panel = showPanel<KxFlashOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Flash");
    EXPECT_DOUBLE_EQ(panel->editedRepeats, 10.0);
    EXPECT_TRUE(panel->getRepeatsField()->isEnabled());

    // Typing 4 repeats sets the period to 1000 / 4 = 250. The fader entry and the frequency text
    // follow on the same update.
    type(*panel->getRepeatsField(), "4");
    panel->update();
    EXPECT_EQ(flash->getPeriod(), 250);
    EXPECT_EQ(panel->editedPeriod, 250);
    EXPECT_EQ(panel->getPeriodFader()->getEntry()->getText(), "250");
    EXPECT_EQ(panel->frequency, "4 Hz");
}

// The element is 8000 long. A typed 4000 lies past the slider's last stop, so the knob sits at the
// track's right end. The frequency 0.25 shows as "0.3 Hz", and the repeats become 8000 / 4000 = 2.
TEST_F(KxFlashOptionsTest, PeriodBeyondTheLastStopIsAcceptedUpToTheLimit) {
    auto flash = put(std::make_shared<KxFlashElement>(RED, GREEN, 50, 100), 0, 8000, true, true);
    auto panel = showPanel<KxFlashOptions>();
    auto fader = panel->getPeriodFader();
    type(*fader->getEntry(), "4000");
    panel->update();
    EXPECT_EQ(flash->getPeriod(), 4000);
    EXPECT_FLOAT_EQ(fader->getKnobPos(), fader->getTrackRect().width());
    EXPECT_EQ(panel->frequency, "0.3 Hz");
    EXPECT_DOUBLE_EQ(panel->editedRepeats, 2.0);  // the repeats follow the new period
    // A typed 9000 is held to the upper limit of 5000.
    type(*fader->getEntry(), "9000");
    panel->update();
    EXPECT_EQ(flash->getPeriod(), 5000);
}

TEST_F(KxFlashOptionsTest, ALengthChangeOnTheTimelineReloadsPeriodAndRepeats) {
    // Period 250 on an element 1000 long gives 4 repeats. At length 2000 the panel shows 8, while
    // the element's period stays 250.
    auto flash = put(std::make_shared<KxFlashElement>(RED, GREEN, 50, 250), 0, 1000, true, true);
    auto panel = showPanel<KxFlashOptions>();
    ASSERT_DOUBLE_EQ(panel->editedRepeats, 4.0);
    flash->endTime = 2000;
    panel->update();
    EXPECT_DOUBLE_EQ(panel->editedRepeats, 8.0);
    EXPECT_EQ(flash->getPeriod(), 250);  // reloaded, not applied
}

// With no element shown, the panel edits the prototype. The repeats field is disabled and shows an
// empty text, and the prototype's period gives "10 Hz".
TEST_F(KxFlashOptionsTest, RepeatsFieldIsDisabledAndEmptyForThePrototype) {
    auto panel = showPanel<KxFlashOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Set default flash");
    EXPECT_FALSE(panel->getRepeatsField()->isEnabled());
    EXPECT_TRUE(panel->getRepeatsField()->getOptions().useDisabledText);
    EXPECT_EQ(panel->getRepeatsField()->getOptions().disabledText, "");
    EXPECT_EQ(panel->frequency, "10 Hz");
}

// A selected flash and a selected solid. The swap exchanges only the flash's two colours and keeps
// its ratio and period; the solid keeps RED. The panel's start swatch is reloaded, and
// tracks-changed is raised exactly once.
TEST_F(KxFlashOptionsTest, SwapExchangesTheSelectedFlashesAndRaisesTracksChanged) {
    auto flash = put(std::make_shared<KxFlashElement>(RED, GREEN, 30, 200), 0, 1000, true, true);
    auto solid = put(std::make_shared<KxSolidElement>(RED), 1000, 2000, true);
    auto panel = showPanel<KxFlashOptions>();
    // The listener holds the counter through a weak pointer, so it does nothing once this test's
    // counter is gone.
    auto raised = std::make_shared<int>(0);
    std::weak_ptr<int> weak = raised;
    tracksChangedListeners.add([weak] {
        if (auto r = weak.lock()) ++*r;
    });
    pushAction(ACTION_SWAP_COLORS);
    panel->update();
    EXPECT_EQ(flash->getStartColor(), GREEN);
    EXPECT_EQ(flash->getEndColor(), RED);
    EXPECT_EQ(flash->getRatio(), 30);
    EXPECT_EQ(flash->getPeriod(), 200);
    EXPECT_EQ(solid->getColor(), RED);
    EXPECT_EQ(panel->editedStart, GREEN);
    EXPECT_EQ(*raised, 1);
}

TEST_F(KxFlashOptionsTest, RatioIsCutToAWholePercent) {
    auto flash = put(std::make_shared<KxFlashElement>(RED, GREEN, 50, 100), 0, 1000, true, true);
    auto panel = showPanel<KxFlashOptions>();
    // 37.9 becomes 37: the ratio is truncated, not rounded.
    panel->editedRatio = 37.9;
    panel->update();
    EXPECT_EQ(flash->getRatio(), 37);
}

}  // namespace
}  // namespace bw::test
