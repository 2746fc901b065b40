#pragma once
// Turns SDL's event stream into the kit's input events. Pure: it reads nothing but the events fed to
// it and the modifier state given by its source, so tests drive it with synthetic SDL events.
//
// - A key press and the text input SDL sends after it in the same pump become one key-down that
//   carries the typed character. Keys that type nothing (Ctrl held, Return, arrows) get a
//   character made from the key: letters (upper case with Shift), the printable ASCII keys, keypad
//   digits, and Backspace 8, Tab 9, Return 13, Escape 27, Delete 127; others 0. A key-up carries
//   the character of its key-down.
// - Modifier bits are exactly Shift, Alt, Ctrl and Meta, plus held mouse buttons on mouse events.
// - Motion with a button held is a drag, otherwise a move. Every press is a press: no double clicks.
// - The vertical wheel gives float notches, positive away from the user, at the pointer position;
//   the horizontal wheel is ignored.
// - The files of one drop (between drop-begin and drop-complete) become one FileDrop in order.
//
// Main thread only (or any single thread in tests). SDL_DROPFILE texts stay owned by the caller.

#include "kit/Events.h"

#include <SDL.h>

#include <functional>
#include <map>
#include <optional>
#include <variant>

namespace kit {

// The kit key code of an SDL key. A key whose SDL code is a non-ASCII character (the number row of
// some layouts types accented letters) gets the code its position has on a US layout, so that it
// cannot collide with the special codes from 256 up; keys without any code give 0.
int keyCode(SDL_Keycode sdlKey, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN);
// Shift 0x08, Alt 0x10, Ctrl 0x20, Meta 0x40 from SDL's modifier state, plus 0x01 / 0x02 / 0x04 for
// the left / right / middle buttons in an SDL button mask. Lock keys and AltGr add nothing.
unsigned modBits(SDL_Keymod keyMods, Uint32 buttonMask = 0);
// The character a key types when SDL sends no text for it (see above).
char32_t synthesizedCharacter(int code, unsigned mods);

enum class MouseKind { Down, Up, Move, Drag, Wheel };

struct MouseInput {
    MouseKind kind;
    MouseEvent event;
};

struct KeyInput {
    bool down;
    KeyEvent event;
};

struct WindowResized {
    ivec2 size;  // points
};

struct DisplayChanged {
    int display;
};

struct CloseRequested {};

using Input = std::variant<MouseInput, KeyInput, FileDrop, WindowResized, DisplayChanged, CloseRequested>;

class EventTranslator {
public:
    // `modState` gives SDL's current keyboard modifier state for mouse events, which carry none of
    // their own; SDL_GetModState by default.
    explicit EventTranslator(std::function<SDL_Keymod()> modState = {});

    void feed(const SDL_Event& event);
    // The kit events translated so far, in order. Ends the pump: a key-down still waiting for its
    // text is completed without it. A drop still open stays open.
    std::vector<Input> take();

private:
    void flushPendingKey();
    void addText(const char* utf8);
    void emitMouse(MouseKind kind, Button button, ivec2 pos, Uint32 buttons, float wheel = 0);

    std::function<SDL_Keymod()> modState_;
    std::vector<Input> out_;
    std::optional<KeyInput> pendingKey_;
    bool pendingKeyHasText_ = false;
    // The character each held key typed, for its key-up.
    std::map<int, char32_t> downCharacters_;
    std::optional<FileDrop> drop_;
    bool dropOpen_ = false;
    Uint32 buttons_ = 0;
    ivec2 pointer_{0, 0};
};

}  // namespace kit
