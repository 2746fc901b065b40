/*
 * Tests a combobox bound to a caller's variable. Its field text follows the bound value when
 * update runs. Options map values to text, and the first text given for a value is the one kept.
 * Releasing the pointer on a list item writes that item's value to the variable and closes the
 * list.
 */
#include "support/ComboboxFixture.h"

#include "ui/Combobox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

struct ComboboxTest : ComboboxFixture {
    // Picks a choice in the open list with a pointer release at p, sent straight to the menu.
    static void release(Menu& m, vec2 p) {
        auto up = mouseAt(p.x, p.y);
        m.mouseUp(up);
    }
};

TEST_F(ComboboxTest, ShowsTheBoundValuesTextAndFollowsItsChanges) {
    int value = 7;
    auto box = make(&value);
    EXPECT_EQ(box->getText(), "Select option");
    box->addItem("One", 1);
    box->addItem("Two", 2);
    EXPECT_EQ(box->getText(), "Select option") << "7 has no text";

    value = 2;
    box->update();
    EXPECT_EQ(box->getText(), "Two");
    EXPECT_EQ(Menu::getOpenMenu(), nullptr) << "following the value does not open the list";

    value = 9;
    box->update();
    EXPECT_EQ(box->getText(), "Two") << "a value without text keeps the shown one";

    // Registering text for the value already bound changes the field at once, without an update
    // call.
    box->addOption("Nine", 9);
    EXPECT_EQ(box->getText(), "Nine") << "registering the bound value's text shows it";
    box->addOption("Other nine", 9);
    EXPECT_EQ(box->getOptions().at(9), "Nine");
    EXPECT_EQ(box->getText(), "Nine") << "the first text stays";
}

TEST_F(ComboboxTest, PickingAChoiceWritesTheValueAndCloses) {
    bool value = false;
    auto box = make(&value);
    box->addItem("Off", false);
    box->addItem("On", true);
    // The trailing false adds the item without registering its text, so the options map still
    // holds only two entries.
    box->addItem("Unlisted", true, false);
    EXPECT_EQ(box->getText(), "Off");

    box->getItem()->activate();  // the click on the field
    ASSERT_EQ(Menu::getOpenMenu(), box);
    // The second list item is "On", so releasing over its centre should write true.
    release(*box, box->getMenu()->getItems()[1]->getRect().center());
    EXPECT_TRUE(value);
    EXPECT_EQ(box->getText(), "On");
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
    EXPECT_EQ(box->getOptions().size(), 2u) << "an item without registering adds no text";
}

}  // namespace
}  // namespace bw::test
