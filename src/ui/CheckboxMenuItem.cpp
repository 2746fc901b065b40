/*
 * Makes a menu item whose callback flips an owner's bool and whose left icon, a check mark, is
 * drawn only while that bool is true.
 */
#include "ui/CheckboxMenuItem.h"

#include "kit/ThreadCheck.h"
#include "ui/CheckboxIcon.h"

#include <algorithm>

namespace bw {

CheckboxMenuItem::CheckboxMenuItem(const std::string& text, bool* v) : MenuItem(text), value(v) {
    BW_ASSERT_MAIN_THREAD();
    addCallback([v] {
        if (v) *v = !*v;
    });
    setIcon(std::make_shared<CheckboxIcon>());
}

void CheckboxMenuItem::drawIcons(float) {
    BW_ASSERT_MAIN_THREAD();
    if (leftIcon && value && *value) {
        // The mark's own width, whatever the menu's icon column is.
        leftIcon->draw({rect.x1, rect.y1, rect.x1 + leftIcon->getWidth(), rect.y2}, enabled, highlighted);
    }
    if (rightIcon) {
        // A negative icon width counts as zero, so the right icon's rectangle never reaches past
        // the item's right edge.
        const kit::Rect right{rect.x2 - std::max(rightIcon->getWidth(), 0.0f), rect.y1, rect.x2, rect.y2};
        rightIcon->draw(right, enabled, highlighted);
    }
}

}  // namespace bw
