/*
 * Gives a light element a short fixed pulse, repeated every period. Columns 0–23 are black, with a
 * white flash at 10–11 and the element colour at 22–23; the base's spacing fills the rest of the
 * period with darkness. setPeriod keeps the period and spacing in step and rejects periods under
 * 24 ms, while setColor and init mark the texture stale. The texture, the image-prop pattern and
 * the KX1 loop text are all built from the same column constants. hasChanged compares colour,
 * period and times against the snapshots that init takes.
 */
#include "model/KxPulseElement.h"

#include <stdexcept>

#include "core/Colors.h"
#include "kit/GlContext.h"
#include "kit/ThreadCheck.h"
#include "model/ElementPaint.h"
#include "model/ModelPainter.h"
#include "model/SharedDefault.h"
#include "utils/ColorUtils.h"

namespace bw {

namespace {

// The pulse's columns: [FLASH_FROM, FLASH_TO) white, [COLOR_FROM, COLOR_TO) the pulse colour.
constexpr int FLASH_FROM = 10;
constexpr int FLASH_TO = 12;
constexpr int COLOR_FROM = 22;
constexpr int COLOR_TO = 24;

}  // namespace

KxPulseElement::KxPulseElement() : AbstractElement(ElementType::Pulse), color_(COLOR_ELEMENT_DEFAULT) {
    // Set directly rather than through setPeriod; DEFAULT_PERIOD 30 gives a spacing of 30 − 24 = 6
    // ms.
    period_ = DEFAULT_PERIOD;
    spacing = DEFAULT_PERIOD - PATTERN_WIDTH;
    init();
}

KxPulseElement::KxPulseElement(const kit::Color& color, int32_t period)
    : AbstractElement(ElementType::Pulse), color_(element::clampColor(color)) {
    // Called before init so that the period snapshot takes the checked value; a period below 24
    // makes the constructor throw.
    setPeriod(period);
    init();
}

void KxPulseElement::init() {
    BW_ASSERT_OWNER_THREAD(handOver);
    type = ElementType::Pulse;
    textureWidth = PATTERN_WIDTH;
    textureHeight = TEXTURE_HEIGHT;
    colorSnapshot_ = color_;
    periodSnapshot_ = period_;
    markTextureStale();
    freshCopy = false;
}

std::shared_ptr<KxPulseElement> KxPulseElement::getDefault() {
    BW_ASSERT_MAIN_THREAD();
    return sharedDefault<KxPulseElement>();
}

void KxPulseElement::setPeriod(int32_t period) {
    BW_ASSERT_OWNER_THREAD(handOver);
    // The check comes before any assignment, so a rejected period leaves period_ and spacing as
    // they were.
    if (period < MIN_PERIOD) throw std::invalid_argument("Period must be >= 24.");
    period_ = period;
    // For period 100, the spacing is 76 ms of black after the 24 pulse columns.
    spacing = period - PATTERN_WIDTH;
}

void KxPulseElement::setColor(const kit::Color& color) {
    BW_ASSERT_OWNER_THREAD(handOver);
    color_ = element::clampColor(color);
    markTextureStale();
}

std::shared_ptr<AbstractElement> KxPulseElement::clone() const {
    BW_ASSERT_OWNER_THREAD(handOver);
    std::shared_ptr<KxPulseElement> copy(new KxPulseElement(*this));
    copy->reinitPending = true;
    copy->freshCopy = false;
    return copy;
}

void KxPulseElement::renderTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (!fbo) return;
    // Order matters: the black fill covers all 24 columns, and the later fills overwrite the flash
    // and colour ranges on top of it.
    element::fillFboColumns(*fbo, 0, PATTERN_WIDTH, COLOR_BLACK);
    element::fillFboColumns(*fbo, FLASH_FROM, FLASH_TO, COLOR_WHITE);
    element::fillFboColumns(*fbo, COLOR_FROM, COLOR_TO, color_);
    redrawPending = false;
}

kit::Rect KxPulseElement::halfDensitySource(const kit::Rect& r) {
    // The source is one texture row high, and its width is scaled from half the rectangle's width,
    // so the rectangle takes in half as much texture per unit of width.
    return {0, 0, r.width() * 0.5f / ROW_HEIGHT * TEXTURE_ROW_HEIGHT, TEXTURE_ROW_HEIGHT};
}

void KxPulseElement::draw(const kit::Rect& trackRect, float originX, const DeviceType& d, float alpha) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    ModelPainter* painter = modelPainter();
    if (!painter || !isVisible()) return;
    const kit::Rect r = getRect(trackRect, originX);
    // useRealtimeDraw chooses between drawing the pulse directly and tiling the texture.
    if (useRealtimeDraw(r, d)) {
        drawRealtime(r, d, alpha);
    } else {
        drawTextureOrPending(*painter, r, halfDensitySource(r), 0, alpha);
    }
}

void KxPulseElement::drawAt(kit::vec2 point, int32_t offsetMs, float height, const DeviceType&, float alpha,
                            float grayscale) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const kit::Rect r = getRectAt(point, offsetMs, height);
    if (!element::intersectsWindow(r, painter->windowSize())) return;
    // Unlike draw, this path always uses the texture and passes the grayscale through.
    drawTextureOrPending(*painter, r, halfDensitySource(r), grayscale, alpha);
}

kit::gl::TextureRef KxPulseElement::getTexture() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    if (reinitPending) init();
    return preparedTexture();
}

kit::Surface KxPulseElement::renderPattern(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    kit::Surface s = element::patternSurface(PATTERN_WIDTH, d.resolution);
    if (s.empty()) return s;
    // Only the flash and colour column ranges are written here.
    element::fillColumns(s, FLASH_FROM, FLASH_TO, element::toPixel(COLOR_WHITE));
    element::fillColumns(s, COLOR_FROM, COLOR_TO, element::toPixel(color_));
    return s;
}

std::string KxPulseElement::getZeqText(const std::string& c) {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    const std::string black = utils::colorToString(COLOR_BLACK);
    std::string text = "# pulse\n";
    using element::appendText;
    // The loop spans the element's duration; the commands inside are timed relative to each pass.
    appendText(text, startTime, "ms: loop ", getDuration(), "ms\n");
    // These commands follow the texture's column ranges: black at 0, white at 10, black at 12 and
    // the colour at 22 ms.
    appendText(text, "\t0ms: setrgb ", c, " 0ms > ", black, "\n");
    appendText(text, "\t10ms: setrgb ", c, " 0ms > ", utils::colorToString(COLOR_WHITE), "\n");
    appendText(text, "\t12ms: setrgb ", c, " 0ms > ", black, "\n");
    appendText(text, "\t22ms: setrgb ", c, " 0ms > ", utils::colorToString(color_), "\n");
    appendText(text, "\t", period_, "ms: end \n");
    return text;
}

double KxPulseElement::getScale(const DeviceType& d) {
    if (!generatorCopy) BW_ASSERT_MAIN_THREAD_OF(handOver);
    // COLUMN_MICROS fixes each column at 1 ms whatever the period.
    scale = d.getScaleForColumnMicros(COLUMN_MICROS, 1.0);
    return scale;
}

bool KxPulseElement::hasChanged() {
    BW_ASSERT_MAIN_THREAD_OF(handOver);
    // Each refresh runs into its own constant, so all three snapshots update even when an earlier
    // one changed.
    const bool times = refreshTimeSnapshots();
    const bool colour = refreshSnapshot(colorSnapshot_, color_);
    const bool period = refreshSnapshot(periodSnapshot_, period_);
    return times || colour || period;
}

}  // namespace bw
