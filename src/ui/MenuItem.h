#pragma once
// The plain menu item: choosing it runs its callbacks in order (most push an action id). A text in
// white (grey while not enabled), filled in the highlight colour while highlighted and enabled,
// with an optional icon in the left column and an optional right icon (a submenu arrow or the text
// of its shortcut).
//
// Main thread only.

#include "kit/ThreadCheck.h"
#include "ui/AbstractMenuItem.h"

#include <functional>
#include <string>
#include <vector>

namespace bw {

class MenuItem : public AbstractMenuItem {
public:
    using Callback = std::function<void()>;

    explicit MenuItem(const std::string& text);
    MenuItem(const std::string& text, Callback callback);

    void addCallback(Callback callback);
    // Runs every callback in order; false when there is none. A callback may rebuild or drop the
    // menu that holds this item, so nothing of the item is touched after the first callback ran.
    bool activate() override;
    float textWidth() const override { return BW_ON_MAIN_THREAD(label.size.x); }
    void draw(float iconWidth) override;
    void drawIcons(float iconWidth) override;

    MenuItem& setShortcut(const KeyShortcut& key);
    // The right icon becomes the shortcut's text in dim grey, 36 points after the column's start
    // and with 24 points to spare on its right.
    MenuItem& makeShortcutText(const KeyShortcut& key);

    std::size_t callbackCount() const { return BW_ON_MAIN_THREAD(callbacks.size()); }

protected:
    std::vector<Callback> callbacks;
};

}  // namespace bw
