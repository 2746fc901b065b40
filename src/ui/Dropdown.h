#pragma once
// A button-like field showing a text and a down arrow that pulls down a list of choices when
// clicked. It is a menu bar with a single item whose menu is the list, so opening, closing, hover
// and keys work as the bar's: a click toggles the list, a choice closes it.
//
// Without a minimum width the field is as wide as its text and icons, and the list is never
// narrower than the field. With one, the field keeps its width and a long text is cut to fit with
// "..." at its end.
//
// Main thread only; hold dropdowns by shared references (an open dropdown is the open pop-up).

#include "kit/ThreadCheck.h"
#include "ui/ToolbarMenu.h"

#include <memory>
#include <string>

namespace bw {

class Dropdown : public ToolbarMenu {
public:
    // options.openDirection says whether the list opens below (1) or above (0) the field.
    Dropdown(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
             const std::string& text, const MenuOptions& options);

    // Adds a choice to the list (not to the bar).
    using Menu::addItem;
    std::shared_ptr<AbstractMenuItem> addItem(std::shared_ptr<AbstractMenuItem> item) override;
    // The list becomes the given menu; earlier choices are gone.
    void setMenu(std::shared_ptr<Menu> menu);
    void setText(const std::string& text);
    // Replace the field's icons (an empty reference removes one), then size the field again.
    void setLeftIcon(std::shared_ptr<DrawableBase> icon);
    void setRightIcon(std::shared_ptr<DrawableBase> icon);
    // The text colour and every colour of both icons.
    void setColor(const kit::ColorA& color);
    // The field's item covers the whole field.
    void layoutItems() override;

    const std::shared_ptr<ToolbarMenuItem>& getItem() const { return BW_ON_MAIN_THREAD(item); }
    std::shared_ptr<Menu> getMenu() const { return BW_ON_MAIN_THREAD(item->getSubmenu()); }
    const std::string& getText() const { return BW_ON_MAIN_THREAD(item->getText()); }

protected:
    bool hasMinWidth() const { return BW_ON_MAIN_THREAD(minWidth != -1); }

    std::shared_ptr<ToolbarMenuItem> item;
};

}  // namespace bw
