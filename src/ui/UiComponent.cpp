/*
 * Holds the base widget's bookkeeping: a dirty flag that is read and cleared, visibility from
 * overlap with the clip rect, and show and hide through setHidden, which also sets enabled and
 * marks the widget dirty. Placement goes through alignInside against the parent rect. The
 * alignment and offset setters call the virtual resize, so a subclass's resize also runs. The
 * window size comes from an installable source before falling back to the running application.
 */
#include "ui/UiComponent.h"

#include "kit/App.h"
#include "kit/ThreadCheck.h"

#include <cmath>
#include <utility>

namespace bw {

UiComponent::UiComponent(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                         int horizontalAlign, int verticalAlign)
    : parentRect(parentRect),
      clipRect(clipRect),
      offset(offset),
      horizontalAlign(horizontalAlign),
      verticalAlign(verticalAlign) {
    BW_ASSERT_MAIN_THREAD();
}

// Clearing on read means a second query in the same frame returns false. Every caller that must
// see the change has to share one answer.
bool UiComponent::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    const bool was = dirty;
    dirty = false;
    return was;
}

bool UiComponent::isVisible() const {
    BW_ASSERT_MAIN_THREAD();
    if (hidden) return false;
    if (!clipRect) return true;
    const kit::Rect& c = *clipRect;
    return c.x1 <= bounds.x2 && bounds.x1 <= c.x2 && c.y1 <= bounds.y2 && bounds.y1 <= c.y2;
}

void UiComponent::show() {
    BW_ASSERT_MAIN_THREAD();
    // setHidden runs only on a real change, so repeated show or hide calls leave enabled and the
    // dirty flag untouched.
    if (hidden) setHidden(false);
}

void UiComponent::hide() {
    BW_ASSERT_MAIN_THREAD();
    if (!hidden) setHidden(true);
}

void UiComponent::setEnabled(bool on) {
    BW_ASSERT_MAIN_THREAD();
    enabled = on;
    dirty = true;
}

void UiComponent::setHidden(bool on) {
    BW_ASSERT_MAIN_THREAD();
    hidden = on;
    // Showing always re-enables, even a component that was disabled before it was hidden.
    setEnabled(!on);
}

kit::vec2 alignInside(const kit::Rect& p, kit::vec2 size, kit::vec2 offset, int horizontalAlign,
                      int verticalAlign, kit::vec2 unaligned) {
    float x = unaligned.x;
    float y = unaligned.y;
    switch (horizontalAlign) {
        case ALIGN_LEFT:
            x = p.x1 + offset.x;
            break;
        case ALIGN_RIGHT:
            x = p.x2 - offset.x - size.x;
            break;
        case ALIGN_CENTER:
            // Example: parent x 100..300, width 50, offset 10 gives 100 + 100 - 25 + 10 = 185.
            x = (p.x2 - p.x1) * 0.5f + p.x1 - size.x * 0.5f + offset.x;
            break;
        default:
            break;
    }
    switch (verticalAlign) {
        case ALIGN_TOP:
            y = p.y1 + offset.y;
            break;
        case ALIGN_BOTTOM:
            y = p.y2 - offset.y - size.y;
            break;
        case ALIGN_MIDDLE:
            // Only this case is floored. Example: parent y 0..101, height 20 gives 50.5 - 10 =
            // 40.5, which becomes 40.
            y = std::floor((p.y2 - p.y1) * 0.5f + p.y1 - size.y * 0.5f + offset.y);
            break;
        default:
            break;
    }
    return {x, y};
}

void UiComponent::updatePosition() {
    BW_ASSERT_MAIN_THREAD();
    // Without a parent rect, a default-constructed kit::Rect is used as the parent.
    const kit::Rect p = parentRect ? *parentRect : kit::Rect{};
    // The old position is passed as the fallback, so an axis with an unrecognised alignment keeps
    // its previous coordinate. The bounds are then the size rect moved to the new position.
    position = alignInside(p, {size.x2 - size.x1, size.y2 - size.y1}, offset, horizontalAlign, verticalAlign,
                           position);
    bounds = size.offset(position);
}

void UiComponent::setHorizontalAlign(int align) {
    BW_ASSERT_MAIN_THREAD();
    horizontalAlign = align;
    resize();
}

void UiComponent::setVerticalAlign(int align) {
    BW_ASSERT_MAIN_THREAD();
    verticalAlign = align;
    resize();
}

void UiComponent::setOffset(kit::vec2 newOffset) {
    BW_ASSERT_MAIN_THREAD();
    offset = newOffset;
    resize();
}

bool UiComponent::anyNeedsRedraw(const std::vector<std::shared_ptr<UiComponent>>& components) {
    BW_ASSERT_MAIN_THREAD();
    bool any = false;
    for (const auto& c : components)
        if (c && c->needsRedraw()) any = true;
    return any;
}

namespace {
AppWindowSizeSource& windowSizeSource() {
    static AppWindowSizeSource source;
    return source;
}
}  // namespace

kit::ivec2 appWindowSize() {
    BW_ASSERT_MAIN_THREAD();
    // Order: an installed source wins, then the running kit application, and (0, 0) when neither
    // exists.
    if (const auto& source = windowSizeSource()) return source();
    if (kit::App::exists()) return kit::App::get().window().size();
    return {0, 0};
}

void setAppWindowSizeSource(AppWindowSizeSource source) {
    BW_ASSERT_MAIN_THREAD();
    windowSizeSource() = std::move(source);
}

}  // namespace bw
