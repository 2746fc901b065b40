/*
 * Builds a menu item around a submenu; it is enabled only when a submenu was given.
 */
#include "ui/SubmenuMenuItem.h"

#include "kit/ThreadCheck.h"
#include "ui/Menu.h"

#include <utility>

namespace bw {

SubmenuMenuItem::SubmenuMenuItem(const std::string& text, std::shared_ptr<Menu> menu)
    : MenuItem(text), submenu(std::move(menu)) {
    BW_ASSERT_MAIN_THREAD();
    enabled = submenu != nullptr;
}

}  // namespace bw
