/*
 * Implements the track insertion rule and single-pass helpers over shared element pointers.
 * Insertion first normalises and clamps the new element. It takes a fast path when the element
 * lies wholly after the last element or before the first; otherwise resolveOverlaps clears its
 * span and a linear scan finds the gap it fits into. The other helpers find, span, collect or
 * clone elements, and collectTimePoints also reads the global show range and markers.
 */
#include "model/ElementSet.h"

#include <algorithm>
#include <utility>

#include "core/Globals.h"
#include "kit/ThreadCheck.h"

namespace bw {

namespace {

// Removes what the new span [start, end) overlaps, splitting or trimming elements that reach
// beyond it. Changes go through the elements' time setters so lock sizing is honoured.
void resolveOverlaps(int32_t start, int32_t end, ElementVector& elements, const DeviceType& type) {
    // The loop stops at the first element that starts at or after end: the vector is sorted, so
    // nothing later can overlap. Elements ending at or before start fall through to the last
    // branch.
    size_t i = 0;
    while (i < elements.size() && elements[i]->startTime < end) {
        AbstractElement& cur = *elements[i];
        // A covered element is erased and i stays the same, so the next element, now at this
        // index, is checked too.
        if (start <= cur.startTime && end >= cur.endTime) {
            elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (start > cur.startTime && end < cur.endTime) {
            // The clone is made before cur is trimmed, so it still spans the whole original. cur
            // keeps [cur.start, start) and the clone keeps [end, cur.end). For example, 0..1000
            // split by 300..600 gives 0..300 and 600..1000, and i then skips both parts.
            ElementPtr right = cur.clone();
            cur.setEndTime(start, type);
            right->setStartTime(end, type);
            elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(right));
            i += 2;
        } else if (cur.startTime < start && start < cur.endTime && cur.endTime <= end) {
            cur.setEndTime(start, type);
            ++i;
        } else if (start <= cur.startTime && cur.startTime < end && end < cur.endTime) {
            cur.setStartTime(end, type);
            ++i;
        } else {
            ++i;
        }
    }
}

}  // namespace

void insertElementIntoTrack(const ElementPtr& element, ElementVector& elements, const DeviceType& type) {
    BW_ASSERT_MAIN_THREAD();
    if (!element) return;
    AbstractElement& e = *element;
    // Checked before normalizeTimes, so a zero-length element keeps its times and is not selected.
    if (e.startTime == e.endTime) return;
    e.normalizeTimes();
    e.selected = true;
    // Checked after normalising, so a reversed element is judged by its later time. For example,
    // -500..-100 is dropped, while -100..300 becomes 0..300.
    if (e.endTime <= 0) return;
    if (e.startTime < 0) e.startTime = 0;
    if (e.endTime > globShowEnd) globShowEnd = e.endTime;

    // Starting at or after the last end means nothing can overlap in a sorted, overlap-free
    // vector, so resolveOverlaps is skipped.
    if (elements.empty() || e.startTime >= elements.back()->endTime) {
        elements.push_back(element);
        return;
    }
    if (e.endTime <= elements.front()->startTime) {
        elements.insert(elements.begin(), element);
        return;
    }
    // After this call, no element overlaps [start, end), so in a well-ordered vector the scan
    // below always finds a gap.
    resolveOverlaps(e.startTime, e.endTime, elements, type);

    // The first gap that holds the element: the previous end (0 before the first element) at or
    // before its start and the next start (none after the last) at or after its end.
    int32_t previousEnd = 0;
    // i runs up to size() inclusive, so the slot after the last element is tried as well.
    for (size_t i = 0; i <= elements.size(); ++i) {
        const bool last = i == elements.size();
        if (previousEnd <= e.startTime && (last || elements[i]->startTime >= e.endTime)) {
            elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(i), element);
            return;
        }
        if (!last) previousEnd = elements[i]->endTime;
    }
    // Only a vector that broke the ordering before the call gets here; the element is dropped.
}

ElementPtr findActiveElement(const ElementVector& elements) {
    BW_ASSERT_MAIN_THREAD();
    for (const ElementPtr& e : elements) {
        // The shared pointer is returned, so the caller shares ownership of the element.
        if (e->active) return e;
    }
    return nullptr;
}

ElementPtr findActiveElementInTracks(const std::vector<TrackElements>& tracks) {
    BW_ASSERT_MAIN_THREAD();
    for (const TrackElements& t : tracks) {
        if (ElementPtr e = findActiveElement(t.elements)) return e;
    }
    return nullptr;
}

TimeSpan getElementsTimeSpan(const ElementVector& elements) {
    BW_ASSERT_MAIN_THREAD();
    TimeSpan span;
    for (const ElementPtr& e : elements) {
        // Start and end are taken independently, so they can come from different elements.
        span.start = std::min(span.start, e->startTime);
        span.end = std::max(span.end, e->endTime);
    }
    return span;
}

TimeSpan getTracksTimeSpan(const std::vector<TrackElements>& tracks) {
    BW_ASSERT_MAIN_THREAD();
    TimeSpan span;
    for (const TrackElements& t : tracks) {
        const TimeSpan s = getElementsTimeSpan(t.elements);
        // An empty record returns the sentinel span, which min and max absorb without changing the
        // result.
        span.start = std::min(span.start, s.start);
        span.end = std::max(span.end, s.end);
    }
    return span;
}

int32_t getActiveDurationInTracks(const std::vector<TrackElements>& tracks) {
    BW_ASSERT_MAIN_THREAD();
    const ElementPtr active = findActiveElementInTracks(tracks);
    return active ? active->getDuration() : 0;
}

std::set<int32_t> collectImageIds(const std::vector<TrackElements>& tracks) {
    BW_ASSERT_MAIN_THREAD();
    std::set<int32_t> ids;
    for (const TrackElements& t : tracks) {
        for (const ElementPtr& e : t.elements) {
            // The set drops duplicate ids and keeps them in ascending order.
            if (e->isType(ElementType::Image)) ids.insert(e->getImageId());
        }
    }
    return ids;
}

ElementVector cloneElementVector(const ElementVector& elements) {
    BW_ASSERT_MAIN_THREAD();
    // The result is sized first, so each clone lands at its source's index.
    ElementVector copies(elements.size());
    for (size_t i = 0; i < elements.size(); ++i) copies[i] = elements[i]->clone();
    return copies;
}

std::vector<TrackElements> cloneNonEmptyRecords(const std::vector<TrackElements>& tracks) {
    BW_ASSERT_MAIN_THREAD();
    std::vector<TrackElements> copies;
    for (const TrackElements& r : tracks) {
        // The track pointer is shared, not cloned; only the elements are copied.
        if (!r.elements.empty()) copies.push_back({r.track, cloneElementVector(r.elements)});
    }
    return copies;
}

std::vector<int32_t> collectTimePoints(const ElementVector& elements) {
    BW_ASSERT_MAIN_THREAD();
    // Show start and end are always included, even with no elements. Sorting and then unique
    // removes duplicates, such as an element that ends where the show ends.
    std::vector<int32_t> points{globShowStart, globShowEnd};
    for (const ElementPtr& e : elements) {
        points.push_back(e->startTime);
        points.push_back(e->endTime);
    }
    if (globMarkersVisible) {
        for (const Marker& m : globMarkers) points.push_back(m.time);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

void fireCallbacks(const EventList<>& list) {
    BW_ASSERT_MAIN_THREAD();
    // The main-thread check is all this adds to raise.
    list.raise();
}

}  // namespace bw
