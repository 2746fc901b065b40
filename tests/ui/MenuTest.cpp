/*
 * Exercises Menu pop-ups: size and layout, keeping them inside the window, submenus, hover, mouse
 * choice, keyboard navigation and shortcuts, plus one drawing check. Only one pop-up is open at a
 * time. It is held through a static reference that also keeps the menu alive, so the fixture
 * closes it after every test. The helpers send events only to whatever Menu::getOpenMenu returns.
 * FixedItem makes widths exact: each item sits between two 24-point icon columns and is 24 tall,
 * with 3 points above and below the list.
 */
#include "support/DrawTestSupport.h"
#include "support/WidgetTestSupport.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "support/Actions.h"
#include "ui/CheckboxMenuItem.h"
#include "ui/Menu.h"
#include "ui/SeparatorMenuItem.h"
#include "ui/SubmenuMenuItem.h"
#include "ui/TextDrawable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bw::test {
namespace {

using kit::Rect;
using kit::vec2;

// An item whose text has a chosen width, so that sizes come out in round numbers.
class FixedItem : public MenuItem {
public:
    // Reports a fixed text width instead of measuring its label, so menu sizes come out in known
    // numbers.
    FixedItem(float width, Callback callback = {}) : MenuItem("x", std::move(callback)), width(width) {}
    float textWidth() const override { return width; }
    float width;
};

kit::KeyEvent key(int code, char32_t character = 0, unsigned mods = 0) {
    return kit::KeyEvent(code, character, mods);
}

struct MenuTest : ::testing::Test {
    void SetUp() override { clearActions(); }
    // Closes the open pop-up, which would otherwise stay open and alive into the next test, then
    // clears any queued actions.
    void TearDown() override {
        Menu::closeOpenMenu();
        clearActions();
    }
    // Presses and releases the left button at the point, as the main window delivers them to the
    // open pop-up; returns whether the release was handled.
    static bool clickOpenMenu(vec2 p) {
        auto down = mouseAt(p.x, p.y, kit::mod::Left);
        auto up = mouseAt(p.x, p.y);
        // The open menu is looked up again before the release, so the release goes to whichever
        // menu is open after the press, or nowhere if none is.
        if (auto open = Menu::getOpenMenu()) open->mouseDown(down);
        if (auto open = Menu::getOpenMenu()) open->mouseUp(up);
        // A false result means no menu took the event, which leaves it for widgets below.
        return up.handled();
    }
    static bool moveOpenMenu(vec2 p) {
        auto move = mouseAt(p.x, p.y);
        if (auto open = Menu::getOpenMenu()) open->mouseMove(move);
        return move.handled();
    }
    static bool keyOpenMenu(int code, char32_t character = 0, unsigned mods = 0) {
        auto e = key(code, character, mods);
        if (auto open = Menu::getOpenMenu()) open->keyDown(e);
        return e.handled();
    }
    static std::vector<bool> highlights(const Menu& m) {
        std::vector<bool> h;
        for (const auto& i : m.getItems()) h.push_back(i->isHighlighted());
        return h;
    }
    static vec2 centre(const std::shared_ptr<AbstractMenuItem>& item) { return item->getRect().center(); }

    // A fixed 1280 x 800 window gives the layout tests known edges.
    ScopedWindowSize window{{1280, 800}};
};

TEST_F(MenuTest, SizeIsTheWidestItemBetweenTheIconColumnsAndTheSumOfHeights) {
    auto m = std::make_shared<Menu>();
    m->addItem(std::make_shared<FixedItem>(50));
    m->addItem(std::make_shared<FixedItem>(80));
    // The width is 80 + 24 + 24 = 128, from the widest item. The height is 2 x 24 + 3 + 3 = 54.
    EXPECT_EQ(m->getSize(), vec2(128, 54));

    auto withSeparator = std::make_shared<Menu>();
    withSeparator->addItem(std::make_shared<FixedItem>(50));
    withSeparator->addSeparator();
    withSeparator->addItem(std::make_shared<FixedItem>(80));
    // A separator adds 10 to the height.
    EXPECT_EQ(withSeparator->getSize(), vec2(128, 64));

    withSeparator->setMinWidth(200);
    EXPECT_EQ(withSeparator->getSize().x, 200);

    // A wide left icon widens the left column of every item.
    auto wideIcon = std::make_shared<Menu>();
    wideIcon->addItem(std::make_shared<FixedItem>(80));
    auto withIcon = std::make_shared<FixedItem>(50);
    withIcon->setIcon(std::make_shared<TextDrawable>("long icon text", 1, kit::Color{1, 1, 1}));
    wideIcon->addItem(withIcon);
    const float c = withIcon->leftIconWidth();
    ASSERT_GT(c, 24);
    // The left column takes the icon's width c for every item, so the menu width becomes c + 80 +
    // 24.
    EXPECT_EQ(wideIcon->getSize().x, c + 80 + 24);
}

TEST_F(MenuTest, OpenAtLaysOutTheItemsAndKeepsTheMenuInsideTheWindow) {
    // The menu is 128 x 54, and an overhanging menu is moved back by its overhang. So 1280 - 128 =
    // 1152, 800 - 54 = 746, and a negative x becomes 0.
    struct Case {
        vec2 at;
        vec2 expectedTopLeft;
    } cases[] = {
        {{100, 100}, {100, 100}},    // fits
        {{1240, 100}, {1152, 100}},  // past the right edge: moved left, y kept
        {{100, 780}, {100, 746}},    // past the bottom edge: moved up
        {{-20, 790}, {0, 746}},      // past the left and bottom edges
    };
    for (const Case& c : cases) {
        auto m = std::make_shared<Menu>();
        m->addItem(std::make_shared<FixedItem>(50));
        m->addItem(std::make_shared<FixedItem>(80));
        m->openAt(c.at);
        const Rect b = m->getBounds();
        EXPECT_EQ(b, Rect(c.expectedTopLeft, c.expectedTopLeft + vec2(128, 54))) << c.at.x << "," << c.at.y;
        // openAt lays out the items 24 tall each, starting 3 below the top and spanning the full
        // width.
        EXPECT_EQ(m->getItems()[0]->getRect(), Rect(b.x1, b.y1 + 3, b.x2, b.y1 + 27));
        EXPECT_EQ(m->getItems()[1]->getRect(), Rect(b.x1, b.y1 + 27, b.x2, b.y1 + 51));
        EXPECT_EQ(Menu::getOpenMenu(), m);
        m->close();
        EXPECT_EQ(Menu::getOpenMenu(), nullptr);
    }
}

TEST_F(MenuTest, OnlyOnePopUpIsOpenAndItStaysAliveUntilItCloses) {
    std::weak_ptr<Menu> first;
    {
        auto m = std::make_shared<Menu>();
        m->addItem(std::make_shared<FixedItem>(50));
        m->openAt({10, 10});
        // The local pointer dies at the end of this block, leaving only the open pop-up reference.
        first = m;
    }
    ASSERT_FALSE(first.expired()) << "the open pop-up reference keeps the menu";

    auto second = std::make_shared<Menu>();
    second->addItem(std::make_shared<FixedItem>(50));
    second->openAt({300, 300});
    EXPECT_EQ(Menu::getOpenMenu(), first.lock()) << "a second openAt does not take over";
    EXPECT_EQ(second->getBounds().x1, 300) << "but it is laid out";

    Menu::closeOpenMenu();
    // Closing drops that reference, and with no other owner the first menu is destroyed.
    EXPECT_TRUE(first.expired());
    second->openAt({300, 300});
    EXPECT_EQ(Menu::getOpenMenu(), second);
}

TEST_F(MenuTest, SubmenuOpensBesideItsItemOrToTheLeftWithoutRoom) {
    for (float x : {100.0f, 1100.0f}) {
        auto sub = std::make_shared<Menu>();
        sub->addItem(std::make_shared<FixedItem>(80));  // 128 wide
        auto m = std::make_shared<Menu>();
        m->addItem(std::make_shared<FixedItem>(50));
        auto row = m->addSubmenu("More", sub);
        m->openAt({x, 100});
        m->openSubmenu(row.get());
        const Rect r = row->getRect();
        // At x 100 the submenu starts 2 inside the row's right edge and 2 above its top. At 1100
        // the menu ends at 1228, and 1226 + 128 would pass 1280. So the submenu opens to the left,
        // overlapping by 2, at 1100 - 128 + 2 = 974.
        const float expectedX = x < 1000 ? r.x2 - 2 : r.x1 - 128 + 2;
        EXPECT_EQ(sub->getBounds().upperLeft(), vec2(expectedX, r.y1 - 2)) << x;
        EXPECT_EQ(m->getOpenItem(), row.get());
        EXPECT_TRUE(row->isHighlighted());
        EXPECT_EQ(Menu::getOpenMenu(), m) << "a submenu never takes the open pop-up from its root";
        Menu::closeOpenMenu();
        // Closing the root also clears its open item.
        EXPECT_EQ(m->getOpenItem(), nullptr);
    }
}

TEST_F(MenuTest, HoverHighlightsOpensSubmenusAndTakesThePointer) {
    auto sub = std::make_shared<Menu>();
    auto subItem = sub->addItem("Inner", 1);
    auto m = std::make_shared<Menu>();
    auto plain = m->addItem("Plain", 2);
    auto row = m->addSubmenu("More", sub);
    m->openAt({100, 100});
    // Reads and clears any pending redraw, so the later true comes from the hover.
    m->needsRedraw();

    // A move the menu takes is expected to reset this cursor id to -1.
    globCursorId = 3;
    EXPECT_TRUE(moveOpenMenu(centre(plain)));
    EXPECT_EQ(globCursorId, -1);
    EXPECT_EQ(highlights(*m), (std::vector<bool>{true, false}));
    EXPECT_TRUE(m->needsRedraw());

    moveOpenMenu(centre(row));
    EXPECT_EQ(highlights(*m), (std::vector<bool>{false, true}));
    EXPECT_EQ(m->getOpenItem(), row.get());

    // Into the submenu: its item lights up and the parent keeps its open item marked.
    EXPECT_TRUE(moveOpenMenu(centre(subItem)));
    EXPECT_TRUE(subItem->isHighlighted());
    EXPECT_EQ(highlights(*m), (std::vector<bool>{false, true}));
    EXPECT_TRUE(m->needsRedraw()) << "a change in the submenu redraws the root";

    // Back to the plain item: the submenu closes.
    moveOpenMenu(centre(plain));
    EXPECT_EQ(m->getOpenItem(), nullptr);
    EXPECT_FALSE(subItem->isHighlighted());

    // Outside: highlight gone, pointer left to others.
    EXPECT_FALSE(moveOpenMenu({10, 10}));
    EXPECT_EQ(highlights(*m), (std::vector<bool>{false, false}));
}

TEST_F(MenuTest, ReleaseOnAnItemChoosesItAndClosesThePopUp) {
    int calls = 0;
    bool flag = false;
    auto m = std::make_shared<Menu>();
    // Four kinds of item: one that queues an action id, one with a callback, a checkbox bound to
    // flag, and a separator.
    auto byId = m->addItem("Save", ACTION_SAVE);
    auto byCallback = m->addItem("Call", [&] { ++calls; });
    auto check = m->addCheckboxItem("Flag", &flag);
    auto separator = m->addSeparator();

    struct Case {
        std::shared_ptr<AbstractMenuItem> item;
        bool closes;
    } cases[] = {{byId, true}, {byCallback, true}, {check, true}, {separator, false}};
    // Each case reopens the menu at the same place, so every item keeps its rectangle. A separator
    // takes the release but chooses nothing and leaves the menu open.
    for (const Case& c : cases) {
        m->openAt({100, 100});
        EXPECT_TRUE(clickOpenMenu(centre(c.item)));
        EXPECT_EQ(Menu::getOpenMenu() == nullptr, c.closes);
        Menu::closeOpenMenu();
    }
    // Each item was chosen once: the id is queued, the callback ran once and the checkbox set the
    // flag.
    EXPECT_TRUE(takeAction(ACTION_SAVE));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(flag);

    // Without close on choice the menu stays open; a second choice flips the flag back.
    m->setCloseOnChoice(false);
    m->openAt({100, 100});
    clickOpenMenu(centre(check));
    EXPECT_EQ(Menu::getOpenMenu(), m);
    EXPECT_FALSE(flag);
}

TEST_F(MenuTest, OpenPopUpSwallowsPressesAndWheelAndClosesOnAReleaseOutside) {
    int calls = 0;
    auto m = std::make_shared<Menu>();
    m->addItem("Call", [&] { ++calls; });
    m->openAt({100, 100});

    // The wheel is consumed even at a point outside the menu.
    auto wheel = mouseAt(10, 10, 0, 1);
    m->mouseWheel(wheel);
    EXPECT_TRUE(wheel.handled());

    // A press elsewhere is swallowed; the release there closes the menu and is left for the
    // widget under the pointer.
    auto down = mouseAt(10, 10, kit::mod::Left);
    m->mouseDown(down);
    EXPECT_TRUE(down.handled());
    auto up = mouseAt(10, 10);
    m->mouseUp(up);
    EXPECT_FALSE(up.handled());
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
    EXPECT_EQ(calls, 0);

    // A closed menu ignores a release that was not pressed on it.
    auto later = mouseAt(110, 110);
    // (110, 110) lies on the item's earlier rectangle, yet nothing is chosen.
    m->mouseUp(later);
    EXPECT_FALSE(later.handled());
    EXPECT_EQ(calls, 0);
}

TEST_F(MenuTest, AReleaseAlreadyTakenChoosesNothing) {
    int calls = 0;
    auto m = std::make_shared<Menu>();
    auto item = m->addItem("Call", [&] { ++calls; });
    m->openAt({100, 100});
    auto up = mouseAt(centre(item).x, centre(item).y);
    // An event already marked handled is ignored, so no callback runs and the menu stays open.
    up.setHandled();
    m->mouseUp(up);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Menu::getOpenMenu(), m);
}

TEST_F(MenuTest, AChoiceThatRebuildsItsOwnMenuIsSafe) {
    for (const bool byKey : {false, true}) {
        auto m = std::make_shared<Menu>();
        std::weak_ptr<Menu> weak = m;
        int rebuilt = 0;
        // The callback clears the very menu that is running it, adds a new highlighted item and
        // counts. It locks the weak pointer because the test drops its own reference.
        auto rebuild = [&] {
            auto menu = weak.lock();
            menu->clearItems();
            auto again = menu->addItem("Again", [&] { ++rebuilt; });
            again->setHighlighted(true);
            ++rebuilt;
        };
        m->addItem("Rebuild", rebuild);
        m->addItem("Rebuild too", rebuild);
        m->openAt({100, 100});
        const vec2 p = centre(m->getItems()[0]);
        // Both items are highlighted, so a Return has a target just as the click does.
        for (const auto& item : m->getItems()) item->setHighlighted(true);
        m.reset();  // only the open pop-up reference holds it now
        if (byKey)
            EXPECT_TRUE(keyOpenMenu(kit::key::Return));
        else
            EXPECT_TRUE(clickOpenMenu(p));
        // Exactly one choice runs: neither the other highlighted item nor the newly added one is
        // chosen after the rebuild.
        EXPECT_EQ(rebuilt, 1) << byKey;
        EXPECT_TRUE(weak.expired()) << "closing released the last reference";
    }
}

TEST_F(MenuTest, ArrowKeysMoveOverEnabledItemsAndWrap) {
    auto m = std::make_shared<Menu>();
    m->addItem("A", 1);
    m->addSeparator();
    m->addItem("B", 2);
    auto disabled = m->addItem("C", 3);
    disabled->setEnabled(false);
    m->openAt({100, 100});

    struct Step {
        int code;
        std::vector<bool> expected;
    } steps[] = {
        {kit::key::Down, {true, false, false, false}},  // nothing highlighted: the first
        {kit::key::Down, {false, false, true, false}},  // the separator is skipped
        {kit::key::Down, {true, false, false, false}},  // the disabled last item too: wraps
        {kit::key::Up, {false, false, true, false}},    // up from the first wraps to the last
        {kit::key::Up, {true, false, false, false}},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(keyOpenMenu(s.code));
        EXPECT_EQ(highlights(*m), s.expected);
    }

    auto fresh = std::make_shared<Menu>();
    fresh->addItem("A", 1);
    fresh->addItem("B", 2);
    // The first menu is still open, and a second openAt would not take over, so it is closed
    // before the fresh menu opens.
    Menu::closeOpenMenu();
    fresh->openAt({100, 100});
    keyOpenMenu(kit::key::Up);
    EXPECT_EQ(highlights(*fresh), (std::vector<bool>{true, false})) << "Up with nothing highlighted";
}

TEST_F(MenuTest, KeysOpenCloseAndChooseAcrossSubmenus) {
    auto inner = std::make_shared<Menu>();
    inner->addItem("Deep", 5);
    auto sub = std::make_shared<Menu>();
    sub->addSeparator();
    auto subFirst = sub->addItem("First", 6);
    auto subRow = sub->addSubmenu("Inner", inner);
    auto m = std::make_shared<Menu>();
    auto plain = m->addItem("Plain", 7);
    auto row = m->addSubmenu("More", sub);
    m->openAt({100, 100});

    keyOpenMenu(kit::key::Down);  // Plain
    EXPECT_FALSE(keyOpenMenu(kit::key::Right)) << "no submenu to open: left to the menus around";
    EXPECT_FALSE(keyOpenMenu(kit::key::Left)) << "no submenu to close";

    keyOpenMenu(kit::key::Down);  // More
    EXPECT_TRUE(keyOpenMenu(kit::key::Right));
    EXPECT_EQ(m->getOpenItem(), row.get());
    EXPECT_TRUE(subFirst->isHighlighted()) << "the submenu's first enabled item";

    EXPECT_TRUE(keyOpenMenu(kit::key::Left));
    EXPECT_EQ(m->getOpenItem(), nullptr);

    // Two levels down, Escape closes everything.
    keyOpenMenu(kit::key::Right);
    keyOpenMenu(kit::key::Down);  // Inner
    keyOpenMenu(kit::key::Right);
    ASSERT_EQ(sub->getOpenItem(), subRow.get());
    // Escape is handled and closes every level at once, the root included.
    EXPECT_TRUE(keyOpenMenu(kit::key::Escape));
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
    EXPECT_EQ(m->getOpenItem(), nullptr);
    EXPECT_EQ(sub->getOpenItem(), nullptr);

    // Enter chooses the highlighted item of the deepest open menu.
    m->openAt({100, 100});
    // Down, Down reach More and Right opens sub at First, so Return chooses id 6.
    keyOpenMenu(kit::key::Down);
    keyOpenMenu(kit::key::Down);
    keyOpenMenu(kit::key::Right);
    EXPECT_TRUE(keyOpenMenu(kit::key::Return));
    EXPECT_EQ(globActionQueue.ids(), std::vector<int32_t>{6});
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
    EXPECT_FALSE(plain->isHighlighted());
}

TEST_F(MenuTest, ShortcutsChooseWhileOpenAndOtherKeysAreConsumed) {
    auto m = std::make_shared<Menu>();
    m->addItem("Save", ACTION_SAVE)->setShortcut({MOD_CTRL, 's', 0});
    // The third shortcut field differs between the two items. With it set, the key 'o' typed as
    // the character 'O' still matches.
    m->addItem("Open", ACTION_OPEN_PROJECT)->setShortcut({MOD_NONE, 'o', 1});

    EXPECT_FALSE([&] {
        auto e = key('s', 's', MOD_CTRL);
        m->keyDown(e);
        return e.handled();
    }()) << "a closed menu takes no keys";

    m->openAt({100, 100});
    // While the menu is open, every key is consumed, whether or not it means anything to the menu.
    EXPECT_TRUE(keyOpenMenu('x', 'x'));
    EXPECT_EQ(Menu::getOpenMenu(), m) << "an unknown key is consumed and changes nothing";
    // A shortcut chooses its item and closes the menu.
    EXPECT_TRUE(keyOpenMenu('s', 's', MOD_CTRL));
    EXPECT_EQ(Menu::getOpenMenu(), nullptr);
    m->openAt({100, 100});
    EXPECT_TRUE(keyOpenMenu('o', 'O'));
    EXPECT_EQ(globActionQueue.ids(), (std::vector<int32_t>{ACTION_SAVE, ACTION_OPEN_PROJECT}));
}

TEST_F(MenuTest, ShortcutTextSitsInTheRightColumn) {
    auto m = std::make_shared<Menu>();
    auto item = m->addItem(std::make_shared<FixedItem>(50));
    auto& plain = static_cast<MenuItem&>(*item);
    plain.makeShortcutText({MOD_CTRL, 's', 0});
    auto text = std::dynamic_pointer_cast<TextDrawable>(plain.getRightIcon());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getLabel().text, "Ctrl+S");
    // The shortcut drawable is 36 + the label's width + 24 wide, and it replaces the 24-point
    // right column: 24 + 50 + its width.
    EXPECT_FLOAT_EQ(text->getWidth(), 36 + text->getLabel().size.x + 24);
    EXPECT_FLOAT_EQ(m->getSize().x, 24 + 50 + text->getWidth());
}

using MenuDrawTest = DrawFixture;

TEST_F(MenuDrawTest, HighlightFillsOnlyEnabledItems) {
    // The window is set to the buffer's size, so layout keeps the menu inside the area that is
    // drawn.
    ScopedWindowSize window({WIDTH, HEIGHT});
    auto m = std::make_shared<Menu>();
    m->setMinWidth(100);
    auto first = m->addItem(std::make_shared<FixedItem>(0));
    auto second = m->addItem(std::make_shared<FixedItem>(0));
    m->openAt({20, 20});
    first->setHighlighted(true);
    second->setHighlighted(true);
    second->setEnabled(false);
    m->draw();
    const kit::Surface s = render();
    // Samples each item's middle row at x 100, which is inside the 100-point minimum width
    // starting at 20.
    const auto inFirst = s.pixel(100, static_cast<int>(first->getRect().center().y));
    const auto inSecond = s.pixel(100, static_cast<int>(second->getRect().center().y));
    EXPECT_NEAR(inFirst[2], 0.7968 * 255, 2) << "highlight colour";
    EXPECT_NEAR(inSecond[2], 0.1 * 255, 2) << "menu background";
    // The open pop-up reference is static, so it is closed before the next test.
    Menu::closeOpenMenu();
}

}  // namespace
}  // namespace bw::test
