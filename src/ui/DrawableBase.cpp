/*
 * Default drawable behaviour: draw nothing, and pick the state colour from the disabled, hover or
 * normal colour, always opaque.
 */
#include "ui/DrawableBase.h"

#include "kit/ThreadCheck.h"

namespace bw {

void DrawableBase::draw(const kit::Rect&, bool, bool) {}

kit::ColorA DrawableBase::stateColor(bool enabled, bool hovered) const {
    BW_ASSERT_MAIN_THREAD();
    if (!enabled) return {disabledColor, 1};
    if (hovered) return {hoverColor, 1};
    return {normalColor, 1};
}

}  // namespace bw
