#pragma once
// An ordered list of shortcuts with a callback each. Dispatching a key event calls the callback of every
// entry that matches, in registration order. The list neither tests nor sets the event's handled flag:
// its owner decides that. Main thread only.

#include <functional>
#include <vector>

#include "core/KeyShortcut.h"
#include "kit/ThreadCheck.h"

namespace bw {

class ShortcutListenerList {
public:
    using Callback = std::function<void()>;

    // Appends an entry; the same shortcut may appear in several entries.
    void add(const KeyShortcut& shortcut, Callback callback);

    // Calls every matching entry, not only the first.
    void dispatch(const kit::KeyEvent& event) const;

    size_t size() const { return BW_ON_MAIN_THREAD(entries_.size()); }

private:
    struct Entry {
        KeyShortcut shortcut;
        Callback callback;
    };
    std::vector<Entry> entries_;
};

}  // namespace bw
