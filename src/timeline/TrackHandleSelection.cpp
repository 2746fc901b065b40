/*
 * Selects groups from header clicks. mouseDown on a header calls press. press arms the moving tool
 * and either applies the selection at once (unselected group) or leaves active set so mouseUp
 * applies it (selected group). applySelection handles plain, Ctrl and Shift clicks. anchor is an
 * index into the group vector; syncAnchor resets it to the current group whenever the groups
 * change.
 */
#include "timeline/TrackHandleSelection.h"

#include "core/ElementType.h"
#include "core/EventLists.h"
#include "core/KeyShortcut.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "timeline/TrackHandleMoving.h"

namespace bw {

TrackHandleSelection::TrackHandleSelection(std::shared_ptr<TrackList> list,
                                           std::shared_ptr<TrackHandleMoving> movingTool)
    : TrackEventManager(std::move(list)), moving(std::move(movingTool)) {
    BW_ASSERT_MAIN_THREAD();
}

void TrackHandleSelection::registerWithTrackList() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    // shared_from_this requires the tool to be owned by a shared_ptr before this call. The weak
    // pointer lets the listener skip the work once the tool is gone.
    std::weak_ptr<TrackHandleSelection> weak = shared_from_this();
    trackList->addGroupsListener([weak] {
        if (auto self = weak.lock()) self->syncAnchor();
    });
}

void TrackHandleSelection::syncAnchor() {
    BW_ASSERT_MAIN_THREAD();
    anchor = trackList ? trackList->getCurrentGroupIndex() : -1;
}

void TrackHandleSelection::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || event.isRight() || !trackList) return;
    const kit::vec2 p(event.pos());
    if (trackList->isOverHandle(p)) {
        active = true;
        // active is set before press because press clears it for an unselected group, so in that
        // case mouseUp does nothing more.
        press(p, event.mods());
        pressPoint = p;
        selectedKindListeners.raise(ElementType::Track);
        event.setHandled(true);
    } else {
        const int32_t index = trackList->getGroupIndexAt(p);
        // A press inside a row but off its header moves only the anchor.
        if (index != -1) anchor = index;
    }
}

void TrackHandleSelection::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    // A release the moving tool handled, meaning a finished drag, applies no selection.
    if (!event.handled()) applySelection(kit::vec2(event.pos()), event.mods());
    active = false;
    event.setHandled(true);
}

void TrackHandleSelection::press(kit::vec2 point, unsigned mods) {
    BW_ASSERT_MAIN_THREAD();
    const TrackList::GroupPtr g = trackList->getGroupAtHandle(point);
    if (g && g->isSelected()) {
        // A selected group arms with a 10-point threshold; an unselected one needs 20.
        if (moving) moving->arm(point, ARM_SELECTED);
        return;
    }
    if (g && moving) moving->arm(point, ARM_UNSELECTED);
    applySelection(point, mods);
    active = false;
}

void TrackHandleSelection::applySelection(kit::vec2 point, unsigned mods) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList || !trackList->isOverHandle(point)) return;
    const TrackList::GroupPtr g = trackList->getGroupAtHandle(point);
    if (!g) return;
    const int32_t a = trackList->getGroupIndexAtHandle(point);
    // Shift without an anchor falls through to the Ctrl or plain branch.
    const bool shiftRange = (mods & MOD_SHIFT) && anchor != -1;
    if (shiftRange) {
        trackList->selectGroupRange(anchor, a);
    } else if (mods & MOD_CTRL) {
        trackList->clearCurrentGroup();
        if (g->isSelected()) {
            g->deselect();
        } else {
            g->setSelected(true);
            g->activate();
        }
        trackList->deselectAllElements();
    } else {
        trackList->deselectGroups();
        g->activate();
    }
    // A Shift range keeps the anchor, so repeated Shift-clicks all extend from the same group.
    if (!shiftRange) anchor = a;
    trackList->markDirty();
}

}  // namespace bw
