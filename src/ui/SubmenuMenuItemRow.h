#pragma once
// The submenu item of vertical menus: a submenu item with an arrow pointing right in its right
// column. Main thread only.

#include "ui/SubmenuMenuItem.h"

namespace bw {

class SubmenuMenuItemRow : public SubmenuMenuItem {
public:
    SubmenuMenuItemRow(const std::string& text, std::shared_ptr<Menu> submenu);
};

}  // namespace bw
