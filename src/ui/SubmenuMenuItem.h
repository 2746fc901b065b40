#pragma once
// A menu item that holds a menu of its own: the owning menu opens it when the item is hovered (or
// chosen with the Right key) and places it beside the item. Without a submenu the item is not
// enabled. Its callbacks, if any, run when it is chosen, as a plain item's do.
//
// Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/MenuItem.h"

#include <memory>
#include <string>

namespace bw {

class SubmenuMenuItem : public MenuItem {
public:
    SubmenuMenuItem(const std::string& text, std::shared_ptr<Menu> submenu);

    bool hasSubmenu() const override { return BW_ON_MAIN_THREAD(submenu != nullptr); }
    std::shared_ptr<Menu> getSubmenu() const override { return BW_ON_MAIN_THREAD(submenu); }
    // Replaces the menu; the owner closes the old one first if it is open.
    void setSubmenu(std::shared_ptr<Menu> menu) { BW_ON_MAIN_THREAD(submenu = std::move(menu)); }

protected:
    std::shared_ptr<Menu> submenu;
};

}  // namespace bw
