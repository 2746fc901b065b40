/*
 * Keeps a track's element vector in time order and builds the editing, selection, cursor and
 * drawing operations on that order. Edits that move or resize elements take the selected ones out,
 * change them and put each back through insertElement, so insertElementIntoTrack restores the
 * ordering invariant. The playhead lookup depends on the same order: updateCursorElement stores
 * the gap it found, and later searches check that gap first. Change reporting has two parts:
 * changed_ is the redraw flag that takeChanged drains, while hasChanged polls the elements
 * themselves.
 */
#include "model/Track.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/ElementSet.h"
#include "model/ModelPainter.h"
#include "utils/NumberUtils.h"

namespace bw {

Track::Track(const kit::Rect* area, const kit::Rect* viewport, float y)
    : viewport_(viewport),
      area_(area),
      rect_(viewport->x1, area->y1 + y, viewport->x2, area->y1 + y + DEFAULT_HEIGHT) {
    BW_ASSERT_MAIN_THREAD();
    // The element vector is still empty here, so this only stores a default-made type.
    setDeviceType(DeviceType());
    changed_ = true;
}

std::shared_ptr<Track> Track::clone() const {
    BW_ASSERT_MAIN_THREAD();
    auto copy = std::make_shared<Track>(area_, viewport_, -1.0f);
    copy->setDeviceType(deviceType_);
    // setElementCopies appends, so the copy is correct only because the fresh track holds no
    // elements yet.
    copy->setElementCopies(elements_);
    copy->current_ = current_;
    copy->height_ = height_;
    // Setting the target to the current height means the copy starts with no height animation.
    copy->targetHeight_ = height_;
    return copy;
}

Track::ElementPtr Track::getElement(int32_t index) const {
    BW_ASSERT_MAIN_THREAD();
    if (index < 0 || index >= getElementCount()) return nullptr;
    return elements_[static_cast<size_t>(index)];
}

void Track::setDeviceType(const DeviceType& type) {
    BW_ASSERT_MAIN_THREAD();
    const DeviceType old = deviceType_;
    deviceType_ = type;
    for (const ElementPtr& e : elements_) e->onDeviceTypeChanged(old, type);
    changed_ = true;
}

void Track::insertElement(const ElementPtr& element) {
    BW_ASSERT_MAIN_THREAD();
    insertElementIntoTrack(element, elements_, deviceType_);
    // Every structural change bumps the global selection serial, so each track's updateActiveIndex
    // recomputes on its next call.
    AbstractElement::bumpSelectionSerial();
    changed_ = true;
}

void Track::insertElements(const ElementVector& elements) {
    BW_ASSERT_MAIN_THREAD();
    for (const ElementPtr& e : elements) insertElement(e);
}

void Track::setElementCopies(const ElementVector& elements) {
    BW_ASSERT_MAIN_THREAD();
    for (const ElementPtr& e : elements) elements_.push_back(e->clone());
    AbstractElement::bumpSelectionSerial();
}

Track::ElementVector Track::takeSelectedElements() {
    BW_ASSERT_MAIN_THREAD();
    ElementVector taken;
    ElementVector kept;
    // Each pointer moves into exactly one of the two vectors, so both keep the original time
    // order; elements_ holds moved-from nulls until the next line replaces it.
    for (ElementPtr& e : elements_) (e->selected ? taken : kept).push_back(std::move(e));
    elements_ = std::move(kept);
    AbstractElement::bumpSelectionSerial();
    return taken;
}

void Track::reinsert(const ElementVector& elements) {
    BW_ASSERT_MAIN_THREAD();
    for (const ElementPtr& e : elements) insertElement(e);
}

void Track::moveSelectedElements(int32_t deltaMs) {
    BW_ASSERT_MAIN_THREAD();
    const ElementVector taken = takeSelectedElements();
    for (const ElementPtr& e : taken) {
        // addSaturated keeps a start or end near the int32 limits from wrapping around.
        e->startTime = utils::addSaturated(e->startTime, deltaMs);
        e->endTime = utils::addSaturated(e->endTime, deltaMs);
    }
    reinsert(taken);
}

void Track::setSelectedDuration(int32_t durationMs) {
    BW_ASSERT_MAIN_THREAD();
    const ElementVector taken = takeSelectedElements();
    // Both start at 0, so a first element that starts at 0 is moved to 0, which changes nothing.
    int32_t previousOldEnd = 0;
    int32_t previousNewEnd = 0;
    for (const ElementPtr& e : taken) {
        const int32_t oldEnd = e->endTime;
        // Moves an element that a lengthened predecessor now overlaps, or one that touched its
        // predecessor. Example: A 0..100 and B 100..200 with duration 150 give A 0..150; B starts
        // at the old end 100, so it moves to 150 and ends at 300. With duration 50, B moves to 50
        // and ends at 100.
        if (e->startTime < previousNewEnd || e->startTime == previousOldEnd) e->moveTo(previousNewEnd);
        e->setEndTime(utils::addSaturated(e->startTime, durationMs), deviceType_);
        previousOldEnd = oldEnd;
        previousNewEnd = e->endTime;
    }
    reinsert(taken);
}

void Track::deleteSelectedElements() {
    BW_ASSERT_MAIN_THREAD();
    // erase_if keeps the rest in their order, so the invariant still holds without reinsertion.
    std::erase_if(elements_, [](const ElementPtr& e) { return e->selected; });
    AbstractElement::bumpSelectionSerial();
    changed_ = true;
}

Track::ElementVector Track::getSelectedElements() const {
    BW_ASSERT_MAIN_THREAD();
    ElementVector result;
    for (const ElementPtr& e : elements_) {
        if (e->selected) result.push_back(e);
    }
    return result;
}

Track::ElementVector Track::cloneSelectedElements() const {
    BW_ASSERT_MAIN_THREAD();
    ElementVector result;
    for (const ElementPtr& e : elements_) {
        if (e->selected) result.push_back(e->clone());
    }
    return result;
}

Track::ElementVector Track::cloneElements() const {
    BW_ASSERT_MAIN_THREAD();
    return cloneElementVector(elements_);
}

std::vector<AbstractElement*> Track::getVisibleElements() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<AbstractElement*> result;
    for (const ElementPtr& e : elements_) {
        // Elements are in time order, so once one starts after the visible end, no later one can
        // overlap the range.
        if (e->startTime > globVisibleEnd) break;
        if (e->endTime >= globVisibleStart) result.push_back(e.get());
    }
    return result;
}

Track::ElementPtr Track::getElementAtCursor() const {
    BW_ASSERT_MAIN_THREAD();
    // Reads globPlayhead without storing the gap it finds; the hint from the last
    // updateCursorElement still shortens the search.
    const int32_t index = findCursorIndex(globPlayhead);
    return index < 0 ? nullptr : elements_[static_cast<size_t>(index)];
}

size_t Track::findCursorGap(int32_t playhead) const {
    BW_ASSERT_MAIN_THREAD();
    const size_t size = elements_.size();
    // The gap before element `gap` holds the playhead when that element starts after it and the one
    // before it does not.
    const auto holds = [this, playhead, size](size_t gap) {
        // Example: starts 0, 100, 200 and playhead 150 give gap 2, because element 1 starts at or
        // before 150 and element 2 starts after it. The gap <= size test rejects a stored gap that
        // now lies past the end because elements were removed.
        return gap <= size && (gap == 0 || elements_[gap - 1]->startTime <= playhead) &&
               (gap == size || playhead < elements_[gap]->startTime);
    };
    // The stored gap and the one after it are checked before any search, which covers a playhead
    // that stands still or has just passed one element start.
    if (holds(cursorGap_)) return cursorGap_;
    if (cursorGap_ < size && holds(cursorGap_ + 1)) return cursorGap_ + 1;
    // partition_point needs every element that starts at or before the playhead to come first, and
    // the time order provides that.
    const auto after =
        std::partition_point(elements_.begin(), elements_.end(),
                             [playhead](const ElementPtr& e) { return e->startTime <= playhead; });
    return static_cast<size_t>(after - elements_.begin());
}

int32_t Track::findCursorIndex(int32_t playhead) const {
    BW_ASSERT_MAIN_THREAD();
    return indexBeforeGap(findCursorGap(playhead), playhead);
}

int32_t Track::indexBeforeGap(size_t gap, int32_t playhead) const {
    BW_ASSERT_MAIN_THREAD();
    // Gap 0 has no element before it, and a playhead at or after that element's end lies between
    // elements. Example: for an element 100..180, playhead 150 gives its index and playhead 190
    // gives -1.
    if (gap == 0 || playhead >= elements_[gap - 1]->endTime) return -1;
    return static_cast<int32_t>(gap - 1);
}

int32_t Track::getElementIndexUnderMouse(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    if (!contains(point)) return -1;
    for (size_t i = 0; i < elements_.size(); ++i) {
        // The element itself decides whether the mouse is over it; the point only decides whether
        // the row is hit.
        if (elements_[i]->isUnderMouse()) return static_cast<int32_t>(i);
    }
    return -1;
}

bool Track::hasElementUnderMouse(kit::vec2 point) const {
    BW_ASSERT_MAIN_THREAD();
    return getElementIndexUnderMouse(point) >= 0;
}

int32_t Track::getNearestSelectedIndex(int32_t index) const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<int32_t> selectedIndices;
    for (size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i]->selected) selectedIndices.push_back(static_cast<int32_t>(i));
    }
    if (selectedIndices.empty()) return -1;
    int32_t best = selectedIndices.front();
    int64_t bestDistance = static_cast<int64_t>(index) + 1;
    // Along ascending indices the distances fall and then rise, so the loop stops at the first one
    // that does not improve, and >= keeps the lower index on a tie. Example: selected 2, 5, 9 and
    // index 6 give distances 4, 1, 3, so the answer is 5.
    for (int32_t candidate : selectedIndices) {
        // Widening to int64 keeps the difference of two int32 values from overflowing.
        const int64_t distance = std::abs(static_cast<int64_t>(candidate) - index);
        if (distance >= bestDistance) break;
        best = candidate;
        bestDistance = distance;
    }
    return best;
}

void Track::selectAllElements() {
    BW_ASSERT_MAIN_THREAD();
    for (const ElementPtr& e : elements_) {
        e->selected = true;
        // Selecting everything also clears every element's active flag.
        e->active = false;
    }
    changed_ = true;
}

void Track::deselectAllElements() {
    BW_ASSERT_MAIN_THREAD();
    for (const ElementPtr& e : elements_) {
        e->selected = false;
        e->active = false;
    }
    changed_ = true;
}

void Track::clearActiveElement() {
    BW_ASSERT_MAIN_THREAD();
    for (const ElementPtr& e : elements_) e->active = false;
    changed_ = true;
}

void Track::deselect() {
    BW_ASSERT_MAIN_THREAD();
    deselectAllElements();
    current_ = false;
}

bool Track::hasActiveElement() const {
    BW_ASSERT_MAIN_THREAD();
    return std::any_of(elements_.begin(), elements_.end(), [](const ElementPtr& e) { return e->active; });
}

bool Track::hasSelectedElements() const {
    BW_ASSERT_MAIN_THREAD();
    return std::any_of(elements_.begin(), elements_.end(), [](const ElementPtr& e) { return e->selected; });
}

bool Track::allSelected() const {
    BW_ASSERT_MAIN_THREAD();
    return std::all_of(elements_.begin(), elements_.end(), [](const ElementPtr& e) { return e->selected; });
}

Track::ElementPtr Track::getActiveElement() const {
    BW_ASSERT_MAIN_THREAD();
    return findActiveElement(elements_);
}

int32_t Track::getActiveElementIndex() const {
    BW_ASSERT_MAIN_THREAD();
    for (size_t i = 0; i < elements_.size(); ++i) {
        if (elements_[i]->active) return static_cast<int32_t>(i);
    }
    return -1;
}

bool Track::hasChanged() {
    BW_ASSERT_MAIN_THREAD();
    bool changed = false;
    // hasChanged is called before the || so no element is skipped once an earlier one has reported
    // a change.
    for (const ElementPtr& e : elements_) changed = e->hasChanged() || changed;
    return changed;
}

bool Track::takeChanged() {
    BW_ASSERT_MAIN_THREAD();
    // Returns the flag and resets it, so each change is reported to one caller, once.
    return std::exchange(changed_, false);
}

bool Track::updateCursorElement() {
    BW_ASSERT_MAIN_THREAD();
    const int32_t playhead = globPlayhead;
    // Stores the gap so the next findCursorGap can check it before searching.
    cursorGap_ = findCursorGap(playhead);
    cursorElementIndex_ = indexBeforeGap(cursorGap_, playhead);
    const bool changed = cursorElementIndex_ != previousCursorElementIndex_;
    previousCursorElementIndex_ = cursorElementIndex_;
    return changed;
}

bool Track::updateActiveIndex() {
    BW_ASSERT_MAIN_THREAD();
    const uint64_t serial = AbstractElement::selectionSerial();
    // The all-ones starting serial makes the first call recompute, unless the serial already has
    // that value.
    if (serial == activeIndexSerial_) return false;
    activeIndexSerial_ = serial;
    const int32_t index = getActiveElementIndex();
    const bool changed = index != activeElementIndex_;
    activeElementIndex_ = index;
    return changed;
}

void Track::animateHeight() {
    BW_ASSERT_MAIN_THREAD();
    if (height_ == targetHeight_) return;
    const float distance = targetHeight_ - height_;
    // Example: from 80 toward 40 at rate 0.2 the height runs 72, 65.6 and so on; once the
    // remaining distance is under 1 px, as at 40.8, the height lands on 40 at once.
    height_ += distance * animationRate_;
    if (std::abs(distance) < snapDistance_) height_ = targetHeight_;
}

void Track::drawElements() {
    BW_ASSERT_MAIN_THREAD();
    const float originX = getOriginX();
    for (AbstractElement* e : getVisibleElements()) e->draw(rect_, originX, deviceType_, 1.0f);
}

void Track::drawSelection() {
    BW_ASSERT_MAIN_THREAD();
    ModelPainter* painter = modelPainter();
    if (!painter) return;
    const float originX = getOriginX();
    const kit::ColorA white(1, 1, 1, 1);
    for (const ElementPtr& e : elements_) {
        // Skips elements that are unselected or invisible, and the active one, which gets its own
        // outline below.
        if (!e->selected || e->active || !e->isVisible()) continue;
        const kit::Rect r = e->getRect(rect_, originX);
        // Spans wider than 2 px get a translucent fill and a 1 px outline; narrower spans get a
        // solid fill so they stay visible.
        if (r.width() > 2) {
            painter->fillRect(r, kit::ColorA(1, 1, 1, 0.6f));
            painter->strokeRectInside(r, white, 1);
        } else {
            painter->fillRect(r, white);
        }
    }
    // The active element's 2 px outline is drawn after the others so it lies on top of them.
    const ElementPtr active = getActiveElement();
    if (active && active->isVisible()) painter->strokeRectInside(active->getRect(rect_, originX), white, 2);
}

}  // namespace bw
