#pragma once
// A horizontal menu bar: items side by side, each pulling down its own menu below the bar (or up,
// above a bar at the bottom of the window). The main window's menu bar and every dropdown are one.
//
// A bar is inactive until one of its items is clicked. It then becomes the open pop-up and pulls
// down the clicked item's menu; while it stays active, hovering another item pulls down that item's
// menu instead, and Left and Right move between the menus. A second click on an item, a choice in a
// menu, Escape or a click elsewhere closes it. Keys reach an inactive bar only as a component of
// its window, and then only a bar item's own shortcut does anything.
//
// The inherited "hover opens submenus" flag is the bar's active flag. Choosing a bar item only
// toggles the bar, so a bar never closes the pop-up because one of its own items was chosen.
//
// Main thread only; hold bars by shared references (an active bar is the open pop-up).

#include "kit/ThreadCheck.h"
#include "ui/Menu.h"
#include "ui/ToolbarMenuItem.h"

#include <memory>
#include <string>

namespace bw {

class ToolbarMenu : public Menu {
public:
    static constexpr float DEFAULT_BAR_HEIGHT = 24;

    ToolbarMenu(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                const MenuOptions& options);

    void draw() override;
    // Sizes the bar to its items, places it and lays the items out.
    void resize() override;
    void keyDown(kit::KeyEvent& event) override;

    // Appends an item pulling down the menu (which must not be empty) and sizes the bar again.
    std::shared_ptr<SubmenuMenuItem> addSubmenu(const std::string& text,
                                                std::shared_ptr<Menu> submenu) override;
    kit::vec2 getSize() const override;
    void onClose() override;
    void layoutItems() override;
    kit::vec2 submenuPosition(const AbstractMenuItem& item) const override;

    // Activates the first item that has a menu: pulls it down, or closes the bar when it is active.
    void activateFirstSubmenuItem();

    bool isActive() const { return BW_ON_MAIN_THREAD(hoverOpensSubmenus); }
    float getBarHeight() const { return BW_ON_MAIN_THREAD(barHeight); }
    int getOpenDirection() const { return BW_ON_MAIN_THREAD(openDirection); }

protected:
    // What clicking a bar item does: switches the bar on (pulling the item's menu down) or off.
    void toggle(AbstractMenuItem* item);
    // Width of one bar item: its text between the two icon columns.
    float itemWidth(const AbstractMenuItem& item) const;
    // The bar's callback for one of its items.
    MenuItem::Callback toggleCallback(AbstractMenuItem* item);

    float barHeight;
    int openDirection;
};

}  // namespace bw
