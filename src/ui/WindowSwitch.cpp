/*
 * Draws a switch when it is visible. It fills its bounds with the pressed colour while the owner's
 * selection equals its value, otherwise with the current background, and then draws its label.
 */
#include "ui/WindowSwitch.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

WindowSwitch::WindowSwitch(const kit::Rect* parentRect, const kit::Rect* clipRect, int actionId, int v,
                           int* sel, kit::vec2 offset, const ButtonOptions& options)
    : Button(parentRect, clipRect, actionId, offset, options), value(v), selection(sel) {
    BW_ASSERT_MAIN_THREAD();
}

void WindowSwitch::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    Draw::fillRect(bounds, isSelected() ? pressedColor : currentBackground);
    label.draw({0, 0});
}

}  // namespace bw
