/*
 * Builds and serialises the flash element. Colours are clamped and periods pass
 * element::clampPeriod wherever the constructor and setters store them, while the ratio is stored
 * as given. Setters mark the texture stale, and getTexture on the main thread reruns init on a
 * clone first. The texture split, the pattern split and the Zeq switch time all come from the same
 * ratio percent, scaled to 100 columns or to the period in milliseconds.
 */
#include "model/KxFlashElement.h"

#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "kit/GlContext.h"
#include "kit/ThreadCheck.h"
#include "model/ElementPaint.h"
#include "model/SharedDefault.h"
#include "utils/ColorUtils.h"

namespace bw {

KxFlashElement::KxFlashElement()
    : KxFlashElement(COLOR_ELEMENT_DEFAULT, COLOR_BLACK, DEFAULT_RATIO, DEFAULT_PERIOD) {}

KxFlashElement::KxFlashElement(const kit::Color& start, const kit::Color& end, int32_t ratio, int32_t period)
    : AbstractElement(ElementType::Flash),
      colorStart_(element::clampColor(start)),
      colorEnd_(element::clampColor(end)),
      ratio_(ratio),
      period_(element::clampPeriod(period)) {
    init();
}

void KxFlashElement::init() {
    BW_ASSERT_OWNER_THREAD(handOver);
    type = ElementType::Flash;
    textureWidth = PATTERN_WIDTH;
    textureHeight = TEXTURE_HEIGHT;
    // Only the colour snapshots are taken here; the ratio and period snapshots are written only by
    // hasChanged.
    colorStartSnapshot_ = colorStart_;
    colorEndSnapshot_ = colorEnd_;
    markTextureStale();
    freshCopy = false;
}

std::shared_ptr<KxFlashElement> KxFlashElement::getDefault() {
    BW_ASSERT_MAIN_THREAD();
    return sharedDefault<KxFlashElement>();
}

void KxFlashElement::prepareChange() {
    markTextureStale();
}

void KxFlashElement::setParams(const kit::Color& start, const kit::Color& end, int32_t ratio,
                               int32_t period) {
    BW_ASSERT_OWNER_THREAD(handOver);
    prepareChange();
    colorStart_ = element::clampColor(start);
    colorEnd_ = element::clampColor(end);
    ratio_ = ratio;
    period_ = element::clampPeriod(period);
}

void KxFlashElement::setColorStart(const kit::Color& color) {
    BW_ASSERT_OWNER_THREAD(handOver);
    prepareChange();
    colorStart_ = element::clampColor(color);
}

void KxFlashElement::setColorEnd(const kit::Color& color) {
    BW_ASSERT_OWNER_THREAD(handOver);
    prepareChange();
    colorEnd_ = element::clampColor(color);
}

void KxFlashElement::setRatio(int32_t ratio) {
    BW_ASSERT_OWNER_THREAD(handOver);
    prepareChange();
    ratio_ = ratio;
}

void KxFlashElement::setPeriod(int32_t period) {
    BW_ASSERT_OWNER_THREAD(handOver);
    prepareChange();
    period_ = element::clampPeriod(period);
}

std::shared_ptr<AbstractElement> KxFlashElement::clone() const {
    BW_ASSERT_OWNER_THREAD(handOver);
    std::shared_ptr<KxFlashElement> copy(new KxFlashElement(*this));
    copy->reinitPending = true;
    // The copy is flagged to reinit and redraw, so its first getTexture on the main thread retakes
    // the snapshots and renders its own texture.
    copy->redrawPending = true;
    copy->freshCopy = false;
    return copy;
}

void KxFlashElement::renderTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!fbo) return;
    element::fillFboColumns(*fbo, 0, PATTERN_WIDTH, colorEnd_);
    // Example: ratio 37 gives split 37.0, so columns 0..36 take the start colour over the end
    // colour laid down first.
    const float split = static_cast<float>(ratio_) * 0.01f * PATTERN_WIDTH;
    element::fillFboColumns(*fbo, 0, static_cast<int>(std::lround(split)), colorStart_);
    redrawPending = false;
}

kit::gl::TextureRef KxFlashElement::getTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (reinitPending) init();
    return preparedTexture();
}

kit::Surface KxFlashElement::renderPattern(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    kit::Surface s = element::patternSurface(PATTERN_WIDTH, d.resolution);
    if (s.empty()) return s;
    element::fillColumns(s, 0, ratio_, element::toPixel(colorStart_));
    // With 100 columns a ratio percent is a column count: ratio 30 gives the start colour on
    // columns 0..29 and the end colour on 30..99. A negative ratio starts the end fill at 0, so
    // the whole pattern takes the end colour.
    element::fillColumns(s, std::max(ratio_, 0), PATTERN_WIDTH, element::toPixel(colorEnd_));
    return s;
}

std::string KxFlashElement::getZeqText(const std::string& c) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // 64-bit sums: start times near the end of the 32-bit range must not overflow.
    const int64_t start = startTime;
    const int64_t duration = getDuration();
    const int64_t period = element::clampPeriod(period_);  // never 0 here, whatever wrote the field
    // Whole periods only: duration 380 with period 100 gives a loop of 300 ms.
    const int64_t loop = duration / period * period;
    // Truncated towards zero: ratio 33 of a 10 ms period switches at 3 ms.
    const auto high = static_cast<int64_t>(ratio_ * 0.01 * static_cast<double>(period));
    const std::string start0 = utils::colorToString(colorStart_);
    const std::string end0 = utils::colorToString(colorEnd_);

    using element::appendText;
    std::string text = "# flash\n";
    appendText(text, start, "ms: loop ", loop, "ms\n");
    appendText(text, "\t0ms: setrgb ", c, " 0ms > ", start0, "\n");
    appendText(text, "\t", high, "ms: setrgb ", c, " 0ms > ", end0, "\n");
    appendText(text, "\t", period, "ms: end \n");
    // The partial last period after the loop.
    if (duration - loop > 0) {
        appendText(text, loop + start, "ms: setrgb ", c, " 0ms > ", start0, "\n");
    }
    // Continuing with ratio 50, the 80 ms tail restarts the start colour at 300 ms and switches to
    // the end colour at 350 ms; with duration 350 the tail is only 50 ms, so this second command
    // is left out.
    if (duration - loop - high > 0) {
        appendText(text, high + start + loop, "ms: setrgb ", c, " 0ms > ", end0, "\n");
    }
    return text;
}

double KxFlashElement::getScale(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    // Each of the 100 columns lasts a hundredth of the period: period 100 ms gives 1000 µs per
    // column.
    scale = d.getScaleForColumnMicros(static_cast<double>(period_) * 1000.0 / PATTERN_WIDTH, 1.0);
    return scale;
}

void KxFlashElement::setRepeats(double repeats, const DeviceType&) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (freshCopy) return;
    // No prepareChange here: the texture reads only the colours and the ratio, and hasChanged
    // picks up the period change through its snapshot.
    period_ = element::periodForRepeats(getDuration(), repeats);
}

bool KxFlashElement::hasChanged() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // Every refresh runs before the OR, so no snapshot is skipped by short-circuiting.
    const bool times = refreshTimeSnapshots();
    const bool start = refreshSnapshot(colorStartSnapshot_, colorStart_);
    const bool end = refreshSnapshot(colorEndSnapshot_, colorEnd_);
    const bool period = refreshSnapshot(periodSnapshot_, period_);
    const bool ratio = refreshSnapshot(ratioSnapshot_, ratio_);
    return times || start || end || period || ratio;
}

}  // namespace bw
