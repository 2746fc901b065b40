/*
 * Implements the shared upload row: layout, colours, drawing with a progress fill, name editing
 * and input routing, built on the subclasses' virtual answers. setup must run once after
 * construction; it builds the name field inside the row's bounds, gives the row the field's focus
 * id and a new focus group, and shows the fitted name. Until then nameField_ is null and the
 * helpers that need it return early. An edit is opened by a double click or focus, which show the
 * full name and set editOpen_; finishEditing and blur commit through commitOpenEdit and show the
 * fitted name again. Redraws are tracked by dirty, which needsRedraw reads and clears along with
 * the field's own flag.
 */
#include "dialogs/UploadSelectHandle.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <cmath>

#include "core/Colors.h"
#include "core/Globals.h"
#include "kit/GlState.h"
#include "ui/Draw.h"
#include "ui/FocusGroup.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {
const kit::ColorA ROW_WHITE{1, 1, 1, 1};
const kit::ColorA BLACK{0, 0, 0, 1};
const kit::ColorA GREY_NORMAL{0.345f, 0.345f, 0.345f, 1};
const kit::ColorA GREY_HOVER{0.44f, 0.44f, 0.44f, 1};
const kit::ColorA GREY_SELECTED{0.75f, 0.75f, 0.75f, 1};
const kit::ColorA GREY_EDITING{0.159f, 0.159f, 0.159f, 1};
// The cursor id that finishEditing and blur reset to -1; any other cursor id is left as it is.
constexpr int32_t TEXT_POINTER = 3;
}  // namespace

UploadSelectHandle::UploadSelectHandle(const kit::Rect* parentRect, const kit::Rect* clipRect,
                                       kit::vec2 offset)
    : UiComponent(parentRect, clipRect, offset) {
    BW_ASSERT_MAIN_THREAD();
    // Every row is WIDTH by HEIGHT, 198 by 19.
    size = {0, 0, WIDTH, HEIGHT};
    updatePosition();
}

void UploadSelectHandle::setup(const UploadRowRecord& record) {
    BW_ASSERT_MAIN_THREAD();
    labelText_ = record.label;
    TextArrayOptions options;
    // The field fills the 171 points right of the label box, 15 high and centred vertically.
    options.setSize(WIDTH - LABEL_WIDTH, 15)
        .setHorizontalAlign(ALIGN_LEFT)
        .setVerticalAlign(ALIGN_MIDDLE)
        .setTextAlign(0)
        .setTooltip(record.tooltip)
        .setMaxLength(record.maxLength)
        .setTextColor(ROW_WHITE)
        .setFocusedTextColor(ROW_WHITE)
        .setBackgroundColor({0, 0, 0, 0})
        .setBorderColor({0, 0, 0, 0})
        .setFocusedBackgroundColor(GREY_EDITING)
        .setFocusedBorderColor(ROW_WHITE);
    // The field lives in the row's own rectangle, so it moves with the row.
    nameField_ = std::make_shared<UploadNameField>(&bounds, clipRect, kit::vec2{LABEL_WIDTH + 1, 0}, options);
    // The raw full name is set first; showFittedName below replaces it with the shortened form.
    nameField_->text.setText(record.fullName);
    // The row and its name field are one focus target: the group finds the row focused while the
    // field edits.
    focusId = nameField_->getFocusId();
    focusGroup = FocusGroup::create();
    showFittedName();
    // resize comes last so the label box and the field's position follow the row's bounds.
    resize();
}

// ---------------------------------------------------------------- layout and frame

void UploadSelectHandle::resize() {
    BW_ASSERT_MAIN_THREAD();
    updatePosition();
    // The label box is the left 27 by 19 cell of the row.
    labelBox_ = {bounds.x1, bounds.y1, bounds.x1 + LABEL_WIDTH, bounds.y1 + HEIGHT};
    if (nameField_) nameField_->resize();
    dirty = true;
}

void UploadSelectHandle::update() {
    BW_ASSERT_MAIN_THREAD();
    const int progress = getProgress();
    // Only a change of progress asks for a redraw; a subclass that overrides update replaces this
    // check.
    if (progress != lastProgress_) {
        lastProgress_ = progress;
        dirty = true;
    }
    if (nameField_) nameField_->update();
}

bool UploadSelectHandle::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    const bool own = dirty;
    dirty = false;
    // The field's flag is asked only once the field exists; the row's own flag is already cleared.
    const bool field = nameField_ && nameField_->needsRedraw();
    return own || field;
}

UploadSelectHandle::Colors UploadSelectHandle::getColors() {
    BW_ASSERT_MAIN_THREAD();
    Colors c;
    // The current item wins over selected, selected over hovered: a current row is white with
    // black text, a plain one mid grey with white text.
    if (isCurrent())
        c = {ROW_WHITE, ROW_WHITE, BLACK};
    else if (isSelected())
        c = {GREY_SELECTED, GREY_SELECTED, BLACK};
    else if (hovered_)
        c = {GREY_HOVER, BLACK, ROW_WHITE};
    else
        c = {GREY_NORMAL, BLACK, ROW_WHITE};
    // During progress the label box takes the background, so the fill covers an even row.
    if (isInProgress()) c.labelBox = c.background;
    return c;
}

void UploadSelectHandle::fillBackground(const Colors& colors) {
    BW_ASSERT_MAIN_THREAD();
    Draw::fillRect(bounds, colors.background);
    Draw::fillRect(labelBox_, colors.labelBox);
}

void UploadSelectHandle::drawLabel(const kit::ColorA& color) {
    BW_ASSERT_MAIN_THREAD();
    if (labelText_.empty()) return;
    const kit::vec2 measured = Draw::measureText(labelText_, FONT_SIZE);
    const kit::vec2 zero = Draw::measureText("0", FONT_SIZE);
    // The label is centred in its box: a text 15 points wide starts 6 points in; the baseline
    // centres a digit's height, 1 point lower, and both are floored to whole points.
    const float x = labelBox_.x1 + (LABEL_WIDTH - measured.x) / 2;
    const float baseline = labelBox_.y1 + (HEIGHT - zero.y) / 2 + zero.y - 1;
    Draw::drawText(labelText_, {std::floor(x), std::floor(baseline)}, color, FONT_SIZE);
}

void UploadSelectHandle::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    const Colors colors = getColors();
    fillBackground(colors);
    drawLabel(colors.text);
    if (nameField_) {
        nameField_->setTextColor(colors.text);
        nameField_->draw();
    }
    // The progress fill is drawn last, over the normal row.
    if (isInProgress()) drawProgress();
}

void UploadSelectHandle::drawOverlay() {
    BW_ASSERT_MAIN_THREAD();
    // The field is drawn above the window's buffer while it edits, so its caret blinks without the
    // whole list being rendered again.
    if (isEditing() && isVisible()) nameField_->draw();
}

kit::Color UploadSelectHandle::getBankColor(int bank) {
    BW_ASSERT_MAIN_THREAD();
    // Banks 1 to 3 map to COLOR_BANK_2 to COLOR_BANK_4; bank 0 and every other value get
    // COLOR_BANK_1.
    switch (bank) {
        case 1:
            return COLOR_BANK_2;
        case 2:
            return COLOR_BANK_3;
        case 3:
            return COLOR_BANK_4;
        default:
            return COLOR_BANK_1;
    }
}

void UploadSelectHandle::drawProgress() {
    BW_ASSERT_MAIN_THREAD();
    // Progress is clamped to 0..100; 50 on a row 198 wide fills 99 points.
    const int progress = std::clamp(getProgress(), 0, 100);
    const float filled = static_cast<float>(progress) * (getWidth() / 100);
    // A progress of 0 (or below, before the clamp) draws no fill.
    if (filled <= 0) return;
    // The fill and the black texts over it are clipped to the filled columns. The scissor box is in
    // the bound frame buffer's pixels, found through the view's matrix.
    Draw::flush();
    // The flush just before sends the drawing already queued, so the normal row is not cut by the
    // scissor below.
    const kit::mat4 matrix = Draw::getMatrix();
    const kit::vec2 viewPixels = Draw::getViewportSize() * Draw::getContentScale();
    auto toPixels = [&](kit::vec2 p) {
        const kit::vec4 ndc = matrix * kit::vec4(p.x, p.y, 0, 1);
        // Normalized coordinates -1..1 map to 0..pixels: x 0 on a view 800 pixels wide gives 400.
        return kit::vec2{(ndc.x + 1) / 2 * viewPixels.x, (ndc.y + 1) / 2 * viewPixels.y};
    };
    // The corners are the row's left edge at y2 and the fill's right edge at y1; the min and max
    // below order them whichever way the matrix turns.
    const kit::vec2 a = toPixels({bounds.x1, bounds.y2});
    const kit::vec2 b = toPixels({bounds.x1 + filled, bounds.y1});
    // x is rounded, y is widened outward with floor and ceil, so partly covered pixel rows are
    // kept.
    const kit::Area area{
        static_cast<int>(std::lround(std::min(a.x, b.x))), static_cast<int>(std::floor(std::min(a.y, b.y))),
        static_cast<int>(std::lround(std::max(a.x, b.x))), static_cast<int>(std::ceil(std::max(a.y, b.y)))};
    {
        // The scissor lasts for this block; the flush at its end draws everything before the
        // scissor is lifted.
        kit::gl::ScopedScissor scissor(area);
        Draw::fillRect(bounds, {getBankColor(getBank()), 1});
        drawLabel(BLACK);
        if (nameField_) {
            nameField_->setTextColor(BLACK);
            nameField_->draw();
        }
        Draw::flush();
    }
}

// ---------------------------------------------------------------- names

void UploadSelectHandle::showFullName() {
    BW_ASSERT_MAIN_THREAD();
    if (!nameField_) return;
    // The full, unshortened name goes into the field for editing.
    nameField_->text.setText(getFullName());
    nameField_->updateLayout();
    dirty = true;
}

void UploadSelectHandle::showFittedName() {
    BW_ASSERT_MAIN_THREAD();
    if (!nameField_) return;
    nameField_->text.setText(utils::fitTextToWidth(getShownName(), NAME_WIDTH, FONT_SIZE, true));
    nameField_->updateLayout();
    dirty = true;
}

void UploadSelectHandle::commitOpenEdit() {
    BW_ASSERT_MAIN_THREAD();
    // editOpen_ makes an edit commit once, even when blur and finishEditing both run for it.
    if (!editOpen_) return;
    editOpen_ = false;
    commitName();
}

void UploadSelectHandle::finishEditing() {
    BW_ASSERT_MAIN_THREAD();
    // The field leaves editing before the commit reads its text.
    if (nameField_) nameField_->blur();
    commitOpenEdit();
    showFittedName();
    if (globCursorId == TEXT_POINTER) globCursorId = -1;
}

void UploadSelectHandle::focus() {
    BW_ASSERT_MAIN_THREAD();
    if (!nameField_) return;
    showFullName();
    nameField_->focus();
    // Marks the edit open so a later blur commits it.
    editOpen_ = true;
    dirty = true;
}

void UploadSelectHandle::blur() {
    BW_ASSERT_MAIN_THREAD();
    if (nameField_) nameField_->blur();
    commitOpenEdit();
    showFittedName();
    if (globCursorId == TEXT_POINTER) globCursorId = -1;
}

// ---------------------------------------------------------------- input

bool UploadSelectHandle::hitTest(const kit::MouseEvent& event) const {
    BW_ASSERT_MAIN_THREAD();
    return isVisible() && !event.handled() && inside(bounds, kit::vec2(event.pos()));
}

void UploadSelectHandle::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    // Moves reach an editing field before the visibility check, so a drag selection keeps
    // following the pointer.
    if (isEditing()) nameField_->mouseMove(event);
    if (!isVisible()) return;
    const bool over = inside(bounds, kit::vec2(event.pos()));
    if (over != hovered_) {
        hovered_ = over;
        dirty = true;
    }
}

void UploadSelectHandle::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (isEditing()) nameField_->mouseDrag(event);
}

void UploadSelectHandle::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (isEditing()) nameField_->mouseUp(event);
}

void UploadSelectHandle::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    if (isEditing()) {
        nameField_->mouseDown(event);
        // A press that ended the field's editing, such as one outside it, commits the name.
        if (!nameField_->isEditing()) finishEditing();
    }
    // The same press also selects the row when it lands inside it.
    if (hitTest(event) && event.isLeft()) select();
}

void UploadSelectHandle::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!nameField_ || !isVisible() || !inside(bounds, kit::vec2(event.pos()))) return;
    // A row that cannot be renamed ignores double clicks; nothing changes.
    if (!canRename()) return;
    showFullName();
    nameField_->startEditing();
    // All text is selected, so typing replaces the name.
    nameField_->selectAll();
    editOpen_ = true;
    dirty = true;
}

void UploadSelectHandle::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isEditing() || event.handled()) return;
    // The code is read before the field handles the key.
    const int code = event.code();
    nameField_->keyDown(event);
    if (code == kit::key::Tab) {
        // Held by reference: moving the focus may rebuild what holds the group.
        const std::shared_ptr<FocusGroup> group = focusGroup;
        if (group) {
            if (event.shift())
                group->focusPrevious();
            else
                group->focusNext();
        }
        // Tab is marked handled so nothing else acts on it after the focus has moved.
        event.setHandled();
    } else if (code == kit::key::Return || code == kit::key::KeypadEnter) {
        // Enter ends the edit but leaves the event unhandled.
        finishEditing();
    }
}

}  // namespace bw
