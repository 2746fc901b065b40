/*
 * Shows the shared colour history as equal cells and ties it to an edited colour. A press on a
 * cell writes that colour and adds it to the history again. Each mouse or key release adds the
 * edited colour if it differs from lastSynced, the colour recorded last.
 */
#include "ui/ColorHistoryComponent.h"

#include "core/ColorHistory.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

ColorHistoryComponent::ColorHistoryComponent(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off,
                                             kit::Color* edited, const ColorHistoryOptions& options)
    : UiComponent(parent, clip, off, options.horizontalAlign, options.verticalAlign),
      color(edited),
      history(ColorHistory::getInstance()),
      vertical(options.vertical) {
    BW_ASSERT_MAIN_THREAD();
    size = {0, 0, options.width, options.height};
}

kit::Rect ColorHistoryComponent::cellRect(size_t i) const {
    BW_ASSERT_MAIN_THREAD();
    const float n = static_cast<float>(ColorHistory::MAX_COLORS);
    const float k = static_cast<float>(i);
    const float w = getWidth();
    const float h = getHeight();
    const float x = position.x;
    const float y = position.y;
    // The cells split the component into MAX_COLORS equal slices, however many entries the history
    // holds. Cell k of a column spans k·h/n to (k+1)·h/n below the top.
    if (vertical) return {x, y + k * h / n, x + w, y + (k + 1) * h / n};
    return {x + k * w / n, y, x + (k + 1) * w / n, y + h};
}

void ColorHistoryComponent::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    const auto colors = history->getColors();
    for (size_t i = 0; i < colors.size(); ++i) Draw::fillRect(cellRect(i), kit::ColorA(colors[i], 1));
}

void ColorHistoryComponent::mouseDown(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    // A hidden column keeps its old place; a press there must not change the colour.
    if (!isVisible()) return;
    // The entries are copied first: applying one reorders the history.
    const auto colors = history->getColors();
    const kit::vec2 p(e.pos());
    for (size_t i = 0; i < colors.size(); ++i) {
        if (!inside(cellRect(i), p)) continue;
        *color = colors[i];
        // Recording the colour here means the release that follows finds nothing changed and does
        // not add it a second time.
        lastSynced = colors[i];
        history->addColor(*color);
        dirty = true;
        e.setHandled();
    }
}

void ColorHistoryComponent::synchronise() {
    BW_ASSERT_MAIN_THREAD();
    if (*color == lastSynced) return;
    history->addColor(*color);
    lastSynced = *color;
    // The swatches show the new order.
    dirty = true;
}

void ColorHistoryComponent::mouseUp(kit::MouseEvent&) {
    BW_ASSERT_MAIN_THREAD();
    synchronise();
}

void ColorHistoryComponent::keyUp(kit::KeyEvent&) {
    BW_ASSERT_MAIN_THREAD();
    synchronise();
}

}  // namespace bw
