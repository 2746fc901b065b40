#pragma once
// The modal dialog in which the user picks items (track groups) from a check list and, optionally,
// names the pick: the status bar opens it to create, edit and duplicate track views, the project
// import to choose which tracks to take over. It knows nothing of tracks or views: its caller adds
// labelled items and receives a FilterResult with the name and one flag per item.
//
// The check list has Shift-range ticking: a plain click on an item sets the anchor; a Shift-click
// first gives the previous Shift range the opposite of the anchor's state, then gives every item
// between the anchor and the clicked item the anchor's state.
//
// Confirming (the confirm button or Enter) refuses an empty name (with a name field) or a pick of
// nothing with a message on top; the dialog then stays open with the typed name and the ticks as they
// were. Cancel, Escape, the close button and a click outside deliver nothing. A dialog is used once:
// closing it takes it off the dialog stack.
//
// Made with make_shared (the dialog stack holds it). Main thread only, with the GL context current.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Content.h"
#include "ui/Dialog.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class CheckBox;
class ScrollableWindow;
class SimpleWindow;
class TextArray;

struct FilterResult {
    std::string name;            // the name field's text; empty without a name field
    std::vector<bool> selected;  // one flag per item, in the order the items were added
};

class FilterDialog : public Dialog {
public:
    struct Options {
        float widthFraction = 0;  // of the application window's width
        float heightFraction = 0.5f;
        float minWidth = 340;   // points
        float minHeight = 500;  // points
        std::string title = "Title";
        std::string caption = "Select tracks";
        std::string confirmText = "Confirm";
        bool showNameField = false;
        std::string nameLabel;
    };
    struct Item {
        bool checked = false;
        std::string label;
    };
    using Receiver = std::function<void(FilterResult)>;

    static constexpr float MARGIN_LEFT = 30;
    static constexpr float LIST_BOTTOM = 65;  // points between the list and the dialog's bottom edge
    static constexpr float ROW_GAP = 10;
    static constexpr int NAME_MAX_LENGTH = 25;
    static constexpr const char* EMPTY_NAME_MESSAGE = "Name is empty\n\nPlease provide a filter name.";
    static constexpr const char* NOTHING_SELECTED_MESSAGE =
        "Nothing selected\n\nPlease select at least one track.";

    explicit FilterDialog(const Options& options);
    ~FilterDialog() override;

    void resize() override;
    void onOpen() override;
    void onClose() override;

    // Appends an item (numbered from 0 in the order of adding) and its check box.
    void addItem(const std::string& label, bool checked);
    // Gives the name field its label and sets its text (and the text an emptied field falls back
    // to). Only on dialogs with a name field.
    void setNameField(const std::string& label, const std::string& text);
    // Adds a receiver; all are called in order, each with its own copy, on a successful confirmation.
    void setOnConfirm(Receiver receiver);
    // Validates and delivers the result, then closes; on a failed check shows why and stays open.
    void confirm();
    FilterResult getResult() const;

    // What a click on item k does after it flipped the item (shift: the Shift key was held).
    void itemClicked(int k, bool shift);

    const Options& getOptions() const { return BW_ON_MAIN_THREAD(options); }
    const std::deque<Item>& getItems() const { return BW_ON_MAIN_THREAD(items); }
    const std::vector<std::shared_ptr<CheckBox>>& getCheckBoxes() const {
        return BW_ON_MAIN_THREAD(checkBoxes);
    }
    const std::shared_ptr<TextArray>& getNameField() const { return BW_ON_MAIN_THREAD(nameField); }
    const ContentRef& getMainContent() const { return BW_ON_MAIN_THREAD(mainContent); }
    const kit::Rect& getListRect() const { return BW_ON_MAIN_THREAD(listRect); }
    float getLayoutY() const { return BW_ON_MAIN_THREAD(layoutY); }
    int getAnchorIndex() const { return BW_ON_MAIN_THREAD(anchorIndex); }

private:
    Options options;
    float layoutY = 50;
    kit::Rect listRect;
    std::shared_ptr<SimpleWindow> mainWindow;
    std::shared_ptr<ScrollableWindow> listWindow;
    ContentRef mainContent;
    ContentRef listContent;
    std::shared_ptr<TextArray> nameField;
    std::vector<Receiver> receivers;
    // A deque keeps every item where it is while more are added: the check boxes hold pointers to
    // their flags.
    std::deque<Item> items;
    std::vector<std::shared_ptr<CheckBox>> checkBoxes;
    int anchorIndex = -1;
    int lastIndex = -1;
    bool anchorChecked = false;
};

}  // namespace bw
