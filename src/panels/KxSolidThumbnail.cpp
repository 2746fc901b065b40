/*
 * Shows the default solid colour as a filled tile and keeps a copy of it. Refresh marks the tile
 * changed only when the default's colour has moved, and a drop builds a new solid element from the
 * copy.
 */
#include "panels/KxSolidThumbnail.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

KxSolidThumbnail::KxSolidThumbnail(const kit::Rect* clipRect)
    : Thumbnail(ElementType::Solid, "Solid", clipRect), defaultElement(KxSolidElement::getDefault()) {
    BW_ASSERT_MAIN_THREAD();
    color = defaultElement->getColor();
}

void KxSolidThumbnail::refresh() {
    BW_ASSERT_MAIN_THREAD();
    const bool differs = !(color == defaultElement->getColor());
    if (!differs) return;
    color = defaultElement->getColor();
    changed = true;
}

void KxSolidThumbnail::drawPicture(const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    Draw::fillRect(rect, kit::ColorA(color, 1));
}

void KxSolidThumbnail::drawDragged() {
    BW_ASSERT_MAIN_THREAD();
    if (!pressed) return;
    // Unlike the base version, the dragged copy is a plain fill whose alpha is fade, which the
    // base update raises while the press lasts.
    Draw::fillRect(imageRect.offset(draggedPosition()), kit::ColorA(color, fade));
}

std::shared_ptr<AbstractElement> KxSolidThumbnail::createElement(ImageStore&) {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<KxSolidElement>(color);
}

}  // namespace bw
