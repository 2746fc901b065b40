/*
 * Builds and runs the confirmation dialog. The constructor makes one window whose Panel holds a
 * text bound to shownMessage, and the add functions put buttons, a number field and a Return
 * listener on that same panel. fitToContent wraps the message for the current window width and
 * sets minSize from the text and the buttons' running width. resize repeats that, so the text,
 * which reads shownMessage through its pointer, is rewrapped when the window changes. Every button
 * and Return action goes through closeAndRun, which closes the dialog before it calls the caller's
 * callback; number actions then pass through closeAndRunNumber.
 */
#include "ui/ConfirmDialog.h"

#include "core/Globals.h"
#include "kit/Events.h"
#include "kit/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/ButtonOptions.h"
#include "ui/Draw.h"
#include "ui/KeyShortcutListener.h"
#include "ui/SimpleText.h"
#include "ui/SimpleWindow.h"
#include "utils/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace bw {

namespace {

constexpr float BUTTON_FONT_SIZE = 13;
const kit::ColorA BACKGROUND{0.159f, 0.159f, 0.159f, 1};
constexpr kit::vec2 MIN_SIZE{300, 150};
// A message line longer than this is wrapped at blanks: long lines read badly.
constexpr float MAX_LINE_WIDTH = 600;
// Kept free between the dialog and the program window's edges when a message is wrapped to fit.
constexpr float WINDOW_MARGIN = 20;
constexpr float BUTTON_HEIGHT = 20;
// From the buttons to the dialog's right and bottom edges, and between two buttons.
constexpr float BUTTON_EDGE = 20;
constexpr float BUTTON_GAP = 5;
// Free between the message's last line and the buttons.
constexpr float TEXT_TO_BUTTONS = 15;

// The message with every line wider than `width` wrapped at blanks; its own line breaks, empty lines
// included, stay.
std::string wrapLines(const std::string& message, float width) {
    std::string wrapped;
    size_t at = 0;
    // The loop runs while at <= size, so a final newline still yields its empty last line. For
    // "ab\ncd" the lines are "ab" (at moves to 3) and "cd" (at moves to 6, ending the loop);
    // "ab\n" gives "ab" and then "", which keeps the trailing break. An empty message gives one
    // empty line and returns "".
    while (at <= message.size()) {
        // find gives npos for the last line, and min clamps that to the end of the message.
        const size_t end = std::min(message.find('\n', at), message.size());
        const std::string line = message.substr(at, end - at);
        // Each line but the first is preceded by the break that ended the line before it, so the
        // message's own breaks are all kept.
        if (at > 0) wrapped += '\n';
        if (Draw::measureText(line, SimpleText::FONT_SIZE).x <= width) {
            wrapped += line;
        } else {
            const std::vector<std::string> pieces =
                utils::wrapTextToWidth(line, width, SimpleText::FONT_SIZE);
            // The pieces of one wrapped line are joined with breaks; a line that yields no pieces
            // adds nothing.
            for (size_t i = 0; i < pieces.size(); ++i) wrapped += (i ? "\n" : "") + pieces[i];
        }
        at = end + 1;
    }
    return wrapped;
}

// The dialog's panel: widgets keep the places they were given, in the order they were added.
class Panel : public Content {
public:
    using Content::Content;
    // add appends without any layout, so a component keeps the offset it was made with and is
    // drawn, updated and sent events in the order it was added.
    void add(const std::shared_ptr<UiComponent>& component) { components.push_back(component); }
};

void addTo(const ContentRef& content, const std::shared_ptr<UiComponent>& component) {
    // The cast holds because the constructor makes content a Panel; addTo must not be given any
    // other content.
    static_cast<Panel&>(*content).add(component);
}

}  // namespace

ConfirmDialog::ConfirmDialog(const std::string& message, const DialogOptions& options)
    : Dialog(options), message(message) {
    BW_ASSERT_MAIN_THREAD();
    sizeFraction = {0, 0};
    // This runs before any button exists, so the first size counts the message alone; buttons are
    // counted only when resize calls fitToContent again.
    fitToContent();

    auto window = std::make_shared<SimpleWindow>(&rect);
    windows.push_back(window);
    content = std::make_shared<Panel>(window->getAreaRectPointer(), window->getViewRectPointer());
    content->setBackgroundColor(BACKGROUND);
    window->addContent(content);

    SimpleTextOptions textOptions;
    textOptions.color = {1, 1, 1};
    textOptions.alpha = 1;
    textOptions.horizontalAlign = ALIGN_LEFT;
    textOptions.verticalAlign = ALIGN_TOP;
    // The text reads shownMessage through a pointer, so each rewrap in fitToContent is what it
    // draws, margin points in from the top-left corner.
    addTo(content,
          std::make_shared<SimpleText>(&rect, &rect, kit::vec2{margin, margin}, &shownMessage, textOptions));
}

void ConfirmDialog::fitToContent() {
    const kit::ivec2 window = appWindowSize();
    // room is the window width less twice the window margin, never below 300, less the dialog's
    // own margins. A 1000-point window gives 960 - 60 = 900 and a wrap width of min(600, 900) =
    // 600; a 200-point window gives 300 - 60 = 240.
    const float room = std::max(MIN_SIZE.x, static_cast<float>(window.x) - 2 * WINDOW_MARGIN) - 2 * margin;
    shownMessage = wrapLines(message, std::min(MAX_LINE_WIDTH, room));
    // An empty message, as askNumber uses, takes no room.
    const kit::vec2 text = shownMessage.empty()
                               ? kit::vec2{0, 0}
                               : Draw::measureMultilineText(shownMessage, SimpleText::FONT_SIZE);
    // The buttons' row keeps the message's margin on its left.
    const float buttons = buttonsWidth > 0 ? BUTTON_EDGE + buttonsWidth - BUTTON_GAP + margin : 0;
    // buttonsWidth carries one trailing gap, which the row width takes off: buttons of 60 and 80
    // give buttonsWidth 150 and a row of 20 + 150 - 5 + 30 = 195.
    const float width = std::max({MIN_SIZE.x, text.x + 2 * margin, buttons});
    // The height stacks the margin, the text, the 15-point gap, the 20-point button and the
    // 20-point edge. With no text that is 85, so the 150 minimum wins.
    const float height =
        std::max(MIN_SIZE.y, margin + text.y + TEXT_TO_BUTTONS + BUTTON_HEIGHT + BUTTON_EDGE);
    minSize = {std::ceil(width), std::ceil(height)};
    updateRect();
}

void ConfirmDialog::resize() {
    // fitToContent runs first so that Dialog::resize works from the minSize and the wrapped
    // message just computed.
    fitToContent();
    Dialog::resize();
}

float ConfirmDialog::buttonWidth(const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    // The 20 points pad the label: a label measuring 25 gives 45, which is raised to 60.
    return std::max(Draw::measureText(text, BUTTON_FONT_SIZE).x + 20, 60.0f);
}

ButtonOptions ConfirmDialog::makeButtonOptions(const std::string& text, float width, int style) {
    BW_ASSERT_MAIN_THREAD();
    ButtonOptions options = ButtonOptions()
                                .setVerticalAlign(ALIGN_BOTTOM)
                                .setHorizontalAlign(ALIGN_RIGHT)
                                .setText(text)
                                .setBackgroundColor({0.22f, 0.22f, 0.22f, 1})
                                .setHoverColor({0.44f, 0.44f, 0.44f, 1})
                                .setPressedColor({0.66f, 0.66f, 0.66f, 1})
                                .setSize({width, 20});
    if (style == DIALOG_BUTTON_CANCEL) options.setBackgroundColor(BACKGROUND);
    return options;
}

void ConfirmDialog::addButton(const std::string& text, int style, Callback callback) {
    BW_ASSERT_MAIN_THREAD();
    const float width = buttonWidth(text);
    // Buttons align to the bottom-right, so x counts from the right edge. The first button sits 20
    // points in, the next at 20 + w1 + 5, and so on leftwards.
    const kit::vec2 offset{BUTTON_EDGE + buttonsWidth, BUTTON_EDGE};
    // The action captures the dialog itself; a button inside the dialog's own panel holds it.
    auto action = [this, callback = std::move(callback)] { closeAndRun(callback); };
    addTo(content, std::make_shared<Button>(&rect, &rect, Button::Callback(std::move(action)), offset,
                                            makeButtonOptions(text, width, style)));
    // Only the running width changes here; the dialog grows to fit the row at the next resize.
    buttonsWidth += width + BUTTON_GAP;
}

void ConfirmDialog::addNumberButton(const std::string& text, int style, NumberCallback callback) {
    BW_ASSERT_MAIN_THREAD();
    // The number callback is wrapped twice: addButton and setEnterAction each put closeAndRun
    // around this action. A press therefore closes the dialog first, and only then does
    // closeAndRunNumber read the field.
    Callback action = [this, callback = std::move(callback)] { closeAndRunNumber(callback); };
    addButton(text, style, action);
    setEnterAction(action);
}

void ConfirmDialog::addCancelButton(const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    // An empty callback makes closeAndRun close the dialog without calling anything.
    addButton(text, DIALOG_BUTTON_CANCEL, {});
}

void ConfirmDialog::addNumberField(const std::string& label) {
    BW_ASSERT_MAIN_THREAD();
    const TextArrayOptions options = TextArrayOptions()
                                         .setLabel(label)
                                         .setSize(60, 16)
                                         .setHorizontalAlign(ALIGN_CENTER)
                                         .setVerticalAlign(ALIGN_MIDDLE)
                                         .setTextAlign(1)
                                         .setMaxLength(8)
                                         .setBackgroundColor({0.2421f, 0.2421f, 0.2578f, 1})
                                         .setFocusedBackgroundColor({0, 0, 0, 1});
    // The field edits numberValue directly, so closeAndRunNumber reads the typed value from there
    // once the edit has ended. It is aligned centre-middle, and its y offset of -16 lifts it above
    // the middle.
    numberField = std::make_shared<TextArrayNumeric<int>>(&rect, &rect, kit::vec2{0, -16}, &numberValue, 10,
                                                          250, options);
    addTo(content, numberField);
}

void ConfirmDialog::setEnterAction(Callback callback) {
    BW_ASSERT_MAIN_THREAD();
    KeyShortcut enter;
    enter.modifiers = MOD_NONE;
    enter.key = kit::key::Return;
    enter.byChar = 0;
    // The listener is a panel component, so it receives Return through the content's keyDown
    // forwarding, in the order it was added.
    addTo(content, std::make_shared<KeyShortcutListener>(
                       enter, [this, callback = std::move(callback)] { closeAndRun(callback); }));
}

void ConfirmDialog::onClose() {
    BW_ASSERT_MAIN_THREAD();
    // This only marks the dialog; removing it is left to whoever reads removeFromStack.
    removeFromStack = true;
}

void ConfirmDialog::closeAndRun(const Callback& callback) {
    BW_ASSERT_MAIN_THREAD();
    // The callback may drop the last other reference (a getStack after the close); the dialog and
    // with it the callback stay alive until it returns.
    const auto self = weak_from_this().lock();
    // A second action in the same event after the close would run a second callback.
    if (!showing) return;
    // Closing before the callback means that a callback which opens another dialog does so with
    // this one already closed.
    close();
    // A button made without a callback only closes.
    if (callback) callback();
}

void ConfirmDialog::closeAndRunNumber(const NumberCallback& callback) {
    BW_ASSERT_MAIN_THREAD();
    // Reached from closeAndRun, so the dialog is already closed and kept alive.
    // A value typed but not yet committed counts: ending the edit writes it.
    if (numberField && numberField->isEditing()) numberField->endEditing();
    globFocusedId = -1;
    // numberValue holds the committed edit here, or the initial value if nothing was typed.
    if (callback) callback(numberValue);
}

std::shared_ptr<ConfirmDialog> ConfirmDialog::showMessage(const std::string& message) {
    BW_ASSERT_MAIN_THREAD();
    auto dialog = std::make_shared<ConfirmDialog>(message);
    // The Ok and Return actions are empty functions, so they only close the dialog.
    dialog->addButton("Ok", DIALOG_BUTTON_NORMAL, [] {});
    dialog->setEnterAction([] {});
    dialog->show();
    return dialog;
}

std::shared_ptr<ConfirmDialog> ConfirmDialog::showBlockingMessage(const std::string& message) {
    BW_ASSERT_MAIN_THREAD();
    auto dialog = std::make_shared<ConfirmDialog>(message);
    dialog->addButton("Ok", DIALOG_BUTTON_NORMAL, [] {});
    dialog->setEnterAction([] {});
    // With the close button hidden and outside presses ignored, Ok and Return remain as ways to
    // close the dialog.
    dialog->setCloseButtonShown(false);
    dialog->setCloseOnOutsideClick(false);
    dialog->show();
    return dialog;
}

std::shared_ptr<ConfirmDialog> ConfirmDialog::confirm(const std::string& message,
                                                      const std::string& confirmText, Callback onConfirm) {
    BW_ASSERT_MAIN_THREAD();
    return confirm(message, confirmText, std::move(onConfirm), [] {});
}

std::shared_ptr<ConfirmDialog> ConfirmDialog::confirm(const std::string& message,
                                                      const std::string& confirmText, Callback onConfirm,
                                                      Callback onCancel) {
    BW_ASSERT_MAIN_THREAD();
    auto dialog = std::make_shared<ConfirmDialog>(message);
    // Cancel is added first, so it takes the rightmost place, with the confirm button to its left.
    dialog->addButton("Cancel", DIALOG_BUTTON_CANCEL, std::move(onCancel));
    // onConfirm is copied into the button before it is moved into the Return action; swapping
    // these two lines would hand the button a moved-from callback.
    dialog->addButton(confirmText, DIALOG_BUTTON_NORMAL, onConfirm);
    dialog->setEnterAction(std::move(onConfirm));
    dialog->setCloseButtonShown(false);
    dialog->show();
    return dialog;
}

std::shared_ptr<ConfirmDialog> ConfirmDialog::askNumber(const std::string& message,
                                                        const std::string& confirmText,
                                                        NumberCallback onNumber, int initialValue) {
    BW_ASSERT_MAIN_THREAD();
    // The message goes to the field's label, so the dialog's text is empty and fitToContent sizes
    // the dialog for the buttons and margins only.
    auto dialog = std::make_shared<ConfirmDialog>("");
    dialog->numberValue = initialValue;
    dialog->addNumberField(message);
    dialog->addCancelButton("Cancel");
    // addNumberButton also sets the Return action, so askNumber needs no setEnterAction call.
    dialog->addNumberButton(confirmText, DIALOG_BUTTON_NORMAL, std::move(onNumber));
    dialog->setCloseButtonShown(false);
    dialog->show();
    return dialog;
}

}  // namespace bw
