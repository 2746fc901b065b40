#pragma once
// An invisible component that calls a function when its keyboard shortcut is pressed: it draws
// nothing, has no size and takes no mouse input. Placed in a content after the widgets that may
// want the same key, so that a widget which consumed the key (a focused text field taking Return)
// keeps the listener from firing.
//
// Main thread only.

#include "core/KeyShortcut.h"
#include "kit/ThreadCheck.h"
#include "ui/UiComponent.h"

#include <functional>

namespace bw {

class KeyShortcutListener : public UiComponent {
public:
    KeyShortcutListener(const KeyShortcut& shortcut, std::function<void()> function);
    ~KeyShortcutListener() override = default;

    // On an unhandled event that the shortcut matches, and with a function set: calls the function,
    // then marks the event handled.
    void keyDown(kit::KeyEvent& event) override;

    const KeyShortcut& getShortcut() const { return BW_ON_MAIN_THREAD(shortcut); }

private:
    KeyShortcut shortcut;
    std::function<void()> function;
};

}  // namespace bw
