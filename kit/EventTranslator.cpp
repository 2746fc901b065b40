/*
 * Translates SDL events one at a time through feed and hands the results out in batches through
 * take. A key-down is not emitted at once but held in pendingKey_ until the text input that
 * follows it attaches a character, or until any other event or take completes it with a
 * synthesized one. The character each key-down ends with is kept in downCharacters_ so that its
 * key-up reports the same one; the held mouse buttons, the pointer position and an open drop are
 * also kept across events and across take calls. The free functions map SDL key codes, scancodes,
 * modifiers and buttons to the kit's numbering.
 */
#include "kit/EventTranslator.h"

#include <utility>

namespace kit {
namespace {

// Key codes of the keys on the main block as a US layout prints them, by position. Used for keys
// whose SDL code is a non-ASCII character (the number row of some layouts types accented letters):
// their Unicode value would otherwise fall into the range of the special key codes (256 and up).
int usLayoutCode(SDL_Scancode sc) {
    // SDL numbers these scancodes in a row, so the offset gives the letter or digit:
    // SDL_SCANCODE_C is two past A and yields 'c'. The 0 key comes after 9 in that order, so the
    // switch handles it.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'a' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    switch (sc) {
        case SDL_SCANCODE_0:
            return '0';
        case SDL_SCANCODE_MINUS:
            return '-';
        case SDL_SCANCODE_EQUALS:
            return '=';
        case SDL_SCANCODE_LEFTBRACKET:
            return '[';
        case SDL_SCANCODE_RIGHTBRACKET:
            return ']';
        case SDL_SCANCODE_BACKSLASH:
            return '\\';
        // The key next to Return on non-US boards shares the backslash code with the US backslash
        // key.
        case SDL_SCANCODE_NONUSHASH:
            return '\\';
        case SDL_SCANCODE_SEMICOLON:
            return ';';
        case SDL_SCANCODE_APOSTROPHE:
            return '\'';
        case SDL_SCANCODE_GRAVE:
            return '`';
        case SDL_SCANCODE_COMMA:
            return ',';
        case SDL_SCANCODE_PERIOD:
            return '.';
        case SDL_SCANCODE_SLASH:
            return '/';
        case SDL_SCANCODE_NONUSBACKSLASH:
            return '<';
        default:
            return 0;
    }
}

int specialCode(SDL_Keycode k) {
    // Keypad keys and function keys are contiguous in both numberings: SDLK_KP_2 gives 256 + 1 + 1
    // = 258, and SDLK_F13 gives 282 + 12 = 294, just after F12 at 293.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return key::Keypad0 + 1 + static_cast<int>(k - SDLK_KP_1);
    if (k >= SDLK_F1 && k <= SDLK_F12) return key::F1 + static_cast<int>(k - SDLK_F1);
    if (k >= SDLK_F13 && k <= SDLK_F15) return key::F1 + 12 + static_cast<int>(k - SDLK_F13);
    switch (k) {
        case SDLK_KP_0:
            return key::Keypad0;
        case SDLK_KP_PERIOD:
            return key::KeypadPeriod;
        case SDLK_KP_DIVIDE:
            return key::KeypadDivide;
        case SDLK_KP_MULTIPLY:
            return key::KeypadMultiply;
        case SDLK_KP_MINUS:
            return key::KeypadMinus;
        case SDLK_KP_PLUS:
            return key::KeypadPlus;
        case SDLK_KP_ENTER:
            return key::KeypadEnter;
        case SDLK_KP_EQUALS:
            return key::KeypadEquals;
        case SDLK_PAUSE:
            return key::Pause;
        case SDLK_UP:
            return key::Up;
        case SDLK_DOWN:
            return key::Down;
        case SDLK_RIGHT:
            return key::Right;
        case SDLK_LEFT:
            return key::Left;
        case SDLK_INSERT:
            return key::Insert;
        case SDLK_HOME:
            return key::Home;
        case SDLK_END:
            return key::End;
        case SDLK_PAGEUP:
            return key::PageUp;
        case SDLK_PAGEDOWN:
            return key::PageDown;
        case SDLK_NUMLOCKCLEAR:
            return key::NumLock;
        case SDLK_CAPSLOCK:
            return key::CapsLock;
        case SDLK_SCROLLLOCK:
            return key::ScrollLock;
        case SDLK_RSHIFT:
            return key::RightShift;
        case SDLK_LSHIFT:
            return key::LeftShift;
        case SDLK_RCTRL:
            return key::RightCtrl;
        case SDLK_LCTRL:
            return key::LeftCtrl;
        case SDLK_RALT:
            return key::RightAlt;
        case SDLK_LALT:
            return key::LeftAlt;
        case SDLK_RGUI:
            return key::RightMeta;
        case SDLK_LGUI:
            return key::LeftMeta;
        case SDLK_MODE:
            return key::Mode;
        case SDLK_PRINTSCREEN:
            return key::PrintScreen;
        case SDLK_APPLICATION:
            return key::Menu;
        case SDLK_MENU:
            // Both the Application and Menu keys give key::Menu, so code that handles one also
            // handles the other.
            return key::Menu;
        default:
            // Any other key without a character (SDLK_SCANCODE_MASK set) gets 0.
            return key::Unknown;
    }
}

// Returns 0 for side buttons; feed uses that to ignore their presses and releases.
unsigned buttonBit(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return mod::Left;
        case SDL_BUTTON_RIGHT:
            return mod::Right;
        case SDL_BUTTON_MIDDLE:
            return mod::Middle;
        default:
            return 0;
    }
}

// When several bits are set, the first of Left, Right, Middle wins: a drag with left and right
// held reports Button::Left.
Button buttonOf(unsigned bit) {
    if (bit & mod::Left) return Button::Left;
    if (bit & mod::Right) return Button::Right;
    if (bit & mod::Middle) return Button::Middle;
    return Button::None;
}

// Decodes UTF-8 leniently: a broken sequence yields U+FFFD and decoding goes on at the next byte.
std::vector<char32_t> decodeUtf8(const char* s) {
    std::vector<char32_t> out;
    auto u = reinterpret_cast<const unsigned char*>(s);
    size_t i = 0;
    while (u[i]) {
        unsigned char c = u[i];
        // The lead byte gives the count of continuation bytes: 110xxxxx one, 1110xxxx two,
        // 11110xxx three. A stray continuation byte or a byte from 0xF8 up gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte (0x1F, 0x0F or 0x07). Example: C3 A9 gives 0x03,
        // then (0x03 << 6) | 0x29 = 0xE9.
        char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j) {
            // A terminating NUL fails this test too, so a sequence cut short by the end of the
            // string stops here without reading past it.
            if ((u[i + j] & 0xC0) != 0x80) break;
            cp = (cp << 6) | (u[i + j] & 0x3F);
        }
        // Only the lead byte is consumed, so the bytes after it are decoded again on their own.
        if (j <= static_cast<size_t>(extra)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += j;
    }
    return out;
}

}  // namespace

int keyCode(SDL_Keycode k, SDL_Scancode scancode) {
    // Keys that carry an ASCII character keep it. SDL's Return, Tab, Backspace, Escape and Delete
    // codes already equal the key:: values 13, 9, 8, 27 and 127.
    if (k & SDLK_SCANCODE_MASK) return specialCode(k);
    if (k > 0 && k < 0x80) return static_cast<int>(k);
    return usLayoutCode(scancode);
}

unsigned modBits(SDL_Keymod keyMods, Uint32 buttonMask) {
    unsigned bits = 0;
    if (buttonMask & SDL_BUTTON_LMASK) bits |= mod::Left;
    if (buttonMask & SDL_BUTTON_RMASK) bits |= mod::Right;
    if (buttonMask & SDL_BUTTON_MMASK) bits |= mod::Middle;
    // KMOD_SHIFT and the other masks cover the left and right keys. Mode (AltGr), NumLock and
    // CapsLock are not tested, so they add no bit.
    if (keyMods & KMOD_SHIFT) bits |= mod::Shift;
    if (keyMods & KMOD_ALT) bits |= mod::Alt;
    if (keyMods & KMOD_CTRL) bits |= mod::Ctrl;
    if (keyMods & KMOD_GUI) bits |= mod::Meta;
    return bits;
}

char32_t synthesizedCharacter(int code, unsigned mods) {
    // Only Shift makes an upper-case letter; CapsLock is not seen here.
    if (code >= 'a' && code <= 'z') return (mods & mod::Shift) ? code - 'a' + 'A' : code;
    // Example: keypad 3 is 259 and gives '0' + 3 = '3'.
    if (code >= key::Keypad0 && code <= key::Keypad0 + 9) return '0' + (code - key::Keypad0);
    switch (code) {
        case key::Backspace:
        case key::Tab:
        case key::Return:
        case key::Escape:
        case key::Delete:
            return static_cast<char32_t>(code);
        case key::KeypadEnter:
            return '\r';
        case key::KeypadPeriod:
            return '.';
        case key::KeypadDivide:
            return '/';
        case key::KeypadMultiply:
            return '*';
        case key::KeypadMinus:
            return '-';
        case key::KeypadPlus:
            return '+';
        case key::KeypadEquals:
            return '=';
        default:
            break;
    }
    // Other printable codes pass unchanged with no Shift applied: Shift with the 1 key still gives
    // '1'.
    if (code >= 32 && code < 127) return static_cast<char32_t>(code);
    return 0;
}

EventTranslator::EventTranslator(std::function<SDL_Keymod()> modState) : modState_(std::move(modState)) {
    // With no source given, mouse and text events read SDL's live modifier state.
    if (!modState_) modState_ = [] { return SDL_GetModState(); };
}

void EventTranslator::flushPendingKey() {
    if (!pendingKey_) return;
    KeyInput k = std::move(*pendingKey_);
    // Reset before the move into out_ so the key cannot be emitted twice.
    pendingKey_.reset();
    // A key-down that got no text gets a synthesized character, stored for its key-up. A key-down
    // that got text already stored its character in addText.
    if (!pendingKeyHasText_) {
        char32_t ch = synthesizedCharacter(k.event.code(), k.event.mods());
        k.event = KeyEvent(k.event.code(), ch, k.event.mods());
        downCharacters_[k.event.code()] = ch;
    }
    out_.emplace_back(std::move(k));
}

void EventTranslator::addText(const char* utf8) {
    for (char32_t cp : decodeUtf8(utf8)) {
        // Only the first code point of the text attaches to a waiting key-down. Each further one
        // becomes a key::Unknown key-down with the modifiers of the moment.
        if (pendingKey_ && !pendingKeyHasText_) {
            const KeyEvent& e = pendingKey_->event;
            pendingKey_->event = KeyEvent(e.code(), cp, e.mods());
            pendingKeyHasText_ = true;
            downCharacters_[e.code()] = cp;
            continue;
        }
        // Text without a key press of its own (an input method, a second character of one key).
        flushPendingKey();
        out_.emplace_back(KeyInput{true, KeyEvent(key::Unknown, cp, modBits(modState_()))});
    }
}

void EventTranslator::emitMouse(MouseKind kind, Button button, ivec2 pos, Uint32 buttons, float wheel) {
    out_.emplace_back(MouseInput{kind, MouseEvent(button, pos, modBits(modState_(), buttons), wheel)});
}

void EventTranslator::feed(const SDL_Event& e) {
    // Text input and text editing events leave a waiting key-down open; any other event completes
    // it first, so order is kept. A key-down followed by mouse motion and then text emits the text
    // as its own key::Unknown event.
    if (e.type != SDL_TEXTINPUT && e.type != SDL_TEXTEDITING) flushPendingKey();
    switch (e.type) {
        case SDL_KEYDOWN: {
            int code = keyCode(e.key.keysym.sym, e.key.keysym.scancode);
            // An earlier waiting key-down has already been flushed by the step above, so nothing
            // is lost here.
            pendingKey_ =
                KeyInput{true, KeyEvent(code, 0, modBits(static_cast<SDL_Keymod>(e.key.keysym.mod)))};
            pendingKeyHasText_ = false;
            break;
        }
        case SDL_TEXTINPUT:
            addText(e.text.text);
            break;
        case SDL_KEYUP: {
            int code = keyCode(e.key.keysym.sym, e.key.keysym.scancode);
            unsigned mods = modBits(static_cast<SDL_Keymod>(e.key.keysym.mod));
            char32_t ch;
            // Using the stored character keeps press and release consistent: Shift+Z released
            // after Shift gives 'Z' on both. A key-up with no recorded key-down gets a character
            // from its current modifiers.
            if (auto it = downCharacters_.find(code); it != downCharacters_.end()) {
                ch = it->second;
                downCharacters_.erase(it);
            } else {
                ch = synthesizedCharacter(code, mods);
            }
            out_.emplace_back(KeyInput{false, KeyEvent(code, ch, mods)});
            break;
        }
        case SDL_MOUSEBUTTONDOWN: {
            unsigned bit = buttonBit(e.button.button);
            if (!bit) break;  // side buttons are not part of the kit's mouse
            // buttons_ is an SDL button mask, so on a press the new button is already held and on
            // a release it is already gone.
            buttons_ |= SDL_BUTTON(e.button.button);
            pointer_ = {e.button.x, e.button.y};
            emitMouse(MouseKind::Down, buttonOf(bit), pointer_, buttons_);
            break;
        }
        case SDL_MOUSEBUTTONUP: {
            unsigned bit = buttonBit(e.button.button);
            if (!bit) break;
            buttons_ &= ~SDL_BUTTON(e.button.button);
            pointer_ = {e.button.x, e.button.y};
            emitMouse(MouseKind::Up, buttonOf(bit), pointer_, buttons_);
            break;
        }
        case SDL_MOUSEMOTION: {
            // Motion carries SDL's full button state, so buttons_ is resynchronised here even if a
            // press or release was missed.
            buttons_ = e.motion.state;
            pointer_ = {e.motion.x, e.motion.y};
            // KMOD_NONE keeps only the button bits, so held keys alone never turn a move into a
            // drag.
            unsigned held = modBits(KMOD_NONE, buttons_);
            if (held)
                emitMouse(MouseKind::Drag, buttonOf(held), pointer_, buttons_);
            else
                emitMouse(MouseKind::Move, Button::None, pointer_, buttons_);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // The fractional value is used when present; otherwise the whole notch count. A purely
            // horizontal scroll has 0 here and is dropped.
            float notches = e.wheel.preciseY != 0 ? e.wheel.preciseY : static_cast<float>(e.wheel.y);
            if (notches == 0) break;  // horizontal only
            // Flipped scrolling is negated so that a positive value always means away from the
            // user.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            pointer_ = {e.wheel.mouseX, e.wheel.mouseY};
            emitMouse(MouseKind::Wheel, Button::None, pointer_, buttons_, notches);
            break;
        }
        case SDL_DROPBEGIN:
            // A new begin drops any files gathered by a drop that never completed.
            drop_ = FileDrop{};
            dropOpen_ = true;
            break;
        case SDL_DROPFILE:
            if (!e.drop.file) break;
            if (!dropOpen_) {
                // A platform that sends no begin / complete: each file is a drop of its own.
                out_.emplace_back(FileDrop{{std::filesystem::path(e.drop.file)}});
                break;
            }
            drop_->paths.emplace_back(e.drop.file);
            break;
        case SDL_DROPCOMPLETE:
            // A drop that ended with no files emits nothing.
            if (drop_ && !drop_->paths.empty()) out_.emplace_back(std::move(*drop_));
            drop_.reset();
            dropOpen_ = false;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // data1 and data2 are the new width and height.
                    out_.emplace_back(WindowResized{{e.window.data1, e.window.data2}});
                    break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                    out_.emplace_back(DisplayChanged{e.window.data1});
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    out_.emplace_back(CloseRequested{});
                    break;
                default:
                    break;
            }
            break;
        case SDL_QUIT:
            out_.emplace_back(CloseRequested{});
            break;
        default:
            break;
    }
}

// Only the output list is emptied; held keys, buttons, pointer and an open drop carry over to the
// next pump.
std::vector<Input> EventTranslator::take() {
    flushPendingKey();
    return std::exchange(out_, {});
}

}  // namespace kit
