/*
 * Passes each drawing call of the show model's painter to the batched renderers on the main
 * thread: rectangles, gradients, frames, texture areas and icons go to Draw, repeated element
 * patterns go to DrawRealtime, and each of the two queues is sent only by its own flush. A call
 * with no texture, or a frame with a line width of zero or less, draws nothing.
 */
#include "timeline/TimelinePainter.h"

#include "kit/ThreadCheck.h"
#include "timeline/SharedTextures.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "ui/UiComponent.h"

#include <cmath>

namespace bw {

kit::vec2 TimelinePainter::windowSize() const {
    BW_ASSERT_MAIN_THREAD();
    // The window size arrives in whole pixels and is handed on as floats.
    const kit::ivec2 size = appWindowSize();
    return {static_cast<float>(size.x), static_cast<float>(size.y)};
}

void TimelinePainter::fillRect(const kit::Rect& rect, const kit::ColorA& color) {
    BW_ASSERT_MAIN_THREAD();
    Draw::fillRect(rect, color);
}

void TimelinePainter::fillRectGradient(const kit::Rect& rect, const kit::ColorA& left,
                                       const kit::ColorA& right) {
    BW_ASSERT_MAIN_THREAD();
    Draw::fillRectGradient(rect, left, right);
}

void TimelinePainter::strokeRectInside(const kit::Rect& rect, const kit::ColorA& color, float lineWidth) {
    BW_ASSERT_MAIN_THREAD();
    // A width of zero or less would leave an empty frame, so nothing is queued.
    if (lineWidth <= 0) return;
    Draw::strokeRectInside(rect, color, lineWidth);
}

void TimelinePainter::drawTextureArea(const kit::gl::TextureRef& texture, const kit::Rect& rect,
                                      const kit::Rect& source, float grayscale, float alpha) {
    BW_ASSERT_MAIN_THREAD();
    if (!texture) return;
    // Each source edge is rounded to the nearest whole texel, halves away from zero, so a source
    // x1 of 3.6 becomes 4 and 2.5 becomes 3.
    const kit::Area area(static_cast<int>(std::lround(source.x1)), static_cast<int>(std::lround(source.y1)),
                         static_cast<int>(std::lround(source.x2)), static_cast<int>(std::lround(source.y2)));
    Draw::drawTextureArea(texture, rect, area, grayscale, alpha);
}

void TimelinePainter::drawRealtime(const kit::gl::TextureRef& texture, const kit::Rect& rect, float repeats,
                                   float patternWidth, float spacing, float alpha, float grayscale) {
    BW_ASSERT_MAIN_THREAD();
    if (!texture) return;
    // This method takes alpha before grayscale, and the call passes them on as grayscale, then
    // alpha.
    DrawRealtime::drawTexture(texture, rect, repeats, patternWidth, spacing, grayscale, alpha);
}

void TimelinePainter::drawIcon(ModelIcon icon, const kit::Rect& rect, float alpha) {
    BW_ASSERT_MAIN_THREAD();
    // Alert stays the choice for any icon value that the switch does not list.
    SharedTexture which = SharedTexture::Alert;
    switch (icon) {
        case ModelIcon::Lock:
            which = SharedTexture::LockOutlined;
            break;
        case ModelIcon::KeepSize:
            which = SharedTexture::KeepOriginalSizeOutlined;
            break;
        case ModelIcon::Alert:
            which = SharedTexture::Alert;
            break;
    }
    const kit::gl::TextureRef& texture = sharedTexture(which);
    // An icon whose shared texture is not loaded is skipped.
    if (!texture) return;
    Draw::drawTexture(texture, rect, alpha);
}

void TimelinePainter::flush() {
    BW_ASSERT_MAIN_THREAD();
    Draw::flush();
}

void TimelinePainter::flushRealtime() {
    BW_ASSERT_MAIN_THREAD();
    DrawRealtime::flush();
}

}  // namespace bw
