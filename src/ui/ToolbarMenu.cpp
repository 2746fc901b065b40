/*
 * Lays the bar's items out side by side at the bar's height and opens their menus below or above
 * the bar. Each item's callback runs toggle, which flips the inherited hover flag used as the
 * active flag, enables or disables every item, and either closes the bar or makes it the open menu
 * and opens the clicked item's menu. onClose resets that state. keyDown passes keys to the open
 * menu first, then handles shortcuts, and handles arrows and Escape only while the bar is the open
 * menu.
 */
#include "ui/ToolbarMenu.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"

#include <algorithm>
#include <utility>

namespace bw {

ToolbarMenu::ToolbarMenu(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                         const MenuOptions& options)
    : Menu(parentRect, clipRect, offset, options),
      barHeight(options.barHeight != -1 ? options.barHeight : DEFAULT_BAR_HEIGHT),
      openDirection(options.openDirection) {
    BW_ASSERT_MAIN_THREAD();
    // A new bar starts inactive.
    hoverOpensSubmenus = false;
    // Choosing a bar item is the toggle itself; closing the pop-up after it would close the bar
    // in the same click that opened it.
    closeOnChoice = false;
    // Called with the qualifier so that this class's sizing and item layout run in the
    // constructor.
    ToolbarMenu::resize();
}

std::shared_ptr<SubmenuMenuItem> ToolbarMenu::addSubmenu(const std::string& text,
                                                         std::shared_ptr<Menu> submenu) {
    BW_ASSERT_MAIN_THREAD();
    auto item = std::make_shared<ToolbarMenuItem>(text, std::move(submenu), openDirection);
    // Items stay disabled while the bar is inactive; toggle enables them all when it turns on, and
    // onClose disables them again.
    item->setEnabled(false);
    item->addCallback(toggleCallback(item.get()));
    Menu::addItem(std::shared_ptr<AbstractMenuItem>(item));
    resize();
    return item;
}

MenuItem::Callback ToolbarMenu::toggleCallback(AbstractMenuItem* item) {
    BW_ASSERT_MAIN_THREAD();
    // The item belongs to this bar, so the bar outlives every call of its callback.
    return [this, item] { toggle(item); };
}

void ToolbarMenu::toggle(AbstractMenuItem* item) {
    BW_ASSERT_MAIN_THREAD();
    // Held for the whole call, since close() can end the bar's place as the open pop-up.
    const auto self = keepAlive();
    hoverOpensSubmenus = !hoverOpensSubmenus;
    for (const auto& i : items) i->setEnabled(hoverOpensSubmenus);
    dirty = true;
    if (!hoverOpensSubmenus) {
        close();
        return;
    }
    // Another menu that is open is closed before this bar takes its place.
    if (!isOpenMenu()) closeOpenMenu();
    setOpenMenu();
    openSubmenu(item);
}

void ToolbarMenu::activateFirstSubmenuItem() {
    BW_ASSERT_MAIN_THREAD();
    const auto self = keepAlive();
    // Loops over a copy, since activating an item can run callbacks that change the item list.
    for (const auto& item : std::vector(items)) {
        if (item->hasSubmenu()) {
            item->activate();
            return;
        }
    }
}

float ToolbarMenu::itemWidth(const AbstractMenuItem& item) const {
    BW_ASSERT_MAIN_THREAD();
    // A 50-point text whose icons are narrower than an iconWidth of 10 gets 50 + 10 + 10 = 70.
    return item.textWidth() + std::max(item.leftIconWidth(), iconWidth) +
           std::max(item.rightIconWidth(), iconWidth);
}

kit::vec2 ToolbarMenu::getSize() const {
    BW_ASSERT_MAIN_THREAD();
    float w = 0;
    for (const auto& item : items) w += itemWidth(*item);
    // A minWidth of −1 means no minimum.
    if (minWidth != -1) w = std::max(w, minWidth);
    return {w, barHeight};
}

void ToolbarMenu::layoutItems() {
    BW_ASSERT_MAIN_THREAD();
    float x = bounds.x1;
    for (const auto& item : items) {
        const float w = itemWidth(*item);
        item->setRect({x, bounds.y1, x + w, bounds.y1 + barHeight});
        x += w;
    }
}

void ToolbarMenu::resize() {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 s = getSize();
    // The size is kept at the origin. updatePosition then sets the bounds, which layoutItems
    // needs, so the order matters.
    size = {0, 0, s.x, s.y};
    updatePosition();
    layoutItems();
}

kit::vec2 ToolbarMenu::submenuPosition(const AbstractMenuItem& item) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect& r = item.getRect();
    // One point above the bar's bottom, so the menu overlaps the bar's edge.
    if (openDirection == MenuOptions::OPEN_BELOW) return {r.x1, r.y2 - 1};
    if (openDirection == MenuOptions::OPEN_ABOVE) {
        const auto submenu = item.getSubmenu();
        const float h = submenu ? submenu->getSize().y : 0;
        // The menu's bottom lies one point below the item's top: with r.y1 = 500 and a height of
        // 120, it starts at 381. Without a submenu, h is 0.
        return {r.x1, r.y1 - h + 1};
    }
    // Any other direction gives the origin.
    return {0, 0};
}

void ToolbarMenu::onClose() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& item : items) {
        item->setEnabled(false);
        item->setHighlighted(false);
    }
    hoverOpensSubmenus = false;
}

void ToolbarMenu::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (hidden) return;
    Draw::fillRect(bounds, {backgroundColor, 1});
    // The open menu is drawn before the items, so the items lie on top of it.
    if (const auto submenu = getOpenSubmenu()) submenu->draw();
    const float c = leftColumnWidth();
    for (const auto& item : items) item->draw(c);
}

void ToolbarMenu::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (hidden) return;
    const auto self = keepAlive();
    // The open menu gets the key first. A key it handles, or a matching shortcut, goes no further.
    if (const auto submenu = getOpenSubmenu()) submenu->keyDown(event);
    if (event.handled() || chooseByShortcut(event)) return;
    // An inactive bar ignores all other keys and leaves them unhandled.
    if (!isOpenMenu()) return;
    event.setHandled();
    dirty = true;
    switch (event.code()) {
        case kit::key::Return:
        case kit::key::Space:
            activateHighlighted();
            break;
        case kit::key::Escape:
            closeOpenMenu();
            break;
        case kit::key::Right:
        case kit::key::Left: {
            moveHighlight(event.code() == kit::key::Right);
            // After the highlight moves, the menu of the newly highlighted item is opened, if it
            // has one.
            const auto it = std::find_if(items.begin(), items.end(),
                                         [](const auto& i) { return i->isHighlighted() && i->hasSubmenu(); });
            if (it != items.end()) openSubmenu(it->get());
            break;
        }
        default:
            break;
    }
}

}  // namespace bw
