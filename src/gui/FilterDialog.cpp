/*
 * Builds a modal check-list dialog. The constructor lays out the title, the optional name field,
 * the caption and the Cancel and confirm buttons in a fixed main window, and a scrollable list
 * window below them that addItem() fills with one check box per item. Each check box writes
 * straight into its Item's flag, and its listener passes the clicked index and the Shift state to
 * itemClicked(), which applies range ticking over the deque. confirm() reads the flags and the
 * name through getResult(), checks them, hands the result to every receiver and closes. onClose()
 * then marks the dialog for removal from the dialog stack.
 */
#include "gui/FilterDialog.h"

#include "core/Globals.h"
#include "core/KeyShortcut.h"
#include "kit/Events.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/ButtonOptions.h"
#include "ui/CheckBox.h"
#include "ui/ConfirmDialog.h"
#include "ui/Draw.h"
#include "ui/KeyShortcutListener.h"
#include "ui/ScrollableWindow.h"
#include "ui/SimpleText.h"
#include "ui/SimpleWindow.h"
#include "ui/TextArray.h"

#include <algorithm>
#include <utility>

namespace bw {

namespace {

const kit::ColorA BACKGROUND{0.159f, 0.159f, 0.159f, 1};
constexpr float BUTTON_HEIGHT = 20;
constexpr float BUTTON_MARGIN = 20;
// The horizontal space between the Cancel and the confirm button.
constexpr float BUTTON_GAP = 5;

// A panel whose widgets keep the places they were given, in the order they were added.
class Panel : public Content {
public:
    using Content::Content;
    // add keeps each widget at the position it was built with. replace swaps a widget while
    // keeping its place in the list.
    void add(const std::shared_ptr<UiComponent>& component) { components.push_back(component); }
    void replace(const std::shared_ptr<UiComponent>& old, const std::shared_ptr<UiComponent>& component) {
        // Every element equal to old is swapped; an old that is not in the list changes nothing.
        std::replace(components.begin(), components.end(), old, component);
    }
};

Panel& panel(const ContentRef& content) {
    // The static_cast relies on mainContent and listContent both being created as Panel in the
    // constructor.
    return static_cast<Panel&>(*content);
}

bool between(int i, int a, int b) {
    // Inclusive and order-free: between(3, 5, 2) and between(3, 2, 5) are both true.
    return i >= std::min(a, b) && i <= std::max(a, b);
}

// Only the label and the fallback text vary, so the constructor and setNameField() build identical
// fields otherwise.
TextArrayOptions nameFieldOptions(const std::string& label, const std::string& defaultText) {
    return TextArrayOptions()
        .setLabel(label)
        .setSize(150, 22)
        .setMaxLength(FilterDialog::NAME_MAX_LENGTH)
        .setBackgroundColor({0.08f, 0.08f, 0.08f, 1})
        .setTextColor({1, 1, 1, 1})
        .setBorderColor({0, 0, 0, 0})
        .setFocusedBackgroundColor({0.2421f, 0.2421f, 0.2578f, 1})
        .setFocusedBorderColor({0, 0, 0, 0})
        .setFocusedTextColor({1, 1, 1, 1})
        .setDefaultText(defaultText);
}

// Both buttons anchor to the bottom-right corner, with a width fitted to their text.
ButtonOptions buttonOptions(const std::string& text, const kit::ColorA& background) {
    return ButtonOptions()
        .setText(text)
        .setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_BOTTOM)
        .setBackgroundColor(background)
        .setHoverColor({0.44f, 0.44f, 0.44f, 1})
        .setPressedColor({0.66f, 0.66f, 0.66f, 1})
        .setSize({ConfirmDialog::buttonWidth(text), BUTTON_HEIGHT});
}

}  // namespace

FilterDialog::FilterDialog(const Options& opts)
    : Dialog(DialogOptions()
                 .setSize({opts.widthFraction * 100, opts.heightFraction * 100})
                 .setMinSize({opts.minWidth, opts.minHeight})
                 .setCloseButtonOffset({12, 10})),
      options(opts) {
    BW_ASSERT_MAIN_THREAD();
    // rect must be set before the windows are made, because the main window holds a pointer to it
    // and listRect is derived from it.
    updateRect();

    mainWindow = std::make_shared<SimpleWindow>(&rect);
    windows.push_back(mainWindow);
    mainContent = std::make_shared<Panel>(mainWindow->getAreaRectPointer(), mainWindow->getViewRectPointer());
    mainContent->setBackgroundColor(BACKGROUND);
    mainWindow->addContent(mainContent);
    kit::Rect* area = mainWindow->getAreaRectPointer();
    const kit::Rect* view = mainWindow->getViewRectPointer();

    KeyShortcut enter;
    enter.key = kit::key::Return;
    // Return confirms, the same as the confirm button.
    panel(mainContent).add(std::make_shared<KeyShortcutListener>(enter, [this] { confirm(); }));

    SimpleTextOptions white;
    panel(mainContent)
        .add(std::make_shared<SimpleText>(area, view, kit::vec2{MARGIN_LEFT, 15}, &options.title, white));

    // layoutY walks down the dialog. With a name field the caption sits at 86 and the list starts
    // at 116; without one they are at 50 and 80.
    layoutY = 50;
    if (options.showNameField) {
        nameField = std::make_shared<TextArray>(area, view, kit::vec2{MARGIN_LEFT, layoutY},
                                                nameFieldOptions(options.nameLabel, ""));
        panel(mainContent).add(nameField);
        layoutY += 36;
    }
    panel(mainContent)
        .add(std::make_shared<SimpleText>(area, view, kit::vec2{MARGIN_LEFT, layoutY}, &options.caption,
                                          white));
    layoutY += 30;

    const ButtonOptions cancel = buttonOptions("Cancel", BACKGROUND);
    panel(mainContent)
        .add(std::make_shared<Button>(area, view, Button::Callback([this] { close(); }),
                                      kit::vec2{BUTTON_MARGIN, BUTTON_MARGIN}, cancel));
    // Positions are offsets from the right edge, so the confirm button sits left of Cancel.
    // Example: a Cancel 60 wide puts the confirm button at 60 + 20 + 5 = 85.
    const float confirmRight = cancel.size.x + BUTTON_MARGIN + BUTTON_GAP;
    panel(mainContent)
        .add(std::make_shared<Button>(area, view, Button::Callback([this] { confirm(); }),
                                      kit::vec2{confirmRight, BUTTON_MARGIN},
                                      buttonOptions(options.confirmText, {0.22f, 0.22f, 0.22f, 1})));

    // The list fills the space between layoutY below the top and LIST_BOTTOM above the bottom,
    // which leaves room for the buttons.
    listRect = {rect.x1, rect.y1 + layoutY, rect.x2, rect.y2 - LIST_BOTTOM};
    listWindow = std::make_shared<ScrollableWindow>(&listRect);
    listWindow->setWheelVertical();
    listWindow->horizontalBar.disabled = true;
    listWindow->setScrollbarStyle(ScrollbarStyle::dialogList());
    windows.push_back(listWindow);
    listContent = std::make_shared<Panel>(listWindow->getAreaRectPointer(), listWindow->getViewRectPointer());
    listContent->setBackgroundColor(BACKGROUND);
    // The list starts with no height; addItem() appends the rows.
    listContent->setSize({listRect.width(), 0});
    listWindow->addContent(listContent);
}

FilterDialog::~FilterDialog() = default;

void FilterDialog::resize() {
    BW_ASSERT_MAIN_THREAD();
    updateRect();
    // The list is recomputed with the stored layoutY, so it keeps its place below the caption. The
    // content keeps its height and is 12 points narrower than the list.
    listRect = {rect.x1, rect.y1 + layoutY, rect.x2, rect.y2 - LIST_BOTTOM};
    listContent->setSize({listRect.width() - 12, listContent->getSize().y});
    Dialog::resize();
}

void FilterDialog::onOpen() {
    BW_ASSERT_MAIN_THREAD();
    // The user can type the name right away.
    if (nameField) nameField->startEditing();
}

void FilterDialog::onClose() {
    BW_ASSERT_MAIN_THREAD();
    if (nameField) {
        if (nameField->isEditing()) nameField->cancelEdit();
        // A global focus id that still points at this field is cleared, so no focus is left on a
        // widget that is going away.
        if (globFocusedId == nameField->getFocusId()) globFocusedId = -1;
    }
    // Closing takes the dialog off the stack, which is why each dialog is used only once.
    removeFromStack = true;
}

void FilterDialog::addItem(const std::string& label, bool checked) {
    BW_ASSERT_MAIN_THREAD();
    // The index is taken before the push, so it equals the new item's position in items.
    const int index = static_cast<int>(items.size());
    items.push_back({checked, label});
    CheckBoxOptions o;
    o.label = label;
    o.boxAlign = 0;
    o.boxBackgroundColor = {0.08f, 0.08f, 0.08f, 1};
    o.boxPressedColor = {0.442f, 0.442f, 0.458f, 1};
    o.boxHoverColor = {0.2421f, 0.2421f, 0.2578f, 1};
    auto box = std::make_shared<CheckBox>(listWindow->getAreaRectPointer(), listWindow->getViewRectPointer(),
                                          kit::vec2{MARGIN_LEFT, 0}, &items.back().checked, o);
    // itemClicked() uses the bound index to reach the flag the box has just changed.
    box->addListener([this, index](kit::MouseEvent event, bool) { itemClicked(index, event.shift()); });
    checkBoxes.push_back(box);
    listContent->appendComponent(box, ROW_GAP);
    // On a dialog that is already open, the list is refreshed so the new row shows.
    if (isOpen()) listWindow->refreshActiveContent();
}

void FilterDialog::setNameField(const std::string& label, const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    if (!nameField) return;
    options.nameLabel = label;
    // The fallback text is part of a field's options, so the field is made anew in its place.
    auto field =
        std::make_shared<TextArray>(mainWindow->getAreaRectPointer(), mainWindow->getViewRectPointer(),
                                    kit::vec2{MARGIN_LEFT, 50}, nameFieldOptions(label, text));
    field->text.setText(text);
    field->updateLayout();
    panel(mainContent).replace(nameField, field);
    nameField = field;
    // The replaced field has stopped editing, so editing restarts on the new one while the dialog
    // is open.
    if (isOpen()) nameField->startEditing();
}

void FilterDialog::setOnConfirm(Receiver receiver) {
    BW_ASSERT_MAIN_THREAD();
    // An empty receiver is dropped, so every stored receiver can be called.
    if (receiver) receivers.push_back(std::move(receiver));
}

FilterResult FilterDialog::getResult() const {
    BW_ASSERT_MAIN_THREAD();
    FilterResult result;
    for (const Item& item : items) result.selected.push_back(item.checked);
    if (nameField) result.name = nameField->getText();
    return result;
}

void FilterDialog::confirm() {
    BW_ASSERT_MAIN_THREAD();
    // Nothing happens when the dialog is not showing, for example when Return arrives after it has
    // closed.
    if (!showing) return;
    const FilterResult result = getResult();
    // A refused confirmation keeps the name as typed: the user corrects it rather than typing it again.
    if (nameField && result.name.empty()) {
        ConfirmDialog::showMessage(EMPTY_NAME_MESSAGE);
        return;
    }
    // Example: three items all unchecked fail this check.
    if (std::none_of(result.selected.begin(), result.selected.end(), [](bool b) { return b; })) {
        ConfirmDialog::showMessage(NOTHING_SELECTED_MESSAGE);
        return;
    }
    // A receiver may drop the caller's reference; the dialog stays alive until it has closed.
    const auto self = shared_from_this();
    // The loop runs over a copy, so a receiver that calls setOnConfirm() cannot disturb it.
    const std::vector<Receiver> calls = receivers;
    for (const Receiver& receiver : calls) receiver(result);
    close();
}

void FilterDialog::itemClicked(int k, bool shift) {
    BW_ASSERT_MAIN_THREAD();
    const int count = static_cast<int>(items.size());
    if (k < 0 || k >= count) return;
    // Example with items 0 to 5 unchecked. A click on 1 ticks it and makes 1 the anchor with the
    // state ticked. A Shift-click on 4 clears range 1..1 and then ticks 1..4. A Shift-click on 2
    // clears 1..4 and then ticks 1..2, so 3 and 4 end up clear. The flip the box made itself is
    // overwritten by these loops.
    if (shift && anchorIndex != -1) {
        for (int i = 0; i < count; ++i) {
            if (between(i, anchorIndex, lastIndex)) items[i].checked = !anchorChecked;
            if (between(i, anchorIndex, k)) items[i].checked = anchorChecked;
        }
        lastIndex = k;
    } else {
        // A plain click, or a Shift-click with no anchor yet, starts a new range at k and records
        // k's new state.
        anchorIndex = lastIndex = k;
        anchorChecked = items[k].checked;
    }
    KIT_LOG_INFO(k << " checked, shift down: " << (shift ? 1 : 0));
}

}  // namespace bw
