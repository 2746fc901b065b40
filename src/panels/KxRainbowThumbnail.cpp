/*
 * Keeps the rainbow tile in step with the default rainbow element. Refresh compares the cached
 * start colour and period with the default and marks the tile changed when either has moved, so
 * the library redraws. The picture is the default's texture, drawn whole, when one exists.
 */
#include "panels/KxRainbowThumbnail.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

KxRainbowThumbnail::KxRainbowThumbnail(const kit::Rect* clipRect)
    : Thumbnail(ElementType::Rainbow, "Rainbow", clipRect), defaultElement(KxRainbowElement::getDefault()) {
    BW_ASSERT_MAIN_THREAD();
    color = defaultElement->getStartColor();
    period = defaultElement->period;
}

void KxRainbowThumbnail::refresh() {
    BW_ASSERT_MAIN_THREAD();
    const bool differs = !(color == defaultElement->getStartColor()) || period != defaultElement->period;
    if (!differs) return;
    color = defaultElement->getStartColor();
    period = defaultElement->period;
    changed = true;
}

void KxRainbowThumbnail::drawPicture(const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    if (const kit::gl::TextureRef texture = defaultElement->getTexture()) Draw::drawTexture(texture, rect);
}

std::shared_ptr<AbstractElement> KxRainbowThumbnail::createElement(ImageStore&) {
    BW_ASSERT_MAIN_THREAD();
    // Unlike the copied values used by the solid and pulse tiles, the dropped element here is a
    // clone of the default itself.
    return defaultElement->clone();
}

}  // namespace bw
