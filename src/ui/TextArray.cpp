/*
 * Implements the one-line text field and its option record. applyOptions copies the options,
 * derives the label space and box size, and lays out through updateLayout. updateLayout widens the
 * box when the text needs it, puts the box after the label and places the baseline by textAlign.
 * While editing, the field takes key and mouse events and edits text.text in place, with caret and
 * selection as byte indices; each edit re-lays the field out, and endEditing commits only a
 * changed text. Fields share the keyboard owner, the pointer id and the caret blink through the
 * glob values.
 */
#include "ui/TextArray.h"

#include "core/Globals.h"
#include "kit/Clipboard.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/FocusGroup.h"
#include "ui/TooltipRequest.h"
#include "utils/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace bw {

namespace {
// The one font size for every measurement and every text the field draws.
constexpr float FIELD_FONT_SIZE = 13;
// The pointer ids this field switches between.
constexpr int32_t CURSOR_TEXT = 3;
constexpr int32_t CURSOR_ARROW = -1;

// Returns 10^n, or 1 for n <= 0. Multiplying stops once p passes 100000000, so n = 9 and any
// larger n all give 1000000000, which still fits in an int.
int powerOfTen(int n) {
    int p = 1;
    for (int i = 0; i < n && p <= 100000000; ++i) p *= 10;
    return p;
}
}  // namespace

// ---- options ----

TextArrayOptions::TextArrayOptions() : focusGroup(FocusGroup::create()) {}

TextArrayOptions& TextArrayOptions::setLabel(const std::string& s) {
    BW_ASSERT_MAIN_THREAD();
    label = s;
    return *this;
}
TextArrayOptions& TextArrayOptions::setMaxLength(int n) {
    maxLength = n;
    return *this;
}
TextArrayOptions& TextArrayOptions::setBackgroundColor(const kit::ColorA& c) {
    backgroundColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setBorderColor(const kit::ColorA& c) {
    borderColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setTextColor(const kit::ColorA& c) {
    textColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setFocusedBackgroundColor(const kit::ColorA& c) {
    focusedBackgroundColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setFocusedBorderColor(const kit::ColorA& c) {
    focusedBorderColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setFocusedTextColor(const kit::ColorA& c) {
    focusedTextColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setDisabledBackgroundColor(const kit::ColorA& c) {
    disabledBackgroundColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setDisabledBorderColor(const kit::ColorA& c) {
    disabledBorderColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setDisabledTextColor(const kit::ColorA& c) {
    disabledTextColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setDisabledLabelColor(const kit::ColorA& c) {
    disabledLabelColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setLabelColor(const kit::ColorA& c) {
    labelColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setSelectionColor(const kit::ColorA& c) {
    selectionColor = c;
    return *this;
}
TextArrayOptions& TextArrayOptions::setLabelGap(float gap) {
    labelGap = gap;
    return *this;
}
TextArrayOptions& TextArrayOptions::setUnit(const std::string& s) {
    unit = s;
    return *this;
}
TextArrayOptions& TextArrayOptions::setTooltip(const std::string& s) {
    tooltip = s;
    return *this;
}
TextArrayOptions& TextArrayOptions::setSize(float width, float height) {
    size = {width, height};
    return *this;
}
TextArrayOptions& TextArrayOptions::setHorizontalAlign(int align) {
    horizontalAlign = align;
    return *this;
}
TextArrayOptions& TextArrayOptions::setVerticalAlign(int align) {
    verticalAlign = align;
    return *this;
}
TextArrayOptions& TextArrayOptions::setTextAlign(int align) {
    textAlign = align;
    return *this;
}
TextArrayOptions& TextArrayOptions::setDefaultText(const std::string& s) {
    defaultText = s;
    return *this;
}
// Also sets useDisabledText, which draw() checks together with !enabled.
TextArrayOptions& TextArrayOptions::setDisabledText(const std::string& s) {
    disabledText = s;
    useDisabledText = true;
    return *this;
}
// Stores the power, not n: n = 2 stores 100.
TextArrayOptions& TextArrayOptions::setInputPrecision(int n) {
    inputPrecision = powerOfTen(n);
    return *this;
}
// Clears any input precision set earlier, so the order of the chained calls matters.
TextArrayOptions& TextArrayOptions::setDisplayPrecision(int n) {
    displayPrecision = powerOfTen(n);
    inputPrecision = 0;
    return *this;
}
TextArrayOptions& TextArrayOptions::setFocusGroup(std::shared_ptr<FocusGroup> group) {
    focusGroup = std::move(group);
    return *this;
}

// ---- field ----

TextArray::TextArray() : UiComponent(nullptr, nullptr, {0, 0}) {
    // A default-built field gets a fresh id and an empty text, but no options; boxSize keeps its
    // initial 200 by 30 until applyOptions runs.
    BW_ASSERT_MAIN_THREAD();
    resetEditState();
}

// resetEditState must come before applyOptions: it empties the text, so the layout inside
// applyOptions measures an empty text.
TextArray::TextArray(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off,
                     const TextArrayOptions& opts)
    : UiComponent(parent, clip, off) {
    BW_ASSERT_MAIN_THREAD();
    resetEditState();
    applyOptions(parent, clip, off, opts);
}

// Label space is the label's edit-text width plus labelGap, or 0 without a label. For example, a
// label 40 wide with the default gap of 10 puts the box 50 points right of the field's left edge.
void TextArray::applyOptions(const kit::Rect* parent, const kit::Rect* clip, kit::vec2 off,
                             const TextArrayOptions& opts) {
    BW_ASSERT_MAIN_THREAD();
    offset = off;
    parentRect = parent;
    clipRect = clip;
    options = opts;
    focusGroup = options.focusGroup;
    labelSpace = options.label.empty() ? 0 : options.labelGap + measureEditText(options.label).x;
    boxSize = options.size;
    horizontalAlign = options.horizontalAlign;
    verticalAlign = options.verticalAlign;
    textAlign = options.textAlign;
    // updateLayout below overwrites both boxRect and size; these values only seed it.
    boxRect = {0, 0, boxSize.x, boxSize.y};
    size = {0, 0, labelSpace + boxSize.x, boxSize.y};
    defaultText = options.defaultText;
    updateLayout();
}

// The box keeps its configured width until the text plus 3 points no longer fits, then becomes
// text width + 6. With a width of 200, text 190 wide keeps 200, while text 198 wide gives 201 >
// 200 and so a box of 204.
void TextArray::updateLayout() {
    BW_ASSERT_MAIN_THREAD();
    const float t = text.size.x;
    float width;
    if (boxSize.x < t + 3) {
        boxRect = {0, 0, t + 6, boxSize.y};
        width = labelSpace + t + 6;
    } else {
        boxRect = {0, 0, boxSize.x, boxSize.y};
        width = labelSpace + boxSize.x;
    }
    size = {0, 0, width, boxSize.y};
    // position is read only after updatePosition has run, and placeText needs the new boxPosition
    // and boxRect, so these three steps keep this order.
    updatePosition();
    boxPosition = {position.x + labelSpace, position.y};
    placeText();
}

void TextArray::setLabel(const std::string& label) {
    BW_ASSERT_MAIN_THREAD();
    options.label = label;
    labelSpace = options.labelGap + measureEditText(label).x;
    updateLayout();
}

void TextArray::setEnterCallback(std::function<void()> callback) {
    BW_ASSERT_MAIN_THREAD();
    enterCallback = std::move(callback);
}

// Takes the keyboard by writing this field's id to globFocusedId and records textBeforeEdit for
// Escape and for endEditing's change test. Unlike focus(), it keeps the caret and selection, only
// clamped to the current text. A click while already editing runs this again and re-records
// textBeforeEdit at the current text.
void TextArray::startEditing() {
    BW_ASSERT_MAIN_THREAD();
    globFocusedId = focusId;
    editing = true;
    textBeforeEdit = text.text;
    // The owner may have replaced the text since the caret was last placed.
    const int n = length();
    caret = std::clamp(caret, 0, n);
    selectionStart = std::clamp(selectionStart, 0, n);
    selectionEnd = std::clamp(selectionEnd, 0, n);
    dirty = true;
}

// Leaves the caret where it is; on an empty text nothing changes.
void TextArray::selectAll() {
    BW_ASSERT_MAIN_THREAD();
    if (text.text.empty()) return;
    selectionStart = 0;
    selectionEnd = length();
    dirty = true;
}

// Does not test editing first. The caret and selection are left untouched; startEditing clamps
// them to the text when editing next begins.
void TextArray::cancelEdit() {
    BW_ASSERT_MAIN_THREAD();
    dirty = true;
    editing = false;
    text.setText(textBeforeEdit);
    updateLayout();
}

void TextArray::endEditing() {
    BW_ASSERT_MAIN_THREAD();
    // A Tab inside a focus group blurs the field through the group before the field's own call;
    // ending once keeps the commit and the owner's callback to one run per edit.
    if (!editing) return;
    dirty = true;
    editing = false;
    // Compares against the text at startEditing or focus time, so typing and deleting back to the
    // same text commits nothing.
    if (text.text != textBeforeEdit) commitValue();
    // The commit runs before the callback, so the owner's callback sees the committed state.
    if (editEndCallback) editEndCallback();
    updateLayout();
}

// Collapses the selection onto i without clamping; the callers here pass 0, length() or an index
// from indexAtX.
void TextArray::setCaret(int i) {
    BW_ASSERT_MAIN_THREAD();
    caret = selectionStart = selectionEnd = i;
}

// Does the positioning tail of updateLayout without resizing the box or placing the text.
void TextArray::placeBox() {
    BW_ASSERT_MAIN_THREAD();
    updatePosition();
    boxPosition = {position.x + labelSpace, position.y};
}

// Draws a fresh id from utils::nextId on every call, so a reset field no longer matches a
// globFocusedId held under its old id. blinkSeen takes the current phase, so update() triggers no
// repaint until the next toggle.
void TextArray::resetEditState() {
    BW_ASSERT_MAIN_THREAD();
    text.setText("");
    textBeforeEdit.clear();
    caret = selectionStart = selectionEnd = 0;
    cursorShown = editing = changed = false;
    focusId = utils::nextId();
    blinkSeen = globBlink;
}

// Measured on the first call and cached in a function-local static shared by all fields; the font
// size is fixed, so one value fits them all.
kit::vec2 TextArray::zeroSize() {
    BW_ASSERT_MAIN_THREAD();
    static const kit::vec2 z = Draw::measureText("0", FIELD_FONT_SIZE);
    return z;
}

// An empty text is placed as if it were one "0" wide, so the caret of an empty right- or
// centre-aligned field sits where a first digit would appear. Alignments other than 0, 1 and 2
// keep the previous x.
void TextArray::placeText() {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 z = zeroSize();
    const float w = text.text.empty() ? z.x : text.size.x;
    const float boxW = boxRect.width();
    const float boxH = boxRect.height();
    switch (textAlign) {
        case 0:
            textPosition.x = boxPosition.x + 3;
            break;
        case 1:
            textPosition.x = boxPosition.x + boxW - w - 3;
            break;
        case 2:
            textPosition.x = boxPosition.x + (boxW - centringWidth(w)) * 0.5f;
            break;
        default:
            break;
    }
    // Centres the "0" vertically in the box, then puts the baseline 3 above its bottom. With a box
    // height of 30 and a "0" 13 high this gives boxPosition.y + 8.5 + 13 - 3 = boxPosition.y +
    // 18.5, rounded to + 19 when roundBaseline is set and boxPosition.y is whole.
    textPosition.y = boxPosition.y + (boxH - z.y) * 0.5f + z.y - 3;
    if (roundBaseline) textPosition.y = std::round(textPosition.y);
}

void TextArray::increment(bool) {}
void TextArray::decrement(bool) {}

// The base commit only records that a changed text was committed.
void TextArray::commitValue() {
    BW_ASSERT_MAIN_THREAD();
    changed = true;
}

void TextArray::refresh() {}

// Like startEditing, but the caret goes to the end and a non-empty text is fully selected; on an
// empty text the selection is left as it was.
void TextArray::focus() {
    BW_ASSERT_MAIN_THREAD();
    globFocusedId = focusId;
    editing = true;
    textBeforeEdit = text.text;
    dirty = true;
    if (!text.text.empty()) {
        selectionStart = 0;
        selectionEnd = length();
    }
    caret = length();
}

// Spaces are measured as "!". caretX, indexAtX, the label space and the label gap computation all
// use this one measure, so they agree with each other.
kit::vec2 TextArray::measureEditText(const std::string& s) {
    BW_ASSERT_MAIN_THREAD();
    std::string copy = s;
    std::replace(copy.begin(), copy.end(), ' ', '!');
    return Draw::measureText(copy, FIELD_FONT_SIZE);
}

// Index 0 and any index outside 1..length map to the text's left edge; otherwise the width of the
// first i bytes is added. Each call measures anew.
float TextArray::caretX(int i) const {
    BW_ASSERT_MAIN_THREAD();
    if (i > 0 && i <= length()) return textPosition.x + measureEditText(text.text.substr(0, i)).x;
    return textPosition.x;
}

// Measures every prefix from 0 to length and keeps only strictly smaller distances, so ties go to
// the smaller index. For example, with prefix widths 7 and 14 and x 10.5 right of textPosition,
// the distances are 10.5, 3.5 and 3.5, giving index 1.
int TextArray::indexAtX(float x) const {
    BW_ASSERT_MAIN_THREAD();
    if (text.text.empty()) return 0;
    const float d = x - textPosition.x;
    float best = std::fabs(d);
    int result = 0;
    for (int k = 1; k <= length(); ++k) {
        const float e = std::fabs(d - measureEditText(text.text.substr(0, k)).x);
        if (e < best) {
            result = k;
            best = e;
        }
    }
    return result;
}

// ---- per frame ----

void TextArray::update() {
    // A hidden field skips all of update, including refresh.
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    // Gives up the keyboard owner slot when this field holds it but no longer edits, as after
    // endEditing or cancelEdit.
    if (!editing && globFocusedId == focusId) globFocusedId = -1;
    refresh();
    // The blink phase is global; remembering the last phase seen marks the field dirty once per
    // toggle, and only while it edits.
    if (editing && globBlink != blinkSeen) {
        blinkSeen = globBlink;
        dirty = true;
    }
}

// Disabled overrides the editing colours. The colours are chosen before the visibility test, but
// nothing is drawn for a hidden field.
void TextArray::draw() {
    BW_ASSERT_MAIN_THREAD();
    kit::ColorA fill = editing ? options.focusedBackgroundColor : options.backgroundColor;
    kit::ColorA border = editing ? options.focusedBorderColor : options.borderColor;
    kit::ColorA textColor = editing ? options.focusedTextColor : options.textColor;
    if (!enabled) {
        fill = options.disabledBackgroundColor;
        border = options.disabledBorderColor;
        textColor = options.disabledTextColor;
    }
    if (!isVisible()) return;
    const kit::Rect box = getBox();
    Draw::fillRect(box, fill);
    Draw::strokeRectInside(box, border, 1);

    if (editing) {
        // The selection band and the caret run from 13 above to 3 below the baseline, truncated
        // toward zero.
        const float y1 = std::trunc(textPosition.y + 3);
        const float y2 = std::trunc(textPosition.y - 13);
        if (hasSelection())
            Draw::fillRect({caretX(selectionStart), y2, caretX(selectionEnd), y1}, options.selectionColor);
        // The caret shows only in the on phase of the global blink, always in white.
        if (globBlink) {
            const float x = caretX(caret);
            Draw::drawLine(x, y1, x, y2, {1, 1, 1, 1}, 1);
        }
    }

    // Drawing order of preference: the disabled text for a disabled field that has one, then the
    // split selected rendering, then the plain text. An empty text draws nothing.
    if (options.useDisabledText && !enabled)
        Draw::drawText(options.disabledText, textPosition, textColor, FIELD_FONT_SIZE);
    else if (editing && hasSelection())
        drawSelectedText(textColor);
    else if (!text.text.empty())
        Draw::drawText(text.text, textPosition, textColor, FIELD_FONT_SIZE);

    // The label sits at the field's left edge on the text's baseline; the unit uses the same
    // colour.
    const kit::ColorA labelColor = enabled ? options.labelColor : options.disabledLabelColor;
    if (!options.label.empty())
        Draw::drawText(options.label, {bounds.x1, textPosition.y}, labelColor, FIELD_FONT_SIZE);
    if (!options.unit.empty())
        Draw::drawText(options.unit, {box.x2 + 5, textPosition.y}, labelColor, FIELD_FONT_SIZE);
}

// Draws up to three runs (before, inside and after the selection), each placed with caretX so they
// abut as the caret measure sees them. For "12345" with a selection of 3..1 it draws "1", then
// "23" in the selected colour, then "45".
void TextArray::drawSelectedText(const kit::ColorA& textColor) {
    BW_ASSERT_MAIN_THREAD();
    const int from = std::min(selectionStart, selectionEnd);
    const int to = std::max(selectionStart, selectionEnd);
    const auto part = [&](int a, int b) {
        return text.text.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
    };
    if (from > 0) Draw::drawText(part(0, from), textPosition, textColor, FIELD_FONT_SIZE);
    Draw::drawText(part(from, to), {caretX(from), textPosition.y}, options.selectedTextColor,
                   FIELD_FONT_SIZE);
    if (to < length())
        Draw::drawText(part(to, length()), {caretX(to), textPosition.y}, textColor, FIELD_FONT_SIZE);
}

// ---- mouse ----

void TextArray::mouseMove(kit::MouseEvent& e) {
    // The tooltip is offered over the whole bounds, label included, but the text pointer shows
    // only over the box. Only the field that set the text pointer (cursorShown) hands it back to
    // the arrow, and only while the text pointer is still set, so leaving one field does not
    // override another's pointer.
    BW_ASSERT_MAIN_THREAD();
    if (e.handled() || !enabled || !isVisible()) return;
    const kit::vec2 p(e.pos());
    if (inside(bounds, p)) TooltipRequest::offer(options.tooltip, bounds);
    if (inside(getBox(), p)) {
        globCursorId = CURSOR_TEXT;
        cursorShown = true;
    } else if (globCursorId == CURSOR_TEXT && cursorShown) {
        globCursorId = CURSOR_ARROW;
        cursorShown = false;
    }
}

// A press in the box starts editing and puts the caret at the nearest index, collapsing the
// selection.
void TextArray::mouseDown(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 p(e.pos());
    const bool inBox = inside(getBox(), p);
    // A press elsewhere ends the edit even when a widget before this one consumed it.
    if (editing && !inBox) endEditing();
    if (e.handled() || !enabled || !isVisible() || !inBox) return;
    startEditing();
    setCaret(indexAtX(p.x));
    e.setHandled();
}

// Moves only the selection end; selectionStart stays where mouseDown put it, and the caret does
// not follow.
void TextArray::mouseDrag(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    if (e.handled() || !enabled || !editing || !isVisible()) return;
    selectionEnd = indexAtX(static_cast<float>(e.x()));
    dirty = true;
}

// Inside the box this selects all without calling startEditing itself, and does nothing on an
// empty text; outside the box it ends an ongoing edit.
void TextArray::mouseDoubleClick(kit::MouseEvent& e) {
    BW_ASSERT_MAIN_THREAD();
    if (e.handled() || !enabled || !isVisible()) return;
    const bool inBox = inside(getBox(), kit::vec2(e.pos()));
    if (inBox && !text.text.empty()) {
        selectionStart = 0;
        selectionEnd = length();
        dirty = true;
    } else if (!inBox && editing) {
        endEditing();
    }
}

// ---- keys ----

void TextArray::keyDown(kit::KeyEvent& e) {
    // Every key that reaches an editing, visible field is marked handled, even keys it ignores, so
    // no later widget sees them.
    BW_ASSERT_MAIN_THREAD();
    if (!editing || e.handled() || !isVisible()) return;
    e.setHandled();
    const bool ctrl = e.mods() & kit::mod::Ctrl;
    const bool shift = e.mods() & kit::mod::Shift;
    const int n = length();
    switch (e.code()) {
        case kit::key::Backspace:
            deleteBackward();
            break;
        case kit::key::Tab: {
            // Held by reference: the group may be replaced while it moves the focus.
            const std::shared_ptr<FocusGroup> group = focusGroup;
            if (group) {
                if (shift)
                    group->focusPrevious();
                else
                    group->focusNext();
            }
            // When the group has already blurred this field, this call returns at once.
            endEditing();
            break;
        }
        case kit::key::Return:
        case kit::key::KeypadEnter:
            pressEnter();
            break;
        case kit::key::Escape:
            cancelEdit();
            break;
        case kit::key::Delete:
            deleteForward();
            break;
        case kit::key::Up:
            increment(shift);
            break;
        case kit::key::Down:
            decrement(shift);
            break;
        // Ctrl jumps to the end and collapses the selection. Shift moves selectionEnd by one and
        // the caret follows, while the anchor stays. Plain Right collapses a selection to its
        // right end, or else steps the caret by one.
        case kit::key::Right:
            if (ctrl) {
                setCaret(n);
            } else if (shift) {
                selectionEnd = std::min(n, selectionEnd + 1);
                caret = selectionEnd;
                globBlinkCounter = 1;
            } else {
                caret = hasSelection() ? std::max(selectionStart, selectionEnd) : std::min(n, caret + 1);
                selectionStart = selectionEnd = caret;
            }
            // The caret is shown at once after any horizontal move.
            globBlink = true;
            break;
        // Mirrors Right: plain Left on a selection of 4..1 puts the caret at 1.
        case kit::key::Left:
            if (ctrl) {
                setCaret(0);
            } else if (shift) {
                selectionEnd = std::max(0, selectionEnd - 1);
                caret = selectionEnd;
                globBlinkCounter = 1;
            } else {
                caret = hasSelection() ? std::min(selectionStart, selectionEnd) : std::max(0, caret - 1);
                selectionStart = selectionEnd = caret;
            }
            globBlink = true;
            break;
        // Home and End collapse the selection, just as Ctrl+Left and Ctrl+Right do.
        case kit::key::Home:
            setCaret(0);
            break;
        case kit::key::End:
            setCaret(n);
            break;
        default:
            // With Ctrl held only a, c and v act; other Ctrl chords and all non-ASCII characters
            // are swallowed.
            if (ctrl) {
                if (e.code() == 'a')
                    selectAll();
                else if (e.code() == 'c')
                    copySelection();
                else if (e.code() == 'v')
                    pasteText();
            } else if (e.character() > 0 && e.character() < 0x80) {
                // Code points beyond ASCII never reach the byte test: their low byte could pass it.
                insertChar(static_cast<char>(e.character()));
            }
            break;
    }
    dirty = true;
}

// ---- editing ----

void TextArray::textChanged() {
    // The text is remeasured first because updateLayout sizes the box from text.size.
    BW_ASSERT_MAIN_THREAD();
    text.remeasure();
    updateLayout();
}

// Characters rejected by utils::isTextChar are dropped. A selection is deleted first, so typing
// replaces it.
void TextArray::insertChar(char c) {
    BW_ASSERT_MAIN_THREAD();
    if (!utils::isTextChar(c)) return;
    const bool hadSelection = hasSelection();
    deleteSelection();
    // The limit is checked after the delete, so a full field with a selection still takes the
    // character: with 12 of 12 and 3 selected, the text becomes 9 and then 10 characters. A
    // refused character still leaves a deleted selection to lay out.
    if (length() >= options.maxLength) {
        if (hadSelection) updateLayout();
        return;
    }
    caret = std::clamp(caret, 0, length());
    text.text.insert(text.text.begin() + caret, c);
    ++caret;
    // The collapsed selection follows the caret, so that Shift+arrow starts from here.
    selectionStart = selectionEnd = caret;
    textChanged();
}

// With a selection only the selection goes; otherwise the byte before the caret goes.
// deleteSelection only remeasures, so the layout happens here. A caret at 0 changes nothing.
void TextArray::deleteBackward() {
    BW_ASSERT_MAIN_THREAD();
    if (hasSelection()) {
        deleteSelection();
        updateLayout();
        return;
    }
    if (text.text.empty()) return;
    caret = std::min(caret, length());
    if (caret > 0) {
        text.text.erase(static_cast<size_t>(caret - 1), 1);
        --caret;
        selectionStart = selectionEnd = caret;
        textChanged();
    }
}

// Removes the byte at the caret, and the caret stays in place.
void TextArray::deleteForward() {
    BW_ASSERT_MAIN_THREAD();
    if (hasSelection()) {
        deleteSelection();
        updateLayout();
        return;
    }
    if (text.text.empty()) return;
    caret = std::max(caret, 0);
    if (caret < length()) {
        text.text.erase(static_cast<size_t>(caret), 1);
        selectionStart = selectionEnd = caret;
        textChanged();
    }
}

// The bounds are ordered and clamped, so a selection in either direction removes only existing
// bytes: selecting 5..2 in "abcdef" removes "cde" and leaves the caret at 2. Callers lay out
// afterwards.
void TextArray::deleteSelection() {
    BW_ASSERT_MAIN_THREAD();
    if (text.text.empty() || !hasSelection()) return;
    const int lo = std::max(0, std::min(selectionStart, selectionEnd));
    const int hi = std::min(length(), std::max(selectionStart, selectionEnd));
    if (lo < hi) text.text.erase(static_cast<size_t>(lo), static_cast<size_t>(hi - lo));
    text.remeasure();
    caret = selectionStart = selectionEnd = std::min(lo, length());
}

// Copies the selected bytes as they are; the text and the selection stay unchanged.
void TextArray::copySelection() {
    BW_ASSERT_MAIN_THREAD();
    if (!hasSelection()) return;
    const int lo = std::clamp(std::min(selectionStart, selectionEnd), 0, length());
    const int hi = std::clamp(std::max(selectionStart, selectionEnd), 0, length());
    kit::setClipboardText(text.text.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo)));
}

// Pastes at the caret over any selection; past maxLength, characters are dropped from the front of
// the whole text. With a limit of 12, the text "abcdefghij" with the caret at 10 and a paste of
// "12345" gives 15 characters, so 3 are removed, leaving "defghij12345" with the caret at 12.
void TextArray::pasteText() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Pasting text from clipboard.");
    if (!kit::clipboardHasText()) return;
    const std::string pasted = kit::clipboardText();
    KIT_LOG_INFO("Clipboard not empty. Contains: " << pasted);
    deleteSelection();
    caret = std::clamp(caret, 0, length());
    text.text.insert(static_cast<size_t>(caret), pasted);
    caret += static_cast<int>(pasted.size());
    if (length() > options.maxLength) {
        // A negative limit counts as 0, so everything is removed.
        const int removed = length() - static_cast<int>(std::max<int64_t>(0, options.maxLength));
        text.text.erase(0, static_cast<size_t>(removed));
        // The caret stays behind the pasted text.
        caret = std::max(0, caret - removed);
    }
    caret = std::min(caret, length());
    selectionStart = selectionEnd = caret;
    textChanged();
}

// An empty field gets defaultText back before the edit ends, so endEditing can commit it;
// enterCallback runs after editEndCallback.
void TextArray::pressEnter() {
    BW_ASSERT_MAIN_THREAD();
    if (text.text.empty()) text.setText(defaultText);
    endEditing();
    if (enterCallback) enterCallback();
}

}  // namespace bw
