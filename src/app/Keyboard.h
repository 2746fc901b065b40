#pragma once
// The application-wide keyboard shortcuts: what a key press does when no part of the user interface took
// it. A row of the table pushes an action id; an entry of the shortcut list raises an event list with a
// fixed value. Space and Return drive the transport according to whether it is playing.
//
// Filled once by setup and constant afterwards. Main thread only.

#include <cstdint>
#include <vector>

#include "core/EventLists.h"
#include "core/KeyShortcut.h"
#include "core/ShortcutListenerList.h"
#include "kit/ThreadCheck.h"

namespace bw {

class Keyboard {
public:
    struct Action {
        KeyShortcut shortcut;
        int32_t id = 0;
    };

    // Writes the setup log line and fills the table and the shortcut list.
    void setup();

    void addAction(const KeyShortcut& shortcut, int32_t id);
    // The callback raises the list as it is when the key is pressed, so listeners registered after
    // setup are reached too.
    void addShortcut(const KeyShortcut& shortcut, EventList<int32_t>& list, int32_t value);
    void addShortcut(const KeyShortcut& shortcut, EventList<double>& list, double value);

    // One key press that the user interface did not mark handled: the table, then Space and Return.
    // Does not mark the event handled.
    void onKeyDown(const kit::KeyEvent& event);

    // Pushes the id of every matching row, then calls every matching entry of the shortcut list.
    void dispatch(const kit::KeyEvent& event);

    const std::vector<Action>& actions() const { return BW_ON_MAIN_THREAD(actions_); }
    const ShortcutListenerList& callbacks() const { return BW_ON_MAIN_THREAD(callbacks_); }

private:
    std::vector<Action> actions_;
    ShortcutListenerList callbacks_;
};

}  // namespace bw
