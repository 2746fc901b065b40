/*
 * Shows modal dialogs as boxes centred in the window, sized as a fraction of it, with a close
 * button and a dimmed backdrop. Dialogs sit on a process-wide stack whose front (index 0) is the
 * newest: show puts a dialog there and opens it. Update and input go front to back, drawing back
 * to front, so the newest is updated first and drawn on top. A showing dialog marks almost every
 * mouse and key event handled, and close only clears showing. Entries leave the stack when
 * getStack finds their removeFromStack flag set.
 */
#include "ui/Dialog.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/UiComponent.h"
#include "utils/ExtendedMouseEvent.h"

#include <algorithm>
#include <cmath>

namespace bw {

namespace {

DialogList& stack() {
    static DialogList dialogs;
    return dialogs;
}

// Nearest integer, halves away from zero.
float nearest(float v) {
    return std::round(v);
}

}  // namespace

// A size of 80 (percent) becomes a fraction of 0.8; the close button keeps the address of rect, so
// it follows every later updateRect.
Dialog::Dialog(const DialogOptions& options)
    : sizeFraction(options.size / 100.0f),
      minSize(options.minSize),
      fixedWidth(options.fixedWidth),
      fixedHeight(options.fixedHeight),
      closeButton(&rect, options.closeButtonOffset) {
    BW_ASSERT_MAIN_THREAD();
    updateRect();
    closeButton.resize();
}

void Dialog::updateRect() {
    BW_ASSERT_MAIN_THREAD();
    const kit::ivec2 window = appWindowSize();
    const float W = static_cast<float>(window.x);
    const float H = static_cast<float>(window.y);
    // Example: window 1000 x 700, fraction 0.8, minimum 300 x 200 gives w = 800, h = 560, x = 100,
    // y = 70. In a window 250 wide, w = 250 here, then 300 below, and x = -25.
    float w = std::min(W, std::max(minSize.x, nearest(W * sizeFraction.x)));
    float h = std::min(H, std::max(minSize.y, nearest(H * sizeFraction.y)));
    // The minimum wins over the window: a dialog larger than the window sticks out on both sides.
    if (minSize.x > w || fixedWidth) w = minSize.x;
    if (minSize.y > h || fixedHeight) h = minSize.y;
    const float x = nearest((W - w) * 0.5f);
    const float y = nearest((H - h) * 0.5f);
    rect = {x, y, x + w, y + h};
}

void Dialog::resize() {
    BW_ASSERT_MAIN_THREAD();
    // The rect follows the window even while hidden; children catch up in open, which calls
    // resize.
    updateRect();
    if (!showing) return;
    for (const auto& w : windows) w->resize();
    closeButton.resize();
}

void Dialog::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    // The main window updates the front dialog first, so one ACTION_ESCAPE closes exactly one.
    if (takeAction(ACTION_ESCAPE)) close();
    closeButton.update();
    for (const auto& w : windows) w->update();
}

void Dialog::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    const kit::vec2 pos = utils::getMousePos(event);
    const bool onCloseButton = closeButtonShown && closeButton.getBounds().contains(pos);
    const bool outside = !rect.contains(pos);
    // An outside click closes only when closeOnOutsideClick is set; a click on the button closes
    // regardless.
    if (onCloseButton || (outside && closeOnOutsideClick)) {
        close();
        event.setHandled();
    }
    // After a close the windows' widgets see the handled flag and leave the press alone.
    for (const auto& w : windows) w->mouseDown(event);
    // While showing, every press stops here, inside or outside the box.
    event.setHandled();
}

void Dialog::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    if (closeButtonShown) closeButton.mouseUp(event);
    for (const auto& w : windows) w->mouseUp(event);
    event.setHandled();
}

void Dialog::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    for (const auto& w : windows) w->mouseDrag(event);
    event.setHandled();
}

void Dialog::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    if (closeButtonShown) closeButton.mouseMove(event);
    for (const auto& w : windows) w->mouseMove(event);
    event.setHandled();
}

void Dialog::mouseWheel(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    for (const auto& w : windows) w->mouseWheel(event);
    event.setHandled();
}

void Dialog::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    for (const auto& w : windows) w->mouseDoubleClick(event);
    event.setHandled();
}

void Dialog::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    // Escape closes the dialog; its windows still get the key, already marked handled.
    if (event.code() == kit::key::Escape) {
        close();
        event.setHandled();
    }
    for (const auto& w : windows) w->keyDown(event);
    event.setHandled();
}

void Dialog::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    // Unlike the other handlers, leaves the handled flag as it is.
    for (const auto& w : windows) w->keyUp(event);
}

void Dialog::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    drawFrame({0.22f, 0.22f, 0.22f, 1});
    // Pops the viewport that drawFrame pushed; a caller of drawFrame must pop it too.
    Draw::popViewport();
}

void Dialog::drawFrame(const kit::ColorA& fill) {
    BW_ASSERT_MAIN_THREAD();
    const kit::ivec2 window = appWindowSize();
    const kit::vec2 size{static_cast<float>(window.x), static_cast<float>(window.y)};
    Draw::pushViewport(size, {0, 0});
    // Dims the whole window at 50% black before the box and its contents.
    Draw::fillRect({0, 0, size.x, size.y}, {0, 0, 0, 0.5f});
    Draw::fillRect(rect, fill);
    for (const auto& w : windows) w->draw();
    if (closeButtonShown) closeButton.draw();
}

void Dialog::drawOverlay() {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    for (const auto& w : windows) w->drawOverlay();
}

void Dialog::open() {
    BW_ASSERT_MAIN_THREAD();
    showing = true;
    // Puts the system pointer back so a pointer image chosen under the dialog does not stay.
    globCursorId = -1;
    closeButton.resetColor();
    // The hook runs before resize and update so its changes are laid out and updated at once.
    onOpen();
    resize();
    update();
}

void Dialog::show() {
    BW_ASSERT_MAIN_THREAD();
    // Needs the dialog to be owned by a shared_ptr.
    pushToStack(shared_from_this());
    open();
}

void Dialog::close() {
    BW_ASSERT_MAIN_THREAD();
    // Stays on the stack until removeFromStack is set.
    showing = false;
    onClose();
}

void Dialog::pushToStack(const DialogRef& dialog) {
    BW_ASSERT_MAIN_THREAD();
    if (!dialog) return;
    DialogList& s = stack();
    s.push_back(dialog);
    // Moves the new last element to the front: [A, B] plus C gives [A, B, C], then [C, A, B].
    std::rotate(s.rbegin(), s.rbegin() + 1, s.rend());
}

DialogList Dialog::getStack() {
    BW_ASSERT_MAIN_THREAD();
    DialogList& s = stack();
    // Returns a copy, so callers can iterate while handlers push new dialogs.
    std::erase_if(s, [](const DialogRef& d) { return d->removeFromStack; });
    return s;
}

void Dialog::clearStack() {
    BW_ASSERT_MAIN_THREAD();
    stack().clear();
}

void Dialog::updateAll(const DialogList& dialogs) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& d : dialogs) d->update();
}

void Dialog::resizeAll(const DialogList& dialogs) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& d : dialogs) d->resize();
}

// Forwards to every dialog front first, without stopping when the event is handled.
#define BW_DIALOG_FORWARD_ALL(name, op, Event)                   \
    void Dialog::name(const DialogList& dialogs, Event& event) { \
        for (const auto& d : dialogs) d->op(event);              \
    }
BW_DIALOG_FORWARD_ALL(mouseMoveAll, mouseMove, kit::MouseEvent)
BW_DIALOG_FORWARD_ALL(mouseDragAll, mouseDrag, kit::MouseEvent)
BW_DIALOG_FORWARD_ALL(mouseDownAll, mouseDown, kit::MouseEvent)
BW_DIALOG_FORWARD_ALL(mouseUpAll, mouseUp, kit::MouseEvent)
BW_DIALOG_FORWARD_ALL(mouseWheelAll, mouseWheel, kit::MouseEvent)
BW_DIALOG_FORWARD_ALL(mouseDoubleClickAll, mouseDoubleClick, kit::MouseEvent)
BW_DIALOG_FORWARD_ALL(keyDownAll, keyDown, kit::KeyEvent)
BW_DIALOG_FORWARD_ALL(keyUpAll, keyUp, kit::KeyEvent)
#undef BW_DIALOG_FORWARD_ALL

void Dialog::drawAll(const DialogList& dialogs) {
    BW_ASSERT_MAIN_THREAD();
    // Back to front, so the newest, at index 0, is drawn last and on top.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) (*it)->draw();
}

void Dialog::drawOverlayAll(const DialogList& dialogs) {
    BW_ASSERT_MAIN_THREAD();
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) (*it)->drawOverlay();
}

}  // namespace bw
