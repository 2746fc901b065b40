/*
 * Tests the dots colour panel: its spacing shows one higher than the element stores, a slider drag
 * writes back the value minus one, and the spacing fader and colour editor sit at fixed offsets
 * under the strip.
 */
#include "panels/KxDotsOptions.h"

#include "model/KxDotsElement.h"
#include "panels/PanelFixture.h"
#include "ui/ColorEdit.h"
#include "ui/Fader.h"
#include "support/WidgetTestSupport.h"

namespace bw::test {
namespace {

using KxDotsOptionsTest = PanelFixture;

TEST_F(KxDotsOptionsTest, SpacingIsShownOneHigherThanStored) {
    // The dots element is built with a stored spacing of 0, which the fader's entry shows as "1".
    auto dots = put(std::make_shared<KxDotsElement>(kit::Color{1, 0, 0}, 0), 0, 1000, true, true);
    auto panel = showPanel<KxDotsOptions>();
    EXPECT_EQ(panel->getTitle(), "Color: Dots");
    EXPECT_EQ(panel->getSpacingFader()->getEntry()->getText(), "1");

    // Dragging the slider to 10 on its piecewise scale: stops 1, 10, 30 over two equal halves.
    auto fader = panel->getSpacingFader();
    const kit::Rect track = fader->getTrackRect();
    // Presses at the horizontal middle of the slider track, one point below its top. On a scale
    // with stops 1, 10 and 30 over two equal halves, the middle maps to 10, and the element stores
    // 9.
    kit::MouseEvent down = mouseAt(track.x1 + track.width() / 2, track.y1 + 1, kit::mod::Left);
    panel->mouseDown(down);
    panel->update();
    EXPECT_FLOAT_EQ(panel->editedSpacing, 10);
    EXPECT_DOUBLE_EQ(dots->spacing, 9);
}

TEST_F(KxDotsOptionsTest, ControlsAreStackedUnderTheStrip) {
    auto panel = showPanel<KxDotsOptions>();
    // These fixed offsets pin the layout: the spacing fader at y 87, the colour editor at y 132
    // and the fader's left edge at x 25.
    EXPECT_FLOAT_EQ(panel->getSpacingFader()->getOffset().y, 87);
    EXPECT_FLOAT_EQ(panel->getColorEdit()->getOffset().y, 132);
    EXPECT_FLOAT_EQ(panel->getSpacingFader()->getOffset().x, 25);
}

}  // namespace
}  // namespace bw::test
