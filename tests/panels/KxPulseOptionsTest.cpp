/*
 * Tests the pulse colour panel: typed periods are held between 24 and 1000 and the spacing is kept
 * at the period minus 24, and the prototype starts with a period of 30.
 */
#include "panels/KxPulseOptions.h"

#include "model/KxPulseElement.h"
#include "panels/PanelFixture.h"
#include "ui/Fader.h"

namespace bw::test {
namespace {

using KxPulseOptionsTest = PanelFixture;

TEST_F(KxPulseOptionsTest, TypedPeriodsAreHeldToTheLimits) {
    auto pulse = put(std::make_shared<KxPulseElement>(kit::Color{1, 0, 0}, 30), 0, 1000, true, true);
    auto panel = showPanel<KxPulseOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Pulse");
    // 20 is raised to 24 and 2000 is lowered to 1000, while 50 stays. The spacing follows as
    // period - 24, so 50 gives 26.
    const std::vector<std::pair<std::string, int>> cases = {{"20", 24}, {"2000", 1000}, {"50", 50}};
    for (const auto& [typed, period] : cases) {
        type(*panel->getPeriodFader()->getEntry(), typed);
        panel->update();
        EXPECT_EQ(pulse->getPeriod(), period) << typed;
        EXPECT_DOUBLE_EQ(pulse->spacing, period - 24) << typed;
    }
}

TEST_F(KxPulseOptionsTest, PrototypeStartsAtThirtyMilliseconds) {
    auto panel = showPanel<KxPulseOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Set default pulse");
    EXPECT_EQ(panel->editedPeriod, 30);
    // The fader's default value equals the prototype's starting period of 30.
    EXPECT_EQ(panel->getPeriodFader()->getDefaultValue(), 30);
}

}  // namespace
}  // namespace bw::test
