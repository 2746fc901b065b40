/*
 * Draws the whole buffer as a rainbow bar, labelled with its size and its first and last
 * addresses. update compares the pointed-to size with the last one shown and rebuilds the label
 * only on a change. While the pointer is over the widget, update also advances the colour phase
 * shared with the page's segment bars, which draw reads as the shader's hue offset.
 */
#include "dialogs/BufferSizeIndicator.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"

#include <cstdint>

namespace bw {

using namespace buffer_indicator;

BufferSizeIndicator::BufferSizeIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect,
                                         kit::vec2 offset, const int* bufferSize, float* colorPhase,
                                         const BufferIndicatorStyle& style)
    : UiComponent(parentRect, clipRect, offset, style.horizontalAlign, style.verticalAlign),
      bufferSize(bufferSize),
      lastShown(*bufferSize),
      colorPhase(colorPhase),
      style(style),
      label("Resolution: " + std::to_string(*bufferSize)) {
    BW_ASSERT_MAIN_THREAD();
    resize();
}

std::string BufferSizeIndicator::getLastAddressText() const {
    BW_ASSERT_MAIN_THREAD();
    // Widened to 64 bits so that subtracting 1 cannot overflow an int. A size of 144 shows "#143",
    // and an empty buffer shows "#-1".
    return "#" + std::to_string(static_cast<int64_t>(lastShown) - 1);
}

void BufferSizeIndicator::resize() {
    BW_ASSERT_MAIN_THREAD();
    size = {0, 0, style.width, HEIGHT};
    updatePosition();
    bar = kit::Rect(0, 0, style.width, BAR_HEIGHT).offset({bounds.x1, bounds.y1 + 22});
}

void BufferSizeIndicator::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    if (*bufferSize != lastShown) {
        lastShown = *bufferSize;
        label = "Resolution: " + std::to_string(lastShown);
        dirty = true;
    }
    if (hovered) {
        advancePhase(*colorPhase);
        dirty = true;
    }
}

void BufferSizeIndicator::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    // The segment bars derive their hue offset from this same phase, so their colours line up with
    // this bar.
    drawRainbow(bar, *colorPhase, COLOR_SCALE);
    const kit::ColorA white(1, 1, 1, 1);
    Draw::drawText(label, {bounds.x1, bounds.y1 + 10}, white, TEXT_SIZE);
    Draw::drawText("#0", {bounds.x1, bounds.y2 - 3}, white, TEXT_SIZE);
    const std::string last = getLastAddressText();
    // The last address is measured and right-aligned, because its width grows with the size.
    Draw::drawText(last, {bounds.x2 - Draw::measureText(last, TEXT_SIZE).x, bounds.y2 - 3}, white, TEXT_SIZE);
}

void BufferSizeIndicator::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Hover is recorded only while the widget is visible; a hidden widget keeps its last state.
    if (isVisible()) hovered = inside(bounds, utils::getMousePos(event));
}

void BufferSizeIndicator::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A drag also moves the pointer, so it updates hover the same way.
    mouseMove(event);
}

}  // namespace bw
