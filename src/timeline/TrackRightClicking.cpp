/*
 * Runs on a right-button release and tries the track menu, then the new-track menu, then the
 * element menu. Each later step returns once the event is handled, so at most one menu opens.
 * openTrackMenu also passes the event to every header's mouseDown, whether or not a menu opened.
 */
#include "timeline/TrackRightClicking.h"

#include "core/ActionQueue.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "timeline/DeviceTypeMenu.h"
#include "timeline/TrackHandle.h"
#include "timeline/TrackHandleEditing.h"
#include "ui/Menu.h"

namespace bw {

TrackRightClicking::TrackRightClicking(std::shared_ptr<TrackList> list) : TrackEventManager(std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
}

void TrackRightClicking::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !event.isRight() || !trackList) return;
    openTrackMenu(event);
    openNewTrackMenu(event);
    openElementMenu(event);
}

void TrackRightClicking::openTrackMenu(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 p(event.pos());
    // A copy of the row vector, so that nothing a header does on the press disturbs the walk.
    const TrackList::GroupVector groups = trackList->getGroups();
    for (const auto& g : groups) {
        TrackHandle* header = TrackHandleEditing::handleOf(*g);
        if (!header) continue;
        if (!event.handled() && header->getBounds().contains(p)) {
            // A selected group keeps the rest of the selection; otherwise only the clicked group
            // ends up selected.
            if (g->isSelected()) {
                trackList->activateGroup(g, false);
            } else {
                trackList->deselectGroups();
                trackList->activateGroup(g, true);
            }
            auto menu = makeSetDeviceTypeMenu(trackList);
            menu->addSeparator();
            // The menu items hold a weak pointer and do nothing once the list is gone.
            std::weak_ptr<TrackList> weak = trackList;
            menu->addItem("Delete", [weak] {
                if (const auto list = weak.lock()) list->deleteSelectedGroups();
            });
            menu->addItem("Duplicate", [weak] {
                if (const auto list = weak.lock()) list->duplicateSelectedGroups(true);
            });
            menu->openAt(p);
            event.setHandled(true);
        }
        // A header editing its name ends the edit on a press elsewhere.
        header->mouseDown(event);
    }
}

void TrackRightClicking::openNewTrackMenu(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    const kit::vec2 p(event.pos());
    const kit::Rect* viewport = trackList->getViewport();
    // Presses outside the viewport or over a track open no new-track menu.
    if (!viewport || !viewport->contains(p) || trackList->isOverTrack(p)) return;
    if (trackList->isEmpty()) {
        pushAction(ACTION_NEW_TRACK_MENU);
    } else {
        makeNewTrackMenu(trackList)->openAt(p);
    }
    event.setHandled(true);
}

void TrackRightClicking::openElementMenu(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    const kit::vec2 p(event.pos());
    const auto element = trackList->getElementAt(p);
    if (!element) return;
    // A right-click on an unselected element replaces the element selection; on a selected one,
    // the others stay selected so the menu acts on all of them.
    if (!element->selected) trackList->deselectAllElements();
    trackList->selectElement(element);
    makeElementMenu(trackList)->openAt(p);
    event.setHandled(true);
}

}  // namespace bw
