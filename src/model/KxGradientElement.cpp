/*
 * Gives a light element a single blend from a start colour to an end colour over its whole
 * duration. The constructors and setColors clamp both colours. Those colours feed three outputs:
 * the GL texture (renderTexture, through the gradient shader), the image-prop pattern
 * (renderPattern, 256 interpolated columns) and the KX1 command text (getZeqText). setColors and
 * init mark the texture stale, and getTexture reinitialises a clone before handing out the
 * prepared texture. hasChanged compares the colours and times against snapshots that init takes.
 */
#include "model/KxGradientElement.h"

#include <algorithm>
#include <cstdint>

#include "core/Colors.h"
#include "kit/GlContext.h"
#include "kit/ThreadCheck.h"
#include "model/ElementPaint.h"
#include "model/ModelPainter.h"
#include "model/SharedDefault.h"
#include "utils/ColorUtils.h"

namespace bw {

namespace {

// End colour of the default constructor, paired with the default element colour as the start.
const kit::Color DEFAULT_END_COLOR{1.0f, 0.0f, 0.57f};

}  // namespace

KxGradientElement::KxGradientElement() : KxGradientElement(COLOR_ELEMENT_DEFAULT, DEFAULT_END_COLOR) {}

KxGradientElement::KxGradientElement(const kit::Color& start, const kit::Color& end)
    : AbstractElement(ElementType::Gradient),
      colorStart_(element::clampColor(start)),
      colorEnd_(element::clampColor(end)) {
    // Runs after both colours are stored, so the snapshots taken there start equal to them.
    init();
}

void KxGradientElement::init() {
    BW_ASSERT_OWNER_THREAD(handOver);
    type = ElementType::Gradient;
    textureWidth = PATTERN_WIDTH;
    textureHeight = TEXTURE_HEIGHT;
    // Snapshots equal to the colours mean the next hasChanged reports no colour change unless
    // setColors runs in between.
    colorStartSnapshot_ = colorStart_;
    colorEndSnapshot_ = colorEnd_;
    markTextureStale();
    freshCopy = false;
}

std::shared_ptr<KxGradientElement> KxGradientElement::getDefault() {
    BW_ASSERT_MAIN_THREAD();
    return sharedDefault<KxGradientElement>();
}

kit::gl::ProgramRef KxGradientElement::getShader() {
    BW_ASSERT_MAIN_THREAD();
    // Built once, on the first call, and then shared by every gradient element.
    static kit::gl::ProgramRef program;
    if (!program) program = element::loadElementProgram("../resources/glsl/gradient.frag");
    return program;
}

void KxGradientElement::setColors(const kit::Color& start, const kit::Color& end) {
    BW_ASSERT_OWNER_THREAD(handOver);
    colorStart_ = element::clampColor(start);
    colorEnd_ = element::clampColor(end);
    markTextureStale();
}

std::shared_ptr<AbstractElement> KxGradientElement::clone() const {
    BW_ASSERT_OWNER_THREAD(handOver);
    // The copy constructor is private, so std::make_shared cannot reach it and the copy is made
    // with new inside the class.
    std::shared_ptr<KxGradientElement> copy(new KxGradientElement(*this));
    // The copy's first getTexture runs init, which marks the copy's texture stale so that the copy
    // renders its own.
    copy->reinitPending = true;
    copy->freshCopy = false;
    return copy;
}

void KxGradientElement::renderTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!fbo) return;
    const kit::gl::ProgramRef program = getShader();
    program->set("iColorStart", colorStart_);
    program->set("iColorEnd", colorEnd_);
    // The texture is always opaque; alpha is applied only when draw and drawAt fill their
    // rectangles.
    program->set("iAlpha", 1.0f);
    element::drawFboWithProgram(*fbo, *program);
    redrawPending = false;
}

void KxGradientElement::draw(const kit::Rect& trackRect, float originX, const DeviceType&, float alpha) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (ModelPainter* painter = modelPainter()) {
        painter->fillRectGradient(getRect(trackRect, originX), kit::ColorA(colorStart_, alpha),
                                  kit::ColorA(colorEnd_, alpha));
    }
}

void KxGradientElement::drawAt(kit::vec2 point, int32_t offsetMs, float height, const DeviceType&,
                               float alpha, float grayscale) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const kit::Rect r = getRectAt(point, offsetMs, height);
    // Rectangles wholly outside the window are skipped before any colour work.
    if (!element::intersectsWindow(r, painter->windowSize())) return;
    kit::Color start = colorStart_;
    kit::Color end = colorEnd_;
    if (grayscale > 0) {
        // Greyed elements are blended towards their luma and drawn opaque.
        const auto grey = [grayscale](const kit::Color& c) {
            // With grayscale 1, keep is 0 and every channel becomes the luma, a pure grey; with
            // 0.5, each channel lies halfway between itself and the luma.
            const float l = utils::luma(c).r;
            const float keep = 1.0f - grayscale;
            return kit::Color(keep * c.r + grayscale * l, keep * c.g + grayscale * l,
                              keep * c.b + grayscale * l);
        };
        start = grey(start);
        end = grey(end);
        alpha = 1.0f;
    }
    painter->fillRectGradient(r, kit::ColorA(start, alpha), kit::ColorA(end, alpha));
}

kit::gl::TextureRef KxGradientElement::getTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (reinitPending) init();
    return preparedTexture();
}

kit::Surface KxGradientElement::renderPattern(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    kit::Surface s = element::patternSurface(PATTERN_WIDTH, d.resolution);
    if (s.empty()) return s;
    for (int i = 0; i < PATTERN_WIDTH; ++i) {
        // Single precision, as the props' own fades: column 0 is exactly the start colour and
        // column 255 exactly the end colour.
        const float f = static_cast<float>(i);
        const kit::Color c(colorStart_.r + (colorEnd_.r - colorStart_.r) * f / 255.0f,
                           colorStart_.g + (colorEnd_.g - colorStart_.g) * f / 255.0f,
                           colorStart_.b + (colorEnd_.b - colorStart_.b) * f / 255.0f);
        // Only the top row is written per column; copyTopRowDown then repeats it over the
        // remaining rows.
        element::setTopPixel(s, i, element::toPixel(c));
    }
    element::copyTopRowDown(s);
    return s;
}

std::string KxGradientElement::getZeqText(const std::string& channel) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // The start colour at once, then a fade to the end colour over the whole element.
    std::string text;
    // For startTime 1000 and a 500 ms duration, this appends a 0 ms set to the start colour at
    // 1000 ms. The next call appends a 500 ms fade to the end colour, which also begins at 1000
    // ms.
    element::appendText(text, startTime, "ms: setrgb ", channel, " 0ms > ", utils::colorToString(colorStart_),
                        "\n");
    element::appendText(text, startTime, "ms: setrgb ", channel, " ", getDuration(), "ms > ",
                        utils::colorToString(colorEnd_), "\n");
    return text;
}

double KxGradientElement::getScale(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    // In 64 bits: a 32-bit product would overflow for elements longer than about 35 minutes.
    const int64_t durationMicros = static_cast<int64_t>(getDuration()) * 1000;
    // A 60000 ms element gives 60,000,000 µs / 256 = 234375 µs per column.
    scale = d.getScaleForColumnMicros(static_cast<double>(durationMicros) / PATTERN_WIDTH, 1.0);
    return scale;
}

bool KxGradientElement::hasChanged() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // Each refresh is stored in its own constant first, so all three snapshots update even when an
    // earlier one already reports a change.
    const bool times = refreshTimeSnapshots();
    const bool start = refreshSnapshot(colorStartSnapshot_, colorStart_);
    const bool end = refreshSnapshot(colorEndSnapshot_, colorEnd_);
    return times || start || end;
}

}  // namespace bw
