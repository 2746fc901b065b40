/*
 * Drives the arrow keys over the tracks. Plain arrows move the playhead and selection between time
 * points and rows. Ctrl moves or swaps the active element, Ctrl+Shift resizes it or widens its row
 * range, and Alt nudges the playhead by one pixel's worth of time. A move first takes the element
 * out of its track (beginEdit) and edits it in place as the tool's copy. fromTrack, toTrack and
 * the range between them decide where commitEdit, called on Ctrl release or a mouse press, inserts
 * clones. While an edit is open, heldFrom and heldOriginal let a save see the element as its track
 * had it.
 */
#include "timeline/ElementKeyMoving.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/Track.h"
#include "model/TrackList.h"
#include "timeline/SelectionOrigin.h"
#include "ui/Draw.h"
#include "utils/Geometry.h"

#include <algorithm>

namespace bw {

namespace {
constexpr int LEFT = 0;
constexpr int RIGHT = 1;
}  // namespace

ElementKeyMoving::ElementKeyMoving(std::shared_ptr<TrackList> list, std::shared_ptr<SelectionOrigin> origin)
    : EditingElementsManager(std::move(list)), selectionOrigin(std::move(origin)) {
    BW_ASSERT_MAIN_THREAD();
}

int32_t ElementKeyMoving::trackCount() const {
    BW_ASSERT_MAIN_THREAD();
    return trackList ? static_cast<int32_t>(trackList->getTrackCount()) : 0;
}

std::vector<std::shared_ptr<AbstractElement>> ElementKeyMoving::getEditedElements() {
    BW_ASSERT_MAIN_THREAD();
    if (!edited) return {};
    return {edited};
}

std::vector<TrackElements> ElementKeyMoving::getHeldElements() const {
    BW_ASSERT_MAIN_THREAD();
    if (!edited || !heldFrom) return {};
    // Returns a fresh clone each call, so the caller can keep it while the edit goes on.
    return {{heldFrom, {heldOriginal->clone()}}};
}

// ---------------------------------------------------------------- events

void ElementKeyMoving::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Keys are ignored while globFocusedId is not -1, and when the event is already handled.
    if (globFocusedId != -1 || event.handled() || !trackList) return;
    const int code = event.code();
    if (code != kit::key::Up && code != kit::key::Down && code != kit::key::Left && code != kit::key::Right)
        return;
    const bool shift = event.mods() & kit::mod::Shift;
    const bool ctrl = event.mods() & kit::mod::Ctrl;
    const bool alt = event.mods() & kit::mod::Alt;
    // The time of one screen pixel at the current zoom, never below 1 ms, so Alt+arrow always
    // moves the playhead.
    const int32_t pixel = std::max(1, utils::pxToMs(1, globZoom));
    switch (code) {
        case kit::key::Up:
            if (ctrl && shift)
                extendRangeUp();
            else if (ctrl)
                moveUpOrSelect();
            else
                selectAbove(shift);
            break;
        case kit::key::Down:
            if (ctrl && shift)
                extendRangeDown();
            else if (ctrl)
                moveDownOrSelect();
            else
                selectBelow(shift);
            break;
        case kit::key::Left:
            if (ctrl && shift)
                resizeToPoint(LEFT);
            else if (ctrl)
                moveEditedLeft();
            else if (alt)
                globPlayhead = globPlayhead - pixel;
            else
                jumpToPoint(LEFT, shift);
            break;
        default:
            if (ctrl && shift)
                resizeToPoint(RIGHT);
            else if (ctrl)
                moveEditedRight();
            else if (alt)
                globPlayhead = globPlayhead + pixel;
            else
                jumpToPoint(RIGHT, shift);
            break;
    }
    // Pushed after every arrow, including pure playhead nudges.
    pushAction(ACTION_SCROLL_TO_ACTIVE_ELEMENT);
}

void ElementKeyMoving::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Releasing any key while Ctrl is no longer held ends an open edit. A run of Ctrl+arrow
    // presses therefore stays one edit until Ctrl is let go.
    if (!(event.mods() & kit::mod::Ctrl) && edited) commitEdit();
}

void ElementKeyMoving::mouseDown(kit::MouseEvent&) {
    BW_ASSERT_MAIN_THREAD();
    // A click commits before any other tool acts on the tracks.
    if (edited) commitEdit();
}

// ---------------------------------------------------------------- navigation

void ElementKeyMoving::jumpToPoint(int direction, bool extend) {
    BW_ASSERT_MAIN_THREAD();
    const ElementPtr element = direction == LEFT ? findPreviousPoint() : findNextPoint();
    updateSelectionOrigin(extend, element);
    trackList->setModified(false);
    // While playing, the player is told the new playhead position.
    if (globPlaying) cursorSeekListeners.raise(globPlayhead);
}

ElementPtr ElementKeyMoving::findNextPoint() {
    BW_ASSERT_MAIN_THREAD();
    int32_t playhead = globPlayhead;
    if (const ElementPtr active = trackList->getActiveElement()) {
        // A playhead outside the active element is first moved to its end, so the search starts
        // from the element rather than from a stale position.
        if (playhead < active->startTime || playhead > active->endTime) playhead = active->endTime;
    }
    // While playing, points within playingMargin after the playhead are skipped.
    const int32_t from = playhead + 1 + (globPlaying ? playingMargin : 0);
    const int32_t to = globShowEnd;
    for (int32_t p : collectTimePoints(trackList->getElements())) {
        if (p < from || p > to) continue;
        // Never further than one visible width.
        playhead = std::min<int64_t>(p, int64_t(playhead) + (globVisibleEnd - globVisibleStart));
        break;
    }
    globPlayhead = playhead;
    if (const auto track = trackList->getCurrentTrack()) return selectElementAt(track, playhead);
    return {};
}

ElementPtr ElementKeyMoving::findPreviousPoint() {
    BW_ASSERT_MAIN_THREAD();
    int32_t playhead = globPlayhead;
    if (const ElementPtr active = trackList->getActiveElement()) {
        if (playhead < active->startTime || playhead > active->endTime) playhead = active->startTime;
    }
    const int32_t from = globShowStart;
    const int32_t to = playhead - 1 - (globPlaying ? playingMargin : 0);
    const std::vector<int32_t> points = collectTimePoints(trackList->getElements());
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        if (*it < from || *it > to) continue;
        // Same cap backwards: the playhead goes no further back than one visible width.
        playhead = std::max<int64_t>(*it, int64_t(playhead) - (globVisibleEnd - globVisibleStart));
        break;
    }
    globPlayhead = playhead;
    if (const auto track = trackList->getCurrentTrack()) return selectElementAt(track, playhead);
    return {};
}

ElementPtr ElementKeyMoving::selectElementAt(const std::shared_ptr<Track>& track, int32_t time) {
    BW_ASSERT_MAIN_THREAD();
    trackList->deselectAllElements();
    ElementPtr found;
    for (const ElementPtr& e : track->getElements()) {
        // Later elements overwrite earlier ones, so when several contain the time, the last one in
        // the track's order is selected.
        if (e->startTime <= time && time <= e->endTime) found = e;
    }
    if (found) {
        trackList->selectElement(found);
        pushAction(ACTION_CLEAR_PREVIEW);
    }
    return found;
}

void ElementKeyMoving::selectAbove(bool extend) {
    BW_ASSERT_MAIN_THREAD();
    int32_t index = trackList->getCurrentTrackIndex();
    // With no current track, the index stands in as one past the last row, so Up selects in the
    // bottom row. With Down, -1 + 1 gives the top row.
    if (index == -1) index = trackCount();
    const ElementPtr element = selectInTrack(index - 1);
    updateSelectionOrigin(extend, element);
    trackList->setModified(false);
}

void ElementKeyMoving::selectBelow(bool extend) {
    BW_ASSERT_MAIN_THREAD();
    const ElementPtr element = selectInTrack(trackList->getCurrentTrackIndex() + 1);
    updateSelectionOrigin(extend, element);
    trackList->setModified(false);
}

ElementPtr ElementKeyMoving::selectInTrack(int32_t index) {
    BW_ASSERT_MAIN_THREAD();
    // An index out of range changes nothing: the current track, the playhead and the selection all
    // stay.
    if (index < 0 || index >= trackCount()) return {};
    if (const ElementPtr active = trackList->getActiveElement()) {
        // The playhead is moved to the active element's start unless it lies within [start, end),
        // so moving between rows keeps the column of the element.
        if (!(active->startTime <= globPlayhead && globPlayhead < active->endTime))
            globPlayhead = active->startTime;
    }
    trackList->setCurrentTrack(index);
    trackList->deselectAllElements();
    return selectElementAt(trackList->getCurrentTrack(), globPlayhead);
}

void ElementKeyMoving::updateSelectionOrigin(bool extend, const ElementPtr& element) {
    BW_ASSERT_MAIN_THREAD();
    if (!selectionOrigin) return;
    const int32_t index = trackList->getCurrentTrackIndex();
    if (index == -1) return;
    int32_t start = globPlayhead, end = globPlayhead, anchor = globPlayhead;
    if (element) {
        start = element->startTime;
        end = element->endTime;
        // The anchor is the element's midpoint; 100–300 gives 200. Without an element, all three
        // values are the playhead.
        anchor = start + (end - start) / 2;
    }
    if (extend) {
        selectionOrigin->selectSpanTo(index, start, end);
        // Extending from an unset origin would have nothing to span from, so it falls back to
        // setting the origin here.
        if (!selectionOrigin->isSet()) selectionOrigin->set(index, anchor, start, end);
    } else {
        selectionOrigin->set(index, anchor, start, end);
    }
}

// ---------------------------------------------------------------- editing

void ElementKeyMoving::beginEdit() {
    BW_ASSERT_MAIN_THREAD();
    if (edited) return;
    const ElementPtr active = trackList->getActiveElement();
    const int32_t index = trackList->getCurrentTrackIndex();
    // Without a current row the commit would have no source row to return the element to.
    if (!active || index < 0) return;
    edited = active;
    fromTrack = toTrack = index;
    // The edit changes the element in place, so a copy keeps it as the track had it.
    for (const auto& track : trackList->getTracks()) {
        const auto& elements = track->getElements();
        if (std::find(elements.begin(), elements.end(), edited) == elements.end()) continue;
        heldFrom = track;
        heldOriginal = edited->clone();
        break;
    }
    trackList->deselectAllElements();
    trackList->selectElement(edited);
    // The element leaves its track here and lives only in edited until commitEdit inserts clones.
    trackList->deleteSelectedElements(true);
    setActive(true);
}

void ElementKeyMoving::commitEdit() {
    BW_ASSERT_MAIN_THREAD();
    if (!edited) return;
    edited->active = false;
    const TrackList::TrackVector tracks = trackList->getTracks();
    const int32_t count = static_cast<int32_t>(tracks.size());
    // The range is clipped to the existing rows, since tracks may have gone while the edit was
    // open.
    const int32_t last = std::min(rangeLast(), count - 1);
    const int32_t from = std::clamp(fromTrack, 0, std::max(0, count - 1));
    for (int32_t i = std::max(0, rangeFirst()); i <= last; ++i) {
        const auto& track = tracks[static_cast<size_t>(i)];
        ElementPtr copy = edited->clone();
        // A lock-sizing element keeps its repeat count from the source row's type, converted to
        // each target row's type.
        if (copy->isLockSizing())
            copy->setRepeats(edited->getRepeats(tracks[static_cast<size_t>(from)]->getDeviceType()),
                             track->getDeviceType());
        track->insertElement(copy);
        if (i == toTrack) trackList->selectElement(copy);
    }
    trackList->setModified(false);
    trackList->selectGroupsOfSelection();
    // The current track is restored after selectGroupsOfSelection, and the groups are then synced
    // from it.
    if (toTrack >= 0 && toTrack < count) tracks[static_cast<size_t>(toTrack)]->setCurrent();
    trackList->syncCurrentGroupsFromTracks();
    setActive(false);
    edited.reset();
    heldFrom.reset();
    heldOriginal.reset();
    trackList->markDirty();
}

bool ElementKeyMoving::swapWithNeighbour(int direction) {
    BW_ASSERT_MAIN_THREAD();
    const auto track = trackList->getCurrentTrack();
    if (!track) return false;
    const int32_t i = track->getActiveElementIndex();
    const ElementPtr active = track->getElement(i);
    const ElementPtr neighbour = track->getElement(direction == LEFT ? i - 1 : i + 1);
    // Out-of-range indices are expected to yield null, which ends the swap here.
    if (!active || !neighbour) return false;
    const bool touching =
        direction == LEFT ? neighbour->endTime == active->startTime : active->endTime == neighbour->startTime;
    if (!touching) return false;
    // The two slots stay where they are; the elements exchange them.
    const int32_t activeStart = active->startTime, activeEnd = active->endTime;
    const int32_t neighbourStart = neighbour->startTime, neighbourEnd = neighbour->endTime;
    if (direction == LEFT) {
        active->setTimes(neighbourStart, neighbourEnd);
        // With neighbour 0–100 and active 100–300, LEFT gives active 0–100 and neighbour 100–300.
        neighbour->setTimes(neighbourEnd, activeEnd);
    } else {
        neighbour->setTimes(activeStart, activeEnd);
        active->setTimes(activeEnd, neighbourEnd);
    }
    // Put the pair back in time order: take both out and insert them again, keeping every flag.
    std::vector<std::pair<ElementPtr, std::pair<bool, bool>>> flags;
    for (const ElementPtr& e : track->getElements()) {
        flags.push_back({e, {e->selected, e->active}});
        e->selected = e == active || e == neighbour;
    }
    // Deleting by the temporary selection and reinserting re-sorts only the pair. The flags saved
    // above are then restored on every element of the track.
    track->deleteSelectedElements();
    track->insertElement(active);
    track->insertElement(neighbour);
    for (const auto& [e, f] : flags) {
        e->selected = f.first;
        e->active = f.second;
    }
    trackList->setModified(false);
    // The playhead follows the active element's new start.
    globPlayhead = active->startTime;
    return true;
}

void ElementKeyMoving::moveEditedToPoint(int direction) {
    BW_ASSERT_MAIN_THREAD();
    const int32_t start = edited->startTime;
    const int32_t end = edited->endTime;
    const int32_t duration = end - start;
    const std::vector<int32_t> points = collectTimePoints(trackList->getElements());
    bool haveStart = false, haveEnd = false;
    int32_t startPoint = 0, endPoint = 0;
    for (int32_t p : points) {
        if (direction == LEFT) {
            // LEFT keeps the last qualifying point and RIGHT the first, so with points in
            // ascending order each is the nearest in its direction.
            if (p >= globShowStart && p < start) startPoint = p, haveStart = true;
            if (p >= std::max(globShowStart + 1, start) && p < end) endPoint = p, haveEnd = true;
        } else {
            if (!haveStart && p > start && p <= end) startPoint = p, haveStart = true;
            if (!haveEnd && p > end && p <= globShowEnd) endPoint = p, haveEnd = true;
        }
    }
    const auto distance = [](int32_t a, int32_t b) { return std::abs(int64_t(a) - b); };
    // The edge that has less distance to travel wins. Moving 1000–1500 left with points 800 and
    // 1200 compares 200 against 300, so the start goes to 800 and gives 800–1300.
    const bool endWins = haveEnd && (!haveStart || distance(endPoint, end) < distance(startPoint, start));
    if (!endWins && !haveStart) return;
    const bool playheadOnEnd = globPlayhead == end;
    // The end wins by placing the start at endPoint minus the duration, so the length is
    // unchanged.
    edited->moveTo(endWins ? endPoint - duration : startPoint);
    // The playhead stays on whichever edge it was on before the move.
    globPlayhead = playheadOnEnd ? edited->endTime : edited->startTime;
}

void ElementKeyMoving::moveEditedLeft() {
    BW_ASSERT_MAIN_THREAD();
    // The first Ctrl+arrow tries a swap. If that succeeds, no edit opens and nothing moves
    // further, and the next press swaps again.
    if (trackList->getCurrentTrack() && !edited && !swapWithNeighbour(LEFT)) beginEdit();
    if (edited) moveEditedToPoint(LEFT);
    trackList->markDirty();
}

void ElementKeyMoving::moveEditedRight() {
    BW_ASSERT_MAIN_THREAD();
    if (trackList->getCurrentTrack() && !edited && !swapWithNeighbour(RIGHT)) beginEdit();
    if (edited) moveEditedToPoint(RIGHT);
    trackList->markDirty();
}

std::vector<int32_t> ElementKeyMoving::collectDirectedPoints(int direction, int32_t time) const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<int32_t> kept;
    for (int32_t p : collectTimePoints(trackList->getElements())) {
        if (direction == LEFT ? (p >= globShowStart && p <= time) : (p >= time && p <= globShowEnd))
            kept.push_back(p);
    }
    return kept;
}

void ElementKeyMoving::resizeToPoint(int direction) {
    BW_ASSERT_MAIN_THREAD();
    beginEdit();
    if (!edited) {
        jumpToPoint(direction, false);
        return;
    }
    // A playhead on neither edge is put on the edge in the direction of the key, which then
    // becomes the edge that moves.
    if (globPlayhead != edited->startTime && globPlayhead != edited->endTime)
        globPlayhead = direction == LEFT ? edited->startTime : edited->endTime;
    const bool onStart = globPlayhead == edited->startTime;
    const int32_t edge = onStart ? edited->startTime : edited->endTime;
    const std::vector<int32_t> points = collectDirectedPoints(direction, edge);
    bool found = false;
    int32_t target = edge;
    if (direction == LEFT) {
        for (auto it = points.rbegin(); it != points.rend() && !found; ++it)
            if (*it < edge) target = *it, found = true;
    } else {
        for (auto it = points.begin(); it != points.end() && !found; ++it)
            if (*it > edge) target = *it, found = true;
    }
    if (found) {
        // The edge may pass the other one; the insertion at the commit puts them back in order.
        if (onStart)
            edited->setTimes(target, edited->endTime);
        else
            edited->setTimes(edited->startTime, target);
        globPlayhead = target;
    }
    trackList->markDirty();
}

void ElementKeyMoving::moveUpOrSelect() {
    BW_ASSERT_MAIN_THREAD();
    if (trackList->getCurrentTrack())
        moveRows(-1);
    else
        selectAbove(false);
}

void ElementKeyMoving::moveDownOrSelect() {
    BW_ASSERT_MAIN_THREAD();
    if (trackList->getCurrentTrack())
        moveRows(1);
    else
        selectBelow(false);
}

void ElementKeyMoving::moveRows(int32_t step) {
    BW_ASSERT_MAIN_THREAD();
    beginEdit();
    if (!edited) return;
    const int32_t last = trackCount() - 1;
    if (last < 0) return;
    const int32_t oldFrom = std::clamp(fromTrack, 0, last);
    // Both ends of the range shift together, clamped to the rows, so a range of several rows moves
    // as a block.
    toTrack = std::clamp(toTrack + step, 0, last);
    fromTrack = std::clamp(fromTrack + step, 0, last);
    if (edited->isLockSizing() && oldFrom != fromTrack) {
        const TrackList::TrackVector tracks = trackList->getTracks();
        const double repeats = edited->getRepeats(tracks[static_cast<size_t>(oldFrom)]->getDeviceType());
        // The repeat count is converted from the old source row's type to the new one, so the
        // element keeps the same repeats.
        edited->setRepeats(repeats, tracks[static_cast<size_t>(fromTrack)]->getDeviceType());
    }
    showRange();
}

void ElementKeyMoving::extendRangeUp() {
    BW_ASSERT_MAIN_THREAD();
    extendRange(-1);
}

void ElementKeyMoving::extendRangeDown() {
    BW_ASSERT_MAIN_THREAD();
    extendRange(1);
}

void ElementKeyMoving::extendRange(int32_t step) {
    BW_ASSERT_MAIN_THREAD();
    beginEdit();
    if (!edited) {
        if (step < 0)
            selectAbove(false);
        else
            selectBelow(false);
        return;
    }
    const int32_t last = trackCount() - 1;
    if (last < 0) return;
    // Only toTrack moves; fromTrack stays, so the range grows or shrinks from the source row.
    toTrack = std::clamp(trackList->getCurrentTrackIndex() + step, 0, last);
    showRange();
}

void ElementKeyMoving::showRange() {
    BW_ASSERT_MAIN_THREAD();
    const TrackList::TrackVector tracks = trackList->getTracks();
    for (int32_t i = 0; i < static_cast<int32_t>(tracks.size()); ++i) {
        const auto& track = tracks[static_cast<size_t>(i)];
        // Rows outside the range are deselected. Inside it, only toTrack is current, and the other
        // rows lose current status.
        if (i < rangeFirst() || i > rangeLast())
            track->deselect();
        else if (i == toTrack)
            track->setCurrent();
        else
            track->clearCurrent();
    }
    trackList->syncCurrentGroupsFromTracks();
    trackList->markDirty();
}

// ---------------------------------------------------------------- drawing

void ElementKeyMoving::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!edited) return;
    const TrackList::TrackVector tracks = trackList->getTracks();
    const int32_t count = static_cast<int32_t>(tracks.size());
    if (count == 0) return;
    const DeviceType& source =
        tracks[static_cast<size_t>(std::clamp(fromTrack, 0, count - 1))]->getDeviceType();
    for (int32_t i = std::max(0, rangeFirst()); i <= std::min(rangeLast(), count - 1); ++i) {
        const auto& track = tracks[static_cast<size_t>(i)];
        // Lock-sizing elements are drawn with the source row's type in every row, which matches
        // how commitEdit sets their repeats.
        const DeviceType& type = edited->isLockSizing() ? source : track->getDeviceType();
        edited->draw(track->getRect(), track->getOriginX(), type, 1.0f);
        Draw::strokeRectInside(edited->getRect(track->getRect(), track->getOriginX()), {1, 1, 1, 1}, 1);
    }
}

}  // namespace bw
