/*
 * Drags the selected elements between times and tracks with the mouse, and runs copy, cut, paste
 * and duplicate through the same machinery. A drag takes the selection out of its tracks, keeping
 * clones in originals. It builds one MovingGroup per track, holding that track's taken elements
 * and its row offset from the grabbed row. Every move retargets the groups at the time under the
 * pointer and at a track, or at a free row above or below the tracks, and each update eases them
 * toward those targets. The drop writes the shifted elements into the target tracks, and cancel
 * returns or discards the block. registerWithTrackList needs the object to be owned by a
 * shared_ptr, because it calls shared_from_this.
 */
#include "timeline/ElementMouseMoving.h"

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/KeyShortcut.h"
#include "kit/Clock.h"
#include "kit/ThreadCheck.h"
#include "model/Track.h"
#include "model/TrackList.h"
#include "ui/Draw.h"
#include "utils/ExtendedMouseEvent.h"
#include "utils/Utils.h"

#include <algorithm>
#include <cmath>

namespace bw {

namespace {

constexpr int32_t NO_TYPE_CODE = 136;  // what a row without a prop type shows the elements as

// One frame of gliding: 0.4 of the way, landing once the step before was below the limit.
void easeValue(float& value, float target, float limit) {
    if (value == target) return;
    // Example with limit 1, from 0 toward 10: 4, 6.4, 7.84, 8.704, 9.2224; the next step before is
    // 0.7776, below 1, so the value lands on 10.
    const float before = target - value;
    value += 0.4f * before;
    if (std::fabs(before) < limit) value = target;
}

}  // namespace

// ------------------------------------------------------------------------------------ MovingGroup

MovingGroup::MovingGroup(ElementVector elementsIn, int32_t grabTimeIn, float topIn, float heightIn,
                         const DeviceType& type)
    : elements(std::move(elementsIn)),
      grabTime(grabTimeIn),
      top(topIn),
      targetTop(topIn),
      sourceType(type),
      targetType(type),
      height(heightIn),
      targetHeight(heightIn),
      empty(elements.empty()) {
    BW_ASSERT_MAIN_THREAD();
    // The span runs from the start of the front element to the end of the back element; an empty
    // group keeps the defaults, and startMove skips it when it computes offsets.
    if (!empty) {
        start = elements.front()->startTime;
        end = elements.back()->endTime;
    }
}

void MovingGroup::setTarget(int32_t time, float topIn, int32_t modeIn, float heightIn) {
    BW_ASSERT_MAIN_THREAD();
    targetTop = topIn;
    targetHeight = heightIn;
    // The horizontal shift drawn for the block: the target time minus the grab time.
    timeOffset = time - grabTime;
    mode = modeIn;
    // Full opacity only over a track; free and above/below rows draw at 0.7 with a shadow.
    targetOpacity = mode == MODE_TRACK ? 1.0f : 0.7f;
    // In free mode the vertical position jumps straight to the pointer, while height and opacity
    // still ease.
    if (mode == MODE_FREE) top = topIn;
}

void MovingGroup::setTargetDeviceType(const DeviceType& type) {
    BW_ASSERT_MAIN_THREAD();
    // Any code of zero or below becomes NO_TYPE_CODE.
    targetType = type.type <= 0 ? DeviceType(NO_TYPE_CODE) : type;
}

void MovingGroup::ease() {
    BW_ASSERT_MAIN_THREAD();
    // Position and height land once a step is under 1 px; opacity lands once a step is under 0.05.
    easeValue(top, targetTop, 1);
    easeValue(height, targetHeight, 1);
    easeValue(opacity, targetOpacity, 0.05f);
}

// Unlike draw, this changes the stored elements: each is shifted by the delta and converted from
// the source track's device type to the target's. Only drop calls it.
const ElementVector& MovingGroup::applyMove(int32_t time) {
    BW_ASSERT_MAIN_THREAD();
    const int32_t delta = time - grabTime;
    for (const ElementPtr& e : elements) {
        e->startTime += delta;
        e->endTime += delta;
        e->onDeviceTypeChanged(sourceType, targetType);
    }
    return elements;
}

void MovingGroup::draw(float x0) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 at(x0, top);
    for (const ElementPtr& e : elements) {
        if (mode != MODE_TRACK) {
            Draw::fillRect(e->getRectAt(at, timeOffset, height).offset({5, 6}),
                           ElementMouseMoving::SHADOW_COLOR);
        }
        // Lock-sized elements keep drawing with their source device type.
        const DeviceType& type = e->lockSizing ? sourceType : targetType;
        // The last argument is 0 at full opacity and 1 at 0.7: at opacity 1 it is 1 - 0.3/0.3.
        e->drawAt(at, timeOffset, height, type, opacity, 1 - (opacity - 0.7f) / 0.3f);
    }
}

// ----------------------------------------------------------------------------- ElementMouseMoving

ElementMouseMoving::ElementMouseMoving(std::shared_ptr<TrackList> list, Clock clockIn)
    : TrackEventManager(std::move(list)), clock(clockIn ? std::move(clockIn) : Clock(kit::elapsedSeconds)) {
    // An empty clock falls back to kit::elapsedSeconds; getMoveTime compares it with dragStart.
    BW_ASSERT_MAIN_THREAD();
    // The key handler of the base calls these on exactly Ctrl and leaves the key unhandled.
    addShortcut({MOD_CTRL, 'd', 0}, [this] { duplicateElements(); });
    addShortcut({MOD_CTRL, 'c', 0}, [this] { copyElements(); });
    addShortcut({MOD_CTRL, 'x', 0}, [this] { cutElements(); });
    addShortcut({MOD_CTRL, 'v', 0}, [this] { pasteElements(); });
    // Both snap lines start at the plain line colour and fade toward their targets at speed 0.3
    // per update.
    for (AnimatedColor* c : {&startLineColor, &endLineColor}) {
        c->current = c->target = LINE_COLOR;
        c->speed = 0.3f;
    }
}

void ElementMouseMoving::registerWithTrackList() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    // Each callback captures only a weak pointer, so the track list owns nothing and the callbacks
    // fall back to pass-through once the tool is gone.
    std::weak_ptr<ElementMouseMoving> weak = shared_from_this();
    trackList->addImageIdsProvider([weak](std::set<int32_t> ids) {
        // Adds the clipboard's image ids to the set the track list gathers.
        if (auto self = weak.lock()) ids.merge(collectImageIds(self->clipboard));
        return ids;
    });
    // The taken selection is out of its tracks until the drop, with or without Ctrl (a copy drag draws
    // the originals in place but takes them out too); a paste alone holds nothing of the show.
    trackList->addHeldElementsProvider([weak] {
        const auto self = weak.lock();
        return self ? cloneNonEmptyRecords(self->originals) : std::vector<TrackElements>{};
    });
    trackList->addDrawListener([weak] {
        if (auto self = weak.lock()) self->drawOriginals();
    });
    trackList->addActiveElementFilter([weak](ElementPtr candidate) {
        auto self = weak.lock();
        if (!self || !self->isActive()) return candidate;
        for (const MovingGroup& g : self->groups) {
            // While moving, the first group holding an active element overrides the track list's
            // candidate.
            if (ElementPtr e = findActiveElement(g.elements)) return e;
        }
        return candidate;
    });
    trackList->addSelectionStartFilter([weak](int32_t start) {
        auto self = weak.lock();
        if (!self || !self->isActive()) return start;
        // Follows the block. Example: originalStart 1000, grab time 1500, move time 2200 gives
        // 1700.
        return self->originalStart + self->moveTime - self->grabTime;
    });
    trackList->addDurationFilter([weak](int32_t duration) {
        auto self = weak.lock();
        // While moving, the reported duration is the one measured when the block was taken.
        return self && self->isActive() ? self->activeDuration : duration;
    });
}

float ElementMouseMoving::originX() const {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect* area = trackList ? trackList->getArea() : nullptr;
    // Left edge of the track area in pixels, or 0 when there is no area.
    return area ? area->x1 : 0.0f;
}

// ---------------------------------------------------------------------------------------- state

void ElementMouseMoving::setActive(bool value) {
    BW_ASSERT_MAIN_THREAD();
    active = value;
    // An active move hides the ruler line; an inactive one shows it in the plain colour.
    rulerColorListeners.raise(value ? LINE_HIDDEN : LINE_COLOR);
    startSnapped = endSnapped = false;
    refreshLineTargets();
}

void ElementMouseMoving::refreshLineTargets() {
    BW_ASSERT_MAIN_THREAD();
    const auto targetOf = [this](bool snapped) {
        // Hidden beats Shift, and Shift beats snapped.
        if (!active) return LINE_HIDDEN;
        if (shiftHeld) return LINE_SHIFT;
        return snapped ? LINE_SNAPPED : LINE_COLOR;
    };
    startLineColor.target = targetOf(startSnapped);
    endLineColor.target = targetOf(endSnapped);
}

void ElementMouseMoving::setSnapIndicators(bool start, bool end) {
    BW_ASSERT_MAIN_THREAD();
    startSnapped = start;
    endSnapped = end;
    refreshLineTargets();
}

std::vector<int32_t> ElementMouseMoving::getCopySnapTimes() const {
    BW_ASSERT_MAIN_THREAD();
    // Only a copy drag offers the originals' start and end as snap times; only then are the
    // originals drawn in place.
    if (!active || !copyMode) return {};
    return {originalStart, originalStart + activeDuration};
}

int32_t ElementMouseMoving::getMoveTime() const {
    BW_ASSERT_MAIN_THREAD();
    // Shift pins the block to its grab time, so only its rows change.
    if (shiftHeld) return grabTime;
    const kit::vec2 d = grabPoint - mousePos;
    // Within HOLD_DISTANCE_PX of the grab point and HOLD_SECONDS of the drag start the block stays
    // at its grab time, so a small slip right after the press does not move it in time.
    const bool near = d.x * d.x + d.y * d.y < HOLD_DISTANCE_PX * HOLD_DISTANCE_PX;
    // A paste has no drag start (negative): the hold never applies to it.
    if (near && dragStart >= 0 && clock() - dragStart < HOLD_SECONDS) return grabTime;
    return globMouseTime;
}

// ---------------------------------------------------------------------------------------- mouse

void ElementMouseMoving::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    mousePos = utils::getMousePos(event);
    if (event.handled() || !event.isLeft() || !trackList) return;
    const kit::Rect* viewport = trackList->getViewport();
    if (viewport && viewport->contains(mousePos)) {
        // A click that drops a paste must not arm a drag of the selection: that would rebuild the
        // block from the (empty) selection and lose the pasted elements.
        if (!pasting) {
            const ElementPtr e = trackList->getElementAt(mousePos);
            // Arms a drag on a selected element, or on an unselected one unless Ctrl is held while
            // something is selected.
            pressed = e && (e->selected || !(event.ctrl() && trackList->hasSelectedElements()));
            pressedElement = pressed ? e : nullptr;
        }
        setModifiers(event.shift(), event.ctrl());
    }
    // While a move or paste runs, the press is consumed.
    if (active) event.setHandled(true);
}

void ElementMouseMoving::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    // The first drag after an armed press takes the selection and starts the move; startMove
    // clears pressed, so this runs once per press.
    if (pressed) {
        // The grabbed element leads the moved block: it becomes the active one before the block is
        // taken, so the panels show it during and after the move.
        if (pressedElement && pressedElement->selected) trackList->selectElement(pressedElement);
        pressedElement = nullptr;
        const std::vector<TrackElements> records = takeSelection();
        startMove(mousePos, records);
        setActive(true);
    }
    // The block is built at the press position first, then moved to where the drag is now.
    mousePos = utils::getMousePos(event);
    if (active) moveTo(mousePos);
}

void ElementMouseMoving::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    mousePos = utils::getMousePos(event);
    if (active) moveTo(mousePos);
}

void ElementMouseMoving::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (active) {
        drop();
        // drop returns early when there are no groups; finishMove still clears the state in that
        // case.
        finishMove();
        setActive(false);
        event.setHandled(true);
    }
    pressed = false;
    pressedElement = nullptr;
}

// ------------------------------------------------------------------------------------------ keys

void ElementMouseMoving::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    TrackEventManager::keyDown(event);
    // The base's shortcuts run first; modifier changes only matter during a move.
    if (event.handled() || !active) return;
    setModifiers(event.shift(), event.ctrl());
}

void ElementMouseMoving::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !active) return;
    setModifiers(event.shift(), event.ctrl());
}

void ElementMouseMoving::setModifiers(bool shift, bool ctrl) {
    BW_ASSERT_MAIN_THREAD();
    // A Shift change moves the block at once, to or from its grab time; a Ctrl change only
    // redraws, because the originals show in copy mode.
    if (shift != shiftHeld) {
        shiftHeld = shift;
        moveTo(mousePos);
    }
    if (ctrl != copyMode) {
        copyMode = ctrl;
        if (trackList) trackList->markDirty();
    }
    // Refreshes the line colours for the new Shift state.
    setSnapIndicators(startSnapped, endSnapped);
}

// ------------------------------------------------------------------------------------------ move

std::vector<TrackElements> ElementMouseMoving::takeSelection() {
    BW_ASSERT_MAIN_THREAD();
    originals.clear();
    std::vector<TrackElements> result;
    // Every track gets a record, even without a selection, so record k matches track k; the
    // records handed out are second clones, so the block never shares objects with originals.
    for (const auto& track : trackList->getTracks()) {
        ElementVector clones = track->cloneSelectedElements();
        result.push_back({track, cloneElementVector(clones)});
        originals.push_back({track, std::move(clones)});
    }
    trackList->deleteSelectedElements(true);
    return result;
}

void ElementMouseMoving::startMove(kit::vec2 point, const std::vector<TrackElements>& records) {
    BW_ASSERT_MAIN_THREAD();
    groups.clear();
    // Example: a block from 1000 to 3000 grabbed at 1500 gets startOffset -500 and endOffset 1500.
    grabTime = trackList->getTimeAt(point);
    originalStart = getTracksTimeSpan(records).start;
    activeDuration = getActiveDurationInTracks(records);
    dragStart = clock();
    grabPoint = point;
    // A point above the tracks counts as row 0. trackOffset is the record index minus the grabbed
    // row, so a drop on row r puts record k into track k - grabRow + r.
    const int32_t grabRow = std::max(0, trackList->getTrackIndexAt(point));
    // Start at the show end and at 0, so any non-empty group narrows the span.
    int32_t minStart = globShowEnd;
    int32_t maxEnd = 0;
    for (size_t k = 0; k < records.size(); ++k) {
        const Track& track = *records[k].track;
        MovingGroup group(records[k].elements, grabTime, track.getRect().y1, track.getHeight(),
                          track.getDeviceType());
        if (!group.empty) {
            minStart = std::min(minStart, group.start);
            maxEnd = std::max(maxEnd, group.end);
        }
        group.trackOffset = static_cast<int32_t>(k) - grabRow;
        groups.push_back(std::move(group));
    }
    startOffset = minStart - grabTime;
    endOffset = maxEnd - grabTime;
    pressed = false;
    trackList->markDirty();
}

void ElementMouseMoving::updateTargetRow(kit::vec2 point) {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    const TrackList::TrackVector tracks = trackList->getTracks();
    if (tracks.empty()) return;
    overTracks = true;
    const auto y = static_cast<int32_t>(point.y);
    const auto top = static_cast<int32_t>(tracks.front()->getRect().y1);
    const auto bottom = static_cast<int32_t>(tracks.back()->getRect().y2);
    const auto count = static_cast<int32_t>(tracks.size());
    const auto step = static_cast<int32_t>(FREE_ROW_HEIGHT);
    // Above the tracks, rows count upward from -1 in FREE_ROW_HEIGHT steps; below them, from the
    // track count. Example with a step of 40 and a top of 100: y 30 gives -(70/40) - 1 = -2.
    if (y < top) targetRow = -((top - y) / step) - 1;
    if (y > bottom) targetRow = (y - bottom) / step + count;
    // In a gap between two tracks no branch matches, so targetRow keeps its previous value.
    for (size_t i = 0; i < tracks.size(); ++i) {
        const kit::Rect& r = tracks[i]->getRect();
        if (point.y >= r.y1 && point.y <= r.y2) {
            targetRow = static_cast<int32_t>(i);
            return;
        }
    }
    const kit::Rect* viewport = trackList->getViewport();
    // Reached only outside every track: more than 65 px above the viewport top, the groups float
    // freely.
    if (viewport && viewport->y1 - 65 > point.y) overTracks = false;
}

void ElementMouseMoving::moveTo(kit::vec2 point) {
    BW_ASSERT_MAIN_THREAD();
    if (!active || !trackList) return;
    trackList->deselectGroups();
    updateTargetRow(point);
    const TrackList::TrackVector tracks = trackList->getTracks();
    // Free rows sit 20 px above the pointer.
    const float free = point.y - 20;
    moveTime = getMoveTime();
    if (tracks.empty()) {
        for (MovingGroup& g : groups) g.setTarget(moveTime, free, MovingGroup::MODE_FREE, FREE_ROW_HEIGHT);
        return;
    }
    const float top = tracks.front()->getRect().y1;
    const float bottom = tracks.back()->getRect().y2;
    const auto count = static_cast<int32_t>(tracks.size());
    for (MovingGroup& g : groups) {
        const int32_t o = g.trackOffset;
        // Where this group floats freely: its row offset in FREE_ROW_HEIGHT steps from the pointer
        // row.
        const float own = free + static_cast<float>(o) * FREE_ROW_HEIGHT;
        const int32_t i = o + targetRow;
        if (!overTracks) {
            g.setTarget(moveTime, own, MovingGroup::MODE_FREE, FREE_ROW_HEIGHT);
        } else if (i < 0) {
            // Rows above the first track stack upward from it with 20 px of clearance; while the
            // pointer is also above the tracks, they never sit higher on screen than their free
            // position.
            float y = top + static_cast<float>(i) * FREE_ROW_HEIGHT - 20;
            if (targetRow < 0) y = std::max(y, own);
            g.setTarget(moveTime, y, MovingGroup::MODE_ABOVE, FREE_ROW_HEIGHT);
        } else if (i >= count) {
            float y = bottom + static_cast<float>(i - count) * FREE_ROW_HEIGHT + 20;
            // The mirror case below the last track: they never sit lower than their free position.
            if (targetRow < 0 || targetRow >= count) y = std::min(y, own);
            g.setTarget(moveTime, y, MovingGroup::MODE_BELOW, FREE_ROW_HEIGHT);
        } else {
            const Track& t = *tracks[static_cast<size_t>(i)];
            g.setTarget(moveTime, t.getRect().y1, MovingGroup::MODE_TRACK, t.getRect().height());
            // Only a track row changes the device type; after leaving the tracks, the group keeps
            // the last one it got.
            g.setTargetDeviceType(t.getDeviceType());
        }
    }
}

void ElementMouseMoving::putOriginalsBack() {
    BW_ASSERT_MAIN_THREAD();
    for (const TrackElements& r : originals) r.track->insertElements(r.elements);
    originals.clear();
}

void ElementMouseMoving::drop() {
    BW_ASSERT_MAIN_THREAD();
    if (!active || groups.empty() || !trackList) return;
    // A paste during a drag took the dragged elements' place in the block: their originals return
    // whatever Ctrl says now.
    if (copyMode || pasting) {
        // The originals return to their tracks, and the dropped block becomes the only content
        // added.
        putOriginalsBack();
        trackList->deselectAllElements();
    }
    const TrackList::TrackVector tracks = trackList->getTracks();
    for (MovingGroup& g : groups) {
        const int32_t i = g.trackOffset + targetRow;
        // A group whose row falls outside the tracks is inserted nowhere.
        if (i < 0 || i >= static_cast<int32_t>(tracks.size())) continue;
        tracks[static_cast<size_t>(i)]->insertElements(g.applyMove(moveTime));
    }
    // The last active element in the block wins; without one, the nearest track with a selection
    // supplies its first selected element, unless a group is current.
    ElementPtr activeElement;
    for (const MovingGroup& g : groups) {
        for (const ElementPtr& e : g.elements) {
            if (e->active) activeElement = e;
        }
    }
    if (!activeElement && trackList->hasSelectedElements() && !trackList->hasCurrentGroup()) {
        if (const auto track = trackList->getNearestTrackWithSelection(targetRow)) {
            const auto selected = track->getSelectedElements();
            if (!selected.empty()) activeElement = selected.front();
        }
    }
    if (activeElement) trackList->selectElement(activeElement);
    groups.clear();
    finishMove();
    // Notify, reselect groups, drop unused images, then clear the snap times, in that order.
    trackList->notifyChanged();
    trackList->selectGroupsOfSelection();
    trackList->removeUnusedImages();
    snapTimesListeners.raise({});
}

void ElementMouseMoving::finishMove() {
    // Clears every per-move flag; setActive(false) also restores the ruler line.
    BW_ASSERT_MAIN_THREAD();
    pressed = false;
    copyMode = false;
    pasting = false;
    groups.clear();
    originals.clear();
    setActive(false);
    startSnapped = endSnapped = false;
    startLineColor.target = endLineColor.target = LINE_HIDDEN;
}

bool ElementMouseMoving::cancel() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return false;
    // With Shift set, getMoveTime returns grabTime, and grabPoint maps back to the grabbed row, so
    // the block goes back to its original times and tracks.
    shiftHeld = true;  // the block returns to its grab time
    if (pasting) {
        // The pasted block never belonged to the show: it is discarded wherever it floats, and a
        // drag it interrupted gets its elements back.
        putOriginalsBack();
    } else if (copyMode) {
        // A copy drag's block is thrown away, and the originals go back.
        putOriginalsBack();
    } else {
        moveTo(grabPoint);
        // A plain move is dropped where it came from, through the normal insertion.
        drop();
    }
    finishMove();
    if (trackList) trackList->markDirty();
    return true;
}

// ------------------------------------------------------------------------------------- clipboard

void ElementMouseMoving::copyElements() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    std::vector<TrackElements> copied;
    for (const auto& track : trackList->getTracks())
        copied.push_back({track, track->cloneSelectedElements()});
    std::shared_ptr<Track> track;
    ElementPtr anchor;
    for (const TrackElements& r : copied) {
        if ((anchor = findActiveElement(r.elements))) {
            track = r.track;
            break;
        }
    }
    // Without an active element, the first selected one becomes the anchor and is made the
    // selected active element in the show.
    if (!anchor) {
        for (const TrackElements& r : copied) {
            const auto it = std::find_if(r.elements.begin(), r.elements.end(),
                                         [](const ElementPtr& e) { return e->selected; });
            if (it != r.elements.end()) {
                anchor = *it;
                track = r.track;
                trackList->selectElement(anchor);
                break;
            }
        }
    }
    // With nothing selected the clipboard empties, so a later paste does nothing.
    if (!anchor) copied.clear();
    clipboard = std::move(copied);
    anchorTrack = track;
    anchorElement = anchor;
}

void ElementMouseMoving::cutElements() {
    BW_ASSERT_MAIN_THREAD();
    copyElements();
    // Copies first, then removes the selection from the show.
    if (trackList) trackList->deleteSelectedElements(false);
}

void ElementMouseMoving::duplicateElements() {
    BW_ASSERT_MAIN_THREAD();
    copyElements();
    pasteElements();
}

kit::vec2 ElementMouseMoving::getPasteGrabPoint() const {
    BW_ASSERT_MAIN_THREAD();
    // Grabs at the pointer when it is over the anchor's old place, otherwise at that place's
    // centre, so the anchor moves under the pointer.
    if (!anchorElement || !anchorTrack) return mousePos;
    const kit::Rect r = anchorElement->getRect(anchorTrack->getRect(), originX());
    if (r.contains(mousePos)) return mousePos;
    return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

void ElementMouseMoving::pasteElements() {
    BW_ASSERT_MAIN_THREAD();
    if (!trackList) return;
    trackList->deselectAllElements();
    // An empty clipboard still leaves the selection cleared.
    if (clipboard.empty()) return;
    startMove(getPasteGrabPoint(), clipboard);
    setActive(true);
    dragStart = -1.0;
    pasting = true;
    moveTo(mousePos);
    // The groups keep the clipboard's objects; the clipboard takes fresh clones for the next paste.
    for (TrackElements& r : clipboard) {
        for (ElementPtr& e : r.elements) {
            const bool isAnchor = e == anchorElement;
            e = e->clone();
            if (isAnchor) anchorElement = e;
        }
    }
    // Makes drop and cancel treat the block as a copy, so originals taken by an interrupted drag
    // return at the drop.
    copyMode = true;
}

// ------------------------------------------------------------------------------------- per frame

void ElementMouseMoving::update() {
    BW_ASSERT_MAIN_THREAD();
    for (MovingGroup& g : groups) g.ease();
    startLineColor.update();
    endLineColor.update();
    // Copy, cut and paste requests queued as actions are taken here, once per frame, in that
    // order.
    if (takeAction(ACTION_COPY)) copyElements();
    if (takeAction(ACTION_CUT)) cutElements();
    if (takeAction(ACTION_PASTE)) pasteElements();
}

void ElementMouseMoving::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    const float x0 = originX();
    for (const MovingGroup& g : groups) g.draw(x0);
    if (!groups.empty()) drawSnapLines(x0);
}

void ElementMouseMoving::drawSnapLines(float x0) const {
    BW_ASSERT_MAIN_THREAD();
    const kit::Rect* viewport = trackList ? trackList->getViewport() : nullptr;
    if (!viewport) return;
    // The lines mark the block's start and end at the current move time and reach 51 px below the
    // viewport.
    const float xs = utils::msToPx(moveTime + startOffset, globZoom) + x0;
    const float xe = utils::msToPx(moveTime + endOffset, globZoom) + x0;
    Draw::drawLine(xs, viewport->y1, xs, viewport->y2 + 51, startLineColor.current, 1);
    Draw::drawLine(xe, viewport->y1, xe, viewport->y2 + 51, endLineColor.current, 1);
}

void ElementMouseMoving::drawOriginals() const {
    BW_ASSERT_MAIN_THREAD();
    // Originals show only in copy mode; a plain move leaves their place empty.
    if (!active || !copyMode) return;
    for (const TrackElements& r : originals) {
        for (const ElementPtr& e : r.elements) {
            e->draw(r.track->getRect(), r.track->getOriginX(), r.track->getDeviceType(), 1.0f);
        }
    }
}

}  // namespace bw
