/*
 * Tests the dropdown widget: a click on its bar opens or closes its list, a choice runs its
 * callback and closes the list, its width follows its text or is held at a minimum with an
 * ellipsis, and its list and colours can be replaced. The fixture routes the widget's text measure
 * through the renderer's font metrics, so the widths the widget works out agree with what the
 * tests check with Draw::measureText. After each test it closes any open menu and puts the earlier
 * measure back.
 */
#include "support/WidgetTestSupport.h"

#include "ui/Draw.h"
#include "ui/Dropdown.h"
#include "ui/SubmenuIndicator.h"
#include "utils/TextUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

struct DropdownTest : ::testing::Test {
    void SetUp() override {
        previousMeasure = utils::textMeasure();
        // With this measure the widget's sizing and truncation use the same widths the tests check
        // with Draw::measureText at size 13.
        utils::setTextMeasure([](const std::string& t, float size) { return Draw::measureText(t, size).x; });
    }
    void TearDown() override {
        // Closing the open menu first keeps a list opened in one test from still being the open
        // menu in the next.
        Menu::closeOpenMenu();
        utils::setTextMeasure(previousMeasure);
    }
    std::shared_ptr<Dropdown> make(const std::string& text, float minWidth = -1) {
        return std::make_shared<Dropdown>(&parent, &parent, vec2{10, 10}, text,
                                          MenuOptions().setOpenDirection(1).setMinWidth(minWidth));
    }
    // Sends a left press and then a release at p. The open menu, if there is one, gets each event
    // before the dropdown, so a click on a list item reaches the list. Menu::getOpenMenu is read
    // again before the release because the press may have opened or closed a menu.
    static void clickAt(const std::shared_ptr<Dropdown>& d, vec2 p) {
        auto down = mouseAt(p.x, p.y, kit::mod::Left);
        auto up = mouseAt(p.x, p.y);
        if (auto open = Menu::getOpenMenu()) open->mouseDown(down);
        d->mouseDown(down);
        if (auto open = Menu::getOpenMenu()) open->mouseUp(up);
        d->mouseUp(up);
    }

    ScopedWindowSize window{{1280, 800}};
    Rect parent{0, 0, 400, 300};
    utils::TextMeasure previousMeasure;
};

TEST_F(DropdownTest, ClickTogglesTheListBelowAndAChoiceClosesIt) {
    int chosen = 0;
    auto d = make("Pick");
    d->addItem("One", [&] { chosen = 1; });
    d->addItem("Two", [&] { chosen = 2; });
    ASSERT_EQ(d->getItems().size(), 1u) << "choices go to the list, not the bar";
    EXPECT_EQ(d->getItem()->getRect(), d->getBounds());
    EXPECT_TRUE(std::dynamic_pointer_cast<SubmenuIndicator>(d->getItem()->getRightIcon()));

    const vec2 field = d->getBounds().center();
    clickAt(d, field);
    ASSERT_EQ(Menu::getOpenMenu(), d);
    const auto list = d->getMenu();
    // With open direction 1 the list's upper left is expected at x 10 and y 10 + 24 - 1 = 33, so
    // the list sits just under the bar.
    EXPECT_EQ(list->getBounds().upperLeft(), vec2(10, 10 + 24 - 1));

    clickAt(d, field);
    EXPECT_EQ(Menu::getOpenMenu(), nullptr) << "a second click closes";

    clickAt(d, field);
    // The first click opens the list again, and the second lands on the centre of its second item,
    // which runs the "Two" callback.
    clickAt(d, list->getItems()[1]->getRect().center());
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
    EXPECT_FALSE(d->isActive());
}

TEST_F(DropdownTest, TextSizesTheFieldOrIsCutToTheMinimumWidth) {
    const std::string longText = "A rather long choice that will never fit";

    auto growing = make("Short");
    const float shortWidth = growing->getBounds().width();
    growing->setText(longText);
    EXPECT_EQ(growing->getText(), longText);
    EXPECT_GT(growing->getBounds().width(), shortWidth);
    EXPECT_EQ(growing->getItem()->getRect(), growing->getBounds());
    growing->getMenu()->addItem("x", 1);
    EXPECT_GE(growing->getMenu()->getSize().x, growing->getBounds().width()) << "the list is never narrower";

    auto fixed = make("Short", 120);
    EXPECT_EQ(fixed->getBounds().width(), 120);
    fixed->setText(longText);
    EXPECT_EQ(fixed->getBounds().width(), 120);
    const std::string& shown = fixed->getText();
    ASSERT_GT(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(longText.rfind(shown.substr(0, shown.size() - 3), 0), 0u) << "a head of the text";
    // The cut text must fit in 120 - 24 - 24 = 72 points at size 13.
    EXPECT_LE(Draw::measureText(shown, 13).x, 120 - 24 - 24);
}

TEST_F(DropdownTest, SetMenuReplacesTheChoices) {
    auto d = make("Pick");
    d->addItem("Old", [] {});
    auto fresh = std::make_shared<Menu>();
    fresh->addItem("New", [] {});
    d->setMenu(fresh);
    clickAt(d, d->getBounds().center());
    ASSERT_EQ(d->getOpenSubmenu(), fresh);
    ASSERT_EQ(fresh->getItems().size(), 1u);
    EXPECT_EQ(fresh->getItems()[0]->getText(), "New");

    // Replacing the list while it is open closes the old one first.
    d->setMenu(std::make_shared<Menu>());
    EXPECT_EQ(d->getOpenSubmenu(), nullptr);
}

TEST_F(DropdownTest, SetColorRecoloursTextAndIcons) {
    auto d = make("Pick");
    auto icon = std::make_shared<DrawableBase>();
    d->setLeftIcon(icon);
    d->setColor({0.5f, 0.25f, 1, 1});
    // setColor is expected to reach the label's colour and all three state colours of the left
    // icon, which take the colour without its alpha.
    EXPECT_EQ(d->getItem()->getLabel().color, kit::ColorA(0.5f, 0.25f, 1, 1));
    for (const kit::Color& c : {icon->normalColor, icon->hoverColor, icon->disabledColor})
        EXPECT_EQ(c, kit::Color(0.5f, 0.25f, 1));
}

}  // namespace
}  // namespace bw::test
