/*
 * Passes pointer and key events to the header of every group in the track list and then writes
 * back any names those headers committed. forEachHandle is the only path. It walks a copy of the
 * groups and calls the handler on each header that is a TrackHandle. It then always runs
 * storeCommittedNames, so a name committed during that same event reaches its group at once.
 * cancel uses the same walk to abandon any edit in progress.
 */
#include "timeline/TrackHandleEditing.h"

#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "timeline/TrackHandle.h"

namespace bw {

// Gives null when the group's header is some other kind of TrackHeader.
TrackHandle* TrackHandleEditing::handleOf(const TrackGroup& group) {
    BW_ASSERT_MAIN_THREAD();
    return dynamic_cast<TrackHandle*>(group.getHandle().get());
}

template <typename Fn>
void TrackHandleEditing::forEachHandle(Fn&& fn) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    // A copy: committing a name may notify listeners that touch the vector.
    const TrackList::GroupVector groups = trackList->getGroups();
    for (const auto& g : groups) {
        if (TrackHandle* h = handleOf(*g)) fn(*h);
    }
    // This runs after every pass, including the cancel pass, so no committed name waits for a
    // later event.
    storeCommittedNames();
}

void TrackHandleEditing::storeCommittedNames() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    bool changed = false;
    for (const auto& g : trackList->getGroups(true)) {
        TrackHandle* h = handleOf(*g);
        if (!h) continue;
        if (auto name = h->takeCommittedName()) {
            // A name committed unchanged is still shortened and refitted, but it does not mark the
            // list modified.
            if (*name != g->getName()) {
                g->setName(*name);
                changed = true;
            }
            h->shortenName();
            h->fitNameWidth();
        }
    }
    if (changed) trackList->setModified(true);
}

void TrackHandleEditing::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // An event already handled by an earlier tool in the chain reaches no header.
    if (event.handled()) return;
    forEachHandle([&event](TrackHandle& h) { h.mouseDown(event); });
}

void TrackHandleEditing::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    forEachHandle([&event](TrackHandle& h) { h.mouseMove(event); });
}

void TrackHandleEditing::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    forEachHandle([&event](TrackHandle& h) { h.mouseDrag(event); });
}

void TrackHandleEditing::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    forEachHandle([&event](TrackHandle& h) { h.mouseDoubleClick(event); });
}

void TrackHandleEditing::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // The base class sees the key first; if it handles the key, no header gets it.
    TrackEventManager::keyDown(event);
    if (event.handled()) return;
    forEachHandle([&event](TrackHandle& h) { h.keyDown(event); });
}

bool TrackHandleEditing::cancel() {
    BW_ASSERT_MAIN_THREAD();
    bool any = false;
    // cancelEditing is called before the ||, so every header ends its edit even after one has
    // already returned true.
    forEachHandle([&any](TrackHandle& h) { any = h.cancelEditing() || any; });
    return any;
}

}  // namespace bw
