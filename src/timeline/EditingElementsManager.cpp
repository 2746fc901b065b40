/*
 * Lets an editing tool that works on copies stand in for the originals in what the track list
 * reports. registerWithTrackList hooks a draw listener, three value filters and a held-elements
 * provider into the track list. Each filter returns its input unchanged unless the tool is active
 * and its subclass returns copies from getEditedElements.
 */
#include "timeline/EditingElementsManager.h"

#include "kit/ThreadCheck.h"
#include "model/ElementSet.h"
#include "model/TrackList.h"

#include <cstdlib>

namespace bw {

void EditingElementsManager::registerWithTrackList() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    // Every hook locks this weak pointer on each call. Once the tool is destroyed, each hook
    // returns its input unchanged, or an empty list for the held elements.
    std::weak_ptr<EditingElementsManager> weak = shared_from_this();
    trackList->addDrawListener([weak] {
        if (auto self = weak.lock()) self->drawEditedElements();
    });
    trackList->addActiveElementFilter([weak](std::shared_ptr<AbstractElement> e) {
        auto self = weak.lock();
        return self ? self->filterActiveElement(std::move(e)) : e;
    });
    trackList->addDurationFilter([weak](int32_t d) {
        auto self = weak.lock();
        return self ? self->filterDuration(d) : d;
    });
    trackList->addSelectionStartFilter([weak](int32_t s) {
        auto self = weak.lock();
        return self ? self->filterSelectionStart(s) : s;
    });
    trackList->addHeldElementsProvider([weak] {
        const auto self = weak.lock();
        return self ? self->getHeldElements() : std::vector<TrackElements>{};
    });
}

std::shared_ptr<AbstractElement> EditingElementsManager::filterActiveElement(
    std::shared_ptr<AbstractElement> element) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return element;
    // findActiveElement picks among the copies. When it finds none, the track list's own element
    // is passed on.
    if (auto edited = findActiveElement(getEditedElements())) return edited;
    return element;
}

int32_t EditingElementsManager::filterDuration(int32_t duration) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return duration;
    if (auto edited = findActiveElement(getEditedElements())) {
        // The absolute value keeps the duration positive after a resize has carried one edge past
        // the other; a start of 500 and an end of 200 give 300.
        return std::abs(edited->endTime - edited->startTime);
    }
    return duration;
}

int32_t EditingElementsManager::filterSelectionStart(int32_t start) {
    BW_ASSERT_MAIN_THREAD();
    if (!isActive()) return start;
    const auto edited = getEditedElements();
    if (edited.empty()) return start;
    // The selection start comes from the earliest start among all the copies, not only from the
    // active one.
    return getElementsTimeSpan(edited).start;
}

}  // namespace bw
