#pragma once
// Input events as the program sees them: mouse, key and file-drop events with the classic numeric
// key codes and modifier bits. Every shortcut compares codes and modifier bits exactly, so these
// values are part of the program's contract, not SDL's. Main thread only.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"

#include <filesystem>
#include <vector>

namespace kit {

// Modifier bits of mouse and key events. Mouse events also carry the held buttons. Lock keys
// (NumLock, CapsLock) and AltGr never add a bit.
namespace mod {
enum : unsigned {
    Left = 0x01,    // left mouse button held
    Right = 0x02,   // right mouse button held
    Middle = 0x04,  // middle mouse button held
    Shift = 0x08,
    Alt = 0x10,
    Ctrl = 0x20,
    Meta = 0x40,  // the "Windows" / Super key
};
}  // namespace mod

// The button that started a mouse event (a press, a release, or the button held in a drag).
enum class Button { None = 0, Left = 1, Right = 2, Middle = 4 };

// A mouse event in window points. A value type meant to be copied and derived from: the program
// keeps copies of the last event, builds synthetic ones and extends them with a transformed
// position. The handled flag travels with the object, so receivers take it by reference.
class MouseEvent {
public:
    MouseEvent() = default;
    MouseEvent(Button button, ivec2 pos, unsigned mods, float wheel = 0)
        : button_(button), pos_(pos), mods_(mods), wheel_(wheel) {}
    MouseEvent(const MouseEvent&) = default;
    MouseEvent& operator=(const MouseEvent&) = default;
    virtual ~MouseEvent() = default;

    ivec2 pos() const { return BW_ON_MAIN_THREAD(pos_); }
    int x() const { return BW_ON_MAIN_THREAD(pos_.x); }
    int y() const { return BW_ON_MAIN_THREAD(pos_.y); }
    void setPos(ivec2 pos) { BW_ON_MAIN_THREAD(pos_ = pos); }

    Button button() const { return BW_ON_MAIN_THREAD(button_); }
    bool isLeft() const { return BW_ON_MAIN_THREAD(button_ == Button::Left); }
    bool isRight() const { return BW_ON_MAIN_THREAD(button_ == Button::Right); }
    bool isMiddle() const { return BW_ON_MAIN_THREAD(button_ == Button::Middle); }

    // Buttons and keys held while the event happened (mod:: bits). On a release the released
    // button is no longer held.
    unsigned mods() const { return BW_ON_MAIN_THREAD(mods_); }
    bool leftDown() const { return BW_ON_MAIN_THREAD(mods_ & mod::Left); }
    bool rightDown() const { return BW_ON_MAIN_THREAD(mods_ & mod::Right); }
    bool middleDown() const { return BW_ON_MAIN_THREAD(mods_ & mod::Middle); }
    bool shift() const { return BW_ON_MAIN_THREAD(mods_ & mod::Shift); }
    bool alt() const { return BW_ON_MAIN_THREAD(mods_ & mod::Alt); }
    bool ctrl() const { return BW_ON_MAIN_THREAD(mods_ & mod::Ctrl); }
    bool meta() const { return BW_ON_MAIN_THREAD(mods_ & mod::Meta); }

    // Wheel notches, positive away from the user; fractions come from precise wheels and touch pads.
    float wheel() const { return BW_ON_MAIN_THREAD(wheel_); }

    bool handled() const { return BW_ON_MAIN_THREAD(handled_); }
    void setHandled(bool handled = true) { BW_ON_MAIN_THREAD(handled_ = handled); }

private:
    Button button_ = Button::None;
    ivec2 pos_{0, 0};
    unsigned mods_ = 0;
    float wheel_ = 0;
    bool handled_ = false;
};

// Key codes: printable keys carry the unshifted character of the key (letters always lower case,
// digits 48 to 57 also with Shift), the rest use the classic numbering below.
namespace key {
constexpr int Unknown = 0;
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Return = 13;
constexpr int Pause = 19;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int Delete = 127;
constexpr int Keypad0 = 256;  // keypad 1 to 9 follow: 257 to 265
constexpr int KeypadPeriod = 266;
constexpr int KeypadDivide = 267;
constexpr int KeypadMultiply = 268;
constexpr int KeypadMinus = 269;
constexpr int KeypadPlus = 270;
constexpr int KeypadEnter = 271;
constexpr int KeypadEquals = 272;
constexpr int Up = 273;
constexpr int Down = 274;
constexpr int Right = 275;
constexpr int Left = 276;
constexpr int Insert = 277;
constexpr int Home = 278;
constexpr int End = 279;
constexpr int PageUp = 280;
constexpr int PageDown = 281;
constexpr int F1 = 282;  // F2 to F15 follow: 283 to 296
constexpr int NumLock = 300;
constexpr int CapsLock = 301;
constexpr int ScrollLock = 302;
constexpr int RightShift = 303;
constexpr int LeftShift = 304;
constexpr int RightCtrl = 305;
constexpr int LeftCtrl = 306;
constexpr int RightAlt = 307;
constexpr int LeftAlt = 308;
constexpr int RightMeta = 309;
constexpr int LeftMeta = 310;
constexpr int Mode = 313;  // AltGr
constexpr int PrintScreen = 316;
constexpr int Menu = 319;
}  // namespace key

// A key press or release. The character is the typed character (32-bit code point) or 0 for keys
// that type nothing; with Ctrl held it is still the key's letter ('z' or 'Z' for Ctrl+Z).
class KeyEvent {
public:
    KeyEvent() = default;
    KeyEvent(int code, char32_t character, unsigned mods) : code_(code), character_(character), mods_(mods) {}
    virtual ~KeyEvent() = default;
    KeyEvent(const KeyEvent&) = default;
    KeyEvent& operator=(const KeyEvent&) = default;

    int code() const { return BW_ON_MAIN_THREAD(code_); }
    char32_t character() const { return BW_ON_MAIN_THREAD(character_); }
    // Shift, Alt, Ctrl and Meta bits only; no button bits.
    unsigned mods() const { return BW_ON_MAIN_THREAD(mods_); }
    bool shift() const { return BW_ON_MAIN_THREAD(mods_ & mod::Shift); }
    bool alt() const { return BW_ON_MAIN_THREAD(mods_ & mod::Alt); }
    bool ctrl() const { return BW_ON_MAIN_THREAD(mods_ & mod::Ctrl); }
    bool meta() const { return BW_ON_MAIN_THREAD(mods_ & mod::Meta); }

    bool handled() const { return BW_ON_MAIN_THREAD(handled_); }
    void setHandled(bool handled = true) { BW_ON_MAIN_THREAD(handled_ = handled); }

private:
    int code_ = key::Unknown;
    char32_t character_ = 0;
    unsigned mods_ = 0;
    bool handled_ = false;
};

// One drop of files and folders onto the window, paths in the order the platform delivered them.
struct FileDrop {
    std::vector<std::filesystem::path> paths;
};

}  // namespace kit
