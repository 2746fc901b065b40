#pragma once
// The small modal dialog through which the program tells the user something or asks a question:
// the message in the top-left corner, buttons laid out from the bottom-right corner leftwards,
// optionally a number field, and an action for Return. It is 300 x 150 points, centred in the
// application window, unless its message or its buttons need more: then it grows to hold them whole.
// A message line wider than 600 points, or than the window leaves, is wrapped at blanks; the
// message's own line breaks stay, and a button's label is never wrapped.
//
// A confirmation dialog is made for one question: it is shown once, and when it closes by any path
// (a button, Return, Escape, the close button, a press outside) it asks to leave the dialog stack.
// A button's or Return's action closes the dialog first and then runs the caller's callback, so a
// callback runs at most once and never while the dialog is still open; Escape and a press outside
// close it without running anything. The static functions build, fill and show the usual kinds and
// return at once: nothing waits for the answer.
//
// Main thread only, with the GL context current (the dialog's window renders through a buffer).

#include "kit/ThreadCheck.h"
#include "ui/Content.h"
#include "ui/Dialog.h"
#include "ui/TextArrayNumeric.h"

#include <functional>
#include <memory>
#include <string>

namespace bw {

struct ButtonOptions;

// The look of a dialog button.
inline constexpr int DIALOG_BUTTON_NORMAL = 0;
// Drawn in the dialog's background colour, so that it shows only under the pointer.
inline constexpr int DIALOG_BUTTON_CANCEL = 1;

class ConfirmDialog : public Dialog {
public:
    using Callback = std::function<void()>;
    using NumberCallback = std::function<void(int)>;

    // The options place the close button; size and minimum are replaced by the size the message and
    // buttons need, at least 300 x 150.
    explicit ConfirmDialog(const std::string& message, const DialogOptions& options = {});

    // ---- filling, before show ----
    // Adds a button left of those added before; a press closes the dialog, then runs the callback.
    void addButton(const std::string& text, int style, Callback callback);
    // As addButton, but the callback gets the number field's value; Return does the same.
    void addNumberButton(const std::string& text, int style, NumberCallback callback);
    // A button of the cancel style that only closes the dialog.
    void addCancelButton(const std::string& text);
    // A field for an integer from 10 to 250, centred 16 points above the middle, bound to the
    // dialog's number value.
    void addNumberField(const std::string& label);
    // Return (without modifiers) closes the dialog, then runs the callback. A focused number field
    // takes Return first, so then the action needs a second Return.
    void setEnterAction(Callback callback);
    // The look of a dialog button of the given width and style.
    static ButtonOptions makeButtonOptions(const std::string& text, float width, int style);
    // The width of a button for the text: 20 points wider than the text, at least 60.
    static float buttonWidth(const std::string& text);

    // ---- the usual kinds; each shows one dialog and returns it at once ----
    // "Ok" closes; so do Return, the close button and a press outside.
    static std::shared_ptr<ConfirmDialog> showMessage(const std::string& message);
    // As showMessage, without the close button, and a press outside does nothing.
    static std::shared_ptr<ConfirmDialog> showBlockingMessage(const std::string& message);
    // The confirm button (and Return) closes and runs onConfirm; "Cancel" only closes.
    static std::shared_ptr<ConfirmDialog> confirm(const std::string& message, const std::string& confirmText,
                                                  Callback onConfirm);
    // As above; "Cancel" closes and runs onCancel. Escape and a press outside run neither.
    static std::shared_ptr<ConfirmDialog> confirm(const std::string& message, const std::string& confirmText,
                                                  Callback onConfirm, Callback onCancel);
    // A number field labelled with the message, starting at the initial value; the confirm button
    // (and Return) closes and runs onNumber with the value; "Cancel" only closes.
    static std::shared_ptr<ConfirmDialog> askNumber(const std::string& message,
                                                    const std::string& confirmText, NumberCallback onNumber,
                                                    int initialValue);

    // Every path that closes the dialog ends here: it leaves the stack at the next getStack.
    void onClose() override;
    // Sizes the dialog to its message and buttons for the current window, then lays it out.
    void resize() override;

    const std::string& getMessage() const { return BW_ON_MAIN_THREAD(message); }
    // The message as drawn: wrapped where a line is too wide.
    const std::string& getShownMessage() const { return BW_ON_MAIN_THREAD(shownMessage); }
    int getNumberValue() const { return BW_ON_MAIN_THREAD(numberValue); }
    float getButtonsWidth() const { return BW_ON_MAIN_THREAD(buttonsWidth); }
    const ContentRef& getContent() const { return BW_ON_MAIN_THREAD(content); }
    const std::shared_ptr<TextArrayNumeric<int>>& getNumberField() const {
        return BW_ON_MAIN_THREAD(numberField);
    }

private:
    // Sizes the rect to hold the message (wrapped where needed) and the buttons added so far.
    void fitToContent();
    // Closes, then runs the callback, keeping the dialog alive until the callback has returned.
    void closeAndRun(const Callback& callback);
    // Closes, ends an edit of the number field (so a typed value counts) and passes the value on.
    void closeAndRunNumber(const NumberCallback& callback);

    float margin = 30;
    ContentRef content;
    float buttonsWidth = 0;
    std::string message;
    std::string shownMessage;  // the message wrapped to the dialog, drawn by its text
    int numberValue = 42;
    std::shared_ptr<TextArrayNumeric<int>> numberField;
};

}  // namespace bw
