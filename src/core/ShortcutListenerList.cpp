#include "core/ShortcutListenerList.h"

#include <utility>

namespace bw {

void ShortcutListenerList::add(const KeyShortcut& shortcut, Callback callback) {
    entries_.push_back({shortcut, std::move(callback)});
}

void ShortcutListenerList::dispatch(const kit::KeyEvent& event) const {
    // Index loop: a callback may add entries to this list without invalidating the walk.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].shortcut.matches(event)) {
            auto callback = entries_[i].callback;
            callback();
        }
    }
}

}  // namespace bw
