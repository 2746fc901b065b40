#pragma once
// One channel of a timeline row: the light elements one channel of a prop plays, in time order and
// never overlapping, the prop model they are composed for, the show data generated from them and
// the row's place on screen.
//
// Invariant of the element vector: for consecutive elements a and b, a.end <= b.start; every
// element has start < end, start >= 0 and end > 0. Every element that enters the vector passes
// insertElementIntoTrack, except the copies of setElementCopies, which come from a vector that
// already holds the invariant.
//
// Tracks are shared objects (make them with std::make_shared); the group owns them. Main thread
// only, every member checked by the debug build: the show generator works on element copies taken on
// the main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/AbstractElement.h"
#include "model/DeviceType.h"
#include "model/TrackCaches.h"

namespace bw {

class Track {
public:
    using ElementPtr = std::shared_ptr<AbstractElement>;
    using ElementVector = std::vector<ElementPtr>;

    static constexpr float DEFAULT_HEIGHT = 80;  // px

    // area: the timeline's track area (its left edge is time 0, its top the top of the first row);
    // viewport: the visible viewport (the row's horizontal extent). Both belong to the timeline and
    // outlive every track. y is the row's offset from the area's top.
    Track(const kit::Rect* area, const kit::Rect* viewport, float y);
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    // A deep copy on the same rectangles at y -1 (the group's layout places it): same type and
    // current flag, clones of the elements, both heights at this track's current height, no data
    // caches.
    std::shared_ptr<Track> clone() const;

    // --- Accessors ---
    const kit::Rect& getRect() const {
        BW_ASSERT_MAIN_THREAD();
        return rect_;
    }
    void setRect(const kit::Rect& rect) {
        BW_ASSERT_MAIN_THREAD();
        rect_ = rect;
    }
    const DeviceType& getDeviceType() const {
        BW_ASSERT_MAIN_THREAD();
        return deviceType_;
    }
    // The x of time 0: the track area's left edge.
    float getOriginX() const {
        BW_ASSERT_MAIN_THREAD();
        return area_->x1;
    }
    int32_t getElementCount() const {
        BW_ASSERT_MAIN_THREAD();
        return static_cast<int32_t>(elements_.size());
    }
    // Null for an index outside the vector.
    ElementPtr getElement(int32_t index) const;
    const ElementVector& getElements() const {
        BW_ASSERT_MAIN_THREAD();
        return elements_;
    }
    float getHeight() const {
        BW_ASSERT_MAIN_THREAD();
        return height_;
    }
    float getTargetHeight() const {
        BW_ASSERT_MAIN_THREAD();
        return targetHeight_;
    }
    void setHeight(float h) {
        BW_ASSERT_MAIN_THREAD();
        height_ = h;
    }
    void setTargetHeight(float h) {
        BW_ASSERT_MAIN_THREAD();
        targetHeight_ = h;
    }
    bool isCurrent() const {
        BW_ASSERT_MAIN_THREAD();
        return current_;
    }

    // Stores the type and tells every element, in order, that it changed.
    void setDeviceType(const DeviceType& type);

    // --- Adding and changing elements ---
    // Through insertElementIntoTrack; marks the track changed even when the element was dropped.
    void insertElement(const ElementPtr& element);
    void insertElements(const ElementVector& elements);
    // Appends clones of elements that already hold the invariant, without overlap handling and
    // without marking the track changed.
    void setElementCopies(const ElementVector& elements);
    // Moves the selected elements by delta ms: taken out, shifted, put back in order (a negative
    // start is clamped to 0, an element ending at or before 0 is dropped, later ones win).
    void moveSelectedElements(int32_t deltaMs);
    // Gives every selected element the duration; selected elements that touched stay touching and
    // lengthened ones push their selected successors right.
    void setSelectedDuration(int32_t durationMs);
    void deleteSelectedElements();

    // --- Queries ---
    ElementVector getSelectedElements() const;
    ElementVector cloneSelectedElements() const;
    ElementVector cloneElements() const;
    // The elements that overlap the visible range; the walk stops at the first one after it.
    std::vector<AbstractElement*> getVisibleElements() const;
    // The element with start <= playhead < end, or null.
    ElementPtr getElementAtCursor() const;
    // -1 when the point lies outside the row (edges count as inside); else the index of the first
    // visible element whose span holds the mouse time (both ends included), or -1.
    int32_t getElementIndexUnderMouse(kit::vec2 point) const;
    bool hasElementUnderMouse(kit::vec2 point) const;
    bool contains(kit::vec2 point) const {
        BW_ASSERT_MAIN_THREAD();
        return rect_.contains(point);
    }
    // The index of the selected element nearest to index (the lower one on a tie); -1 when no
    // element is selected.
    int32_t getNearestSelectedIndex(int32_t index) const;

    // --- Selection ---
    void selectAllElements();
    void deselectAllElements();
    void clearActiveElement();
    void deselect();
    void setCurrent() {
        BW_ASSERT_MAIN_THREAD();
        current_ = true;
    }
    void clearCurrent() {
        BW_ASSERT_MAIN_THREAD();
        current_ = false;
    }
    bool hasActiveElement() const;
    bool hasSelectedElements() const;
    bool allSelected() const;
    ElementPtr getActiveElement() const;
    int32_t getActiveElementIndex() const;

    // --- Change reporting ---
    // Asks every element (each call refreshes the element's snapshots) whether it changed.
    bool hasChanged();
    // The redraw flag, cleared.
    bool takeChanged();
    // Recomputes the index of the element under the playhead; true when it differs from the
    // previous call's.
    bool updateCursorElement();
    // Recomputes the index of the first active element; true when it changed.
    bool updateActiveIndex();

    // --- Generated show data ---
    // The slot of the track's data-cache list. The show compiler fills it when it first generates;
    // the track empties it when its content changes.
    std::shared_ptr<TrackCaches>& getDataCaches() {
        BW_ASSERT_MAIN_THREAD();
        return dataCaches_;
    }
    const std::shared_ptr<TrackCaches>& getDataCaches() const {
        BW_ASSERT_MAIN_THREAD();
        return dataCaches_;
    }
    void clearDataCaches() {
        BW_ASSERT_MAIN_THREAD();
        dataCaches_.reset();
    }

    // --- Per frame and drawing ---
    // One step of the height animation toward the target height.
    void animateHeight();
    void drawElements();
    void drawSelection();

private:
    // Index of the element under the playhead, or -1. The monitors ask for it several times a frame
    // for every track, so it is not walked to: a track's elements are in time order and never
    // overlap, as insertElementIntoTrack keeps them, so the element is the last one starting at or
    // before the playhead, if the playhead lies before its end.
    int32_t findCursorIndex(int32_t playhead) const;
    // The index of the first element starting after the playhead. The one updateCursorElement found
    // last, or the next (the playhead stands still or plays on), is only a hint, checked against the
    // elements as they are now; otherwise it is searched for.
    size_t findCursorGap(int32_t playhead) const;
    // The element the playhead stands on when it lies in that gap, or -1.
    int32_t indexBeforeGap(size_t gap, int32_t playhead) const;
    // Takes the selected elements out of the vector, in order.
    ElementVector takeSelectedElements();
    void reinsert(const ElementVector& elements);

    const kit::Rect* viewport_;
    const kit::Rect* area_;
    kit::Rect rect_;
    float height_ = DEFAULT_HEIGHT;
    float targetHeight_ = DEFAULT_HEIGHT;
    float snapDistance_ = 1.0f;   // below this distance the animation jumps to the target, px
    float animationRate_ = 0.2f;  // share of the remaining distance covered per frame
    bool current_ = false;
    DeviceType deviceType_;
    ElementVector elements_;
    std::shared_ptr<TrackCaches> dataCaches_;
    bool changed_ = true;  // redraw flag
    int32_t cursorElementIndex_ = -1;
    size_t cursorGap_ = 0;  // findCursorGap's answer at the last updateCursorElement
    int32_t previousCursorElementIndex_ = -1;
    int32_t activeElementIndex_ = -1;
    // The selection serial of the last updateActiveIndex: while it holds, the index holds too.
    uint64_t activeIndexSerial_ = ~uint64_t{0};
};

}  // namespace bw
