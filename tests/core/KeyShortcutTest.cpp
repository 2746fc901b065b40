/*
 * Tests how KeyShortcut matches events and builds its text, and how ShortcutListenerList
 * dispatches events. A shortcut holds modifiers, a key and a mode; the mode chooses whether the
 * event's key code or its character is compared. A KeyEvent is built from a code, a character and
 * modifiers. Matching needs exactly the same modifiers, and in these cases neither matches nor
 * dispatch marks an event handled.
 */
#include "core/KeyShortcut.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ShortcutListenerList.h"

namespace bw::test {
namespace {

// The third field of a KeyShortcut: compare the event's key code, or compare its character.
constexpr int32_t BY_CODE = 0;
constexpr int32_t BY_CHAR = 1;

// One row of the matching table: a label for the failure message, the shortcut, the event and the
// expected result.
struct MatchCase {
    const char* what;
    KeyShortcut shortcut;
    kit::KeyEvent event;
    bool matches;
};

TEST(KeyShortcut, MatchesKeyAndExactModifiers) {
    const std::vector<MatchCase> cases = {
        {"key 0 never matches", {MOD_NONE, 0, BY_CODE}, {0, 0, 0}, false},
        {"key 0 by char never matches", {MOD_CTRL, 0, BY_CHAR}, {0, 0, MOD_CTRL}, false},
        {"ctrl z by char, lower case", {MOD_CTRL, 'z', BY_CHAR}, {'z', 'z', MOD_CTRL}, true},
        {"ctrl z by char, upper case", {MOD_CTRL, 'z', BY_CHAR}, {'z', 'Z', MOD_CTRL}, true},
        {"upper-case key folds too", {MOD_CTRL, 'Z', BY_CHAR}, {'z', 'z', MOD_CTRL}, true},
        {"ctrl z, shift also held", {MOD_CTRL, 'z', BY_CHAR}, {'z', 'Z', MOD_SHIFT_CTRL}, false},
        {"by char ignores the code", {MOD_NONE, '1', BY_CHAR}, {257, '1', 0}, true},
        {"by code ignores the character", {MOD_NONE, 127, BY_CODE}, {127, 'q', 0}, true},
        {"by code compares the code", {MOD_NONE, '1', BY_CODE}, {257, '1', 0}, false},
        {"no modifiers, shift held", {MOD_NONE, 'c', BY_CODE}, {'c', 'C', MOD_SHIFT}, false},
        {"no modifiers, alt held", {MOD_NONE, 'c', BY_CODE}, {'c', 'c', MOD_ALT}, false},
        {"only A to Z fold", {MOD_NONE, 0xC4, BY_CHAR}, {0, 0xE4, 0}, false},
        {"all three modifiers", {MOD_SHIFT_ALT_CTRL, 'p', BY_CODE}, {'p', 'P', 56}, true},
    };
    // The modifiers must be equal, not merely included: ctrl z fails when shift is also held, and
    // a shortcut without modifiers fails when shift or alt is held. When matching by character, A
    // to Z are folded to lower case on both sides.
    for (const auto& c : cases) {
        EXPECT_EQ(c.shortcut.matches(c.event), c.matches) << c.what;
        // Matching only asks; the event must stay unhandled.
        EXPECT_FALSE(c.event.handled()) << c.what;
    }
}

TEST(KeyShortcut, TextFormOrdersModifiersAndNamesKeys) {
    const std::vector<std::pair<KeyShortcut, std::string>> cases = {
        {{MOD_CTRL, 'n', BY_CODE}, "Ctrl+N"},
        {{MOD_SHIFT_CTRL, 's', BY_CODE}, "Ctrl+Shift+S"},
        {{MOD_SHIFT_ALT_CTRL, 'p', BY_CODE}, "Ctrl+Shift+Alt+P"},
        {{MOD_SHIFT | MOD_ALT, 'a', BY_CODE}, "Shift+Alt+A"},
        {{MOD_CTRL, 127, BY_CODE}, "Ctrl+Delete"},
        {{MOD_NONE, 127, BY_CODE}, "Delete"},
        {{MOD_NONE, 'c', BY_CODE}, "C"},
        {{MOD_NONE, 'z', BY_CHAR}, "Z"},
        {{MOD_NONE, '7', BY_CODE}, "7"},
        {{MOD_ALT, '?', BY_CHAR}, "Alt+"},
        {{MOD_NONE, 282, BY_CODE}, ""},
        {{MOD_CTRL, 257, BY_CODE}, "Ctrl+"},
        {{MOD_NONE, 'Z', BY_CHAR}, ""},  // capital letter codes have no name
        {{MOD_NONE, 13, BY_CODE}, "Enter"},
        {{MOD_NONE, 280, BY_CODE}, "PageUp"},
        {{MOD_NONE, 281, BY_CODE}, "PageDown"},
        {{MOD_NONE, 8, BY_CODE}, ""},
        {{MOD_NONE, 167, BY_CHAR}, ""},
    };
    // Modifiers print in the order Ctrl, Shift, Alt, and letter keys print as capitals. A key with
    // no name prints nothing, but its modifiers still print with their trailing plus, as "Alt+"
    // and "Ctrl+" show.
    for (const auto& [shortcut, text] : cases) {
        EXPECT_EQ(shortcut.toString(), text) << shortcut.modifiers << " " << shortcut.key;
    }
}

TEST(ShortcutListenerList, CallsEveryMatchingEntryInOrder) {
    ShortcutListenerList list;
    std::vector<std::string> calls;
    // Two entries share ctrl c, and the plain c entry sits between them.
    list.add({MOD_CTRL, 'c', BY_CODE}, [&] { calls.push_back("first"); });
    list.add({MOD_NONE, 'c', BY_CODE}, [&] { calls.push_back("plain"); });
    list.add({MOD_CTRL, 'c', BY_CODE}, [&] { calls.push_back("second"); });

    kit::KeyEvent ctrlC('c', 'c', MOD_CTRL);
    // Both ctrl c entries run in the order they were added, the plain entry does not run, and the
    // event comes back unhandled.
    list.dispatch(ctrlC);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(ctrlC.handled());

    calls.clear();
    kit::KeyEvent handled('c', 'c', MOD_NONE);
    handled.setHandled();
    list.dispatch(handled);  // the owner decides about handled events, not the list
    EXPECT_EQ(calls, (std::vector<std::string>{"plain"}));
}

}  // namespace
}  // namespace bw::test
