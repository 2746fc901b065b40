#pragma once
// The toolkit's one-line editable text field: an optional label on the left, a box holding the text,
// an optional unit right of the box. While it is being edited the field owns the keyboard: it keeps a
// caret, a selection and the text as it was when editing began (Escape restores it), and reports the
// end of an edit through two callbacks. The numeric, time and colour-channel fields derive from it.
//
// The field changes nothing outside itself except globFocusedId (the keyboard owner), globCursorId
// (the text pointer over its box), the caret blink values and, through the callbacks and its
// subclasses, its owner's values.
//
// Main thread only: built, updated, drawn and fed events on the user-interface thread.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Focusable.h"
#include "ui/TextLabel.h"
#include "ui/UiComponent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bw {

class FocusGroup;

// Options of a text field, filled through chained setters and copied into the field when it is
// built, so later changes to the record do not reach the field (the focus group is shared).
class TextArrayOptions {
public:
    TextArrayOptions();

    TextArrayOptions& setLabel(const std::string& s);
    TextArrayOptions& setMaxLength(int n);
    TextArrayOptions& setBackgroundColor(const kit::ColorA& c);
    TextArrayOptions& setBorderColor(const kit::ColorA& c);
    TextArrayOptions& setTextColor(const kit::ColorA& c);
    TextArrayOptions& setFocusedBackgroundColor(const kit::ColorA& c);
    TextArrayOptions& setFocusedBorderColor(const kit::ColorA& c);
    TextArrayOptions& setFocusedTextColor(const kit::ColorA& c);
    TextArrayOptions& setDisabledBackgroundColor(const kit::ColorA& c);
    TextArrayOptions& setDisabledBorderColor(const kit::ColorA& c);
    TextArrayOptions& setDisabledTextColor(const kit::ColorA& c);
    TextArrayOptions& setDisabledLabelColor(const kit::ColorA& c);
    TextArrayOptions& setLabelColor(const kit::ColorA& c);
    TextArrayOptions& setSelectionColor(const kit::ColorA& c);
    TextArrayOptions& setLabelGap(float gap);
    TextArrayOptions& setUnit(const std::string& s);
    TextArrayOptions& setTooltip(const std::string& s);
    TextArrayOptions& setSize(float width, float height);
    TextArrayOptions& setHorizontalAlign(int align);
    TextArrayOptions& setVerticalAlign(int align);
    TextArrayOptions& setTextAlign(int align);
    TextArrayOptions& setDefaultText(const std::string& s);
    // Also makes the field show this text while it is disabled.
    TextArrayOptions& setDisabledText(const std::string& s);
    // 10^n (1 for n <= 0): typed values of numeric fields are rounded to multiples of 1 / that.
    TextArrayOptions& setInputPrecision(int n);
    // 10^n (1 for n <= 0) for shown values; resets the input precision to 0 (none), so a caller that
    // wants both sets the input precision afterwards.
    TextArrayOptions& setDisplayPrecision(int n);
    TextArrayOptions& setFocusGroup(std::shared_ptr<FocusGroup> group);

    std::string label;
    int64_t maxLength = 12;  // most characters that typing and pasting may produce
    kit::ColorA backgroundColor{0.08f, 0.08f, 0.08f, 1};
    kit::ColorA borderColor{0.2421f, 0.2421f, 0.2578f, 1};
    kit::ColorA textColor{1, 1, 1, 1};
    kit::ColorA focusedBackgroundColor{0.08f, 0.08f, 0.08f, 1};
    kit::ColorA focusedBorderColor{0.2421f, 0.2421f, 0.2578f, 1};
    kit::ColorA focusedTextColor{1, 1, 1, 1};
    kit::ColorA disabledBackgroundColor{0.08f, 0.08f, 0.08f, 1};
    kit::ColorA disabledBorderColor{0.159f, 0.159f, 0.159f, 1};
    kit::ColorA disabledTextColor{0.442f, 0.442f, 0.458f, 1};
    kit::ColorA disabledLabelColor{0.442f, 0.442f, 0.458f, 1};
    kit::ColorA labelColor{1, 1, 1, 1};
    kit::ColorA selectionColor{0, 0.4765f, 0.7968f, 1};
    // The selected characters, drawn over selectionColor: white reads on it whatever the field's own
    // text colour (a magenta or blue time would vanish on the blue).
    kit::ColorA selectedTextColor{1, 1, 1, 1};
    float labelGap = 10;  // points between the label and the box
    std::string unit;     // drawn 5 points right of the box
    std::string tooltip;
    kit::vec2 size{200, 30};  // the box; its width grows with the text
    int horizontalAlign = 0;
    int verticalAlign = 0;
    int textAlign = 0;        // 0 left, 1 right, 2 centre
    std::string defaultText;  // put back when Return is pressed on an empty field
    std::string disabledText;
    bool useDisabledText = false;
    int inputPrecision = 0;    // a power of ten; 0 = no rounding
    int displayPrecision = 0;  // a power of ten; 0 = no rounding
    std::shared_ptr<FocusGroup> focusGroup;
};

class TextArray : public UiComponent, public Focusable {
public:
    // An empty field with default options and no parent; owners that hold a field by value call
    // applyOptions later.
    TextArray();
    TextArray(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
              const TextArrayOptions& options);

    void applyOptions(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                      const TextArrayOptions& options);
    // Sizes the box to the text (never narrower than the configured width) and places the text.
    // Call it after changing the text from outside (text.setText).
    void updateLayout();
    // An empty label still leaves the label gap in front of the box.
    void setLabel(const std::string& label);
    std::string getText() const { return BW_ON_MAIN_THREAD(text.text); }
    void setEnterCallback(std::function<void()> callback);

    void startEditing();
    void selectAll();
    // Leaves editing and puts the text from before the edit back; no commit, no callback.
    void cancelEdit();
    // Leaves editing: commits a changed text, then runs editEndCallback whether or not it changed.
    void endEditing();
    void setCaret(int i);
    void placeBox();
    void resetEditState();

    void update() override;
    void draw() override;
    void resize() override { BW_ON_MAIN_THREAD(updateLayout()); }
    void mouseMove(kit::MouseEvent& e) override;
    void mouseDrag(kit::MouseEvent& e) override;
    void mouseDown(kit::MouseEvent& e) override;
    void mouseDoubleClick(kit::MouseEvent& e) override;
    void keyDown(kit::KeyEvent& e) override;

    // Places the text inside the box.
    void placeText();
    // The width centred text is placed by; a field whose digits should stand still while they change
    // gives a fixed width here.
    virtual float centringWidth(float shownWidth) const { return BW_ON_MAIN_THREAD(shownWidth); }
    // Up and Down (with Shift for the larger step); nothing in a plain text field.
    virtual void increment(bool shift);
    virtual void decrement(bool shift);
    // Runs when an edit ends with a changed text.
    virtual void commitValue();
    // Every update of a visible field: bound fields follow their value here.
    virtual void refresh();

    // A focus group moves the keyboard here: editing with the whole text selected, caret at the end.
    void focus() override;
    void blur() override { BW_ON_MAIN_THREAD(endEditing()); }

    // The width of a text as the caret sees it: spaces count as "!".
    static kit::vec2 measureEditText(const std::string& s);
    // The caret's x for index i.
    float caretX(int i) const;
    // The index whose caret position is nearest x; ties go to the smaller index.
    int indexAtX(float x) const;
    // The box in absolute points.
    kit::Rect getBox() const { return BW_ON_MAIN_THREAD(boxRect.offset(boxPosition)); }

    bool isEditing() const { return BW_ON_MAIN_THREAD(editing); }
    int getCaret() const { return BW_ON_MAIN_THREAD(caret); }
    int getSelectionStart() const { return BW_ON_MAIN_THREAD(selectionStart); }
    int getSelectionEnd() const { return BW_ON_MAIN_THREAD(selectionEnd); }
    kit::vec2 getTextPosition() const { return BW_ON_MAIN_THREAD(textPosition); }
    const TextArrayOptions& getOptions() const { return BW_ON_MAIN_THREAD(options); }

    // Runs at every end of editing; owners assign it directly.
    std::function<void()> editEndCallback;
    // The field's text; owners may set it from outside and then call updateLayout.
    TextLabel text;

protected:
    // Whether the text's baseline lands on a whole point (fields whose digits must stay sharp).
    bool roundBaseline = false;
    void insertChar(char c);
    void deleteBackward();
    void deleteForward();
    // The text with its selected part in the selected-text colour.
    void drawSelectedText(const kit::ColorA& textColor);
    void deleteSelection();
    void copySelection();
    void pasteText();
    void pressEnter();
    bool hasSelection() const { return BW_ON_MAIN_THREAD(selectionStart != selectionEnd); }
    int length() const { return BW_ON_MAIN_THREAD(static_cast<int>(text.text.size())); }
    // Re-measures the text after an in-place edit and lays the field out again.
    void textChanged();
    // The size of "0" at the field's font size, measured once.
    static kit::vec2 zeroSize();

    TextArrayOptions options;
    std::function<void()> enterCallback;
    std::string textBeforeEdit;
    float labelSpace = 0;
    kit::vec2 boxSize{200, 30};
    kit::vec2 boxPosition{0, 0};
    kit::vec2 textPosition{0, 0};
    kit::Rect boxRect;
    int textAlign = 0;
    int caret = 0;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool cursorShown = false;
    bool editing = false;
    std::string defaultText;
    int* boundInt = nullptr;  // the time field's value
    int boundIntShown = 0;
    bool blinkSeen = false;
    bool changed = false;  // set by the base commit
};

}  // namespace bw
