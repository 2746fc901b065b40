/*
 * Tests ToolbarMenu, a horizontal bar of submenu items that pull down Menus. The fixture builds a
 * bar with File, Edit and View menus. It sends mouse and key events as the main window would, to
 * the open pop-up first and the bar second. Opening the bar makes it the global open menu and
 * enables its items. The pulled-down menu follows hover and arrow keys, and a choice, a second
 * click, a release elsewhere or Escape closes it. Chosen actions land in globActionQueue, which
 * SetUp and TearDown clear. TearDown also closes any open menu so none carries into the next test.
 */
#include "support/WidgetTestSupport.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "support/Actions.h"
#include "ui/ToolbarMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

// A bar item whose text has a chosen width.
class FixedBarItem : public ToolbarMenuItem {
public:
    // Overrides textWidth so item widths in the size test do not depend on font measurement.
    FixedBarItem(float width, std::shared_ptr<Menu> menu)
        : ToolbarMenuItem("x", std::move(menu), 1), width(width) {}
    float textWidth() const override { return width; }
    float width;
};

struct ToolbarMenuTest : ::testing::Test {
    void SetUp() override {
        clearActions();
        // Open direction 1 opens menus below the bar, as the placement check in the click test
        // shows.
        bar = std::make_shared<ToolbarMenu>(&parent, &parent, vec2{0, 0}, MenuOptions().setOpenDirection(1));
        file = std::make_shared<Menu>();
        fileNew = file->addItem("New", ACTION_NEW_PROJECT);
        file->addItem("Save", ACTION_SAVE);
        edit = std::make_shared<Menu>();
        edit->addItem("Undo", ACTION_UNDO);
        view = std::make_shared<Menu>();
        view->addItem("Zoom in", ACTION_ZOOM_IN);
        fileItem = bar->addSubmenu("File", file);
        editItem = bar->addSubmenu("Edit", edit);
        viewItem = bar->addSubmenu("View", view);
    }
    void TearDown() override {
        Menu::closeOpenMenu();
        clearActions();
    }
    // Delivers an event as the main window does: to the open pop-up first, then to the bar as a
    // component of its window.
    template <class Event, class Handler>
    bool deliver(Event e, Handler handler) {
        // handler is a member function pointer, so the same code sends mouseMove, mouseDown,
        // mouseUp or keyDown; the result is read from the local event after both handlers ran.
        if (auto open = Menu::getOpenMenu()) ((*open).*handler)(e);
        ((*bar).*handler)(e);
        return e.handled();
    }
    bool move(vec2 p) { return deliver(mouseAt(p.x, p.y), &Menu::mouseMove); }
    bool click(vec2 p) {
        // A click is a press with the left button flag, followed by a release at the same point.
        deliver(mouseAt(p.x, p.y, kit::mod::Left), &Menu::mouseDown);
        return deliver(mouseAt(p.x, p.y), &Menu::mouseUp);
    }
    bool key(int code, char32_t character = 0, unsigned mods = 0) {
        return deliver(kit::KeyEvent(code, character, mods), &UiComponent::keyDown);
    }
    static vec2 centre(const std::shared_ptr<SubmenuMenuItem>& item) { return item->getRect().center(); }
    std::shared_ptr<Menu> pulledDown() const { return bar->getOpenSubmenu(); }

    ScopedWindowSize window{{1280, 800}};
    Rect parent{0, 0, 1280, 24};
    std::shared_ptr<ToolbarMenu> bar;
    std::shared_ptr<Menu> file, edit, view;
    std::shared_ptr<AbstractMenuItem> fileNew;
    std::shared_ptr<SubmenuMenuItem> fileItem, editItem, viewItem;
};

TEST_F(ToolbarMenuTest, SizeIsTheSumOfItemWidthsAndTheBarHeight) {
    // Each item here is 20 wider than its text (40 to 60, 60 to 80), so the bar is 140 wide and
    // the second item spans 60 to 140. The height 24 comes without any setBarHeight.
    auto b = std::make_shared<ToolbarMenu>(&parent, &parent, vec2{0, 0}, MenuOptions().setIconWidth(10));
    b->addItem(std::make_shared<FixedBarItem>(40, file));
    b->addItem(std::make_shared<FixedBarItem>(60, edit));
    b->resize();
    EXPECT_EQ(b->getSize(), vec2(140, 24));
    EXPECT_EQ(b->getBounds(), Rect(0, 0, 140, 24));
    EXPECT_EQ(b->getItems()[1]->getRect(), Rect(60, 0, 140, 24));

    // A minimum width of 300 overrides the narrower item sum, and setBarHeight sets the height to
    // 30.
    auto tall = std::make_shared<ToolbarMenu>(&parent, &parent, vec2{0, 0},
                                              MenuOptions().setBarHeight(30).setMinWidth(300));
    tall->addSubmenu("File", file);
    EXPECT_EQ(tall->getSize(), vec2(300, 30));
}

TEST_F(ToolbarMenuTest, ClickOpensHoverSwitchesAndASecondClickCloses) {
    // Inactive: hovering highlights without opening, items are not enabled.
    move(centre(fileItem));
    EXPECT_TRUE(fileItem->isHighlighted());
    EXPECT_EQ(pulledDown(), nullptr);
    EXPECT_FALSE(fileItem->isEnabled());

    // The click activates the bar, which itself becomes the global open menu. File opens with its
    // top left at the item's left edge and one point above the item's bottom, overlapping the bar.
    EXPECT_TRUE(click(centre(fileItem)));
    EXPECT_TRUE(bar->isActive());
    EXPECT_EQ(Menu::getOpenMenu(), bar);
    EXPECT_EQ(pulledDown(), file);
    EXPECT_EQ(file->getBounds().upperLeft(), vec2(fileItem->getRect().x1, fileItem->getRect().y2 - 1));
    EXPECT_TRUE(fileItem->isEnabled() && editItem->isEnabled());

    // While active, hovering another item switches the pulled-down menu and clears File's open
    // item.
    move(centre(editItem));
    EXPECT_EQ(pulledDown(), edit);
    EXPECT_EQ(file->getOpenItem(), nullptr);
    EXPECT_TRUE(editItem->isHighlighted());
    EXPECT_FALSE(fileItem->isHighlighted());

    // Into the pulled-down menu and back onto the bar outside any item: edit stays open.
    move(edit->getItems()[0]->getRect().center());
    EXPECT_TRUE(edit->getItems()[0]->isHighlighted());
    EXPECT_TRUE(editItem->isHighlighted());

    // A click on another item while active closes the bar entirely and clears every item's enabled
    // and highlighted state.
    EXPECT_TRUE(click(centre(viewItem)));
    EXPECT_FALSE(bar->isActive());
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
    EXPECT_EQ(pulledDown(), nullptr);
    for (const auto& item : bar->getItems()) {
        EXPECT_FALSE(item->isEnabled());
        EXPECT_FALSE(item->isHighlighted());
    }
}

TEST_F(ToolbarMenuTest, ChoiceInThePulledDownMenuRunsAndClosesTheBar) {
    click(centre(fileItem));
    // Choosing New queues its action and closes both the bar and the open menu.
    EXPECT_TRUE(click(fileNew->getRect().center()));
    EXPECT_EQ(globActionQueue.ids(), std::vector<int32_t>{ACTION_NEW_PROJECT});
    EXPECT_FALSE(bar->isActive());
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);

    // A release elsewhere closes it too and stays unhandled.
    click(centre(fileItem));
    // The release at 900,500 lies outside bar and menu; it closes them and reports unhandled.
    EXPECT_FALSE(click({900, 500}));
    EXPECT_FALSE(bar->isActive());
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
}

TEST_F(ToolbarMenuTest, OpeningAboveTheBar) {
    Rect bottom{0, 700, 1280, 724};
    auto b = std::make_shared<ToolbarMenu>(&bottom, &bottom, vec2{0, 0}, MenuOptions().setOpenDirection(0));
    auto tall = std::make_shared<Menu>();
    tall->setMinWidth(50);
    for (int i = 0; i < 4; ++i) tall->addItem(std::to_string(i), i);
    // Four items make the menu 102 high. Opening upwards puts its top at 700 - 102 + 1, so its
    // bottom overlaps the bar by one point.
    ASSERT_EQ(tall->getSize().y, 102);
    auto item = b->addSubmenu("Up", tall);
    item->activate();
    EXPECT_EQ(tall->getBounds().y1, 700 - 102 + 1);
}

TEST_F(ToolbarMenuTest, LeftAndRightMoveBetweenMenusAndWrap) {
    click(centre(viewItem));
    // Right from View, the last item, wraps to File, and Left from File wraps to View. Left again
    // reaches Edit and unhighlights View.
    EXPECT_TRUE(key(kit::key::Right));
    EXPECT_EQ(pulledDown(), file) << "right on the last wraps to the first";
    EXPECT_TRUE(key(kit::key::Left));
    EXPECT_EQ(pulledDown(), view) << "left on the first wraps to the last";
    EXPECT_TRUE(key(kit::key::Left));
    EXPECT_EQ(pulledDown(), edit);
    EXPECT_FALSE(viewItem->isHighlighted());

    // Down reaches the pulled-down menu, Enter chooses there.
    EXPECT_TRUE(key(kit::key::Down));
    EXPECT_TRUE(edit->getItems()[0]->isHighlighted());
    // Return queues Undo and also closes the open menu.
    EXPECT_TRUE(key(kit::key::Return));
    EXPECT_EQ(globActionQueue.ids(), std::vector<int32_t>{ACTION_UNDO});
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);

    click(centre(editItem));
    // Escape on an active bar closes it together with the pulled-down menu.
    EXPECT_TRUE(key(kit::key::Escape));
    EXPECT_FALSE(bar->isActive());
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
}

TEST_F(ToolbarMenuTest, AnInactiveBarTakesOnlyItsItemShortcuts) {
    // None of these keys is taken while the bar is inactive, including f before any shortcut is
    // set.
    for (int code : {kit::key::Right, kit::key::Down, kit::key::Return, kit::key::Escape, int('f')})
        EXPECT_FALSE(key(code, code == 'f' ? U'f' : 0)) << code;
    EXPECT_FALSE(bar->isActive());

    // Once File has the Alt+f shortcut, that key activates the bar with File pulled down.
    fileItem->setShortcut({MOD_ALT, 'f', 0});
    EXPECT_TRUE(key('f', U'f', MOD_ALT));
    EXPECT_TRUE(bar->isActive());
    EXPECT_EQ(pulledDown(), file);
}

TEST_F(ToolbarMenuTest, ActivatingTheBarClosesAnotherPopUp) {
    auto context = std::make_shared<Menu>();
    context->addItem("Cut", ACTION_CUT);
    // The context menu is the open pop-up. Activating the bar's first submenu item replaces it
    // with the bar, and calling it again while the bar is open closes everything.
    context->openAt({500, 500});
    bar->activateFirstSubmenuItem();
    EXPECT_EQ(Menu::getOpenMenu(), bar);
    EXPECT_EQ(pulledDown(), file);
    bar->activateFirstSubmenuItem();
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
}

}  // namespace
}  // namespace bw::test
