/*
 * Implements a track row's header: a name field that can be edited, plus a box showing the device
 * type's code, coloured by the type's family. Double-clicking starts editing with all text
 * selected. Tab, Return or blur commit the text into a pending name that takeCommittedName hands
 * out once, and Escape restores the full name. After each key the header's width follows the text.
 * The fill is chosen by priority: current, selected, hovered, idle.
 */
#include "timeline/TrackHandle.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/DeviceType.h"
#include "ui/Draw.h"

#include <algorithm>
#include <cmath>

namespace bw {

namespace {

constexpr int32_t CURSOR_TEXT = 3;
constexpr int32_t TRACK_PANEL = 1000;

struct FamilyColors {
    kit::Color current, selected, hovered;
};

// Any family other than those listed gets the grey default.
FamilyColors familyColors(int32_t family) {
    switch (family) {
        case 1:
            return {{0, 0.40f, 0.67f}, {0, 0.36f, 0.60f}, {0, 0.33f, 0.53f}};
        case 2:
            return {{0.60f, 0.02f, 0.49f}, {0.50f, 0.02f, 0.49f}, {0.45f, 0.02f, 0.30f}};
        case 3:
            return {{0, 0.58f, 0.56f}, {0, 0.50f, 0.50f}, {0, 0.45f, 0.42f}};
        case 4:
            return {{0.902f, 0.406f, 0}, {0.855f, 0.351f, 0}, {0.789f, 0.316f, 0}};
        default:
            return {{0.38f, 0.38f, 0.38f}, {0.33f, 0.33f, 0.33f}, {0.30f, 0.30f, 0.30f}};
    }
}

// The name field is transparent until it takes focus.
TextArrayOptions nameFieldOptions() {
    TextArrayOptions o;
    o.setSize(69, TrackHandle::HEIGHT)
        .setTooltip("Set track name")
        .setMaxLength(TrackHandle::MAX_NAME_LENGTH)
        .setHorizontalAlign(0)
        .setVerticalAlign(2)
        .setTextAlign(0)
        .setTextColor({1, 1, 1, 1})
        .setFocusedTextColor({1, 1, 1, 1})
        .setBackgroundColor({0, 0, 0, 0})
        .setBorderColor({0, 0, 0, 0})
        .setFocusedBackgroundColor({0.159f, 0.159f, 0.159f, 1})
        .setFocusedBorderColor({1, 1, 1, 1});
    return o;
}

}  // namespace

TrackHandle::TrackHandle(const kit::Rect* viewportIn, const std::string* nameIn)
    : viewport(viewportIn), name(nameIn) {
    BW_ASSERT_MAIN_THREAD();
    initFocusId();
    nameField.applyOptions(&bounds, viewport, {NAME_OFFSET, 0}, nameFieldOptions());
    SimpleTextOptions codeOptions;
    codeOptions.horizontalAlign = 2;
    codeOptions.verticalAlign = 2;
    codeOptions.textAlign = 2;
    codeText.setup(&codeBox, viewport, {0, 0}, &code, codeOptions);
    // A null name pointer shows empty text.
    showFullName();
}

void TrackHandle::showFullName() {
    BW_ASSERT_MAIN_THREAD();
    nameField.text.setText(name ? *name : std::string());
    nameField.updateLayout();
}

void TrackHandle::update() {
    BW_ASSERT_MAIN_THREAD();
    nameField.update();
    codeText.update();
}

bool TrackHandle::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // The flag is consumed on read, so each request reports one redraw.
    if (redraw) {
        redraw = false;
        return true;
    }
    return nameField.needsRedraw();
}

void TrackHandle::setPosition(kit::vec2 p) {
    BW_ASSERT_MAIN_THREAD();
    // The width kept in localBounds stays; the code box sits at the header's left end.
    bounds = localBounds.offset(p);
    codeBox = kit::Rect(p.x, p.y, p.x + CODE_BOX_WIDTH, p.y + HEIGHT);
    nameField.resize();
    codeText.resize();
}

void TrackHandle::offset(kit::vec2 delta) {
    BW_ASSERT_MAIN_THREAD();
    setPosition({bounds.x1 + delta.x, bounds.y1 + delta.y});
}

void TrackHandle::setDeviceType(const DeviceType& type) {
    BW_ASSERT_MAIN_THREAD();
    // codeText was set up on the address of code, so assigning it changes the displayed text.
    code = type.getShortCode();
    const FamilyColors c = familyColors(type.getFamily());
    currentColor = c.current;
    selectedColor = c.selected;
    hoveredColor = c.hovered;
    codeText.update();
    redraw = true;
}

void TrackHandle::updateName() {
    BW_ASSERT_MAIN_THREAD();
    showFullName();
}

float TrackHandle::fitNameWidthValue() {
    BW_ASSERT_MAIN_THREAD();
    // The width is the truncated text width plus NAME_EXTRA, at least MIN_WIDTH. A text 42.7 wide
    // gives 42 + NAME_EXTRA.
    const float measured = std::trunc(Draw::measureText(nameField.getText(), SimpleText::FONT_SIZE).x);
    const float width = std::max(measured + NAME_EXTRA, MIN_WIDTH);
    localBounds = kit::Rect(0, 0, width, HEIGHT);
    // Keeps the header's position and changes only its width; the code box is untouched.
    bounds = kit::Rect(bounds.x1, bounds.y1, bounds.x1 + width, bounds.y1 + HEIGHT);
    redraw = true;
    return width;
}

void TrackHandle::shortenName() {
    BW_ASSERT_MAIN_THREAD();
    // Names up to SHORT_NAME_LENGTH are left whole; longer ones are cut and get "..." appended.
    // Only the displayed text changes.
    if (!name || name->size() <= SHORT_NAME_LENGTH) return;
    nameField.text.setText(name->substr(0, SHORT_NAME_LENGTH) + "...");
    nameField.updateLayout();
}

void TrackHandle::commitName() {
    BW_ASSERT_MAIN_THREAD();
    // The committed text waits until taken; a later commit overwrites it.
    committed = nameField.getText();
}

std::optional<std::string> TrackHandle::takeCommittedName() {
    BW_ASSERT_MAIN_THREAD();
    std::optional<std::string> result;
    // The swap leaves nothing pending, so each commit is delivered once.
    result.swap(committed);
    return result;
}

bool TrackHandle::isHit(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    // No hit while editing, so clicks reach the name field instead.
    return !isEditing() && bounds.contains(point);
}

void TrackHandle::focus() {
    BW_ASSERT_MAIN_THREAD();
    showFullName();
    nameField.focus();
    globFocusedId = focusId;
    // The queued action lets the window activate this group and scroll it into view.
    pushAction(ACTION_FOCUS_TRACK_GROUP);
    redraw = true;
}

void TrackHandle::blur() {
    BW_ASSERT_MAIN_THREAD();
    nameField.endEditing();
    commitName();
    // The cursor id is cleared only when it holds the text-cursor value.
    if (globCursorId == CURSOR_TEXT) globCursorId = -1;
    redraw = true;
}

bool TrackHandle::cancelEditing() {
    BW_ASSERT_MAIN_THREAD();
    if (!isEditing()) return false;
    nameField.cancelEdit();
    showFullName();
    // The restored full name may differ in width, so the header is refitted.
    fitNameWidthValue();
    return true;
}

void TrackHandle::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (isEditing()) nameField.mouseMove(event);
    const kit::vec2 p(event.pos());
    if (bounds.contains(p)) {
        // Over the header, but not editing, the text cursor is dropped.
        if (!isEditing() && globCursorId == CURSOR_TEXT) globCursorId = -1;
        if (!hovered) {
            hovered = true;
            redraw = true;
        }
        // Marked handled so later receivers leave the move alone.
        event.setHandled(true);
    } else if (hovered) {
        hovered = false;
        redraw = true;
    }
}

void TrackHandle::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isEditing()) return;
    nameField.mouseDrag(event);
    event.setHandled(true);
}

void TrackHandle::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isEditing()) return;
    nameField.mouseDown(event);
    // The field decides whether the press ends editing; if it did, the text is committed.
    if (!isEditing()) {
        commitName();
        redraw = true;
    }
}

void TrackHandle::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!bounds.contains(kit::vec2(event.pos()))) return;
    showFullName();
    // The double click is passed to the field as a press; if editing starts, all text is selected
    // and this header takes focus.
    kit::MouseEvent press(event);
    nameField.mouseDown(press);
    if (nameField.isEditing()) {
        nameField.selectAll();
        globFocusedId = focusId;
    }
    redraw = true;
    event.setHandled(true);
}

void TrackHandle::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !isEditing()) return;
    const int code = event.code();
    // Tab moves within the focus group, backward with Shift; without a group, it ends editing and
    // commits.
    if (code == kit::key::Tab) {
        if (focusGroup) {
            if (event.shift())
                focusGroup->focusPrevious();
            else
                focusGroup->focusNext();
        } else {
            blur();
        }
        event.setHandled(true);
    } else if (code == kit::key::Return) {
        blur();
        event.setHandled(true);
    } else if (code == kit::key::Escape) {
        cancelEditing();
        event.setHandled(true);
    } else {
        nameField.keyDown(event);
    }
    // Refitted after every key, including typed characters, so the header grows or shrinks with
    // the text.
    fitNameWidthValue();
}

kit::Color TrackHandle::fillColor(bool selected, bool current) const {
    BW_ASSERT_MAIN_THREAD();
    // The current state outranks selected, which outranks hovered.
    if (current) return currentColor;
    if (selected) return selectedColor;
    if (hovered) return hoveredColor;
    return IDLE_FILL;
}

kit::Color TrackHandle::codeBoxColor(bool selected, bool current) const {
    BW_ASSERT_MAIN_THREAD();
    // The code box takes the header's colour to mark the header under the pointer, or the current
    // group while the options window shows the track panel.
    if (hovered || (current && globOptionsPanelKey == TRACK_PANEL)) return fillColor(selected, current);
    return {0, 0, 0};
}

void TrackHandle::drawBackground(bool selected, bool current) {
    BW_ASSERT_MAIN_THREAD();
    const kit::Color fill = fillColor(selected, current);
    Draw::fillRect(bounds, kit::ColorA(fill.r, fill.g, fill.b, 1));
    nameField.draw();
    const kit::Color box = codeBoxColor(selected, current);
    Draw::fillRect(codeBox, kit::ColorA(box.r, box.g, box.b, 1));
    codeText.draw();
}

}  // namespace bw
