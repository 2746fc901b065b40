/*
 * Draws one menu-bar item each frame. When it is highlighted it fills its rect, then it places the
 * label after the icon column and draws the icons at the rect's edges. When the bar is active it
 * also frames the highlighted item on three sides, leaving open the side that faces its menu.
 */
#include "ui/ToolbarMenuItem.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/MenuOptions.h"

#include <algorithm>
#include <utility>

namespace bw {

namespace {
const kit::ColorA ACTIVE_FILL{0.1f, 0.1f, 0.1f, 1};
const kit::ColorA FRAME_COLOR{0.2f, 0.2f, 0.2f, 1};
}  // namespace

ToolbarMenuItem::ToolbarMenuItem(const std::string& text, std::shared_ptr<Menu> menu, int direction)
    : SubmenuMenuItem(text, std::move(menu)), openDirection(direction) {
    BW_ASSERT_MAIN_THREAD();
    // Starts disabled, so the first highlight uses the highlight colour and draws no frame.
    enabled = false;
}

void ToolbarMenuItem::draw(float iconWidth) {
    BW_ASSERT_MAIN_THREAD();
    if (highlighted) Draw::fillRect(rect, enabled ? ACTIVE_FILL : kit::ColorA(highlightColor, 1));
    // The label starts after the wider of this item's own left icon and the shared icon width
    // passed in. Its y is the rect's vertical middle plus 4.
    label.setPosition({rect.x1 + std::max(leftIconWidth(), iconWidth), rect.y1 + rect.height() * 0.5f + 4},
                      0);
    label.draw();
    drawIcons(iconWidth);
    if (enabled && highlighted) {
        Draw::drawLine(rect.x1, rect.y1, rect.x1, rect.y2, FRAME_COLOR, 1);
        Draw::drawLine(rect.x2, rect.y1, rect.x2, rect.y2, FRAME_COLOR, 1);
        // When the menu opens above, the bottom edge (y2) is drawn and the top stays open.
        // Otherwise the top edge (y1) is drawn.
        const float y = openDirection == MenuOptions::OPEN_ABOVE ? rect.y2 : rect.y1;
        Draw::drawLine(rect.x1, y, rect.x2, y, FRAME_COLOR, 1);
    }
}

// The shared icon width is ignored: each icon sits flush against its own edge of the rect at its
// own width.
void ToolbarMenuItem::drawIcons(float) {
    BW_ASSERT_MAIN_THREAD();
    // Bar icons keep their normal look while the bar is inactive.
    if (leftIcon) leftIcon->draw({rect.x1, rect.y1, rect.x1 + leftIconWidth(), rect.y2}, true, highlighted);
    if (rightIcon)
        rightIcon->draw({rect.x2 - rightIconWidth(), rect.y1, rect.x2, rect.y2}, true, highlighted);
}

}  // namespace bw
