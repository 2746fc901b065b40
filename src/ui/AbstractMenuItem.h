#pragma once
// One line of a menu: its place (written by the owning menu's layout), a text, an optional shortcut
// key and optional icons left and right of the text. The kinds derive from it: plain items that run
// callbacks, separators, check-box items and submenu items, and the items of a menu bar.
//
// An item that is not enabled is drawn grey, gets no highlight fill and is skipped by keyboard
// navigation, but a click or Enter still activates it. Separators and submenu items without a
// submenu are not enabled; the items of a menu bar are enabled only while the bar is active.
//
// Main thread only.

#include "core/KeyShortcut.h"
#include "kit/Types.h"
#include "ui/DrawableBase.h"
#include "ui/TextLabel.h"

#include <memory>
#include <string>

namespace bw {

class Menu;

class AbstractMenuItem {
public:
    explicit AbstractMenuItem(const std::string& text = "");
    virtual ~AbstractMenuItem() = default;
    AbstractMenuItem(const AbstractMenuItem&) = delete;
    AbstractMenuItem& operator=(const AbstractMenuItem&) = delete;

    // Chooses the item; true when something ran.
    virtual bool activate() { return false; }
    virtual float height() const { return 24; }
    // The width of the text in points (0 for kinds that show none).
    virtual float textWidth() const { return 0; }
    virtual bool hasSubmenu() const { return false; }
    virtual std::shared_ptr<Menu> getSubmenu() const { return {}; }
    // Draws the item in its rect; iconWidth is the width of the menu's left icon column.
    virtual void draw(float /*iconWidth*/) {}
    virtual void drawIcons(float /*iconWidth*/) {}

    const kit::Rect& getRect() const { return rect; }
    void setRect(const kit::Rect& r) { rect = r; }
    bool isEnabled() const { return enabled; }
    void setEnabled(bool on) { enabled = on; }
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool on) { highlighted = on; }

    const TextLabel& getLabel() const { return label; }
    const std::string& getText() const { return label.text; }
    void setText(const std::string& text) { label.setText(text); }
    void setTextColor(const kit::ColorA& color) { label.setColor(color); }

    const KeyShortcut& getShortcut() const { return shortcut; }

    // Replace the left or right icon; an empty reference removes it.
    void setIcon(std::shared_ptr<DrawableBase> icon) { leftIcon = std::move(icon); }
    void setRightIcon(std::shared_ptr<DrawableBase> icon) { rightIcon = std::move(icon); }
    const std::shared_ptr<DrawableBase>& getIcon() const { return leftIcon; }
    const std::shared_ptr<DrawableBase>& getRightIcon() const { return rightIcon; }
    // 0 without an icon.
    float leftIconWidth() const { return leftIcon ? leftIcon->getWidth() : 0; }
    float rightIconWidth() const { return rightIcon ? rightIcon->getWidth() : 0; }

    const kit::Color& getHighlightColor() const { return highlightColor; }
    void setHighlightColor(const kit::Color& color) { highlightColor = color; }

protected:
    kit::Rect rect;
    bool enabled = true;
    bool highlighted = false;  // under the pointer or chosen with the keyboard
    TextLabel label;
    KeyShortcut shortcut;  // chooses the item while its menu is open; key 0: none
    std::shared_ptr<DrawableBase> leftIcon;
    std::shared_ptr<DrawableBase> rightIcon;
    kit::Color highlightColor{0, 0.4765f, 0.7968f};
};

}  // namespace bw
