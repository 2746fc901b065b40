/*
 * Draws a fixed white plus centred in the rect it is given, ignoring both state flags.
 */
#include "ui/PlusIcon.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

void PlusIcon::draw(const kit::Rect& rect, bool, bool) {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 c = rect.center();
    const kit::ColorA white{1, 1, 1, 1};
    // Vertical stroke, 5 points above and below the centre.
    Draw::drawLine(c.x, c.y - 5, c.x, c.y + 5, white, 2);
    Draw::drawLine(c.x - 5, c.y, c.x + 5, c.y, white, 2);
}

std::shared_ptr<PlusIcon> makePlusIcon() {
    return std::make_shared<PlusIcon>();
}

}  // namespace bw
