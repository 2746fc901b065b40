/*
 * Draws a fully opaque filled disc of radius 5, in the normal colour, at the centre of the given
 * rectangle.
 */
#include "ui/ColorIndicator.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

ColorIndicator::ColorIndicator(const kit::Color& color) {
    BW_ASSERT_MAIN_THREAD();
    normalColor = color;
}

void ColorIndicator::draw(const kit::Rect& rect, bool, bool) {
    BW_ASSERT_MAIN_THREAD();
    Draw::fillCircle(rect.center(), 5, {normalColor, 1});
}

}  // namespace bw
