/*
 * Matches key events against a shortcut and names the shortcut for menus. matches compares either
 * the key code or the case-folded typed character, then requires the modifier bits to be exactly
 * equal. toString joins the modifier prefixes with a name from a table built once, on first use.
 */
#include "core/KeyShortcut.h"

#include <map>

namespace bw {
namespace {

// Only the capital letters A to Z fold, as the C library's tolower does in the default locale.
int64_t foldCase(int64_t c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

const std::map<int32_t, std::string>& keyNames() {
    // A function-local static is initialised once, even with concurrent first calls, which lets
    // toString run off the main thread.
    static const std::map<int32_t, std::string> names = [] {
        std::map<int32_t, std::string> m{
            {9, "Tab"},      {13, "Enter"},   {19, "Pause"},     {27, "Escape"}, {32, "Space"}, {44, ","},
            {45, "-"},       {46, "."},       {47, "/"},         {61, "="},      {91, "["},     {93, "]"},
            {127, "Delete"}, {273, "Up"},     {274, "Down"},     {275, "Right"}, {276, "Left"}, {278, "Home"},
            {279, "End"},    {280, "PageUp"}, {281, "PageDown"},
        };
        for (int32_t c = '0'; c <= '9'; ++c) m[c] = std::string(1, static_cast<char>(c));
        for (int32_t c = 'a'; c <= 'z'; ++c) m[c] = std::string(1, static_cast<char>(c - 'a' + 'A'));
        return m;
    }();
    return names;
}

}  // namespace

bool KeyShortcut::matches(const kit::KeyEvent& event) const {
    if (key == 0) return false;
    const bool keyMatches = byChar != 0 ? foldCase(key) == foldCase(static_cast<int64_t>(event.character()))
                                        : key == event.code();
    // This is exact equality: a Ctrl shortcut (32) does not match Shift+Ctrl (40).
    return keyMatches && static_cast<int64_t>(modifiers) == static_cast<int64_t>(event.mods());
}

std::string KeyShortcut::toString() const {
    std::string text;
    if (modifiers & MOD_CTRL) text += "Ctrl+";
    if (modifiers & MOD_SHIFT) text += "Shift+";
    if (modifiers & MOD_ALT) text += "Alt+";
    const auto& names = keyNames();
    // With Ctrl and Shift set and key 's', the text is Ctrl+Shift+S.
    if (auto it = names.find(key); it != names.end()) text += it->second;
    return text;
}

}  // namespace bw
