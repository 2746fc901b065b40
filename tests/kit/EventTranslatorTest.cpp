/*
 * Tests how EventTranslator turns SDL events into kit Input values. It covers key codes, modifier
 * bits, key down/up events paired with their text, mouse move, drag and button events, wheel
 * notches, grouped file drops and window events. The helpers build zero-initialised SDL_Event
 * values with only the fields the translator reads. Each test feeds events in the order SDL would
 * deliver them within one pump, then calls take, which returns what has queued and empties the
 * queue. The function passed to the constructor supplies the current key modifiers, which mouse
 * events use.
 */
#include "kit/EventTranslator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kit::EventTranslator;
using kit::FileDrop;
using kit::Input;
using kit::KeyInput;
using kit::MouseInput;
using kit::MouseKind;

// The scancode is taken from the keycode unless one is given. keyCode falls back to the scancode
// for keys that are not ASCII, so the section-sign case passes its scancode explicitly.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, Uint16 mods, SDL_Scancode sc = SDL_SCANCODE_UNKNOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mods;
    e.key.keysym.scancode = sc != SDL_SCANCODE_UNKNOWN ? sc : SDL_GetScancodeFromKey(sym);
    // The state is set to match the type, as SDL does.
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

SDL_Event textEvent(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The copy stops one byte short and e{} zeroed the buffer, so the text stays terminated even
    // when it is too long.
    std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    return e;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event motionEvent(int x, int y, Uint32 state) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    // The state is the mask of held buttons. It decides between a Move and a Drag.
    e.motion.state = state;
    return e;
}

// preciseY is set apart from y so a fractional scroll can be given with y at 0. A nonzero x gives
// a horizontal-only event.
SDL_Event wheelEvent(int y, float preciseY, Uint32 direction, int mouseX, int mouseY, int x = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.preciseX = static_cast<float>(x);
    e.wheel.preciseY = preciseY;
    e.wheel.direction = direction;
    e.wheel.mouseX = mouseX;
    e.wheel.mouseY = mouseY;
    return e;
}

SDL_Event dropEvent(Uint32 type, const char* file = nullptr) {
    SDL_Event e{};
    e.type = type;
    // SDL's drop.file is a non-const char*. Begin and complete events leave it null.
    e.drop.file = const_cast<char*>(file);
    return e;
}

SDL_Event windowEvent(Uint8 which, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// Keeps only key inputs, in order, so a test can ignore other kinds of input.
std::vector<KeyInput> keys(const std::vector<Input>& in) {
    std::vector<KeyInput> out;
    for (const auto& i : in)
        if (auto k = std::get_if<KeyInput>(&i)) out.push_back(*k);
    return out;
}

// Keeps only mouse inputs, in order.
std::vector<MouseInput> mice(const std::vector<Input>& in) {
    std::vector<MouseInput> out;
    for (const auto& i : in)
        if (auto m = std::get_if<MouseInput>(&i)) out.push_back(*m);
    return out;
}

TEST(KeyCodeTest, MapsSdlKeysToTheClassicCodes) {
    struct Case {
        SDL_Keycode sdl;
        int code;
    };
    // Letters, digits and ASCII controls keep their ASCII value. The keypad starts at 256, the
    // arrows run 273 to 276, F1 is 282, and an unknown key is 0.
    const Case cases[] = {
        {SDLK_a, 97},         {SDLK_z, 122},        {SDLK_0, 48},
        {SDLK_9, 57},         {SDLK_BACKSPACE, 8},  {SDLK_TAB, 9},
        {SDLK_RETURN, 13},    {SDLK_PAUSE, 19},     {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},     {SDLK_DELETE, 127},   {SDLK_EQUALS, 61},
        {SDLK_MINUS, 45},     {SDLK_BACKSLASH, 92}, {SDLK_BACKQUOTE, 96},
        {SDLK_KP_0, 256},     {SDLK_KP_1, 257},     {SDLK_KP_9, 265},
        {SDLK_KP_ENTER, 271}, {SDLK_UP, 273},       {SDLK_DOWN, 274},
        {SDLK_RIGHT, 275},    {SDLK_LEFT, 276},     {SDLK_INSERT, 277},
        {SDLK_HOME, 278},     {SDLK_END, 279},      {SDLK_PAGEUP, 280},
        {SDLK_PAGEDOWN, 281}, {SDLK_F1, 282},       {SDLK_F2, 283},
        {SDLK_F12, 293},      {SDLK_F13, 294},      {SDLK_NUMLOCKCLEAR, 300},
        {SDLK_CAPSLOCK, 301}, {SDLK_LCTRL, 306},    {SDLK_UNKNOWN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::keyCode(c.sdl), c.code) << SDL_GetKeyName(c.sdl);
}

TEST(KeyCodeTest, NonAsciiKeysTakeTheirUsLayoutPositionNotASpecialCode) {
    // Czech number row: the 2 key types 'ě' (U+011B = 283, which is F2's code).
    EXPECT_EQ(kit::keyCode(0x11B, SDL_SCANCODE_2), '2');
    // The section-sign key left of 1.
    EXPECT_EQ(kit::keyCode(0xA7, SDL_SCANCODE_GRAVE), '`');
    // A non-ASCII key with no scancode gives 0, not its code point.
    EXPECT_EQ(kit::keyCode(0xE9, SDL_SCANCODE_UNKNOWN), 0);
}

TEST(ModBitsTest, OnlyShiftAltCtrlMetaAndButtons) {
    struct Case {
        int keyMods;
        Uint32 buttons;
        unsigned bits;
    };
    // Shift is 0x08, Alt 0x10, Ctrl 0x20 and the GUI key 0x40. Left, right and middle buttons are
    // 0x01, 0x02 and 0x04. Lock keys, mode and X1 add nothing, so Shift with left, right and X1
    // gives 0x08+0x01+0x02 = 0x0B.
    const Case cases[] = {
        {KMOD_NONE, 0, 0},
        {KMOD_LSHIFT, 0, 0x08},
        {KMOD_RSHIFT, 0, 0x08},
        {KMOD_LALT, 0, 0x10},
        {KMOD_RCTRL, 0, 0x20},
        {KMOD_LGUI, 0, 0x40},
        {KMOD_LSHIFT | KMOD_LALT | KMOD_LCTRL, 0, 56},
        {KMOD_NUM | KMOD_CAPS | KMOD_SCROLL | KMOD_MODE, 0, 0},
        {KMOD_LCTRL | KMOD_NUM | KMOD_CAPS, 0, 0x20},
        {KMOD_NONE, SDL_BUTTON_LMASK, 0x01},
        {KMOD_NONE, SDL_BUTTON_RMASK, 0x02},
        {KMOD_NONE, SDL_BUTTON_MMASK, 0x04},
        {KMOD_LSHIFT, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_X1MASK, 0x0B},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kit::modBits(static_cast<SDL_Keymod>(c.keyMods), c.buttons), c.bits)
            << "mods " << c.keyMods << " buttons " << c.buttons;
}

TEST(EventTranslatorTest, KeyDownCarriesCodeCharacterAndExactModifiers) {
    struct Case {
        const char* name;
        SDL_Keycode sym;
        Uint16 mods;
        const char* text;  // nullptr: SDL sends no text for the key
        int code;
        char32_t character;
        unsigned bits;
    };
    // With no text event, the character comes from the key and Shift alone: Shift+Ctrl+Z gives
    // 'Z', but Ctrl+3 gives '3'. Controls carry their own code as character, navigation and
    // function keys carry 0, and the mode modifier sets no bit.
    const Case cases[] = {
        {"Ctrl+Z", SDLK_z, KMOD_LCTRL, nullptr, 122, U'z', 0x20},
        {"Shift+Ctrl+Z", SDLK_z, KMOD_LCTRL | KMOD_RSHIFT, nullptr, 122, U'Z', 0x28},
        {"Shift+A", SDLK_a, KMOD_LSHIFT, "A", 97, U'A', 0x08},
        {"CapsLock a", SDLK_a, KMOD_CAPS, "A", 97, U'A', 0},
        {"keypad 1, NumLock on", SDLK_KP_1, KMOD_NUM, "1", 257, U'1', 0},
        {"Ctrl+keypad 1", SDLK_KP_1, KMOD_NUM | KMOD_LCTRL, nullptr, 257, U'1', 0x20},
        {"Shift+3", SDLK_3, KMOD_LSHIFT, "#", 51, U'#', 0x08},
        {"Ctrl+3", SDLK_3, KMOD_LCTRL, nullptr, 51, U'3', 0x20},
        {"Shift+Alt+?", SDLK_SLASH, KMOD_LSHIFT | KMOD_LALT, "?", 47, U'?', 0x18},
        {"Return", SDLK_RETURN, KMOD_NONE, nullptr, 13, 13, 0},
        {"Tab", SDLK_TAB, KMOD_NONE, nullptr, 9, 9, 0},
        {"Backspace", SDLK_BACKSPACE, KMOD_NONE, nullptr, 8, 8, 0},
        {"Escape", SDLK_ESCAPE, KMOD_NONE, nullptr, 27, 27, 0},
        {"Ctrl+Delete", SDLK_DELETE, KMOD_RCTRL, nullptr, 127, 127, 0x20},
        {"Space", SDLK_SPACE, KMOD_NONE, " ", 32, U' ', 0},
        {"Alt+Up", SDLK_UP, KMOD_LALT, nullptr, 273, 0, 0x10},
        {"F1", SDLK_F1, KMOD_NONE, nullptr, 282, 0, 0},
        {"section sign", 0xA7, KMOD_NONE, "\xC2\xA7", 96, 167, 0},
        {"AltGr+e", SDLK_e, KMOD_MODE, "\xE2\x82\xAC", 101, U'\u20AC', 0},
    };
    for (const auto& c : cases) {
        // A fresh translator per case keeps no key state between cases. The modifier function
        // returns nothing, so any bits must come from the key event's own mods.
        EventTranslator t([] { return KMOD_NONE; });
        SDL_Scancode sc = c.sym == 0xA7 ? SDL_SCANCODE_GRAVE : SDL_SCANCODE_UNKNOWN;
        t.feed(keyEvent(SDL_KEYDOWN, c.sym, c.mods, sc));
        // The text follows its key down in the same pump, as SDL sends it.
        if (c.text) t.feed(textEvent(c.text));
        auto k = keys(t.take());
        ASSERT_EQ(k.size(), 1u) << c.name;
        EXPECT_TRUE(k[0].down) << c.name;
        EXPECT_EQ(k[0].event.code(), c.code) << c.name;
        EXPECT_EQ(k[0].event.character(), c.character) << c.name;
        EXPECT_EQ(k[0].event.mods(), c.bits) << c.name;
        EXPECT_FALSE(k[0].event.handled()) << c.name;
    }
}

TEST(EventTranslatorTest, KeysOfOnePumpKeepTheirOwnTextAndOrder) {
    EventTranslator t([] { return KMOD_NONE; });
    t.feed(keyEvent(SDL_KEYDOWN, SDLK_a, KMOD_NONE));
    t.feed(textEvent("a"));
    t.feed(keyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE));
    t.feed(keyEvent(SDL_KEYDOWN, SDLK_b, KMOD_NONE));
    t.feed(textEvent("b"));
    // This text follows a key that already has text, so it becomes its own key input with code 0
    // and the text's code point.
    t.feed(textEvent("\xC3\xA9"));  // text of no key of its own (an input method)
    auto k = keys(t.take());
    ASSERT_EQ(k.size(), 4u);
    EXPECT_EQ(k[0].event.code(), 'a');
    EXPECT_EQ(k[0].event.character(), U'a');
    EXPECT_EQ(k[1].event.code(), 13);
    EXPECT_EQ(k[1].event.character(), 13u);
    EXPECT_EQ(k[2].event.code(), 'b');
    EXPECT_EQ(k[2].event.character(), U'b');
    EXPECT_EQ(k[3].event.code(), 0);
    EXPECT_EQ(k[3].event.character(), 0xE9u);
    // take left nothing behind.
    EXPECT_TRUE(t.take().empty());
}

TEST(EventTranslatorTest, KeyUpCarriesTheCharacterOfItsKeyDownAndTheModifiersAfterRelease) {
    EventTranslator t([] { return KMOD_NONE; });
    // The event's own mods decide the bits, and SDL already includes Ctrl in the mods of Ctrl's
    // own press.
    t.feed(keyEvent(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL));
    t.feed(keyEvent(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LCTRL | KMOD_LSHIFT));
    t.feed(keyEvent(SDL_KEYDOWN, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT));
    t.feed(keyEvent(SDL_KEYUP, SDLK_LSHIFT, KMOD_LCTRL));
    t.feed(keyEvent(SDL_KEYUP, SDLK_z, KMOD_LCTRL));
    t.feed(keyEvent(SDL_KEYUP, SDLK_LCTRL, KMOD_NONE));
    auto k = keys(t.take());
    ASSERT_EQ(k.size(), 6u);
    EXPECT_EQ(k[0].event.mods(), 0x20u);  // Ctrl's own press has the Ctrl bit
    EXPECT_EQ(k[2].event.character(), U'Z');
    EXPECT_FALSE(k[3].down);
    // Left Shift's code is 304.
    EXPECT_EQ(k[3].event.code(), 304);
    EXPECT_EQ(k[3].event.mods(), 0x20u);  // Shift already cleared on its own release
    EXPECT_EQ(k[4].event.code(), 122);
    EXPECT_EQ(k[4].event.character(), U'Z');  // as typed, although Shift is up by now
    EXPECT_EQ(k[5].event.mods(), 0u);
}

TEST(EventTranslatorTest, MoveWithoutButtonsDragWithAButton) {
    SDL_Keymod held = KMOD_NONE;
    EventTranslator t([&] { return held; });
    t.feed(motionEvent(10, 20, 0));
    t.feed(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 11, 21));
    // The modifier function is read as each mouse event is fed, so later events carry Shift and
    // drop NumLock.
    held = static_cast<SDL_Keymod>(KMOD_LSHIFT | KMOD_NUM);
    t.feed(motionEvent(-5, 30, SDL_BUTTON_LMASK));  // outside the window while dragging
    t.feed(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, -5, 30));
    t.feed(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, -6, 31));
    t.feed(motionEvent(40, 50, SDL_BUTTON_RMASK));
    t.feed(buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 40, 50));
    t.feed(motionEvent(41, 51, 0));
    t.feed(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 41, 51));
    t.feed(buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 41, 51));  // side buttons are not reported

    struct Expected {
        MouseKind kind;
        kit::Button button;
        kit::ivec2 pos;
        unsigned mods;
    };
    using B = kit::Button;
    // A Down includes its own button bit. An Up leaves out the released button, so left released
    // with right held gives 0x02+0x08 = 0x0A. A Drag takes its button from the motion state, and
    // positions outside the window stay negative.
    const Expected expected[] = {
        {MouseKind::Move, B::None, {10, 20}, 0},      {MouseKind::Down, B::Left, {11, 21}, 0x01},
        {MouseKind::Drag, B::Left, {-5, 30}, 0x09},   {MouseKind::Down, B::Right, {-5, 30}, 0x0B},
        {MouseKind::Up, B::Left, {-6, 31}, 0x0A},     {MouseKind::Drag, B::Right, {40, 50}, 0x0A},
        {MouseKind::Up, B::Right, {40, 50}, 0x08},    {MouseKind::Move, B::None, {41, 51}, 0x08},
        {MouseKind::Down, B::Middle, {41, 51}, 0x0C},
    };
    auto m = mice(t.take());
    ASSERT_EQ(m.size(), std::size(expected));
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].kind, expected[i].kind) << i;
        EXPECT_EQ(m[i].event.button(), expected[i].button) << i;
        EXPECT_EQ(m[i].event.pos(), expected[i].pos) << i;
        EXPECT_EQ(m[i].event.mods(), expected[i].mods) << i;
    }
}

TEST(EventTranslatorTest, WheelGivesVerticalNotchesAtThePointer) {
    EventTranslator t([] { return KMOD_LCTRL; });
    // The position comes from mouseX/mouseY and the modifiers from the function, so Ctrl gives
    // 0x20.
    t.feed(wheelEvent(1, 1.0f, SDL_MOUSEWHEEL_NORMAL, 100, 50));
    // y is 0 but preciseY is 0.5, so the fractional value is reported as a notch.
    t.feed(wheelEvent(0, 0.5f, SDL_MOUSEWHEEL_NORMAL, 101, 51));
    // A flipped direction negates the value, so -1 becomes +1.
    t.feed(wheelEvent(-1, -1.0f, SDL_MOUSEWHEEL_FLIPPED, 102, 52));
    t.feed(wheelEvent(0, 0.0f, SDL_MOUSEWHEEL_NORMAL, 103, 53, 1));  // horizontal only: ignored
    auto m = mice(t.take());
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].kind, MouseKind::Wheel);
    EXPECT_FLOAT_EQ(m[0].event.wheel(), 1.0f);
    EXPECT_EQ(m[0].event.pos(), kit::ivec2(100, 50));
    EXPECT_EQ(m[0].event.mods(), 0x20u);
    EXPECT_FLOAT_EQ(m[1].event.wheel(), 0.5f);
    EXPECT_FLOAT_EQ(m[2].event.wheel(), 1.0f);
    EXPECT_EQ(m[2].event.pos(), kit::ivec2(102, 52));
}

TEST(EventTranslatorTest, FilesOfOneDropArriveTogetherInOrder) {
    EventTranslator t([] { return KMOD_NONE; });
    t.feed(dropEvent(SDL_DROPBEGIN));
    t.feed(dropEvent(SDL_DROPFILE, "/tmp/b.png"));
    t.feed(dropEvent(SDL_DROPFILE, "/tmp/folder"));
    EXPECT_TRUE(t.take().empty());  // a drop may span pumps
    t.feed(dropEvent(SDL_DROPFILE, "/tmp/a.wav"));
    t.feed(dropEvent(SDL_DROPCOMPLETE));
    t.feed(dropEvent(SDL_DROPBEGIN));  // a drop of nothing (text only) gives no event
    t.feed(dropEvent(SDL_DROPCOMPLETE));
    t.feed(dropEvent(SDL_DROPBEGIN));
    t.feed(dropEvent(SDL_DROPFILE, "/tmp/c.bwp"));
    t.feed(dropEvent(SDL_DROPCOMPLETE));
    // Files between a begin and its complete come out as one FileDrop, delivered at the complete.
    auto in = t.take();
    ASSERT_EQ(in.size(), 2u);
    auto first = std::get<FileDrop>(in[0]);
    ASSERT_EQ(first.paths.size(), 3u);
    EXPECT_EQ(first.paths[0], "/tmp/b.png");
    EXPECT_EQ(first.paths[1], "/tmp/folder");
    EXPECT_EQ(first.paths[2], "/tmp/a.wav");
    EXPECT_EQ(std::get<FileDrop>(in[1]).paths, std::vector<std::filesystem::path>{"/tmp/c.bwp"});
}

TEST(EventTranslatorTest, WindowEvents) {
    EventTranslator t([] { return KMOD_NONE; });
    // The size event's data1 and data2 give the new size. A move gives no input, so four events
    // yield three.
    t.feed(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    // The new display's index comes from data1.
    t.feed(windowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED, 1));
    t.feed(windowEvent(SDL_WINDOWEVENT_MOVED, 5, 5));
    t.feed(windowEvent(SDL_WINDOWEVENT_CLOSE));
    auto in = t.take();
    ASSERT_EQ(in.size(), 3u);
    EXPECT_EQ(std::get<kit::WindowResized>(in[0]).size, kit::ivec2(800, 600));
    EXPECT_EQ(std::get<kit::DisplayChanged>(in[1]).display, 1);
    EXPECT_TRUE(std::holds_alternative<kit::CloseRequested>(in[2]));
}

// The program derives its own mouse event and tells them apart by run-time type.
TEST(MouseEventTest, IsACopyableBaseForDerivedEvents) {
    // Extended inherits the base constructors and adds a field, as a program's own event type
    // would.
    struct Extended : kit::MouseEvent {
        using MouseEvent::MouseEvent;
        kit::ivec2 local{0, 0};
    };
    // A default event is at (0, 0) with no button and is not handled.
    kit::MouseEvent plain;
    EXPECT_EQ(plain.pos(), kit::ivec2(0, 0));
    EXPECT_EQ(plain.button(), kit::Button::None);
    EXPECT_FALSE(plain.handled());

    // Mods are built from the kit::mod constants, and leftDown and ctrl read those bits.
    Extended ext(kit::Button::Left, {3, 4}, kit::mod::Left | kit::mod::Ctrl);
    kit::MouseEvent& base = ext;
    // Marking the event handled through the base reference is visible on the derived object.
    base.setHandled();
    EXPECT_TRUE(ext.handled());
    EXPECT_NE(dynamic_cast<Extended*>(&base), nullptr);
    // Copying into the base keeps the button and the modifier bits.
    kit::MouseEvent copy = base;
    EXPECT_TRUE(copy.isLeft() && copy.leftDown() && copy.ctrl() && !copy.shift());
}

}  // namespace
