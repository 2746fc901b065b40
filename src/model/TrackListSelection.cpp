// Element selection and editing across the listed tracks of the track list.

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "utils/Geometry.h"

namespace bw {

// ---------------------------------------------------------------------------------------- queries

TrackList::ElementVector TrackList::getElements(bool all) const {
    BW_ASSERT_MAIN_THREAD();
    // Concatenates each track's elements in track order; `all` only chooses which tracks getTracks
    // returns.
    ElementVector elements;
    for (const TrackPtr& t : getTracks(all)) {
        const auto& trackElements = t->getElements();
        elements.insert(elements.end(), trackElements.begin(), trackElements.end());
    }
    return elements;
}

const TrackList::SelectionCache& TrackList::selectionCache() const {
    BW_ASSERT_MAIN_THREAD();
    SelectionCache& c = selectionCache_;
    // The cache is rebuilt when the global selection serial moved or the listed tracks changed.
    // The returned reference stays valid until the next rebuild.
    const uint64_t serial = AbstractElement::selectionSerial();
    // Owner comparison: a new track at a freed track's address is still a different track. The
    // listed tracks are compared where they are, without a copy: this runs several times a frame.
    const auto sameTracks = [&] {
        size_t i = 0;
        for (const GroupPtr& g : getGroups()) {
            for (const TrackPtr& t : g->getTracks()) {
                if (i == c.tracks.size() || c.tracks[i].owner_before(t) || t.owner_before(c.tracks[i])) {
                    return false;
                }
                ++i;
            }
        }
        return i == c.tracks.size();
    };
    // The fast path needs a built cache, the same serial and the same tracks in the same order.
    if (c.valid && c.serial == serial && sameTracks()) return c;
    const TrackVector tracks = getTracks();
    c.selected.clear();
    c.active.reset();
    bool activeFound = false;
    for (const TrackPtr& t : tracks) {
        for (const ElementPtr& e : t->getElements()) {
            if (e->selected) c.selected.push_back(e);
            // Only the first active element in track order is kept; later active elements are
            // ignored.
            if (e->active && !activeFound) {
                c.active = e;
                activeFound = true;
            }
        }
    }
    // Remembers the tracks the cache was built from for the next sameTracks check.
    c.tracks.assign(tracks.begin(), tracks.end());
    c.serial = serial;
    c.valid = true;
    return c;
}

TrackList::ElementVector TrackList::getSelectedElements() const {
    BW_ASSERT_MAIN_THREAD();
    ElementVector selected;
    for (const auto& weak : selectionCache().selected) {
        // Elements destroyed since the cache was built are skipped.
        if (ElementPtr e = weak.lock()) selected.push_back(std::move(e));
    }
    return selected;
}

std::vector<AbstractElement*> TrackList::getVisibleElements() const {
    BW_ASSERT_MAIN_THREAD();
    // Raw pointers: the tracks keep ownership.
    std::vector<AbstractElement*> visible;
    for (const TrackPtr& t : getVisibleTracks()) {
        const auto elements = t->getVisibleElements();
        visible.insert(visible.end(), elements.begin(), elements.end());
    }
    return visible;
}

bool TrackList::hasSelectedElements() const {
    BW_ASSERT_MAIN_THREAD();
    return !selectionCache().selected.empty();
}

bool TrackList::allElementsSelected() const {
    BW_ASSERT_MAIN_THREAD();
    const TrackVector tracks = getTracks();
    // With no tracks, all_of returns true.
    return std::all_of(tracks.begin(), tracks.end(), [](const TrackPtr& t) { return t->allSelected(); });
}

TrackList::ElementPtr TrackList::getElementAt(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    for (const TrackPtr& t : getTracks()) {
        const int32_t index = t->getElementIndexUnderMouse(point);
        // A negative index means no hit. The first track in order with a hit wins.
        if (index >= 0) return t->getElement(index);
    }
    return nullptr;
}

bool TrackList::isOverElement(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    return getElementAt(point) != nullptr;
}

TrackList::ElementPtr TrackList::getActiveElement() const {
    BW_ASSERT_MAIN_THREAD();
    ElementPtr active = selectionCache().active.lock();
    // Filters run in registration order; each may replace the element or return null.
    for (const ActiveElementFilter& f : activeElementFilters_) active = f.callback(active);
    return active;
}

int32_t TrackList::getSelectionStart() const {
    BW_ASSERT_MAIN_THREAD();
    // The minimum start of the live selected elements, e.g. starts 500 and 200 give 200. With none
    // it is 0, and only then do the filters run.
    int32_t start = INT32_MAX;
    bool any = false;
    for (const auto& weak : selectionCache().selected) {
        if (const ElementPtr e = weak.lock()) {
            start = std::min(start, e->startTime);
            any = true;
        }
    }
    if (!any) start = 0;
    for (const IntFilter& f : selectionStartFilters_) start = f.callback(start);
    return start;
}

int32_t TrackList::getActiveElementDuration() const {
    BW_ASSERT_MAIN_THREAD();
    const ElementPtr active = getActiveElement();
    int32_t duration = 0;
    if (active) {
        // Computed in 64 bits so that end minus start cannot overflow, taken as an absolute value
        // and clamped to INT32_MAX before the filters.
        const int64_t span = std::llabs(static_cast<int64_t>(active->endTime) - active->startTime);
        duration = static_cast<int32_t>(std::min<int64_t>(span, INT32_MAX));
    }
    for (const IntFilter& f : durationFilters_) duration = f.callback(duration);
    return duration;
}

// -------------------------------------------------------------------------------------- selection

void TrackList::selectElement(const ElementPtr& element) {
    BW_ASSERT_MAIN_THREAD();
    if (!element) return;
    // Clearing first leaves this element the only active one.
    clearActiveElements();
    element->selected = true;
    element->active = true;
    deriveCurrentGroups();
    selectedKindListeners.raise(element->type);
}

void TrackList::clearActiveElements() {
    BW_ASSERT_MAIN_THREAD();
    for (const TrackPtr& t : getTracks()) t->clearActiveElement();
}

void TrackList::updateActiveElement() {
    BW_ASSERT_MAIN_THREAD();
    // The first selected element in track order becomes active through selectElement, which
    // derives the groups itself. Only when nothing is selected does the fall-through
    // deriveCurrentGroups run.
    clearActiveElements();
    for (const TrackPtr& t : getTracks()) {
        for (const ElementPtr& e : t->getElements()) {
            if (e->selected) {
                selectElement(e);
                return;
            }
        }
    }
    deriveCurrentGroups();
}

void TrackList::deselectAllElements() {
    BW_ASSERT_MAIN_THREAD();
    // Leaves active flags and group selection as they are.
    for (const TrackPtr& t : getTracks()) t->deselectAllElements();
}

void TrackList::selectAllElements() {
    BW_ASSERT_MAIN_THREAD();
    for (const TrackPtr& t : getTracks()) t->selectAllElements();
    updateActiveElement();
    for (const GroupPtr& g : getGroups()) {
        const auto& tracks = g->getTracks();
        // A group is selected exactly when at least one of its tracks has a selected element.
        g->setSelected(std::any_of(tracks.begin(), tracks.end(),
                                   [](const TrackPtr& t) { return t->hasSelectedElements(); }));
    }
    deriveCurrentGroups();
}

void TrackList::selectElementsInRange(int32_t trackA, int32_t trackB, int32_t timeA, int32_t timeB) {
    BW_ASSERT_MAIN_THREAD();
    const TrackVector tracks = getTracks();
    if (tracks.empty()) return;
    const int32_t last = static_cast<int32_t>(tracks.size()) - 1;
    // Track indices are ordered and clamped to the existing tracks, e.g. (5, -2) with three tracks
    // gives 0..2.
    const int32_t first = std::clamp(std::min(trackA, trackB), 0, last);
    const int32_t end = std::clamp(std::max(trackA, trackB), 0, last);
    const int32_t from = std::min(timeA, timeB);
    const int32_t to = std::max(timeA, timeB);
    for (int32_t i = first; i <= end; ++i) {
        for (const ElementPtr& e : tracks[static_cast<size_t>(i)]->getElements()) {
            // Overlap is strict: with from=100 and to=200, an element 150–250 is selected but
            // 200–300 is not. The range only adds to the selection and sets no active element.
            if (e->endTime > from && e->startTime < to) e->selected = true;
        }
    }
}

void TrackList::selectElementsInRect(kit::vec2 pointA, kit::vec2 pointB) {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect band(utils::minCorner(pointA, pointB), utils::maxCorner(pointA, pointB));
    const float originX = area_ ? area_->x1 : 0.0f;
    for (const TrackPtr& t : getTracks()) {
        for (const ElementPtr& e : t->getElements()) {
            // Elements are laid out from the track rect, offset by the area's left edge, or 0
            // without an area.
            const kit::Rect r = utils::intersect(e->getRect(t->getRect(), originX), band);
            // Inclusive test, so an element whose edge only touches the band also counts.
            if (r.x1 <= r.x2 && r.y1 <= r.y2) e->selected = true;
        }
    }
    redrawPending_ = true;
}

void TrackList::activateSelectedNear(int32_t trackIndex, int32_t elementIndex) {
    BW_ASSERT_MAIN_THREAD();
    const TrackVector tracks = getTracks();
    // An out-of-range track index does nothing.
    if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= tracks.size()) return;
    const TrackPtr& track = tracks[static_cast<size_t>(trackIndex)];
    if (track->hasSelectedElements()) {
        // Prefers the selected element of this track nearest to elementIndex.
        selectElement(track->getElement(track->getNearestSelectedIndex(elementIndex)));
        return;
    }
    if (!hasSelectedElements()) return;
    // Nothing is selected here but something is elsewhere: the track is deselected and the first
    // selected element of the nearest track with a selection becomes active.
    track->deselect();
    const TrackPtr nearest = getNearestTrackWithSelection(trackIndex);
    if (!nearest) return;
    for (const ElementPtr& e : nearest->getElements()) {
        if (e->selected) {
            selectElement(e);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------- editing

void TrackList::deleteSelectedElements(bool silent) {
    BW_ASSERT_MAIN_THREAD();
    for (const TrackPtr& t : getTracks()) t->deleteSelectedElements();
    // With `silent`, no change notification is raised.
    if (!silent) notifyChanged();
}

void TrackList::moveSelectionTo(int32_t ms) {
    BW_ASSERT_MAIN_THREAD();
    // Without a selection, getSelectionStart would report 0 and the move would be meaningless.
    if (!hasSelectedElements()) return;
    // The offset from the current selection start, in 64 bits; e.g. ms=1000 with start 400 moves
    // every selected element by 600.
    const int64_t delta = static_cast<int64_t>(ms) - getSelectionStart();
    const auto clamped = static_cast<int32_t>(std::clamp<int64_t>(delta, INT32_MIN, INT32_MAX));
    for (const TrackPtr& t : getTracks()) t->moveSelectedElements(clamped);
}

void TrackList::setSelectionDuration(int32_t ms) {
    BW_ASSERT_MAIN_THREAD();
    for (const TrackPtr& t : getTracks()) t->setSelectedDuration(ms);
}

void TrackList::splitAtCursor() {
    BW_ASSERT_MAIN_THREAD();
    const int32_t p = globPlayhead;
    // Strict: a playhead exactly on an element edge splits nothing.
    const auto across = [p](const ElementPtr& e) { return e->startTime < p && p < e->endTime; };
    const ElementVector selected = getSelectedElements();
    // When the playhead crosses a selected element, only selected elements are split. Otherwise
    // any element under the playhead may be.
    const bool cursorOnSelection = std::any_of(selected.begin(), selected.end(), across);

    for (const TrackPtr& t : getTracks()) {
        // A copy: the split changes the track's vector.
        const ElementVector elements = t->getElements();
        for (const ElementPtr& e : elements) {
            // Each visited element loses its selection unless it is the one being split.
            if (cursorOnSelection && !e->selected) continue;
            e->selected = false;
            if (!across(e)) continue;
            e->selected = true;
            ElementPtr left = e->clone();
            ElementPtr right = e->clone();
            // E.g. p=1000 on 500–1500 gives a left half 500–1000 and a right half 1000–1500.
            left->setEndTime(p, t->getDeviceType());
            right->setStartTime(p, t->getDeviceType());
            // Leaves only the original selected, so deleteSelectedElements removes just that one.
            t->deselectAllElements();
            e->selected = true;
            t->deleteSelectedElements();
            t->insertElement(left);
            t->insertElement(right);
            // At most one element per track is split; the loop runs over the copy, so the track's
            // changed vector is not walked.
            break;
        }
    }
    // The active element and the groups are derived again from the new selection.
    updateActiveElement();
    selectGroupsOfSelection();
}

}  // namespace bw
