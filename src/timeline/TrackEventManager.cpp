/*
 * Base key handling for the track-area tools: shortcuts run first, then Escape asks the tool to
 * cancel.
 */
#include "timeline/TrackEventManager.h"

#include "kit/ThreadCheck.h"
#include "model/TrackList.h"

namespace bw {

TrackEventManager::TrackEventManager(std::shared_ptr<TrackList> list) : trackList(std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
}

void TrackEventManager::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A key an earlier tool consumed runs no shortcuts here.
    if (event.handled()) return;
    shortcuts.dispatch(event);
    // Marked handled only when cancel returned true; the base cancel returns false.
    if (event.code() == kit::key::Escape && cancel()) event.setHandled(true);
}

void TrackEventManager::addShortcut(const KeyShortcut& shortcut, std::function<void()> callback) {
    BW_ASSERT_MAIN_THREAD();
    shortcuts.add(shortcut, std::move(callback));
}

}  // namespace bw
