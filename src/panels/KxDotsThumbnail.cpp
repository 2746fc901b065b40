/*
 * Keeps the dots tile in step with the shared default element. The constructor and refresh copy
 * the default's colour and its spacing truncated to an integer. Refresh raises changed only when
 * one of them differs, and createElement builds each new element from these copies.
 */
#include "panels/KxDotsThumbnail.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "utils/NumberUtils.h"

namespace bw {

KxDotsThumbnail::KxDotsThumbnail(const kit::Rect* clipRect)
    : Thumbnail(ElementType::Dots, "Dots", clipRect), defaultElement(KxDotsElement::getDefault()) {
    BW_ASSERT_MAIN_THREAD();
    color = defaultElement->getColor();
    spacing = utils::truncateToInt(defaultElement->spacing);
}

void KxDotsThumbnail::refresh() {
    BW_ASSERT_MAIN_THREAD();
    const bool differs =
        !(color == defaultElement->getColor()) || spacing != utils::truncateToInt(defaultElement->spacing);
    if (!differs) return;
    color = defaultElement->getColor();
    spacing = utils::truncateToInt(defaultElement->spacing);
    changed = true;
}

void KxDotsThumbnail::drawPicture(const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    // The texture area is the imageRect width divided by 6 and by SIDE, then scaled to 200. When
    // imageRect is SIDE wide, this gives 200/6, truncated to 33.
    const int width = static_cast<int>(imageRect.width() / 6 / SIDE * 200);
    // Nothing is drawn while the default element has no texture.
    if (const kit::gl::TextureRef texture = defaultElement->getTexture())
        Draw::drawTextureArea(texture, rect, kit::Area{0, 0, width, 200});
}

std::shared_ptr<AbstractElement> KxDotsThumbnail::createElement(ImageStore&) {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<KxDotsElement>(color, spacing);
}

}  // namespace bw
