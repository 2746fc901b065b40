/*
 * Checks Keyboard's bindings by passing kit::KeyEvent values to onKeyDown, then reading back the
 * action ids left in globActionQueue and what was raised on the view and repeat listener lists.
 * The fixture drains the queue around each test. It also saves and restores globPlaying, which
 * Space and Return consult. The mods argument is a bit sum; the labels in
 * ModifiersMustMatchExactly read 8 as Shift, 16 as Alt and 32 as Ctrl.
 */
#include "app/Keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"

namespace bw::test {
namespace {

// What the program-wide lists received. The recorders are registered once for the whole test program,
// since event lists are never emptied.
std::vector<int32_t> viewsRaised;
std::vector<double> repeatsRaised;

void registerRecorders() {
    // A function-local static runs its initialiser once per program; adding in every SetUp would
    // leave duplicate recorders and log each event several times.
    static const bool registered = [] {
        viewSelectedListeners.add([](int32_t view) { viewsRaised.push_back(view); });
        repeatsListeners.add([](double repeats) { repeatsRaised.push_back(repeats); });
        return true;
    }();
    (void)registered;
}

// Takes every queued id, oldest first.
std::vector<int32_t> drainActions() {
    // The ids sit in a local vector, so whatever takeAction does to the queue cannot disturb the
    // loop.
    std::vector<int32_t> ids = globActionQueue.ids();
    for (int32_t id : ids) takeAction(id);
    return ids;
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        drainActions();
        keyboard.setup();
        registerRecorders();
        viewsRaised.clear();
        repeatsRaised.clear();
        // Space and Return depend on globPlaying, so tests start from not playing and TearDown
        // restores the value found.
        savedPlaying = globPlaying;
        globPlaying = false;
    }
    void TearDown() override {
        drainActions();
        globPlaying = savedPlaying;
    }

    std::vector<int32_t> press(int code, char32_t character, unsigned mods) {
        kit::KeyEvent event(code, character, mods);
        keyboard.onKeyDown(event);
        // Every binding leaves the event unhandled, even after acting on it.
        EXPECT_FALSE(event.handled());
        return drainActions();
    }

    Keyboard keyboard;
    bool savedPlaying = false;
};

struct ActionCase {
    int code;
    char32_t character;
    unsigned mods;
    int32_t id;
};

// Several rows share an id: 127 and 8 give 11, or 12 with Ctrl; '=' and '+' give 81; Ctrl+Shift
// with 'z' gives 50, like Ctrl with 'y'.
TEST_F(KeyboardTest, EveryTableRowPushesItsAction) {
    const std::vector<ActionCase> cases = {
        {27, 27, 0, 2},     {280, 0, 0, 41},    {281, 0, 0, 40},    {278, 0, 0, 23},    {279, 0, 0, 25},
        {127, 127, 0, 11},  {127, 127, 32, 12}, {8, 8, 0, 11},      {8, 8, 32, 12},     {'=', '=', 0, 81},
        {'+', '+', 0, 81},  {'-', '-', 0, 82},  {273, 0, 16, 81},   {274, 0, 16, 82},   {'/', '?', 16, 63},
        {'z', 'z', 32, 76}, {'z', 'Z', 40, 50}, {'y', 'y', 32, 50}, {282, 0, 0, 63},    {'n', 'n', 32, 33},
        {'o', 'o', 32, 39}, {'i', 'i', 32, 31}, {'t', 't', 32, 34}, {'t', 'T', 40, 38}, {'a', 'A', 32, 6},
        {'s', 's', 0, 71},  {'s', 's', 32, 57}, {'s', 'S', 40, 58}, {'r', 'r', 0, 56},  {'r', 'r', 32, 51},
        {'x', 'x', 0, 8},   {'x', 'X', 8, 72},  {'v', 'v', 0, 18},  {'h', 'h', 0, 64},  {'u', 'u', 0, 67},
        {'p', 'p', 0, 9},   {'k', 'k', 0, 74},  {'l', 'l', 0, 75},  {'c', 'c', 0, 69},  {'\\', '\\', 0, 1},
        {'<', '<', 0, 1},   {'p', 'P', 56, 47},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(press(c.code, c.character, c.mods), std::vector<int32_t>{c.id})
            << "code " << c.code << " mods " << c.mods;
    }
    EXPECT_TRUE(viewsRaised.empty());
    EXPECT_TRUE(repeatsRaised.empty());
}

TEST_F(KeyboardTest, ModifiersMustMatchExactly) {
    // A binding fires only on its exact modifier bits: Shift alone misses the Ctrl rows for 'z'
    // and 127. The id field goes unused here.
    const std::vector<ActionCase> nothing = {
        {'z', 'Z', 8, 0},   // Shift+Z
        {127, 127, 8, 0},   // Shift+Delete
        {8, 8, 16, 0},      // Alt+Backspace
        {'/', '?', 24, 0},  // Shift+Alt+?
        {'q', 'q', 0, 0},   // no row at all
        {'0', '0', 32, 0},  // no Ctrl+0
        {256, '0', 32, 0},  // no Ctrl with keypad 0
    };
    for (const auto& c : nothing) {
        EXPECT_TRUE(press(c.code, c.character, c.mods).empty()) << "code " << c.code << " mods " << c.mods;
    }
    EXPECT_TRUE(viewsRaised.empty());
    EXPECT_TRUE(repeatsRaised.empty());
}

TEST_F(KeyboardTest, SpaceAndReturnFollowThePlayingState) {
    struct Case {
        int code;
        unsigned mods;
        bool playing;
        int32_t id;
    };
    // Space gives 43 when playing and 45 when stopped, Shift+Space gives 71 or 46, and adding Ctrl
    // or Alt changes neither; Return gives 44 when playing whatever the modifiers, and 45 when
    // stopped.
    const std::vector<Case> cases = {
        {32, 0, true, 43},   {32, 8, true, 71},  {32, 0, false, 45}, {32, 8, false, 46},
        {32, 32, false, 45}, {32, 16, true, 43}, {32, 40, true, 71}, {13, 0, true, 44},
        {13, 32, true, 44},  {13, 0, false, 45}, {13, 8, false, 45},
    };
    for (const auto& c : cases) {
        globPlaying = c.playing;
        EXPECT_EQ(press(c.code, c.code, c.mods), std::vector<int32_t>{c.id})
            << "code " << c.code << " mods " << c.mods << " playing " << c.playing;
    }
    globPlaying = true;
    EXPECT_EQ(press('s', 's', 0), std::vector<int32_t>{71});
}

TEST_F(KeyboardTest, DigitsSelectViewsAndCtrlDigitsSetRepeats) {
    press('3', '3', 0);  // by code and by character
    // So digit n selects view n - 1.
    EXPECT_EQ(viewsRaised, (std::vector<int32_t>{2, 2}));

    viewsRaised.clear();
    press(257, '1', 0);  // keypad: by character only
    EXPECT_EQ(viewsRaised, (std::vector<int32_t>{0}));

    viewsRaised.clear();
    // '0', '`' and character 167 each select view -1; '0' matches twice, giving four entries from
    // three presses.
    press('0', '0', 0);
    press('`', '`', 0);
    press(0, 167, 0);  // the section sign
    EXPECT_EQ(viewsRaised, (std::vector<int32_t>{-1, -1, -1, -1}));
    EXPECT_TRUE(repeatsRaised.empty());

    viewsRaised.clear();
    // With Ctrl a digit instead sets the repeat count to its value, once per press, and selects no
    // view.
    press(257, '1', MOD_CTRL);
    press('9', '9', MOD_CTRL);
    press(265, '9', MOD_CTRL);
    EXPECT_EQ(repeatsRaised, (std::vector<double>{1.0, 9.0, 9.0}));
    EXPECT_TRUE(viewsRaised.empty());
}

TEST_F(KeyboardTest, HandledEventDoesNothing) {
    globPlaying = true;
    // int{'3'} makes every element int; a char among ints would leave the braced list with no
    // single deducible type.
    for (int code : {32, 13, 27, int{'3'}}) {
        kit::KeyEvent event(code, static_cast<char32_t>(code), 0);
        event.setHandled();
        keyboard.onKeyDown(event);
    }
    EXPECT_TRUE(drainActions().empty());
    EXPECT_TRUE(viewsRaised.empty());
}

}  // namespace
}  // namespace bw::test
