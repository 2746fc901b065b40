/*
 * Keeps the gradient tile in step with the default element's two colours. Refresh copies them and
 * raises changed only when one differs. drawPicture blends the copies directly with no texture,
 * and createElement builds each new element from them.
 */
#include "panels/KxGradientThumbnail.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

KxGradientThumbnail::KxGradientThumbnail(const kit::Rect* clipRect)
    : Thumbnail(ElementType::Gradient, "Gradient", clipRect),
      defaultElement(KxGradientElement::getDefault()) {
    BW_ASSERT_MAIN_THREAD();
    start = defaultElement->getColor();
    end = defaultElement->getColorEnd();
}

void KxGradientThumbnail::refresh() {
    BW_ASSERT_MAIN_THREAD();
    const bool differs = !(start == defaultElement->getColor()) || !(end == defaultElement->getColorEnd());
    if (!differs) return;
    start = defaultElement->getColor();
    end = defaultElement->getColorEnd();
    changed = true;
}

void KxGradientThumbnail::drawPicture(const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    // Both ends are drawn fully opaque, whatever alpha the colours carry.
    Draw::fillRectGradient(rect, kit::ColorA(start, 1), kit::ColorA(end, 1));
}

std::shared_ptr<AbstractElement> KxGradientThumbnail::createElement(ImageStore&) {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<KxGradientElement>(start, end);
}

}  // namespace bw
