/*
 * Keeps the flash tile in step with the shared default element. The constructor and refresh copy
 * the default's two colours, its ratio and its period. Refresh raises changed only when any of the
 * four differs, and createElement builds each new flash element from these copies.
 */
#include "panels/KxFlashThumbnail.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

KxFlashThumbnail::KxFlashThumbnail(const kit::Rect* clipRect)
    : Thumbnail(ElementType::Flash, "Flash", clipRect), defaultElement(KxFlashElement::getDefault()) {
    BW_ASSERT_MAIN_THREAD();
    start = defaultElement->getStartColor();
    end = defaultElement->getEndColor();
    ratio = defaultElement->getRatio();
    period = defaultElement->getPeriod();
}

void KxFlashThumbnail::refresh() {
    BW_ASSERT_MAIN_THREAD();
    const bool differs = !(start == defaultElement->getStartColor()) ||
                         !(end == defaultElement->getEndColor()) || ratio != defaultElement->getRatio() ||
                         period != defaultElement->getPeriod();
    if (!differs) return;
    start = defaultElement->getStartColor();
    end = defaultElement->getEndColor();
    ratio = defaultElement->getRatio();
    period = defaultElement->getPeriod();
    changed = true;
}

void KxFlashThumbnail::drawPicture(const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    // Truncated from 200 times imageRect's share of SIDE: a tile SIDE wide shows 200 texture
    // columns, and one half as wide shows 100.
    const int width = static_cast<int>(200 * imageRect.width() / SIDE);
    // Nothing is drawn while the default element has no texture.
    if (const kit::gl::TextureRef texture = defaultElement->getTexture())
        Draw::drawTextureArea(texture, rect, kit::Area{0, 0, width, 200});
}

std::shared_ptr<AbstractElement> KxFlashThumbnail::createElement(ImageStore&) {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<KxFlashElement>(start, end, ratio, period);
}

}  // namespace bw
