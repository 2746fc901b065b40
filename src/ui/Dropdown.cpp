/*
 * Builds the dropdown as a toolbar menu holding one item whose submenu is the choice list, and
 * forwards choices, text, icons and colour to that item. Setters that change the field's width
 * call resize(), and every setter marks the menu dirty. Without a minimum width, the list's
 * minimum width follows the field's width after each text change.
 */
#include "ui/Dropdown.h"

#include "kit/ThreadCheck.h"
#include "ui/SubmenuIndicator.h"
#include "utils/TextUtils.h"

#include <algorithm>
#include <utility>

namespace bw {

Dropdown::Dropdown(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                   const std::string& text, const MenuOptions& options)
    : ToolbarMenu(parentRect, clipRect, offset, options) {
    BW_ASSERT_MAIN_THREAD();
    auto choices = std::make_shared<Menu>();
    choices->setMinWidth(options.minWidth);
    item = std::make_shared<ToolbarMenuItem>(text, choices, openDirection);
    // A click on the field opens or closes the list, as on a menu bar.
    item->addCallback(toggleCallback(item.get()));
    item->setRightIcon(std::make_shared<SubmenuIndicator>(SubmenuIndicator::POINTS_DOWN));
    item->setEnabled(false);
    Menu::addItem(std::shared_ptr<AbstractMenuItem>(item));
    resize();
    // The list starts at least as wide as the field, as it stays after every new text.
    if (!hasMinWidth()) choices->setMinWidth(getBounds().width());
}

std::shared_ptr<AbstractMenuItem> Dropdown::addItem(std::shared_ptr<AbstractMenuItem> choice) {
    BW_ASSERT_MAIN_THREAD();
    // With no list set, the choice is handed back without being added anywhere.
    if (const auto menu = getMenu()) return menu->addItem(std::move(choice));
    return choice;
}

void Dropdown::setMenu(std::shared_ptr<Menu> menu) {
    BW_ASSERT_MAIN_THREAD();
    // An open list is closed before it is replaced, so the item is not left showing the old menu
    // as its open submenu.
    if (openItem == item.get()) closeSubmenu();
    item->setSubmenu(std::move(menu));
    dirty = true;
}

void Dropdown::setText(const std::string& text) {
    BW_ASSERT_MAIN_THREAD();
    if (hasMinWidth()) {
        // The width left for the text is the item's width minus the left column and the wider of
        // the right icon and the icon column. For example, 120 − 24 − 16 = 80 points is passed to
        // fitTextToWidth at size 13. If no width is left, the text is set uncut.
        const float available =
            item->getRect().width() - leftColumnWidth() - std::max(item->rightIconWidth(), iconWidth);
        item->setText(available > 0 ? utils::fitTextToWidth(text, available, 13, true) : text);
    } else {
        item->setText(text);
        resize();
        // Keeps the list at least as wide as the resized field.
        if (const auto menu = getMenu()) menu->setMinWidth(getBounds().width());
    }
    dirty = true;
}

void Dropdown::setLeftIcon(std::shared_ptr<DrawableBase> icon) {
    BW_ASSERT_MAIN_THREAD();
    item->setIcon(std::move(icon));
    resize();
    dirty = true;
}

void Dropdown::setRightIcon(std::shared_ptr<DrawableBase> icon) {
    BW_ASSERT_MAIN_THREAD();
    item->setRightIcon(std::move(icon));
    resize();
    dirty = true;
}

void Dropdown::setColor(const kit::ColorA& color) {
    BW_ASSERT_MAIN_THREAD();
    item->setTextColor(color);
    const kit::Color rgb(color);
    for (const auto& icon : {item->getIcon(), item->getRightIcon()}) {
        if (!icon) continue;
        icon->setColor(rgb);
        icon->setHoverColor(rgb);
        icon->setDisabledColor(rgb);
    }
    dirty = true;
}

void Dropdown::layoutItems() {
    BW_ASSERT_MAIN_THREAD();
    // Each item gets the full bounds, so the field's item covers the whole field.
    for (const auto& i : items) i->setRect(bounds);
}

}  // namespace bw
