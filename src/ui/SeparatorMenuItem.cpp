/*
 * Draws a separator as a 1-point dark grey line across the item's rect at its vertical middle; the
 * item is never enabled.
 */
#include "ui/SeparatorMenuItem.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

SeparatorMenuItem::SeparatorMenuItem() {
    BW_ASSERT_MAIN_THREAD();
    enabled = false;
}

void SeparatorMenuItem::draw(float) {
    BW_ASSERT_MAIN_THREAD();
    const float y = rect.y1 + rect.height() / 2;
    Draw::drawLine(rect.x1, y, rect.x2, y, {0.2f, 0.2f, 0.2f, 1}, 1);
}

}  // namespace bw
