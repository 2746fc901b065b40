#pragma once
// One key together with the modifier keys held with it: the single description of a shortcut used by
// the application's shortcut table, the menus, the widgets' shortcut listeners and the editing tools.
// A value type, copied freely. Main thread only (key events arrive there), except that toString may be
// called from any thread.

#include <cstdint>
#include <string>

#include "kit/Events.h"

namespace bw {

// Modifier bits as the kit's key events carry them, and the combinations the program writes down.
inline constexpr int32_t MOD_NONE = 0;
inline constexpr int32_t MOD_SHIFT = 8;
inline constexpr int32_t MOD_ALT = 16;
inline constexpr int32_t MOD_CTRL = 32;
inline constexpr int32_t MOD_SHIFT_CTRL = MOD_SHIFT | MOD_CTRL;
inline constexpr int32_t MOD_SHIFT_ALT_CTRL = MOD_SHIFT | MOD_ALT | MOD_CTRL;

struct KeyShortcut {
    // All of these bits must be held, and no others.
    int32_t modifiers = MOD_NONE;
    // A key code of the kit's key events, or a typed character when byChar is set; 0 is no shortcut.
    int32_t key = 0;
    // 0: compare key with the event's key code; otherwise with its typed character, ignoring the case
    // of the letters A to Z.
    int32_t byChar = 0;

    // True when the event is this shortcut. Does not look at or change the event's handled flag.
    bool matches(const kit::KeyEvent& event) const;

    // "Ctrl+", "Shift+", "Alt+" (always in that order) and the key's name; keys without a name (the
    // function keys, the keypad, Backspace, most punctuation) add nothing.
    std::string toString() const;
};

}  // namespace bw
