#pragma once
// Commands travel through the program as integer action ids. Menus, buttons, keys and tools push an
// id; the component that handles it takes it in its own per-frame update, so the command runs on the
// main thread when its taker next updates. Main thread only; there is no lock.
//
// The queue is never cleared and ids never expire: an id waits until some taker removes it, however
// many frames that takes. Each taker takes each of its ids at most once per frame, so two pushes of
// the same id are handled in two successive frames.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/ThreadCheck.h"

namespace bw {

class ActionQueue {
public:
    // Appends the id; duplicates are kept.
    void push(int32_t id);
    // Removes the first occurrence of the id and returns true, or returns false (leaving the queue as
    // it is) when the id is not queued. The remaining ids keep their order.
    bool take(int32_t id);

    bool contains(int32_t id) const;
    std::size_t size() const {
        BW_ASSERT_MAIN_THREAD();
        return ids_.size();
    }
    bool empty() const {
        BW_ASSERT_MAIN_THREAD();
        return ids_.empty();
    }
    // The waiting ids, oldest first.
    const std::vector<int32_t>& ids() const {
        BW_ASSERT_MAIN_THREAD();
        return ids_;
    }

private:
    std::vector<int32_t> ids_;
};

// The program's one queue. Constant-initialised, so it may be used from any static initialiser.
extern ActionQueue globActionQueue;

// Push to and take from globActionQueue.
void pushAction(int32_t id);
bool takeAction(int32_t id);

// The action ids. The comment names who takes each one.
inline constexpr int32_t ACTION_ADD_MARKER = 0;                // time ruler: marker at the playhead
inline constexpr int32_t ACTION_TOGGLE_PREVIEW_ANIMATION = 1;  // dynamic preview: pause or resume
inline constexpr int32_t ACTION_ESCAPE = 2;                    // open dialog, else track list, else music row
inline constexpr int32_t ACTION_SHOW_COLOR_LIBRARY = 3;        // library tools
inline constexpr int32_t ACTION_SHOW_IMAGE_LIBRARY = 4;        // library tools
inline constexpr int32_t ACTION_COPY = 5;                      // element moving tool
inline constexpr int32_t ACTION_SELECT_ALL = 6;                // track list
inline constexpr int32_t ACTION_CUT = 7;                       // element moving tool
inline constexpr int32_t ACTION_SWITCH_EDITED_COLOR = 8;       // two-colour option panels
inline constexpr int32_t ACTION_NEXT_PREVIEW_VIEW = 9;         // preview
inline constexpr int32_t ACTION_DELETE = 11;                   // track list
inline constexpr int32_t ACTION_DELETE_TRACKS = 12;            // track list
inline constexpr int32_t ACTION_CLEAR_TRACK_SELECTION = 13;    // track list
inline constexpr int32_t ACTION_DUPLICATE_TRACKS = 15;         // track list
inline constexpr int32_t ACTION_DELETE_MARKERS = 16;           // time ruler
inline constexpr int32_t ACTION_TOGGLE_SHARED_HEIGHT = 17;     // track list
inline constexpr int32_t ACTION_TOGGLE_COLLAPSED = 18;         // track list
inline constexpr int32_t ACTION_EXPORT_ZEQ = 19;               // application
inline constexpr int32_t ACTION_EXPORT_PROJECT_JSON = 20;      // application
inline constexpr int32_t ACTION_EXPORT_QPOI = 21;              // application
inline constexpr int32_t ACTION_EXPORT_KXV = 22;               // application
inline constexpr int32_t ACTION_GO_TO_SHOW_START = 23;         // timeline window
inline constexpr int32_t ACTION_SCROLL_TO_PLAYHEAD = 24;       // timeline window
inline constexpr int32_t ACTION_GO_TO_SHOW_END = 25;           // timeline window
inline constexpr int32_t ACTION_CENTER_SHOW_START = 26;        // timeline window
inline constexpr int32_t ACTION_CONVERT_TO_AB = 27;            // track list
inline constexpr int32_t ACTION_RECORD_HISTORY = 28;           // history
inline constexpr int32_t ACTION_IMPORT_IMAGE = 29;             // image library
inline constexpr int32_t ACTION_IMPORT_IMAGE_FOLDER = 30;      // image library
inline constexpr int32_t ACTION_IMPORT_PROJECT = 31;           // application
inline constexpr int32_t ACTION_LOAD_MUSIC = 32;               // music row
inline constexpr int32_t ACTION_NEW_PROJECT = 33;              // application
inline constexpr int32_t ACTION_NEW_TRACK = 34;                // track list
inline constexpr int32_t ACTION_RESTORE_AUTOSAVE = 35;         // application
inline constexpr int32_t ACTION_OPEN_DEFAULT_LIBRARY = 36;     // image library
inline constexpr int32_t ACTION_OPEN_IMAGE_LIBRARY = 37;       // image library
inline constexpr int32_t ACTION_NEW_TRACK_MENU = 38;           // timeline tools
inline constexpr int32_t ACTION_OPEN_PROJECT = 39;             // application
inline constexpr int32_t ACTION_PAGE_RIGHT = 40;               // timeline window
inline constexpr int32_t ACTION_PAGE_LEFT = 41;                // timeline window
inline constexpr int32_t ACTION_PASTE = 42;                    // element moving tool
inline constexpr int32_t ACTION_PAUSE = 43;                    // transport
inline constexpr int32_t ACTION_PAUSE_AND_RETURN = 44;         // transport
inline constexpr int32_t ACTION_PLAY = 45;                     // transport
inline constexpr int32_t ACTION_PLAY_FROM_START = 46;          // transport
inline constexpr int32_t ACTION_ASPECT_16X9 = 47;              // application
inline constexpr int32_t ACTION_CLEAR_PREVIEW = 48;            // preview
inline constexpr int32_t ACTION_REFRESH_PREVIEW = 49;          // preview
inline constexpr int32_t ACTION_REDO = 50;                     // application
inline constexpr int32_t ACTION_RELOAD_IMAGE_LIBRARY = 51;     // image library
inline constexpr int32_t ACTION_DROP_MISSING_THUMBNAILS = 52;  // image library
inline constexpr int32_t ACTION_RESET_IMAGE_ADJUSTMENTS = 53;  // image option panel
inline constexpr int32_t ACTION_RESET_IMAGE_SIZING = 54;       // image option panel
inline constexpr int32_t ACTION_RESET_IMAGE_TRANSFORMATIONS = 55;  // image option panel
inline constexpr int32_t ACTION_RUN_ON_DEVICES = 56;               // transport
inline constexpr int32_t ACTION_SAVE = 57;                         // application
inline constexpr int32_t ACTION_SAVE_AS = 58;                      // application
inline constexpr int32_t ACTION_SCROLL_TO_ACTIVE_ELEMENT = 59;     // timeline window
inline constexpr int32_t ACTION_SCROLL_TO_CURRENT_GROUP = 60;      // timeline window
inline constexpr int32_t ACTION_FOCUS_TRACK_GROUP = 61;            // timeline window
inline constexpr int32_t ACTION_OPEN_ABOUT = 62;                   // main window
inline constexpr int32_t ACTION_OPEN_KEYBOARD_HELP = 63;           // main window
inline constexpr int32_t ACTION_TOGGLE_MARKERS = 64;               // time ruler
inline constexpr int32_t ACTION_OPEN_SERVICE_DIALOG = 65;          // main window
inline constexpr int32_t ACTION_OPEN_FIRMWARE_UPDATE = 66;         // main window
inline constexpr int32_t ACTION_OPEN_UPLOAD_DIALOG = 67;           // main window
inline constexpr int32_t ACTION_OPEN_KX2_CONFIGURATOR = 68;        // main window
inline constexpr int32_t ACTION_SPLIT_AT_PLAYHEAD = 69;            // track list
inline constexpr int32_t ACTION_SPLIT_AB = 70;                     // track list
inline constexpr int32_t ACTION_STOP = 71;                         // transport
inline constexpr int32_t ACTION_SWAP_COLORS = 72;                  // two-colour option panels
inline constexpr int32_t ACTION_TOGGLE_KEEP_RESOLUTION = 74;       // element option panels
inline constexpr int32_t ACTION_TOGGLE_LOCK_SIZING = 75;           // element option panels
inline constexpr int32_t ACTION_UNDO = 76;                         // application
inline constexpr int32_t ACTION_REMOVE_MUSIC = 77;                 // music row
inline constexpr int32_t ACTION_PREVIEW_DYNAMIC = 78;              // preview
inline constexpr int32_t ACTION_PREVIEW_STATIC = 79;               // preview
inline constexpr int32_t ACTION_PREVIEW_VERTICAL = 80;             // preview
inline constexpr int32_t ACTION_ZOOM_IN = 81;                      // timeline window: zoom x 1.8
inline constexpr int32_t ACTION_ZOOM_OUT = 82;                     // timeline window: zoom x 0.6

}  // namespace bw
