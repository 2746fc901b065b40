/*
 * Turns presses, drags and releases into an element selection. A press records the selection
 * origin and then either settles the selection at once (an unselected element, a Shift range or an
 * empty row) or leaves the tool active so that the release decides. A drag on a selected element
 * ends that wait. applySelection carries every decision, then rebuilds the current groups from the
 * element selection.
 */
#include "timeline/ElementMultiselect.h"

#include "core/ActionQueue.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "timeline/SelectionOrigin.h"

#include <algorithm>

namespace bw {

ElementMultiselect::ElementMultiselect(std::shared_ptr<TrackList> list, std::shared_ptr<SelectionOrigin> o)
    : TrackEventManager(std::move(list)), origin(std::move(o)) {
    BW_ASSERT_MAIN_THREAD();
}

void ElementMultiselect::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList || !origin) return;
    const kit::vec2 p(event.pos());
    // The origin moves before the handled check, so a press another tool took still resets it; a
    // Shift press keeps an existing origin as the start of the range.
    if (!(event.shift() && origin->isSet())) origin->setFromPoint(p);
    const kit::Rect* viewport = trackList->getViewport();
    if (event.handled() || !event.isLeft() || !viewport || !viewport->contains(p)) return;
    setActive(true);
    if (const auto element = trackList->getElementAt(p)) {
        // Only an unselected element is settled by the press; on a selected one the tool stays
        // active and the release or a drag decides.
        if (!element->selected) applySelection(p, event.mods());
        pushAction(ACTION_CLEAR_PREVIEW);
        return;
    }
    if (event.shift() && origin->isSet()) {
        applySelection(p, event.mods());
        return;
    }
    // A press on an empty place: the group there, if any, replaces the group selection, and going
    // inactive makes the release do nothing.
    trackList->deselectGroups();
    if (const auto group = trackList->getGroupAt(p)) group->activate();
    setActive(false);
}

void ElementMultiselect::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return;
    applySelection(kit::vec2(event.pos()), event.mods());
}

void ElementMultiselect::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return;
    const kit::vec2 p(event.pos());
    const auto element = trackList->getElementAt(p);
    // The selected element is selected again without deselecting the others; going inactive keeps
    // the release from shrinking the selection to it.
    if (element && element->selected) trackList->selectElement(element);
    setActive(false);
}

void ElementMultiselect::applySelection(kit::vec2 p, unsigned mods) {
    BW_ASSERT_MAIN_THREAD();
    const int32_t trackIndex = trackList->getTrackIndexAt(p);
    const int32_t time = trackList->getTimeAt(p);
    const auto element = trackList->getElementAt(p);
    if ((mods & kit::mod::Shift) && origin->isSet()) {
        // A range replaces the selection rather than extending it; without an element at the
        // click, the list picks its active element anew.
        trackList->deselectAllElements();
        origin->selectTo(trackIndex, time);
        if (element) {
            trackList->selectElement(element);
        } else {
            trackList->updateActiveElement();
        }
        trackList->setModified(false);
    } else if (element) {
        trackList->clearCurrentGroup();
        if (mods & kit::mod::Ctrl) {
            element->selected = !element->selected;
            if (element->selected) {
                trackList->selectElement(element);
            } else {
                // A deselected element is no longer the one the panels show; the selected element
                // nearest to it on its track (or on the nearest track) takes over.
                element->active = false;
                const auto track = trackList->getTrackAt(p);
                const auto& elements = track ? track->getElements() : TrackList::ElementVector{};
                const auto at = std::find(elements.begin(), elements.end(), element);
                const auto index = static_cast<int32_t>(at - elements.begin());
                trackList->activateSelectedNear(trackList->getTrackIndexAt(p), index);
            }
        } else {
            trackList->deselectAllElements();
            trackList->selectElement(element);
        }
        trackList->setModified(false);
    }
    // Every branch reaches this, even a release over no element without Shift, which changes no
    // element but still re-derives the groups.
    trackList->deriveCurrentGroups();
    trackList->selectGroupsOfSelection();
    setActive(false);
}

}  // namespace bw
