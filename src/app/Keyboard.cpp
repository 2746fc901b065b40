/*
 * Fills the shortcut table and the listener list once in setup, then turns each key press the user
 * interface left unhandled into pushed action ids and raised event lists. setup registers rows
 * through addAction and listener entries through addShortcut; onKeyDown runs dispatch, which
 * checks every row and then every listener entry, and afterwards maps Space and Return onto
 * transport actions according to globPlaying. A key may match several rows and entries, and each
 * match fires.
 */
#include "app/Keyboard.h"

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"

namespace bw {

namespace {

// The third field of a shortcut: whether the key code or the typed character is compared, as the
// digit entries below show by registering both.
constexpr int32_t BY_CODE = 0;
constexpr int32_t BY_CHAR = 1;

constexpr int32_t KEY_BACKQUOTE = 96;
constexpr int32_t KEY_SECTION_SIGN = 167;

}  // namespace

void Keyboard::setup() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Keyboard shortcuts setup ");

    addAction({MOD_NONE, kit::key::Escape, BY_CODE}, ACTION_ESCAPE);
    addAction({MOD_NONE, kit::key::PageUp, BY_CODE}, ACTION_PAGE_LEFT);
    addAction({MOD_NONE, kit::key::PageDown, BY_CODE}, ACTION_PAGE_RIGHT);
    addAction({MOD_NONE, kit::key::Home, BY_CODE}, ACTION_GO_TO_SHOW_START);
    addAction({MOD_NONE, kit::key::End, BY_CODE}, ACTION_GO_TO_SHOW_END);
    addAction({MOD_NONE, kit::key::Delete, BY_CODE}, ACTION_DELETE);
    addAction({MOD_CTRL, kit::key::Delete, BY_CODE}, ACTION_DELETE_TRACKS);
    addAction({MOD_NONE, kit::key::Backspace, BY_CODE}, ACTION_DELETE);
    addAction({MOD_CTRL, kit::key::Backspace, BY_CODE}, ACTION_DELETE_TRACKS);
    addAction({MOD_NONE, '=', BY_CODE}, ACTION_ZOOM_IN);
    addAction({MOD_NONE, '+', BY_CODE}, ACTION_ZOOM_IN);
    addAction({MOD_NONE, '-', BY_CODE}, ACTION_ZOOM_OUT);
    addAction({MOD_ALT, kit::key::Up, BY_CODE}, ACTION_ZOOM_IN);
    addAction({MOD_ALT, kit::key::Down, BY_CODE}, ACTION_ZOOM_OUT);
    addAction({MOD_ALT, '?', BY_CHAR}, ACTION_OPEN_KEYBOARD_HELP);
    // Redo has two bindings, Shift+Ctrl+Z and Ctrl+Y, both matched by character like the undo row.
    addAction({MOD_CTRL, 'z', BY_CHAR}, ACTION_UNDO);
    addAction({MOD_SHIFT_CTRL, 'z', BY_CHAR}, ACTION_REDO);
    addAction({MOD_CTRL, 'y', BY_CHAR}, ACTION_REDO);
    addAction({MOD_NONE, kit::key::F1, BY_CODE}, ACTION_OPEN_KEYBOARD_HELP);
    addAction({MOD_CTRL, 'n', BY_CODE}, ACTION_NEW_PROJECT);
    addAction({MOD_CTRL, 'o', BY_CODE}, ACTION_OPEN_PROJECT);
    addAction({MOD_CTRL, 'i', BY_CODE}, ACTION_IMPORT_PROJECT);
    addAction({MOD_CTRL, 't', BY_CODE}, ACTION_NEW_TRACK);
    addAction({MOD_SHIFT_CTRL, 't', BY_CODE}, ACTION_NEW_TRACK_MENU);
    addAction({MOD_CTRL, 'a', BY_CHAR}, ACTION_SELECT_ALL);
    addAction({MOD_NONE, 's', BY_CODE}, ACTION_STOP);
    addAction({MOD_CTRL, 's', BY_CODE}, ACTION_SAVE);
    addAction({MOD_SHIFT_CTRL, 's', BY_CODE}, ACTION_SAVE_AS);
    addAction({MOD_NONE, 'r', BY_CODE}, ACTION_RUN_ON_DEVICES);
    addAction({MOD_CTRL, 'r', BY_CODE}, ACTION_RELOAD_IMAGE_LIBRARY);
    addAction({MOD_NONE, 'x', BY_CODE}, ACTION_SWITCH_EDITED_COLOR);
    addAction({MOD_SHIFT, 'x', BY_CODE}, ACTION_SWAP_COLORS);
    addAction({MOD_NONE, 'v', BY_CODE}, ACTION_TOGGLE_COLLAPSED);
    addAction({MOD_NONE, 'h', BY_CODE}, ACTION_TOGGLE_MARKERS);
    addAction({MOD_NONE, 'u', BY_CODE}, ACTION_OPEN_UPLOAD_DIALOG);
    addAction({MOD_NONE, 'p', BY_CODE}, ACTION_NEXT_PREVIEW_VIEW);
    addAction({MOD_NONE, 'k', BY_CODE}, ACTION_TOGGLE_KEEP_RESOLUTION);
    addAction({MOD_NONE, 'l', BY_CODE}, ACTION_TOGGLE_LOCK_SIZING);
    addAction({MOD_NONE, 'c', BY_CODE}, ACTION_SPLIT_AT_PLAYHEAD);
    addAction({MOD_NONE, '\\', BY_CODE}, ACTION_TOGGLE_PREVIEW_ANIMATION);
    addAction({MOD_NONE, '<', BY_CODE}, ACTION_TOGGLE_PREVIEW_ANIMATION);
    addAction({MOD_SHIFT_ALT_CTRL, 'p', BY_CODE}, ACTION_ASPECT_16X9);

    // Ctrl with a digit of the main row or of the keypad sets the repeats; there is none for 0.
    for (int32_t digit = 1; digit <= 9; ++digit) {
        // The raised value is the digit itself: Ctrl+3 raises the repeats list with 3.0.
        addShortcut({MOD_CTRL, '0' + digit, BY_CODE}, repeatsListeners, static_cast<double>(digit));
    }
    for (int32_t digit = 1; digit <= 9; ++digit) {
        addShortcut({MOD_CTRL, kit::key::Keypad0 + digit, BY_CODE}, repeatsListeners,
                    static_cast<double>(digit));
    }
    // 0 and the keys left of 1 pick all tracks, 1 to 9 the first to ninth view. A main-row digit matches
    // both by code and by character; a keypad digit, whose code differs, by character only.
    addShortcut({MOD_NONE, KEY_BACKQUOTE, BY_CHAR}, viewSelectedListeners, -1);
    addShortcut({MOD_NONE, KEY_SECTION_SIGN, BY_CHAR}, viewSelectedListeners, -1);
    addShortcut({MOD_NONE, '0', BY_CODE}, viewSelectedListeners, -1);
    for (int32_t digit = 1; digit <= 9; ++digit) {
        // Key 1 raises 0, the first view; key 9 raises 8, the ninth.
        addShortcut({MOD_NONE, '0' + digit, BY_CODE}, viewSelectedListeners, digit - 1);
    }
    // The by-character entries repeat the main-row ones, so a main-row digit that matches both
    // raises the view list twice with the same value, while a keypad digit raises it once.
    addShortcut({MOD_NONE, '0', BY_CHAR}, viewSelectedListeners, -1);
    for (int32_t digit = 1; digit <= 9; ++digit) {
        addShortcut({MOD_NONE, '0' + digit, BY_CHAR}, viewSelectedListeners, digit - 1);
    }
}

void Keyboard::addAction(const KeyShortcut& shortcut, int32_t id) {
    BW_ASSERT_MAIN_THREAD();
    actions_.push_back({shortcut, id});
}

void Keyboard::addShortcut(const KeyShortcut& shortcut, EventList<int32_t>& list, int32_t value) {
    BW_ASSERT_MAIN_THREAD();
    // The list is captured by reference, so it must outlive this keyboard's callbacks.
    callbacks_.add(shortcut, [&list, value] { list.raise(value); });
}

void Keyboard::addShortcut(const KeyShortcut& shortcut, EventList<double>& list, double value) {
    BW_ASSERT_MAIN_THREAD();
    callbacks_.add(shortcut, [&list, value] { list.raise(value); });
}

void Keyboard::dispatch(const kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // No row stops the search: a key bound in two rows pushes both ids, in table order, before any
    // listener entry runs.
    for (const auto& action : actions_) {
        if (action.shortcut.matches(event)) pushAction(action.id);
    }
    callbacks_.dispatch(event);
}

void Keyboard::onKeyDown(const kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A handled press reaches neither the table nor the Space and Return handling below.
    if (event.handled()) return;
    dispatch(event);

    // Only the Shift bit counts for Space, and no modifier for Return.
    if (event.code() == kit::key::Space) {
        // Shift+Space while playing stops and while stopped plays from the start; plain Space
        // pauses or plays.
        const bool shift = (event.mods() & MOD_SHIFT) != 0;
        if (globPlaying) {
            pushAction(shift ? ACTION_STOP : ACTION_PAUSE);
        } else {
            pushAction(shift ? ACTION_PLAY_FROM_START : ACTION_PLAY);
        }
    } else if (event.code() == kit::key::Return) {
        // Because this runs after dispatch, a table row bound to Space or Return would push its id
        // as well as these transport actions.
        pushAction(globPlaying ? ACTION_PAUSE_AND_RETURN : ACTION_PLAY);
    }
}

}  // namespace bw
