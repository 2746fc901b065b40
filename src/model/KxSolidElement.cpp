/*
 * Gives a light element one colour for its whole length. The clamped colour feeds a plainly filled
 * texture and a one-column image pattern shown at the prop's scale-one column time. It also feeds
 * a single KX1 set command at the start time. setColor and init mark the texture stale, a clone
 * reinitialises on its first getTexture, and hasChanged compares colour and times against the
 * snapshot that init takes.
 */
#include "model/KxSolidElement.h"

#include "core/Colors.h"
#include "kit/GlContext.h"
#include "kit/ThreadCheck.h"
#include "model/ElementPaint.h"
#include "model/ModelPainter.h"
#include "model/SharedDefault.h"
#include "utils/ColorUtils.h"

namespace bw {

KxSolidElement::KxSolidElement() : KxSolidElement(COLOR_ELEMENT_DEFAULT) {}

KxSolidElement::KxSolidElement(const kit::Color& color)
    : AbstractElement(ElementType::Solid), color_(element::clampColor(color)) {
    init();
}

void KxSolidElement::init() {
    BW_ASSERT_OWNER_THREAD(handOver);
    type = ElementType::Solid;
    textureWidth = TEXTURE_WIDTH;
    textureHeight = TEXTURE_HEIGHT;
    // With the snapshot taken here, hasChanged reports a colour change only for colours set after
    // init.
    colorSnapshot_ = color_;
    markTextureStale();
    freshCopy = false;
}

std::shared_ptr<KxSolidElement> KxSolidElement::getDefault() {
    BW_ASSERT_MAIN_THREAD();
    return sharedDefault<KxSolidElement>();
}

void KxSolidElement::setColor(const kit::Color& color) {
    BW_ASSERT_OWNER_THREAD(handOver);
    color_ = element::clampColor(color);
    markTextureStale();
}

std::shared_ptr<AbstractElement> KxSolidElement::clone() const {
    BW_ASSERT_OWNER_THREAD(handOver);
    std::shared_ptr<KxSolidElement> copy(new KxSolidElement(*this));
    // Makes the copy's first getTexture run init, so the copy renders its own texture.
    copy->reinitPending = true;
    copy->freshCopy = false;
    return copy;
}

void KxSolidElement::renderTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!fbo) return;
    // Every column gets the same colour, so the texture width affects only its size.
    element::fillFboColumns(*fbo, 0, textureWidth, color_);
    redrawPending = false;
}

void KxSolidElement::draw(const kit::Rect& trackRect, float originX, const DeviceType&, float alpha) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (ModelPainter* painter = modelPainter()) {
        painter->fillRect(getRect(trackRect, originX), kit::ColorA(color_, alpha));
    }
}

kit::gl::TextureRef KxSolidElement::getTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (reinitPending) init();
    return preparedTexture();
}

kit::Surface KxSolidElement::renderPattern(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    // One column is enough because the pattern is the same colour everywhere.
    return element::solidSurface(1, d.resolution, color_);
}

std::string KxSolidElement::getZeqText(const std::string& channel) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    std::string text;
    element::appendText(text, startTime, "ms: setrgb ", channel, " 0ms > ", utils::colorToString(color_),
                        "\n");
    return text;
}

bool KxSolidElement::hasChanged() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const bool times = refreshTimeSnapshots();
    // Both refreshes run before the OR, so the colour snapshot updates even when the times
    // changed.
    const bool colour = refreshSnapshot(colorSnapshot_, color_);
    return times || colour;
}

}  // namespace bw
