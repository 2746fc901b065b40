/*
 * Gives a light element a hue sweep once around the colour circle per period, starting at the hue
 * of its colour. setColor clamps the colour and splits it, through the correction curve, into a
 * hue offset, saturation and value. The shader texture, the 600-column image pattern and the KX1
 * text all read those three values. The period is held at the minimum by the constructor and
 * setPeriod, and again where getZeqText and getScale read it; setRepeats derives it from the
 * duration. hasChanged compares colour, period and times with snapshots first taken in the
 * constructor.
 */
#include "model/KxRainbowElement.h"

#include <cmath>

#include "core/Colors.h"
#include "kit/GlContext.h"
#include "kit/ThreadCheck.h"
#include "model/ElementPaint.h"
#include "model/SharedDefault.h"
#include "utils/ColorUtils.h"

namespace bw {

KxRainbowElement::KxRainbowElement() : KxRainbowElement(COLOR_ELEMENT_DEFAULT, DEFAULT_PERIOD) {}

KxRainbowElement::KxRainbowElement(const kit::Color& color, int32_t periodMs)
    : AbstractElement(ElementType::Rainbow), colorStart_(element::clampColor(color)) {
    // The period is clamped before the snapshots are taken, so the snapshots start equal to the
    // stored values.
    period = element::clampPeriod(periodMs);
    colorSnapshot_ = colorStart_;
    periodSnapshot_ = period;
    type = ElementType::Rainbow;
    textureWidth = PATTERN_WIDTH;
    textureHeight = TEXTURE_HEIGHT;
    // The constructor relies on setColor to fill hueOffset_, saturation_ and value_ and to mark
    // the texture stale.
    setColor(colorStart_);
    freshCopy = false;
}

void KxRainbowElement::init() {
    BW_ASSERT_OWNER_THREAD(handOver);
    type = ElementType::Rainbow;
    textureWidth = PATTERN_WIDTH;
    textureHeight = TEXTURE_HEIGHT;
    // Unlike the constructor, init retakes no snapshots; it only rederives the colour fields and
    // marks the texture stale.
    setColor(colorStart_);
    freshCopy = false;
}

std::shared_ptr<KxRainbowElement> KxRainbowElement::getDefault() {
    BW_ASSERT_MAIN_THREAD();
    return sharedDefault<KxRainbowElement>();
}

kit::gl::ProgramRef KxRainbowElement::getShader() {
    BW_ASSERT_MAIN_THREAD();
    static kit::gl::ProgramRef program;
    if (!program) program = element::loadElementProgram("../resources/glsl/hueStrip.frag");
    return program;
}

void KxRainbowElement::setColor(const kit::Color& color) {
    BW_ASSERT_OWNER_THREAD(handOver);
    colorStart_ = element::clampColor(color);
    // The result's x, y and z are the hue, saturation and value, kept for renderTexture,
    // renderPattern and getZeqText.
    const kit::vec3 hsv = utils::rgbToHsvCorrected(colorStart_);
    hueOffset_ = hsv.x;
    saturation_ = hsv.y;
    value_ = hsv.z;
    markTextureStale();
}

void KxRainbowElement::setPeriod(int32_t periodMs) {
    BW_ASSERT_OWNER_THREAD(handOver);
    // No markTextureStale here, as the texture is drawn only from the hue, saturation and value.
    period = element::clampPeriod(periodMs);
}

kit::vec3 KxRainbowElement::getHsv() const {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    return utils::rgbToHsvCorrected(colorStart_);
}

std::shared_ptr<AbstractElement> KxRainbowElement::clone() const {
    BW_ASSERT_OWNER_THREAD(handOver);
    std::shared_ptr<KxRainbowElement> copy(new KxRainbowElement(*this));
    copy->reinitPending = true;
    copy->freshCopy = false;
    return copy;
}

void KxRainbowElement::renderTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!fbo) return;
    const kit::gl::ProgramRef program = getShader();
    program->set("iHueOffset", hueOffset_);
    program->set("iSaturation", saturation_);
    program->set("iValue", value_);
    element::drawFboWithProgram(*fbo, *program);
    redrawPending = false;
}

kit::gl::TextureRef KxRainbowElement::getTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (reinitPending) init();
    return preparedTexture();
}

kit::Surface KxRainbowElement::renderPattern(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    kit::Surface s = element::patternSurface(PATTERN_WIDTH, d.resolution);
    if (s.empty()) return s;
    for (int i = 0; i < PATTERN_WIDTH; ++i) {
        // The hue rises by 1/600 per column from the offset; with offset 0.25, column 300 gets hue
        // 0.75.
        const float hue = static_cast<float>(i) / PATTERN_WIDTH + hueOffset_;
        element::setTopPixel(s, i, element::toPixel(utils::hsvToRgbSmooth(hue, saturation_, value_)));
    }
    element::copyTopRowDown(s);
    return s;
}

std::string KxRainbowElement::getZeqText(const std::string& c) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // The KX1 prop fades between six hue steps per period, aligned to sixths of the hue circle; the
    // first fade reaches the first sixth at or after the hue offset.
    const float firstSixth = std::ceil(hueOffset_ * 6.0f);
    const float firstHue = firstSixth / 6.0f;
    const int64_t period = element::clampPeriod(this->period);  // never 0 here, whatever wrote the field
    // With hueOffset_ 0.3 and period 1000, firstSixth is ceil(1.8) = 2 and firstHue is 1/3. The
    // lead then truncates about 33.3 to 33 ms, the length of the fade from the colour to the first
    // sixth.
    const auto lead = static_cast<int64_t>((firstHue - hueOffset_) * static_cast<float>(period));
    const int64_t start = startTime;
    const int64_t duration = getDuration();
    // Integer division: 1000 / 6 gives 166 ms per step.
    const int64_t step = period / 6;
    auto stepColor = [&](int k) {
        // Step k aims at the sixth after firstSixth + k: with firstSixth 2, step 0 aims at sixth
        // 3, which is hue 0.5. fmod wraps sixth 6 back to hue 0.
        const float sixth = static_cast<float>(k) + firstSixth + 1.0f;
        const double hue = std::fmod(static_cast<double>(sixth), 6.0) / 6.0;
        return utils::colorToString(utils::hsvToRgbSmooth(static_cast<float>(hue), saturation_, value_));
    };

    using element::appendText;
    std::string text = "# rainbow\n";
    appendText(text, start, "ms: setrgb ", c, " 0ms > ", utils::colorToString(colorStart_), "\n");
    if (lead > 0) {
        appendText(text, start, "ms: setrgb ", c, " ", lead, "ms > ",
                   utils::colorToString(utils::hsvToRgbSmooth(firstHue, saturation_, value_)), "\n");
    }
    int64_t rest = duration;
    // A loop of whole periods is emitted only when the period is shorter than the duration;
    // otherwise rest keeps the full duration.
    if (period < duration) {
        // A duration of 2500 with period 1000 gives a loop of 2000 and a rest of 500.
        const int64_t loop = duration / period * period;
        appendText(text, lead + start, "ms: loop ", loop, "ms\n");
        for (int k = 0; k < 6; ++k) {
            appendText(text, "\t", period * k / 6, "ms: setrgb ", c, " ", step, "ms > ", stepColor(k), "\n");
        }
        appendText(text, "\t", period, "ms: end \n");
        rest = duration - loop;
    }
    // The rest of the element continues the sequence after the loop.
    for (int k = 0; k < 6 && rest >= 0; ++k) {
        appendText(text, duration + start - rest, "ms: setrgb ", c, " ", step, "ms > ", stepColor(k), "\n");
        rest -= step;
    }
    return text;
}

double KxRainbowElement::getScale(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    const double periodMs = element::clampPeriod(period);
    // Period 1000 gives 1,000,000 / 600 ≈ 1666.7 µs per column.
    scale = d.getScaleForColumnMicros(periodMs * 1000.0 / PATTERN_WIDTH, 1.0);
    return scale;
}

void KxRainbowElement::setRepeats(double repeats, const DeviceType&) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // An element whose freshCopy flag is set keeps its period.
    if (freshCopy) return;
    period = element::periodForRepeats(getDuration(), repeats);
}

bool KxRainbowElement::hasChanged() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const bool times = refreshTimeSnapshots();
    const bool colour = refreshSnapshot(colorSnapshot_, colorStart_);
    // Each refresh runs before the OR, so every snapshot stays current.
    const bool periodChanged = refreshSnapshot(periodSnapshot_, period);
    return times || colour || periodChanged;
}

}  // namespace bw
