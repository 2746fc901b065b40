/*
 * Implements the plain item: callbacks collected by addCallback run in order when it is activated,
 * and drawing fills the highlight, writes the label after the left column, then draws the icons. A
 * local drawable lays out shortcut texts as the item's right icon.
 */
#include "ui/MenuItem.h"

#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/TextDrawable.h"

#include <algorithm>
#include <utility>

namespace bw {

namespace {

const kit::Color SHORTCUT_TEXT_COLOR{0.442f, 0.442f, 0.458f};
const kit::ColorA TEXT_COLOR{1, 1, 1, 1};
const kit::ColorA DISABLED_TEXT_COLOR{0.3f, 0.3f, 0.3f, 1};

// A shortcut text: a TextDrawable laid out with the wider margins of menu shortcut columns, which
// TextDrawable itself does not let its users change.
class ShortcutTextDrawable : public TextDrawable {
public:
    static constexpr float INDENT = 36;
    static constexpr float RIGHT_PADDING = 24;

    ShortcutTextDrawable(const std::string& text, const kit::Color& color)
        : TextDrawable(text, ALIGN_START, color), text(getLabel()) {}

    // For example, a text 50 wide gives 36 + 50 + 24 = 110 points.
    float getWidth() const override { return INDENT + text.size.x + RIGHT_PADDING; }
    void draw(const kit::Rect& rect, bool enabled, bool hovered) override {
        // Starts INDENT points into the given rect and sits 4 points below its middle.
        text.setPosition({rect.x1 + INDENT, rect.y1 + rect.height() / 2 + 4}, 0);
        text.setColor(stateColor(enabled, hovered));
        text.draw({0, 0});
    }

private:
    TextLabel text;
};

}  // namespace

MenuItem::MenuItem(const std::string& text) : AbstractMenuItem(text) {
    BW_ASSERT_MAIN_THREAD();
}

MenuItem::MenuItem(const std::string& text, Callback callback) : AbstractMenuItem(text) {
    BW_ASSERT_MAIN_THREAD();
    addCallback(std::move(callback));
}

void MenuItem::addCallback(Callback callback) {
    BW_ASSERT_MAIN_THREAD();
    // An empty callback is dropped, so a true result from activate means at least one callable
    // ran.
    if (callback) callbacks.push_back(std::move(callback));
}

bool MenuItem::activate() {
    BW_ASSERT_MAIN_THREAD();
    // False tells the menu that nothing ran, which keeps the pop-up open.
    if (callbacks.empty()) return false;
    // Copies, because a callback may destroy this item (a menu rebuilt by the command it runs).
    const std::vector<Callback> toRun = callbacks;
    // Only the local copies are touched from here on; this item's members are not read again.
    for (const Callback& callback : toRun) callback();
    return true;
}

void MenuItem::draw(float iconWidth) {
    BW_ASSERT_MAIN_THREAD();
    // A disabled item is never filled, even while highlighted.
    if (highlighted && enabled) Draw::fillRect(rect, {highlightColor, 1});
    label.setColor(enabled ? TEXT_COLOR : DISABLED_TEXT_COLOR);
    // The text starts after the shared left column width, not after this item's own icon.
    label.setPosition({rect.x1 + iconWidth, rect.y1 + 16}, 0);
    label.draw();
    drawIcons(iconWidth);
}

void MenuItem::drawIcons(float iconWidth) {
    BW_ASSERT_MAIN_THREAD();
    if (leftIcon) {
        // The left icon's rect is at least as wide as the column.
        const kit::Rect left{rect.x1, rect.y1, rect.x1 + std::max(leftIcon->getWidth(), iconWidth), rect.y2};
        leftIcon->draw(left, enabled, highlighted);
    }
    if (rightIcon) {
        // Clamped to zero so a negative width cannot push the rect past the right edge.
        const kit::Rect right{rect.x2 - std::max(rightIcon->getWidth(), 0.0f), rect.y1, rect.x2, rect.y2};
        rightIcon->draw(right, enabled, highlighted);
    }
}

MenuItem& MenuItem::setShortcut(const KeyShortcut& key) {
    BW_ASSERT_MAIN_THREAD();
    shortcut = key;
    return *this;
}

MenuItem& MenuItem::makeShortcutText(const KeyShortcut& key) {
    BW_ASSERT_MAIN_THREAD();
    // Replaces any right icon, submenu arrow included. It only shows the text; matching keys is
    // set by setShortcut.
    setRightIcon(std::make_shared<ShortcutTextDrawable>(key.toString(), SHORTCUT_TEXT_COLOR));
    return *this;
}

}  // namespace bw
