/*
 * Keeps an effect-library tile in step with the shared default pulse element. The constructor and
 * refresh copy the default's colour and period, and refresh marks the tile changed only when
 * either value has moved, so the library redraws it. The picture comes from the default's texture,
 * and a drop builds a new pulse from the copied values.
 */
#include "panels/KxPulseThumbnail.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

KxPulseThumbnail::KxPulseThumbnail(const kit::Rect* clipRect)
    : Thumbnail(ElementType::Pulse, "Pulse", clipRect), defaultElement(KxPulseElement::getDefault()) {
    BW_ASSERT_MAIN_THREAD();
    color = defaultElement->getColor();
    period = defaultElement->getPeriod();
}

void KxPulseThumbnail::refresh() {
    BW_ASSERT_MAIN_THREAD();
    const bool differs = !(color == defaultElement->getColor()) || period != defaultElement->getPeriod();
    if (!differs) return;
    color = defaultElement->getColor();
    period = defaultElement->getPeriod();
    changed = true;
}

void KxPulseThumbnail::drawPicture(const kit::Rect& rect) {
    BW_ASSERT_MAIN_THREAD();
    const kit::gl::TextureRef texture = defaultElement->getTexture();
    if (!texture) return;
    // Mirrored: the texel area runs from right to left.
    Draw::drawTextureArea(texture, rect, kit::Area{3 * texture->width() + 2, 0, 0, 200});
}

// Uses the colour and period copied at the last refresh, not the default element itself.
std::shared_ptr<AbstractElement> KxPulseThumbnail::createElement(ImageStore&) {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<KxPulseElement>(color, period);
}

}  // namespace bw
