/*
 * Implements a clickable rectangle with an optional text label that runs one target on a left
 * press. The target is chosen by constructor: a plain callback, an id callback given the button's
 * id, or an action id pushed to the action queue. Hover, press and release set currentBackground;
 * update compares the current colours with the last drawn ones to decide on a redraw. An optional
 * hover text is written to an outside status string while the pointer is over the button.
 */
#include "ui/Button.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/TooltipRequest.h"
#include "utils/ExtendedMouseEvent.h"

#include <utility>

namespace bw {

namespace {
// Text colour update uses while the button is inert.
const kit::ColorA INERT_TEXT_COLOR{0.442f, 0.442f, 0.458f, 1};
}  // namespace

Button::Button(const kit::Rect* parentRect, const kit::Rect* clipRect, int action, kit::vec2 offset,
               const ButtonOptions& options)
    : UiComponent(parentRect, clipRect, offset), actionId(action) {
    BW_ASSERT_MAIN_THREAD();
    applyOptions(options);
}

Button::Button(const kit::Rect* parentRect, const kit::Rect* clipRect, Callback cb, kit::vec2 offset,
               const ButtonOptions& options)
    : UiComponent(parentRect, clipRect, offset), callback(std::move(cb)) {
    BW_ASSERT_MAIN_THREAD();
    // An empty callback leaves hasCallback false, so runAction falls through to the other targets.
    hasCallback = static_cast<bool>(callback);
    applyOptions(options);
}

Button::Button(const kit::Rect* parentRect, const kit::Rect* clipRect, Callback cb, kit::vec2 offset,
               bool* flag, const ButtonOptions& options)
    : UiComponent(parentRect, clipRect, offset), callback(std::move(cb)), disabledFlag(flag) {
    BW_ASSERT_MAIN_THREAD();
    hasCallback = static_cast<bool>(callback);
    // hasDisabledFlag records whether a flag pointer was given.
    hasDisabledFlag = flag != nullptr;
    applyOptions(options);
}

Button::Button(const kit::Rect* parentRect, const kit::Rect* clipRect, IdCallback cb, int buttonId,
               kit::vec2 offset, const ButtonOptions& options)
    : UiComponent(parentRect, clipRect, offset), id(buttonId), idCallback(std::move(cb)) {
    BW_ASSERT_MAIN_THREAD();
    hasIdCallback = static_cast<bool>(idCallback);
    applyOptions(options);
}

void Button::applyOptions(const ButtonOptions& options) {
    BW_ASSERT_MAIN_THREAD();
    horizontalAlign = options.horizontalAlign;
    verticalAlign = options.verticalAlign;
    textAlign = options.textAlign;
    normalColor = options.backgroundColor;
    pressedColor = options.pressedColor;
    hoverColor = options.hoverColor;
    textColor = options.textColor;
    // The last drawn colours equal the current ones, so the first update flags no redraw for the
    // starting colours.
    currentBackground = normalColor;
    currentTextColor = textColor;
    lastDrawnBackground = currentBackground;
    lastDrawnTextColor = currentTextColor;
    tooltip = options.tooltip;
    label.setText(options.text);
    size = {0, 0, options.size.x, options.size.y};
    resize();
}

void Button::setHoverText(std::string* target, const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    // The target pointer is kept: mouseMove writes hoverText into it on entry and clears it on
    // leaving, and hide clears it as well.
    statusTarget = target;
    hoverText = text;
}

void Button::runAction() {
    BW_ASSERT_MAIN_THREAD();
    // Precedence: callback, then id callback, then action id; a negative action id with no
    // callbacks does nothing.
    if (hasCallback)
        callback();
    else if (hasIdCallback)
        idCallback(id);
    else if (actionId >= 0)
        pushAction(actionId);
}

void Button::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Hover is dropped without marking dirty; update notices the background change and asks for
    // the redraw.
    if (!enabled || event.handled()) {
        // The colour change is picked up by update; the status text stays as it is.
        currentBackground = normalColor;
        hovered = false;
        return;
    }
    if (!isVisible()) return;
    const bool in = inside(bounds, utils::getMousePos(event));
    // On entry the button claims the event so widgets below do not hover too; an inert button
    // keeps its normal background but still offers its tooltip.
    if (!hovered && in) {
        if (!isInert()) currentBackground = hoverColor;
        TooltipRequest::offer(tooltip, bounds);
        globCursorId = -1;
        hovered = true;
        dirty = true;
        if (!hoverText.empty() && statusTarget) *statusTarget = hoverText;
        event.setHandled();
    } else if (hovered && in) {
        event.setHandled();
    } else if (hovered && !in) {
        currentBackground = normalColor;
        hovered = false;
        dirty = true;
        if (!hoverText.empty() && statusTarget) statusTarget->clear();
    }
}

void Button::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !isVisible() || !enabled) return;
    if (!inside(bounds, utils::getMousePos(event)) || !event.leftDown()) return;
    if (isInert()) return;
    // The target runs on the press, not on the release.
    currentBackground = pressedColor;
    runAction();
    event.setHandled();
    pressed = true;
    dirty = true;
}

void Button::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!pressed) return;
    // The release runs nothing; it restores hover colour when the pointer is still inside, else
    // the normal colour.
    currentBackground = inside(bounds, utils::getMousePos(event)) ? hoverColor : normalColor;
    pressed = false;
    dirty = true;
}

void Button::update() {
    BW_ASSERT_MAIN_THREAD();
    currentTextColor = isInert() ? INERT_TEXT_COLOR : textColor;
    // For example, a hover colour set in mouseMove differs from the last drawn background, so the
    // next update marks dirty once.
    if (currentBackground != lastDrawnBackground || currentTextColor != lastDrawnTextColor) {
        lastDrawnBackground = currentBackground;
        lastDrawnTextColor = currentTextColor;
        dirty = true;
    }
}

void Button::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    Draw::fillRect(bounds, currentBackground);
    if (!label.text.empty()) Draw::drawText(label.text, textPosition, currentTextColor, 13);
}

void Button::resize() {
    BW_ASSERT_MAIN_THREAD();
    updatePosition();
    // Without text there is no text position to compute.
    if (label.text.empty()) return;
    const float w = getWidth();
    const float h = getHeight();
    const kit::vec2 t = label.size;
    float x = textPosition.x;
    // 0: left with 8 points of padding; 1: right with 8 points; 2: centred, e.g. width 100 and
    // text 40 give x = position.x + 30; any other value keeps the previous x.
    switch (textAlign) {
        case 0:
            x = position.x + 8;
            break;
        case 1:
            x = position.x + w - t.x - 8;
            break;
        case 2:
            x = position.x + (w - t.x) * 0.5f;
            break;
        default:
            break;
    }
    // Centres the text box, then moves to its lower edge less 3 points: height 30 and text height
    // 14 give position.y + 8 + 11 = position.y + 19.
    const float y = position.y + (h - t.y) * 0.5f + t.y - 3;
    label.setPosition({x, y}, 0);
    // draw uses the position as the label stored it.
    textPosition = label.position;
}

void Button::hide() {
    BW_ASSERT_MAIN_THREAD();
    if (hidden) return;
    setHidden(true);
    // The status text is cleared because a hidden button gets no move that would clear it on
    // leaving.
    if (!hoverText.empty() && statusTarget) statusTarget->clear();
}

}  // namespace bw
