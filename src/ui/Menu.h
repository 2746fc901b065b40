#pragma once
// A vertical list of menu items: a context menu popped up at the pointer, the pull-down menu of a
// menu bar, the list of choices of a dropdown, or a submenu of any of these. The menu bar
// (ToolbarMenu) is a Menu laid out horizontally.
//
// At most one menu is the open pop-up: the program-wide reference returned by getOpenMenu, held
// until the menu closes, so an open menu stays alive even when its creator dropped it. The main
// window offers pointer and key events to the open pop-up before anything else, updates it every
// frame and draws it on top of everything. A menu whose item has its submenu open passes the
// frame's update, drawing and input to that submenu first; a submenu is never the open pop-up
// while its root is open.
//
// A pop-up made with the default constructor has no parent rect: openAt and openSubmenu place it,
// resize never does. A menu made with a parent rect is placed like any component.
//
// Events: an open pop-up swallows presses and wheel turns and takes the pointer while it is over
// it; a release outside it closes it and is left unhandled, so the widget under the pointer still
// sees it. While a pop-up is open every key press reaches it and is consumed, except Right and
// Left when there is nothing to open or close. A menu that finds an event already handled does not
// act on it.
//
// Main thread only. Menus are meant to be held by shared references (the open-pop-up reference
// needs one); a menu that is not cannot become the open pop-up.

#include "kit/ThreadCheck.h"
#include "ui/AbstractMenuItem.h"
#include "ui/MenuItem.h"
#include "ui/MenuOptions.h"
#include "ui/UiComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bw {

class CheckboxMenuItem;
class SeparatorMenuItem;
class SubmenuMenuItem;

class Menu : public UiComponent, public std::enable_shared_from_this<Menu> {
public:
    // Fixed look of every menu.
    static constexpr float PADDING = 3;  // above the first and below the last item, points

    // A pop-up with the default options.
    Menu();
    // A menu placed in its parent rect like any component.
    Menu(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
         const MenuOptions& options);
    ~Menu() override = default;

    void update() override;
    void draw() override;
    // Sizes and places a menu that has a parent rect; a pop-up is left where it was opened.
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseWheel(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    // The own flag or the open submenu's, both cleared.
    bool needsRedraw() override;

    // Appends the item, which takes the menu's highlight colour; returns it.
    virtual std::shared_ptr<AbstractMenuItem> addItem(std::shared_ptr<AbstractMenuItem> item);
    // Appends an item that opens the given menu.
    virtual std::shared_ptr<SubmenuMenuItem> addSubmenu(const std::string& text,
                                                        std::shared_ptr<Menu> submenu);
    // The width and height the items need, in points. (Not the size rect, which getBounds shows.)
    virtual kit::vec2 getSize() const;
    // Runs as a menu closes, after its submenu closed.
    virtual void onClose() { BW_ASSERT_MAIN_THREAD(); }
    // Writes the items' rects from the bounds.
    virtual void layoutItems();
    // Where the item's submenu opens, before it is kept inside the window.
    virtual kit::vec2 submenuPosition(const AbstractMenuItem& item) const;

    // An item running the callback.
    std::shared_ptr<MenuItem> addItem(const std::string& text, MenuItem::Callback callback);
    // An item pushing the action id.
    std::shared_ptr<MenuItem> addItem(const std::string& text, int32_t actionId);
    std::shared_ptr<CheckboxMenuItem> addCheckboxItem(const std::string& text, bool* value);
    std::shared_ptr<SeparatorMenuItem> addSeparator();
    // Closes an open submenu and drops every item (menus rebuilt from changing lists).
    void clearItems();

    // Opens the menu as the pop-up with its top-left corner at the point, kept inside the window.
    // While another pop-up is open the menu is laid out but does not become the open pop-up.
    void openAt(kit::vec2 point);
    // The open pop-up, or an empty reference.
    static std::shared_ptr<Menu> getOpenMenu();
    // Makes this menu the open pop-up, unless one is already open.
    void setOpenMenu();
    bool isOpenMenu() const;
    // Un-highlights the items, closes the submenus level by level, runs onClose and, for the open
    // pop-up, releases the program-wide reference.
    void close();
    static void closeOpenMenu();
    // Opens the item's submenu beside it (callers check hasSubmenu first) and highlights the item.
    void openSubmenu(AbstractMenuItem* item);
    void closeSubmenu();

    const std::vector<std::shared_ptr<AbstractMenuItem>>& getItems() const {
        return BW_ON_MAIN_THREAD(items);
    }
    AbstractMenuItem* getOpenItem() const { return BW_ON_MAIN_THREAD(openItem); }
    // The menu of the open item, or an empty reference.
    std::shared_ptr<Menu> getOpenSubmenu() const;
    // The width of the column left of the texts: the icon column width or the widest left icon.
    float leftColumnWidth() const;

    bool getHoverOpensSubmenus() const { return BW_ON_MAIN_THREAD(hoverOpensSubmenus); }
    void setHoverOpensSubmenus(bool on) { BW_ON_MAIN_THREAD(hoverOpensSubmenus = on); }
    bool getCloseOnChoice() const { return BW_ON_MAIN_THREAD(closeOnChoice); }
    void setCloseOnChoice(bool on) { BW_ON_MAIN_THREAD(closeOnChoice = on); }
    float getMinWidth() const { return BW_ON_MAIN_THREAD(minWidth); }
    void setMinWidth(float width) { BW_ON_MAIN_THREAD(minWidth = width); }
    float getIconWidth() const { return BW_ON_MAIN_THREAD(iconWidth); }
    const kit::Color& getBackgroundColor() const { return BW_ON_MAIN_THREAD(backgroundColor); }
    const kit::Color& getHighlightColor() const { return BW_ON_MAIN_THREAD(highlightColor); }

protected:
    // Sizes the menu, puts its top-left corner at the point, keeps it inside the window and lays
    // out the items.
    void placeAt(kit::vec2 point);
    // Moves the bounds into the application window: right past the left edge, then left past the
    // right edge, then up past the bottom edge. Nothing moves while the window size is unknown.
    void placeInsideWindow();
    // Keyboard highlight move over the enabled items, wrapping at the ends.
    void moveHighlight(bool down);
    // Highlights the first enabled item alone.
    void highlightFirst();
    // Activates every highlighted item, closing the open pop-up after one that ran when close on
    // choice is set.
    void activateHighlighted();
    // Activates the items whose shortcut matches. True when one was chosen and the pop-up closed.
    bool chooseByShortcut(kit::KeyEvent& event);
    // A reference that keeps this menu alive while a handler runs: closing releases the open-pop-up
    // reference, which may be the last one.
    std::shared_ptr<Menu> keepAlive();
    void clearHighlights();

    kit::Color backgroundColor;
    kit::Color highlightColor;  // given to each item added
    float iconWidth;
    float minWidth;  // -1: none
    // Hovering an item with a submenu opens it. For a menu bar: the bar is active.
    bool hoverOpensSubmenus = true;
    bool closeOnChoice = true;  // choosing an item closes the open pop-up
    bool pressedInside = false;
    std::vector<std::shared_ptr<AbstractMenuItem>> items;
    AbstractMenuItem* openItem = nullptr;  // one of items, whose submenu is open
};

}  // namespace bw
