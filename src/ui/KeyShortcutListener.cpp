#include "ui/KeyShortcutListener.h"

#include "kit/ThreadCheck.h"

#include <utility>

namespace bw {

KeyShortcutListener::KeyShortcutListener(const KeyShortcut& shortcut, std::function<void()> function)
    : UiComponent(nullptr, nullptr, {0, 0}), shortcut(shortcut), function(std::move(function)) {
    BW_ASSERT_MAIN_THREAD();
}

void KeyShortcutListener::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !function || !shortcut.matches(event)) return;
    // The function may end the life of this listener (its dialog leaving the stack); the copy keeps
    // the function alive while it runs.
    const auto run = function;
    run();
    event.setHandled();
}

}  // namespace bw
