/*
 * Draws one segment as a rainbow piece at its place along a bar the full width of the widget, with
 * a chip at the start address when index is 0. resize maps the start and end addresses to pixels.
 * update redoes that when a pointed-to value changes, and advances the shared colour phase while
 * hovered. draw gives the shader an offset and scale chosen so the piece shows the hues the full
 * bar has at the same pixels.
 */
#include "dialogs/BufferSegmentIndicator.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"

namespace bw {

using namespace buffer_indicator;

BufferSegmentIndicator::BufferSegmentIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect,
                                               kit::vec2 offset, const int* bufferSize, const int* start,
                                               const int* end, int index, float* colorPhase,
                                               const BufferIndicatorStyle& style)
    : UiComponent(parentRect, clipRect, offset, style.horizontalAlign, style.verticalAlign),
      bufferSize(bufferSize),
      start(start),
      end(end),
      lastSize(*bufferSize),
      lastStart(*start),
      lastEnd(*end),
      index(index),
      colorPhase(colorPhase),
      style(style) {
    BW_ASSERT_MAIN_THREAD();
    resize();
}

void BufferSegmentIndicator::resize() {
    BW_ASSERT_MAIN_THREAD();
    const float width = style.width;
    size = {0, 0, width, HEIGHT};
    updatePosition();
    bar = kit::Rect(0, 0, width, BAR_HEIGHT).offset({bounds.x1, bounds.y1 + (HEIGHT - BAR_HEIGHT) / 2});
    // An empty buffer shows no segment. The addresses are bound values that the prop or a file gave,
    // so their distance is taken in 64 bits: it does not fit an int for addresses at the int's ends.
    const float perAddress = *bufferSize > 0 ? width / static_cast<float>(*bufferSize) : 0.0f;
    const int64_t from = *start;
    const int64_t to = *end;
    segmentStart = static_cast<float>(std::min(from, to)) * perAddress;
    // A buffer of 100 on a 442 px bar gives 4.42 px per address. Start 10 and end 19 then give
    // segmentStart 44.2 and segmentLength 44.2, where the +1 counts both end addresses.
    segmentLength = static_cast<float>(std::llabs(from - to) + 1) * perAddress;
    segmentRect = kit::Rect(0, 0, segmentLength, BAR_HEIGHT).offset({bar.x1 + segmentStart, bar.y1});
    // The start address lies at the right end of a segment that runs backwards.
    const float marker = segmentStart + (*end < *start ? segmentLength : 0.0f);
    // The chip is centred on the marker and clamped to the widget: a marker at 0 puts it at the
    // left edge, not 9 px outside it.
    const float chipX = bounds.x1 + std::min(width - CHIP_SIZE, std::max(0.0f, marker - CHIP_SIZE / 2));
    chipRect = kit::Rect(chipX, bounds.y1, chipX + CHIP_SIZE, bounds.y1 + CHIP_SIZE);
}

void BufferSegmentIndicator::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    bool changed = false;
    for (auto [value, last] : {std::pair{*bufferSize, &lastSize}, {*start, &lastStart}, {*end, &lastEnd}}) {
        if (value == *last) continue;
        *last = value;
        changed = true;
    }
    if (changed) {
        resize();
        dirty = true;
    }
    // The hover step dirties the widget every frame, which keeps the rainbow moving while the
    // pointer is over it.
    if (hovered) {
        advancePhase(*colorPhase);
        dirty = true;
    }
}

float BufferSegmentIndicator::getHueOffset() const {
    BW_ASSERT_MAIN_THREAD();
    // At the segment's left edge the shader's s is 0, so this offset makes it show the full bar's
    // hue there. A segment starting at 44.2 on a 442 px bar gives phase - 44.2 / 530.4.
    return *colorPhase - segmentStart / (COLOR_SCALE * style.width);
}

float BufferSegmentIndicator::getHueScale() const {
    BW_ASSERT_MAIN_THREAD();
    // A 44.2 px segment on a 442 px bar gives 12, so its s from 0 to 1 spans the same hues those
    // 44.2 px span on the full bar. A zero length falls back to 1, and draw skips the segment
    // then.
    return segmentLength > 0 ? COLOR_SCALE * style.width / segmentLength : 1.0f;
}

void BufferSegmentIndicator::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    if (segmentLength > 0) drawRainbow(segmentRect, getHueOffset(), getHueScale());
    if (!showsChip()) return;
    const kit::Rect& c = chipRect;
    // A 1 px frame in the background colour sets the chip off from the rainbow it covers.
    Draw::fillRect({c.x1 - 1, c.y1 - 1, c.x2 + 1, c.y2 + 1}, kit::ColorA(BACKGROUND, 1));
    Draw::drawTexture(chipTexture(), chipRect);
}

void BufferSegmentIndicator::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (isVisible()) hovered = inside(bounds, utils::getMousePos(event));
}

void BufferSegmentIndicator::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    mouseMove(event);
}

}  // namespace bw
