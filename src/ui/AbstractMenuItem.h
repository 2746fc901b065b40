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
#include "kit/ThreadCheck.h"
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
    virtual bool activate() { return BW_ON_MAIN_THREAD(false); }
    virtual float height() const { return BW_ON_MAIN_THREAD(24); }
    // The width of the text in points (0 for kinds that show none).
    virtual float textWidth() const { return BW_ON_MAIN_THREAD(0); }
    virtual bool hasSubmenu() const { return BW_ON_MAIN_THREAD(false); }
    virtual std::shared_ptr<Menu> getSubmenu() const {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }
    // Draws the item in its rect; iconWidth is the width of the menu's left icon column.
    virtual void draw(float /*iconWidth*/) { BW_ASSERT_MAIN_THREAD(); }
    virtual void drawIcons(float /*iconWidth*/) { BW_ASSERT_MAIN_THREAD(); }

    const kit::Rect& getRect() const { return BW_ON_MAIN_THREAD(rect); }
    void setRect(const kit::Rect& r) { BW_ON_MAIN_THREAD(rect = r); }
    bool isEnabled() const { return BW_ON_MAIN_THREAD(enabled); }
    void setEnabled(bool on) { BW_ON_MAIN_THREAD(enabled = on); }
    bool isHighlighted() const { return BW_ON_MAIN_THREAD(highlighted); }
    void setHighlighted(bool on) { BW_ON_MAIN_THREAD(highlighted = on); }

    const TextLabel& getLabel() const { return BW_ON_MAIN_THREAD(label); }
    const std::string& getText() const { return BW_ON_MAIN_THREAD(label.text); }
    void setText(const std::string& text) { BW_ON_MAIN_THREAD(label.setText(text)); }
    void setTextColor(const kit::ColorA& color) { BW_ON_MAIN_THREAD(label.setColor(color)); }

    const KeyShortcut& getShortcut() const { return BW_ON_MAIN_THREAD(shortcut); }

    // Replace the left or right icon; an empty reference removes it.
    void setIcon(std::shared_ptr<DrawableBase> icon) { BW_ON_MAIN_THREAD(leftIcon = std::move(icon)); }
    void setRightIcon(std::shared_ptr<DrawableBase> icon) { BW_ON_MAIN_THREAD(rightIcon = std::move(icon)); }
    const std::shared_ptr<DrawableBase>& getIcon() const { return BW_ON_MAIN_THREAD(leftIcon); }
    const std::shared_ptr<DrawableBase>& getRightIcon() const { return BW_ON_MAIN_THREAD(rightIcon); }
    // 0 without an icon.
    float leftIconWidth() const { return BW_ON_MAIN_THREAD(leftIcon ? leftIcon->getWidth() : 0); }
    float rightIconWidth() const { return BW_ON_MAIN_THREAD(rightIcon ? rightIcon->getWidth() : 0); }

    const kit::Color& getHighlightColor() const { return BW_ON_MAIN_THREAD(highlightColor); }
    void setHighlightColor(const kit::Color& color) { BW_ON_MAIN_THREAD(highlightColor = color); }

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
