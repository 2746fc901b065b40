#pragma once
// The one rule that puts an element into a track, and small stateless helpers over sets of
// elements used by the editing tools and the show model. Main thread only.
//
// The rule keeps a track's element vector sorted by start time, free of overlaps (one element's
// end may equal the next one's start), with every element non-empty and ending after time 0. The
// element being inserted always wins: what it overlaps is removed, split or trimmed.

#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/EventLists.h"
#include "model/AbstractElement.h"
#include "model/DeviceType.h"

namespace bw {

class Track;

using ElementPtr = std::shared_ptr<AbstractElement>;
using ElementVector = std::vector<ElementPtr>;

// The elements an editing tool works on in one track, in the order the tool keeps them.
struct TrackElements {
    std::shared_ptr<Track> track;
    ElementVector elements;
};

// A time span in ms. The span of no elements is {INT32_MAX, INT32_MIN}.
struct TimeSpan {
    int32_t start = INT32_MAX;
    int32_t end = INT32_MIN;

    bool operator==(const TimeSpan&) const = default;
};

// Puts the element into the vector (which shares it then), or drops it:
// 1. a zero-length element is dropped untouched;
// 2. start and end are swapped when the end is before the start;
// 3. the element is selected;
// 4. one ending at or before 0 is dropped; a negative start becomes 0, and globShowEnd is raised to
//    the element's end when that is later;
// 5. elements it covers are removed, one it lies strictly inside is split (the right part is a
//    clone), and ones it reaches into are trimmed, through their time setters with the track's type
//    (lock-sized elements keep their repeat count);
// 6. it goes into the gap where it fits.
void insertElementIntoTrack(const ElementPtr& element, ElementVector& elements, const DeviceType& type);

// The first element whose active flag is set, or empty.
ElementPtr findActiveElement(const ElementVector& elements);
// The first active element, records and elements in order, or empty.
ElementPtr findActiveElementInTracks(const std::vector<TrackElements>& tracks);
// {smallest start, largest end}.
TimeSpan getElementsTimeSpan(const ElementVector& elements);
TimeSpan getTracksTimeSpan(const std::vector<TrackElements>& tracks);
// The duration of the first active element, 0 when there is none.
int32_t getActiveDurationInTracks(const std::vector<TrackElements>& tracks);
// The image ids of every image element in the records.
std::set<int32_t> collectImageIds(const std::vector<TrackElements>& tracks);
// Element i of the result is a clone of element i.
ElementVector cloneElementVector(const ElementVector& elements);
// The records that hold elements, in order, each with clones of its elements in their order; records
// without elements are left out.
std::vector<TrackElements> cloneNonEmptyRecords(const std::vector<TrackElements>& tracks);
// The times elements can be moved to with the keys: show start and end, every start and end of the
// elements, and the markers while they are shown; ascending, without duplicates.
std::vector<int32_t> collectTimePoints(const ElementVector& elements);
// Calls every callback of the list in registration order.
void fireCallbacks(const EventList<>& list);

}  // namespace bw
