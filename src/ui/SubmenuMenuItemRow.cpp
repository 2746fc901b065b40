/*
 * Builds the vertical-menu submenu item: the base constructor runs first, then a right-pointing
 * indicator becomes its right icon.
 */
#include "ui/SubmenuMenuItemRow.h"

#include "kit/ThreadCheck.h"
#include "ui/SubmenuIndicator.h"

#include <utility>

namespace bw {

SubmenuMenuItemRow::SubmenuMenuItemRow(const std::string& text, std::shared_ptr<Menu> menu)
    : SubmenuMenuItem(text, std::move(menu)) {
    BW_ASSERT_MAIN_THREAD();
    setRightIcon(std::make_shared<SubmenuIndicator>(SubmenuIndicator::POINTS_RIGHT));
}

}  // namespace bw
