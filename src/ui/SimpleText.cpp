/*
 * Keeps a displayed copy of a bound string. refresh reads it, shortens it when asked and measures
 * it; layout places the box in the parent rect and the text inside it. Each update compares the
 * bound string with the last one seen and redoes both only on a change, then sets dirty. A mouse
 * move over a visible box offers the tooltip and consumes the event.
 */
#include "ui/SimpleText.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/TooltipRequest.h"
#include "utils/ExtendedMouseEvent.h"

namespace bw {

// Binds nothing; parent, clip and text stay null until setup.
SimpleText::SimpleText() : UiComponent(nullptr, nullptr, {0, 0}) {
    BW_ASSERT_MAIN_THREAD();
}

SimpleText::SimpleText(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                       const std::string* text, const SimpleTextOptions& options)
    : UiComponent(parentRect, clipRect, offset) {
    BW_ASSERT_MAIN_THREAD();
    setup(parentRect, clipRect, offset, text, options);
}

SimpleText::SimpleText(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                       const std::string& text, const SimpleTextOptions& options)
    : UiComponent(parentRect, clipRect, offset), ownCopy(std::make_unique<std::string>(text)) {
    BW_ASSERT_MAIN_THREAD();
    setup(parentRect, clipRect, offset, ownCopy.get(), options);
}

void SimpleText::setup(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off, const std::string* text,
                       const SimpleTextOptions& options) {
    BW_ASSERT_MAIN_THREAD();
    parentRect = parent;
    clipRect = clip;
    offset = off;
    bound = text;
    color = options.color;
    alpha = options.alpha;
    horizontalAlign = options.horizontalAlign;
    verticalAlign = options.verticalAlign;
    textAlign = options.textAlign;
    maxWidth = options.maxWidth;
    frame = options.frame;
    ellipsis = options.ellipsis;
    tooltip = options.tooltip;
    textHeight = Draw::measureText("0", FONT_SIZE).y;
    // refresh must come first, because layout sizes the box from the width it measures.
    refresh();
    layout();
}

std::string SimpleText::shorten(const std::string& text, float limit) {
    BW_ASSERT_MAIN_THREAD();
    if (Draw::measureText(text, FONT_SIZE).x <= limit) return text;
    std::string head = text;
    // Each pass drops one character and retries with "..." appended. The last pass tests "..."
    // alone, and if even that is too wide the empty string is returned.
    while (!head.empty()) {
        // Drop one whole character: continuation bytes first, then the byte that starts it.
        while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80) head.pop_back();
        if (!head.empty()) head.pop_back();
        const std::string candidate = head + "...";
        if (Draw::measureText(candidate, FONT_SIZE).x <= limit) return candidate;
    }
    return {};
}

void SimpleText::refresh() {
    BW_ASSERT_MAIN_THREAD();
    lastSeen = bound ? *bound : std::string{};
    // A negative maxWidth means no limit, so ellipsis alone does not shorten.
    displayed = (ellipsis && maxWidth >= 0) ? shorten(lastSeen, static_cast<float>(maxWidth)) : lastSeen;
    textWidth = displayed.empty() ? 0 : Draw::measureText(displayed, FONT_SIZE).x;
}

void SimpleText::layout() {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect p = parentRect ? *parentRect : kit::Rect{};
    position = alignInside(p, {textWidth, textHeight}, offset, horizontalAlign, verticalAlign, position);
    const float x = position.x;
    const float y = position.y;
    size = {0, 0, textWidth, textHeight};
    bounds = {x, y, x + textWidth, y + textHeight};
    // The text position sits 3 points above the box's bottom edge.
    textPosition.y = bounds.y2 - 3;
    // The box is exactly textWidth wide, so all three alignments give x1 here.
    if (textAlign == 1)
        textPosition.x = bounds.x2 - textWidth;
    else if (textAlign == 2)
        textPosition.x = bounds.center().x - textWidth / 2;
    else
        textPosition.x = bounds.x1;
}

void SimpleText::update() {
    BW_ASSERT_MAIN_THREAD();
    // A null binding matches an empty last-seen text, so nothing is redone for it.
    if (bound ? *bound == lastSeen : lastSeen.empty()) return;
    refresh();
    layout();
    dirty = true;
}

void SimpleText::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    if (frame) Draw::strokeRect(bounds, {0.159f, 0.159f, 0.159f, 1}, 1);
    if (!displayed.empty()) Draw::drawText(displayed, textPosition, {color, alpha}, FONT_SIZE);
}

// Only the placement is redone; the text is not re-read or re-shortened.
void SimpleText::resize() {
    BW_ASSERT_MAIN_THREAD();
    layout();
}

void SimpleText::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Only a visible component whose box contains the pointer takes the event; elsewhere it passes
    // on unhandled.
    if (!isVisible() || !inside(bounds, utils::getMousePos(event))) return;
    TooltipRequest::offer(tooltip, bounds);
    event.setHandled();
}

}  // namespace bw
