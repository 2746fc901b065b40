/*
 * Checks a window switch, one of a group sharing a selection integer. It draws its pressed colour
 * whenever its own value equals that integer. A press released outside it still queues its action,
 * and the selection is left unchanged.
 */
#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"

#include "core/ActionQueue.h"
#include "ui/WindowSwitch.h"

namespace bw::test {
namespace {

using WindowSwitchTest = DrawFixture;

TEST_F(WindowSwitchTest, ShowsThePressedColourWhileSelectedEvenAfterThePointerLeaves) {
    const kit::Rect parent{0, 0, 256, 256};
    int selection = 1;
    const ButtonOptions options =
        ButtonOptions().setPressedColor({1, 0, 0, 1}).setBackgroundColor({0, 0, 1, 1});
    WindowSwitch selected(&parent, &parent, 61, 1, &selection, {0, 0}, options);
    WindowSwitch other(&parent, &parent, 62, 2, &selection, {0, 30}, options);

    kit::MouseEvent press = mouseAt(10, 10, kit::mod::Left);
    selected.mouseDown(press);
    kit::MouseEvent away = mouseAt(200, 200);
    // The pointer leaves and the button is released far outside the switch, yet action 61 is
    // queued below.
    selected.mouseMove(away);
    kit::MouseEvent up = mouseAt(200, 200);
    selected.mouseUp(up);
    EXPECT_TRUE(takeAction(61));
    EXPECT_EQ(selection, 1) << "the owner writes the selection, not the switch";

    selected.draw();
    other.draw();
    const kit::Surface s = render();
    // Pixel (30, 10) lies in the selected switch at the origin and (30, 40) in the other one,
    // placed 30 down.
    EXPECT_EQ(s.pixel(30, 10), (kit::Surface::Pixel{255, 0, 0, 255}));
    EXPECT_EQ(s.pixel(30, 40), (kit::Surface::Pixel{0, 0, 255, 255}));
}

}  // namespace
}  // namespace bw::test
