#include "timeline/TrackEventManager.h"

#include "model/TrackList.h"

namespace bw {

namespace {
constexpr int KEY_ESCAPE = 27;
}

TrackEventManager::TrackEventManager(std::shared_ptr<TrackList> list) : trackList(std::move(list)) {}

void TrackEventManager::keyDown(kit::KeyEvent& event) {
    if (event.handled()) return;
    shortcuts.dispatch(event);
    if (event.code() == KEY_ESCAPE && cancel()) event.setHandled(true);
}

void TrackEventManager::addShortcut(const KeyShortcut& shortcut, std::function<void()> callback) {
    shortcuts.add(shortcut, std::move(callback));
}

}  // namespace bw
