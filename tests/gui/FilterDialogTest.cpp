// The view dialog: Shift-range ticking, the checks before delivery (and that a refused confirmation
// keeps the typed name), Enter, and the paths that deliver nothing.

#include "gui/FilterDialog.h"

#include <gtest/gtest.h>

#include "GuiWidgetFixture.h"
#include "ui/CheckBox.h"
#include "ui/TextArray.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bw {
namespace {

using test::mouseAt;

class FilterDialogTest : public test::GuiWidgetFixture {
protected:
    // Items start unticked and are labelled "Track 0", "Track 1"…; the name field, when present,
    // starts empty; each confirmation appends its result to delivered.
    std::shared_ptr<FilterDialog> make(int items, bool nameField) {
        FilterDialog::Options o;
        o.title = "Create View";
        o.confirmText = "Create View";
        o.caption = "Select tracks:";
        o.showNameField = nameField;
        o.nameLabel = "Name:";
        auto dialog = std::make_shared<FilterDialog>(o);
        for (int i = 0; i < items; ++i) dialog->addItem("Track " + std::to_string(i), false);
        if (nameField) dialog->setNameField("Name:", "");
        dialog->setOnConfirm([this](FilterResult r) { delivered.push_back(std::move(r)); });
        dialog->show();
        return dialog;
    }

    // A click on the item's label, as the user makes it.
    static void click(FilterDialog& dialog, int k, bool shift = false) {
        // The press lands 2 points inside the right edge of the check box bounds, at half height;
        // Shift is added to the left button only when asked, and the release carries no modifiers.
        const kit::Rect b = dialog.getCheckBoxes().at(k)->getBounds();
        kit::MouseEvent e =
            mouseAt(b.x2 - 2, (b.y1 + b.y2) / 2, kit::mod::Left | (shift ? kit::mod::Shift : 0u));
        dialog.mouseDown(e);
        kit::MouseEvent up = mouseAt(b.x2 - 2, (b.y1 + b.y2) / 2);
        dialog.mouseUp(up);
    }

    // One character per item, for example "..xx...." for items 2 and 3 ticked.
    static std::string states(const FilterDialog& dialog) {
        std::string s;
        for (const auto& item : dialog.getItems()) s += item.checked ? 'x' : '.';
        return s;
    }

    // Each character is sent as its own key code and code point, with no modifiers.
    static void type(TextArray& field, const std::string& text) {
        for (char c : text) {
            kit::KeyEvent e(c, static_cast<char32_t>(c), 0);
            field.keyDown(e);
        }
    }

    std::vector<FilterResult> delivered;
};

TEST_F(FilterDialogTest, ShiftClicksTickRangesFromTheAnchorAndUndoThePreviousRange) {
    struct Click {
        int item;
        bool shift;
    };
    struct Case {
        const char* what;
        std::string start;  // the items' states before the clicks, 'x' ticked
        std::vector<Click> clicks;
        std::string expected;
    };
    // Traced for the second case: a click on 2 makes it the anchor and ticks it; Shift on 5 ticks
    // 2 to 5; Shift on 3 undoes 3 to 5 and ticks 2 to 3, giving "..xx....". In the third, the
    // click on 4 unticks it, so Shift on 1 unticks 1 to 4, giving "x.......".
    const Case cases[] = {
        {"range down from a ticked anchor", "........", {{2, false}, {5, true}}, "..xxxx.."},
        {"a shorter second range unticks the rest of the first",
         "........",
         {{2, false}, {5, true}, {3, true}},
         "..xx...."},
        {"an unticking anchor unticks its range, whatever it showed",
         "xx.xx...",
         {{4, false}, {1, true}},
         "x......."},
        {"Shift as the very first click acts as a plain click",
         "........",
         {{3, true}, {5, true}},
         "...xxx.."},
        {"a longer second range replaces the first",
         "........",
         {{1, false}, {4, true}, {6, true}},
         ".xxxxxx."},
        {"a range on the other side of the anchor",
         "........",
         {{4, false}, {6, true}, {2, true}},
         "..xxx..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh dialog stack, so earlier dialogs receive no events.
        Dialog::clearStack();
        auto dialog = make(static_cast<int>(c.start.size()), false);
        for (size_t i = 0; i < c.start.size(); ++i)
            const_cast<bool&>(dialog->getItems()[i].checked) = c.start[i] == 'x';
        for (const Click& k : c.clicks) click(*dialog, k.item, k.shift);
        EXPECT_EQ(states(*dialog), c.expected);
    }
}

TEST_F(FilterDialogTest, RefusedConfirmationsKeepTheTypedNameAndDeliverNothing) {
    auto dialog = make(3, true);
    ASSERT_TRUE(dialog->getNameField()->isEditing());
    // With an empty name and nothing ticked, the empty name is the one reported.
    dialog->confirm();
    EXPECT_EQ(shownMessage(), FilterDialog::EMPTY_NAME_MESSAGE);

    Dialog::clearStack();
    // After the message, the filter dialog is put back alone on the stack before typing into it.
    Dialog::pushToStack(dialog);
    type(*dialog->getNameField(), "Left");
    dialog->confirm();
    // A typed name with nothing ticked is refused by the second check.
    EXPECT_EQ(shownMessage(), FilterDialog::NOTHING_SELECTED_MESSAGE);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(dialog->isOpen());
    // The name the user typed is still there to be confirmed once a track is ticked.
    EXPECT_EQ(dialog->getNameField()->getText(), "Left");

    click(*dialog, 1);
    dialog->confirm();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].name, "Left");
    // The selection has one entry per item, true only for the ticked track 1.
    EXPECT_EQ(delivered[0].selected, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(dialog->isOpen());
}

TEST_F(FilterDialogTest, EnterConfirmsWithTheTypedTextAndANameOfBlanksCounts) {
    auto dialog = make(2, true);
    click(*dialog, 0);
    // Back into the name field, which the click on the list left.
    const kit::Rect box = dialog->getNameField()->getBox();
    kit::MouseEvent into = mouseAt((box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2, kit::mod::Left);
    dialog->mouseDown(into);
    ASSERT_TRUE(dialog->getNameField()->isEditing());
    // Two blanks are not refused as an empty name; the result carries them unchanged.
    type(*dialog->getNameField(), "  ");
    kit::KeyEvent enter(kit::key::Return, U'\r', 0);
    dialog->keyDown(enter);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].name, "  ");

    // Without a name field only the ticks are checked, and the name is always empty.
    delivered.clear();
    auto plain = make(2, false);
    plain->confirm();
    // Without a name field the only check is the ticks, so nothing ticked gives the
    // nothing-selected message.
    EXPECT_EQ(shownMessage(), FilterDialog::NOTHING_SELECTED_MESSAGE);
    click(*plain, 1);
    plain->confirm();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].name, "");
    EXPECT_EQ(delivered[0].selected.size(), 2u);
}

TEST_F(FilterDialogTest, CancelEscapeCloseButtonAndOutsideClickDeliverNothing) {
    const std::vector<std::function<void(FilterDialog&)>> ways = {
        [](FilterDialog& d) {
            // The cancel button is the last button but one of the main content: find it by its text.
            for (const auto& c : d.getMainContent()->getComponents()) {
                const kit::Rect b = c->getBounds();
                // The cancel button is picked by position: right edge between 15 and 25 points
                // left of the dialog's right edge, bottom within 25 points of its bottom.
                if (b.x2 < d.getRect().x2 - 15 && b.x2 > d.getRect().x2 - 25 && b.y2 > d.getRect().y2 - 25) {
                    kit::MouseEvent e = mouseAt((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, kit::mod::Left);
                    d.mouseDown(e);
                    return;
                }
            }
            // FAIL returns only from this lambda; the loop still checks the dialog afterwards.
            FAIL() << "no cancel button";
        },
        [](FilterDialog& d) {
            kit::KeyEvent esc(kit::key::Escape, 27, 0);
            d.keyDown(esc);
        },
        [](FilterDialog& d) {
            const kit::Rect b = d.getCloseButton().getBounds();
            kit::MouseEvent e = mouseAt((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, kit::mod::Left);
            d.mouseDown(e);
        },
        [](FilterDialog& d) {
            // A press at (2, 2) counts as a click outside the dialog.
            kit::MouseEvent e = mouseAt(2, 2, kit::mod::Left);
            d.mouseDown(e);
        },
    };
    // Each way gets a new dialog with a tick and a typed name, so a way that confirmed would
    // deliver something and fail the check.
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        auto dialog = make(2, true);
        click(*dialog, 0);
        type(*dialog->getNameField(), "Kept");
        ways[i](*dialog);
        EXPECT_FALSE(dialog->isOpen());
        EXPECT_TRUE(Dialog::getStack().empty());
        EXPECT_TRUE(delivered.empty());
    }
}

}  // namespace
}  // namespace bw
