/*
 * Implements the menu declared beside it: building the item list, sizing and placing the menu,
 * tracking the single open pop-up, and routing pointer and key input. Every add overload ends in
 * the virtual shared-pointer addItem, which gives the item the highlight colour and marks the menu
 * dirty. Item rects are written only by layoutItems, which runs from resize and placeAt, so items
 * added later have no rect until the next one of those. The open pop-up lives in one
 * function-local static reference. The open submenu is tracked by a raw pointer into items, and
 * handlers take a keepAlive reference because a choice or a close may drop the last owner.
 */
#include "ui/Menu.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "ui/CheckboxMenuItem.h"
#include "ui/Draw.h"
#include "ui/SeparatorMenuItem.h"
#include "ui/SubmenuMenuItemRow.h"
#include "utils/ExtendedMouseEvent.h"

#include <algorithm>
#include <utility>

namespace bw {

namespace {

// The shadow is the bounds shifted 3 points right and down, drawn before the background so only
// its right and bottom edges show.
const kit::ColorA SHADOW_COLOR{0, 0, 0, 0.2f};
const kit::ColorA OUTLINE_COLOR{0.2f, 0.2f, 0.2f, 1};
constexpr kit::vec2 SHADOW_OFFSET{3, 3};

// A function-local static, so the reference exists from its first use rather than depending on the
// order in which globals are set up.
std::shared_ptr<Menu>& openMenuSlot() {
    static std::shared_ptr<Menu> open;
    return open;
}

}  // namespace

// A null parent rect makes resize return at once, so a pop-up made here is sized and placed only
// by placeAt.
Menu::Menu() : Menu(nullptr, nullptr, {0, 0}, MenuOptions()) {
    BW_ASSERT_MAIN_THREAD();
}

Menu::Menu(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
           const MenuOptions& options)
    : UiComponent(parentRect, clipRect, offset, options.horizontalAlign, options.verticalAlign),
      backgroundColor(options.backgroundColor),
      highlightColor(options.highlightColor),
      iconWidth(options.iconWidth),
      minWidth(options.minWidth) {
    BW_ASSERT_MAIN_THREAD();
    // Qualified so this class's version runs; it does nothing unless a parent rect was given.
    Menu::resize();
}

// ---- items ----

std::shared_ptr<AbstractMenuItem> Menu::addItem(std::shared_ptr<AbstractMenuItem> item) {
    BW_ASSERT_MAIN_THREAD();
    // A null item is handed back as it came and is not appended.
    if (!item) return item;
    item->setHighlightColor(highlightColor);
    items.push_back(item);
    // Only a redraw flag: no item rect is written here.
    dirty = true;
    return item;
}

std::shared_ptr<SubmenuMenuItem> Menu::addSubmenu(const std::string& text, std::shared_ptr<Menu> submenu) {
    BW_ASSERT_MAIN_THREAD();
    // Returned through the SubmenuMenuItem return type, so callers see the base type.
    auto item = std::make_shared<SubmenuMenuItemRow>(text, std::move(submenu));
    addItem(item);
    return item;
}

std::shared_ptr<MenuItem> Menu::addItem(const std::string& text, MenuItem::Callback callback) {
    BW_ASSERT_MAIN_THREAD();
    auto item = std::make_shared<MenuItem>(text, std::move(callback));
    // Goes through the virtual overload so a subclass sees every item added.
    addItem(std::shared_ptr<AbstractMenuItem>(item));
    return item;
}

std::shared_ptr<MenuItem> Menu::addItem(const std::string& text, int32_t actionId) {
    BW_ASSERT_MAIN_THREAD();
    // The id is captured by value; pushAction runs each time the item is activated, not now.
    return addItem(text, MenuItem::Callback([actionId] { pushAction(actionId); }));
}

std::shared_ptr<CheckboxMenuItem> Menu::addCheckboxItem(const std::string& text, bool* value) {
    BW_ASSERT_MAIN_THREAD();
    auto item = std::make_shared<CheckboxMenuItem>(text, value);
    addItem(std::shared_ptr<AbstractMenuItem>(item));
    return item;
}

std::shared_ptr<SeparatorMenuItem> Menu::addSeparator() {
    BW_ASSERT_MAIN_THREAD();
    auto item = std::make_shared<SeparatorMenuItem>();
    addItem(std::shared_ptr<AbstractMenuItem>(item));
    return item;
}

void Menu::clearItems() {
    BW_ASSERT_MAIN_THREAD();
    // Closing first matters because openItem points into items; clearing without it would leave
    // that pointer dangling.
    closeSubmenu();
    items.clear();
    dirty = true;
}

// ---- size and place ----

float Menu::leftColumnWidth() const {
    BW_ASSERT_MAIN_THREAD();
    float c = iconWidth;
    // For example, iconWidth 24 and items with left icons 0 and 30 points wide give 30.
    for (const auto& item : items) c = std::max(c, item->leftIconWidth());
    return c;
}

kit::vec2 Menu::getSize() const {
    BW_ASSERT_MAIN_THREAD();
    const float c = leftColumnWidth();
    float w = 0;
    // For example, two items 20 high give 2*3 + 40 = 46.
    float h = 2 * PADDING;
    for (const auto& item : items) {
        h += item->height();
        // For example, a column of 24, a text 80 wide and no right icon give 24 + 80 + 24 = 128.
        w = std::max(w, std::max(item->leftIconWidth(), c) + item->textWidth() +
                            std::max(item->rightIconWidth(), iconWidth));
    }
    // The minimum only raises the width; -1 leaves the items' width alone.
    if (minWidth != -1) w = std::max(w, minWidth);
    return {w, h};
}

void Menu::layoutItems() {
    BW_ASSERT_MAIN_THREAD();
    // Every item spans the full size width, starting at the left edge of the bounds.
    const float width = size.x2 - size.x1;
    float y = PADDING;
    for (const auto& item : items) {
        const float h = item->height();
        // For example, with bounds.y1 = 100 and rows 20 high, the first item covers 103 to 123 and
        // the second 123 to 143.
        item->setRect({bounds.x1, bounds.y1 + y, bounds.x1 + width, bounds.y1 + y + h});
        y += h;
    }
}

void Menu::resize() {
    BW_ASSERT_MAIN_THREAD();
    // A pop-up has no parent rect, so it stays where openAt or openSubmenu put it.
    if (!parentRect) return;
    const kit::vec2 s = getSize();
    size = {0, 0, s.x, s.y};
    // layoutItems must come after updatePosition because it reads the bounds.
    updatePosition();
    layoutItems();
}

kit::vec2 Menu::submenuPosition(const AbstractMenuItem& item) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect& r = item.getRect();
    const auto submenu = item.getSubmenu();
    // With no submenu w is 0, so the flip below happens only when the item itself ends past the
    // window's right edge.
    const float w = submenu ? submenu->getSize().x : 0;
    kit::vec2 p{r.x2 - 2, r.y1 - 2};
    const int windowWidth = appWindowSize().x;
    // Too little room on the right: open towards the left, overlapping the item by 2 points.
    if (windowWidth > 0 && p.x + w > static_cast<float>(windowWidth)) p.x = r.x1 - w + 2;
    return p;
}

void Menu::placeAt(kit::vec2 point) {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 s = getSize();
    size = {0, 0, s.x, s.y};
    // The size rect starts at the origin, so this puts the top-left corner at the point.
    bounds = size.offset(point);
    placeInsideWindow();
    // Read back after the window clamp so position matches the moved bounds.
    position = bounds.upperLeft();
    layoutItems();
    dirty = true;
}

void Menu::placeInsideWindow() {
    BW_ASSERT_MAIN_THREAD();
    const kit::ivec2 window = appWindowSize();
    const float w = static_cast<float>(window.x);
    const float h = static_cast<float>(window.y);
    if (window.x > 0) {
        // For example, x1 = -98 moves the menu 98 points right. A menu wider than the window still
        // ends with its left edge off screen, because the right-edge check runs second.
        if (bounds.x1 < 0) bounds = bounds.offset({-bounds.x1, 0});
        if (bounds.x2 > w) bounds = bounds.offset({w - bounds.x2, 0});
    }
    // Nothing brings a menu back below the top edge: a menu taller than the window keeps its top
    // out of sight rather than its bottom.
    if (window.y > 0 && bounds.y2 > h) bounds = bounds.offset({0, h - bounds.y2});
}

// ---- open and close ----

void Menu::openAt(kit::vec2 point) {
    BW_ASSERT_MAIN_THREAD();
    // The menu is laid out even when another pop-up is open; setOpenMenu then leaves the slot as
    // it was.
    placeAt(point);
    setOpenMenu();
}

std::shared_ptr<Menu> Menu::getOpenMenu() {
    BW_ASSERT_MAIN_THREAD();
    return openMenuSlot();
}

void Menu::setOpenMenu() {
    BW_ASSERT_MAIN_THREAD();
    auto& slot = openMenuSlot();
    // The first menu to open keeps the slot; a later call never replaces it.
    if (slot) return;
    // weak_from_this is empty for an object no shared_ptr owns, so lock gives null and the slot
    // stays empty.
    slot = weak_from_this().lock();
    if (!slot) KIT_LOG_WARNING("A menu not held by a shared reference cannot become the open pop-up");
}

bool Menu::isOpenMenu() const {
    BW_ASSERT_MAIN_THREAD();
    // An empty slot compares as false, because this is never null.
    return openMenuSlot().get() == this;
}

void Menu::close() {
    BW_ASSERT_MAIN_THREAD();
    // Releasing the open-pop-up reference may drop the last owner; this keeps the menu until the
    // end of the call.
    const auto self = keepAlive();
    clearHighlights();
    // The submenu's close closes its own submenu in turn, so the whole chain closes from this menu
    // down.
    closeSubmenu();
    onClose();
    // Only the menu in the slot releases it, so closing a submenu leaves its root open. The
    // release comes last, after onClose.
    if (isOpenMenu()) openMenuSlot().reset();
    dirty = true;
}

void Menu::closeOpenMenu() {
    BW_ASSERT_MAIN_THREAD();
    // The local copy keeps the menu alive through close, which resets the slot.
    if (const auto open = openMenuSlot()) open->close();
}

void Menu::openSubmenu(AbstractMenuItem* item) {
    BW_ASSERT_MAIN_THREAD();
    // A null item or one without a submenu is ignored.
    if (!item || !item->hasSubmenu()) return;
    // Closing the previous submenu first keeps at most one submenu open per menu.
    closeSubmenu();
    const auto submenu = item->getSubmenu();
    submenu->placeAt(submenuPosition(*item));
    // While another menu holds the slot this call changes nothing. It makes the submenu the open
    // pop-up only when no pop-up is open, as for a menu that is not one itself.
    submenu->setOpenMenu();
    item->setHighlighted(true);
    openItem = item;
    dirty = true;
}

void Menu::closeSubmenu() {
    BW_ASSERT_MAIN_THREAD();
    if (!openItem) return;
    AbstractMenuItem* item = openItem;
    // Cleared before the submenu closes, so anything its close or onClose calls back into sees no
    // open item.
    openItem = nullptr;
    if (const auto submenu = item->getSubmenu()) submenu->close();
    dirty = true;
}

std::shared_ptr<Menu> Menu::getOpenSubmenu() const {
    BW_ASSERT_MAIN_THREAD();
    // Relies on openItem still being one of items, which clearItems keeps true by closing the
    // submenu first.
    return openItem ? openItem->getSubmenu() : nullptr;
}

std::shared_ptr<Menu> Menu::keepAlive() {
    BW_ASSERT_MAIN_THREAD();
    return weak_from_this().lock();
}

// ---- frame ----

void Menu::update() {
    BW_ASSERT_MAIN_THREAD();
    // Only the open submenu gets the frame's update; items are not updated here.
    if (const auto submenu = getOpenSubmenu()) submenu->update();
}

bool Menu::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    const auto submenu = getOpenSubmenu();
    // Computed before dirty is tested, so the submenu's flag is read and cleared on every call,
    // even when this menu is already dirty.
    const bool submenuDirty = submenu && submenu->needsRedraw();
    const bool was = dirty || submenuDirty;
    // Cleared after reading, so each change is reported once.
    dirty = false;
    return was;
}

void Menu::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (hidden) return;
    // Drawing order: shadow, background, outline, items, then the open submenu last so it covers
    // this menu.
    Draw::fillRect(bounds.offset(SHADOW_OFFSET), SHADOW_COLOR);
    Draw::fillRect(bounds, {backgroundColor, 1});
    Draw::strokeRect(bounds, OUTLINE_COLOR, 1);
    // One column width for every item, so all texts start at the same x.
    const float c = leftColumnWidth();
    for (const auto& item : items) item->draw(c);
    if (const auto submenu = getOpenSubmenu()) submenu->draw();
}

// ---- pointer ----

void Menu::clearHighlights() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& item : items) item->setHighlighted(false);
}

void Menu::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (hidden) return;
    if (event.handled()) {
        // Something in front took the pointer: drop the hover, keep the open item marked.
        for (const auto& item : items) {
            if (item.get() != openItem && item->isHighlighted()) {
                item->setHighlighted(false);
                dirty = true;
            }
        }
        return;
    }
    // Opening or closing a submenu runs other code that may drop the last owner of this menu.
    const auto self = keepAlive();
    // The submenu may overlap this menu, so it gets the pointer first; if it takes the pointer,
    // this menu does not act on it.
    if (const auto submenu = getOpenSubmenu()) {
        submenu->mouseMove(event);
        if (event.handled()) return;
    }
    const kit::vec2 p = utils::getMousePos(event);
    // Loops over a copy so that items changed while a submenu closes or opens cannot break the
    // loop.
    for (const auto& item : std::vector(items)) {
        const bool in = inside(item->getRect(), p);
        // Only entering a new item acts. Staying on the highlighted item does nothing, and the
        // break stops at the first item entered.
        if (in && !item->isHighlighted()) {
            clearHighlights();
            item->setHighlighted(true);
            // Moving back onto the item whose submenu is open keeps that submenu open.
            if (item.get() != openItem) {
                closeSubmenu();
                if (hoverOpensSubmenus && item->hasSubmenu()) openSubmenu(item.get());
            }
            dirty = true;
            break;
        }
        // Items after the one entered are not reached because of the break; clearHighlights has
        // already cleared them.
        if (!in && item->isHighlighted()) {
            item->setHighlighted(false);
            dirty = true;
        }
    }
    // Re-marks the open item so its row stays highlighted while the pointer is over its submenu.
    if (openItem) openItem->setHighlighted(true);
    // Inside the bounds the pointer is consumed, including over the padding, so widgets below do
    // not react.
    if (inside(bounds, p)) {
        globCursorId = -1;
        event.setHandled();
    }
}

void Menu::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A press taken in front (a dialog over a bar, or this menu's own delivery as the open pop-up
    // before its window passes the press on) is not a press on this menu.
    if (hidden || event.handled()) return;
    // The open pop-up consumes every press, even outside its bounds.
    if (isOpenMenu()) event.setHandled();
    // Remembered for mouseUp, so a menu that is not the open pop-up acts only on a release whose
    // press began inside it.
    if (inside(bounds, utils::getMousePos(event))) pressedInside = true;
}

void Menu::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // getOpenMenu checks whether any pop-up is open, not whether this menu is.
    if (hidden || (!getOpenMenu() && !pressedInside)) {
        pressedInside = false;
        return;
    }
    const auto self = keepAlive();
    // A release taken by a widget in front (or by this menu as the open pop-up, when it is also a
    // component of a window) must not choose anything a second time.
    if (event.handled()) {
        pressedInside = false;
        return;
    }
    if (const auto submenu = getOpenSubmenu()) {
        submenu->mouseUp(event);
        if (event.handled()) {
            pressedInside = false;
            return;
        }
    }
    const kit::vec2 p = utils::getMousePos(event);
    // A copy: a chosen item may rebuild this menu.
    for (const auto& item : std::vector(items)) {
        if (!inside(item->getRect(), p)) continue;
        // Marked handled before activating, so the release counts as used whatever the item does.
        event.setHandled();
        // closeOpenMenu closes the root pop-up, not just this menu. An item whose activate returns
        // false leaves the pop-up open.
        if (item->activate() && closeOnChoice) closeOpenMenu();
        dirty = true;
        break;
    }
    // A release on the padding or border is consumed as well, but chooses nothing.
    if (inside(bounds, p)) event.setHandled();
    // A release outside the open pop-up closes it and stays unhandled for the widget below.
    if (isOpenMenu() && !event.handled()) close();
    // Reset on every path, so each press is judged on its own.
    pressedInside = false;
}

void Menu::mouseWheel(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Wheel turns are consumed wherever the pointer is, so nothing behind an open pop-up scrolls.
    if (isOpenMenu()) event.setHandled();
}

// ---- keys ----

void Menu::moveHighlight(bool down) {
    BW_ASSERT_MAIN_THREAD();
    // Disabled items are never stepped onto.
    std::vector<AbstractMenuItem*> usable;
    for (const auto& item : items)
        if (item->isEnabled()) usable.push_back(item.get());
    if (usable.empty()) return;
    const std::size_t last = usable.size() - 1;
    dirty = true;
    // For example, with enabled items A, B and C and B highlighted, Down moves the highlight to C
    // and Up moves it to A. Only the first highlighted item is moved.
    for (std::size_t i = 0; i < usable.size(); ++i) {
        if (!usable[i]->isHighlighted()) continue;
        if (down && i != last) {
            usable[i]->setHighlighted(false);
            usable[i + 1]->setHighlighted(true);
            return;
        }
        if (!down && i != 0) {
            usable[i]->setHighlighted(false);
            usable[i - 1]->setHighlighted(true);
            return;
        }
    }
    // Reached when nothing is highlighted or the highlight sits at the end it moves towards. For
    // example, Down on C clears every highlight and highlights A.
    const bool any = std::any_of(usable.begin(), usable.end(), [](auto* i) { return i->isHighlighted(); });
    if (!any) {
        usable.front()->setHighlighted(true);
    } else if (!down && usable.front()->isHighlighted()) {
        // clearHighlights covers every item, including any disabled one that was still
        // highlighted.
        clearHighlights();
        usable.back()->setHighlighted(true);
    } else if (down && usable.back()->isHighlighted()) {
        clearHighlights();
        usable.front()->setHighlighted(true);
    }
}

void Menu::highlightFirst() {
    BW_ASSERT_MAIN_THREAD();
    clearHighlights();
    for (const auto& item : items) {
        if (item->isEnabled()) {
            item->setHighlighted(true);
            break;
        }
    }
    dirty = true;
}

void Menu::activateHighlighted() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& item : std::vector(items)) {
        // An earlier choice may have rebuilt the menu; items it dropped are not chosen any more.
        if (!item->isHighlighted() || std::find(items.begin(), items.end(), item) == items.end()) continue;
        // Each highlighted item runs in turn. Once this menu's pop-up closes, close has cleared
        // its highlights, so later items are skipped.
        if (item->activate() && closeOnChoice) closeOpenMenu();
    }
    dirty = true;
}

bool Menu::chooseByShortcut(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& item : std::vector(items)) {
        if (!item->getShortcut().matches(event)) continue;
        // The result is ignored, so a matching item counts as chosen even when it ran nothing.
        item->activate();
        // The key was used, so it must not also reach the program's shortcut table.
        event.setHandled();
        dirty = true;
        // Without closeOnChoice the loop goes on, so every matching item runs and the result is
        // false.
        if (closeOnChoice) {
            closeOpenMenu();
            return true;
        }
    }
    return false;
}

void Menu::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (hidden) return;
    const auto self = keepAlive();
    // The submenu sees the key first; a key it handles stops here.
    if (const auto submenu = getOpenSubmenu()) submenu->keyDown(event);
    // A menu does not act on keys while no pop-up is open.
    if (!getOpenMenu() || event.handled()) return;
    switch (event.code()) {
        case kit::key::Return:
        case kit::key::Space:
            activateHighlighted();
            break;
        case kit::key::Escape:
            closeOpenMenu();
            break;
        case kit::key::Up:
        case kit::key::Down:
            moveHighlight(event.code() == kit::key::Down);
            break;
        case kit::key::Right: {
            const auto it = std::find_if(items.begin(), items.end(),
                                         [](const auto& i) { return i->isHighlighted() && i->hasSubmenu(); });
            // Returning before setHandled leaves the key for the menu that passed it on, which
            // acts on it next.
            if (it == items.end()) return;  // nothing to open: left to the menus around
            const auto submenu = (*it)->getSubmenu();
            openSubmenu(it->get());
            // The keyboard highlight starts on the submenu's first enabled item.
            submenu->highlightFirst();
            break;
        }
        case kit::key::Left:
            // In a submenu with no open item, Left stays unhandled, so the parent menu closes this
            // submenu.
            if (!openItem) return;  // nothing to close: left to the menus around
            closeSubmenu();
            break;
        default:
            // Whether a shortcut matched or not, the key is consumed below, so every other key
            // stops at an open pop-up.
            chooseByShortcut(event);
            break;
    }
    event.setHandled();
    dirty = true;
}

}  // namespace bw
