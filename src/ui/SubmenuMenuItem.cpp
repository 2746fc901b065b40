#include "ui/SubmenuMenuItem.h"

#include "ui/Menu.h"

#include <utility>

namespace bw {

SubmenuMenuItem::SubmenuMenuItem(const std::string& text, std::shared_ptr<Menu> menu)
    : MenuItem(text), submenu(std::move(menu)) {
    enabled = submenu != nullptr;
}

}  // namespace bw
