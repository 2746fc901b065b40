/*
 * Shows the texts of a shared message queue one at a time as a single line of status text.
 * update() times each text against the injected clock and pops it once it has been shown for more
 * than SHOW_TIME. needsRedraw() consumes the queue's new-text flag, and draw() renders the front
 * text at the bounds' lower-left corner.
 */
#include "dialogs/ConfigStatusIndicator.h"

#include "kit/Clock.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

namespace bw {

ConfigStatusIndicator::ConfigStatusIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect,
                                             kit::vec2 offset, std::shared_ptr<ConfigMessageQueue> messages,
                                             int horizontalAlign, int verticalAlign, Clock clock)
    : UiComponent(parentRect, clipRect, offset, horizontalAlign, verticalAlign),
      messages(std::move(messages)),
      clock(clock ? std::move(clock) : Clock(kit::elapsedSeconds)),
      lastChange(this->clock()) {
    BW_ASSERT_MAIN_THREAD();
    resize();
}

void ConfigStatusIndicator::resize() {
    BW_ASSERT_MAIN_THREAD();
    size = {0, 0, WIDTH, HEIGHT};
    updatePosition();
}

void ConfigStatusIndicator::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    const double now = clock();
    if (messages->isEmpty()) {
        // A text that arrives later then stays for a full second.
        lastChange = now;
    } else if (now - lastChange > SHOW_TIME) {
        messages->pop();
        lastChange = now;
    }
}

bool ConfigStatusIndicator::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // This is taken before the base check so that the flag is cleared every call, even when the
    // base already asks for a redraw.
    const bool changed = messages->takeNewFlag();
    return UiComponent::needsRedraw() || changed;
}

void ConfigStatusIndicator::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || messages->isEmpty()) return;
    Draw::drawText(messages->front(), {bounds.x1, bounds.y2}, {1, 1, 1, 1}, 13);
}

}  // namespace bw
