/*
 * Keeps the Shift-selection origin in step with the track list and turns it into range selections:
 * the list's listeners call updateFromActiveElement, which either moves the origin onto the active
 * element or falls back to validate, and both range selections validate before they read the
 * index.
 */
#include "timeline/SelectionOrigin.h"

#include "kit/ThreadCheck.h"
#include "model/TrackList.h"

#include <algorithm>

namespace bw {

SelectionOrigin::SelectionOrigin(std::shared_ptr<TrackList> list) : trackList(std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
}

void SelectionOrigin::registerWithTrackList() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    // shared_from_this needs the object to be owned by a shared_ptr already, so this runs after
    // construction; the callback holds only a weak pointer, so the listeners never keep the origin
    // alive.
    std::weak_ptr<SelectionOrigin> weak = shared_from_this();
    auto callback = [weak] {
        if (auto self = weak.lock()) self->updateFromActiveElement();
    };
    trackList->addGroupsListener(callback);
    trackList->addElementsListener(callback);
}

void SelectionOrigin::validate() {
    BW_ASSERT_MAIN_THREAD();
    const int32_t count = trackList ? static_cast<int32_t>(trackList->getTrackCount()) : 0;
    if (count == 0) {
        trackIndex = -1;
        placed = false;
        return;
    }
    // With 5 tracks an index of 7 becomes 4; a negative index leaves the origin unset, and a valid
    // one keeps its set state.
    if (trackIndex >= count) trackIndex = count - 1;
    if (trackIndex < 0) placed = false;
}

void SelectionOrigin::updateFromActiveElement() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    const TrackList::TrackVector tracks = trackList->getTracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        for (const auto& e : tracks[i]->getElements()) {
            if (!e->active) continue;
            set(static_cast<int32_t>(i), e->startTime + e->getDuration() / 2, e->startTime, e->endTime);
            return;
        }
    }
    validate();
}

int32_t SelectionOrigin::setFromPoint(kit::vec2 point) {
    BW_ASSERT_MAIN_THREAD();
    const int32_t index = trackList ? trackList->getTrackIndexAt(point) : -1;
    const int32_t t = trackList ? trackList->getTimeAt(point) : 0;
    trackIndex = index;
    anchor = spanStart = spanEnd = t;
    // A point off the tracks stores index -1 but leaves the set flag as it was; the range
    // selections refuse that index.
    if (index != -1) placed = true;
    return t;
}

void SelectionOrigin::set(int32_t index, int32_t anchorTime, int32_t start, int32_t end) {
    BW_ASSERT_MAIN_THREAD();
    trackIndex = index;
    anchor = anchorTime;
    spanStart = start;
    spanEnd = end;
    if (index != -1) placed = true;
}

void SelectionOrigin::selectTo(int32_t index, int32_t time) {
    BW_ASSERT_MAIN_THREAD();
    validate();
    if (!placed || trackIndex < 0 || index < 0 || !trackList) return;
    const int32_t last = static_cast<int32_t>(trackList->getTrackCount()) - 1;
    trackList->selectElementsInRange(std::min(index, last), trackIndex, time, anchor);
}

void SelectionOrigin::selectSpanTo(int32_t index, int32_t start, int32_t end) {
    BW_ASSERT_MAIN_THREAD();
    validate();
    if (!placed || trackIndex < 0 || index < 0 || !trackList) return;
    const int32_t last = static_cast<int32_t>(trackList->getTrackCount()) - 1;
    // The span grows to cover both: an origin span of 1000 to 2000 and a target of 1500 to 3000
    // select over 1000 to 3000.
    trackList->selectElementsInRange(trackIndex, std::min(index, last), std::min(start, spanStart),
                                     std::max(end, spanEnd));
}

}  // namespace bw
