/*
 * Builds and serialises the dots element. The constructor and init fix a two-column texture and
 * take the colour and spacing snapshots, and setColor only stores and marks the texture stale. A
 * clone is a plain copy flagged for reinit, so its first getTexture on the main thread reruns init
 * before returning the prepared texture.
 */
#include "model/KxDotsElement.h"

#include <cmath>

#include "core/Colors.h"
#include "kit/GlContext.h"
#include "kit/ThreadCheck.h"
#include "model/ElementPaint.h"
#include "model/SharedDefault.h"
#include "utils/ColorUtils.h"

namespace bw {

KxDotsElement::KxDotsElement() : KxDotsElement(COLOR_ELEMENT_DEFAULT, 0) {}

KxDotsElement::KxDotsElement(const kit::Color& color, double gaps)
    : AbstractElement(ElementType::Dots), color_(element::clampColor(color)) {
    // A NaN spacing fails the comparison as well, so it also reads as 0.
    spacing = gaps > 0 ? gaps : 0;
    init();
}

void KxDotsElement::init() {
    BW_ASSERT_OWNER_THREAD(handOver);
    type = ElementType::Dots;
    textureWidth = PATTERN_WIDTH;
    textureHeight = TEXTURE_HEIGHT;
    colorSnapshot_ = color_;
    spacingSnapshot_ = spacing;
    markTextureStale();
    freshCopy = false;
}

std::shared_ptr<KxDotsElement> KxDotsElement::getDefault() {
    BW_ASSERT_MAIN_THREAD();
    return sharedDefault<KxDotsElement>();
}

void KxDotsElement::setColor(const kit::Color& color) {
    BW_ASSERT_OWNER_THREAD(handOver);
    color_ = element::clampColor(color);
    markTextureStale();
}

std::shared_ptr<AbstractElement> KxDotsElement::clone() const {
    BW_ASSERT_OWNER_THREAD(handOver);
    std::shared_ptr<KxDotsElement> copy(new KxDotsElement(*this));
    copy->reinitPending = true;
    copy->freshCopy = false;
    return copy;
}

void KxDotsElement::renderTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!fbo) return;
    // Both columns are cleared to black before the dot is drawn into column 0, so column 1 is dark
    // whatever the framebuffer held.
    element::fillFboColumns(*fbo, 0, PATTERN_WIDTH, COLOR_BLACK);
    element::fillFboColumns(*fbo, 0, 1, color_);
    redrawPending = false;
}

kit::gl::TextureRef KxDotsElement::getTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (reinitPending) init();
    return preparedTexture();
}

kit::Surface KxDotsElement::renderPattern(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    kit::Surface s = element::patternSurface(PATTERN_WIDTH, d.resolution);
    // An empty surface gets nothing; column 1 is left as patternSurface made it.
    if (!s.empty()) element::fillColumns(s, 0, 1, element::toPixel(color_));
    return s;
}

std::string KxDotsElement::getZeqText(const std::string& c) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // The KX1 period: the dot, the dark column and the spacing in whole milliseconds.
    const double gaps = std::trunc(spacing + 1);
    // Example: spacing 2.7 gives gaps 3 and a loop ending at 4 ms, and spacing 0 ends at 2 ms. A
    // NaN or huge spacing fails the range check, so the loop ends at 1 ms.
    const auto end = static_cast<int64_t>(gaps >= 0 && gaps < 1e12 ? gaps : 0) + 1;
    std::string text = "# dots\n";
    using element::appendText;
    appendText(text, startTime, "ms: loop ", getDuration(), "ms\n");
    appendText(text, "\t0ms: setrgb ", c, " 0ms > ", utils::colorToString(color_), "\n");
    appendText(text, "\t1ms: setrgb ", c, " 0ms > ", utils::colorToString(COLOR_BLACK), "\n");
    appendText(text, "\t", end, "ms: end \n");
    return text;
}

double KxDotsElement::getScale(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    // The stored scale is overwritten on every call, so it follows the prop passed last.
    scale = d.getScaleForColumnMicros(COLUMN_MICROS, 1.0);
    return scale;
}

bool KxDotsElement::hasChanged() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // Each refresh is evaluated into its own constant before the OR, so every snapshot is
    // refreshed even when an earlier one already reports a change.
    const bool times = refreshTimeSnapshots();
    const bool colour = refreshSnapshot(colorSnapshot_, color_);
    const bool gaps = refreshSnapshot(spacingSnapshot_, spacing);
    return times || colour || gaps;
}

}  // namespace bw
