/*
 * Carries out the vertical stretch. A hover test picks an element edge. The press lifts the
 * selection out of its tracks into originals, which stay untouched, and working, which is rebuilt.
 * Each drag or Shift change recomputes the target row and refills working with clones of originals
 * shifted by whole rows. The release inserts working into the tracks, while cancel reinserts
 * originals. During the stretch the track list reads the held selection, the active element, the
 * selection start and the duration through filters registered here, and draws the preview through
 * a draw listener.
 */
#include "timeline/ElementVerticalResizing.h"

#include "core/EventLists.h"
#include "core/Globals.h"
#include "model/ImgElement.h"
#include "model/Track.h"
#include "model/TrackList.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "utils/Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bw {

namespace {
const kit::ColorA WHITE{1, 1, 1, 1};
const kit::ColorA DIM_WHITE{1, 1, 1, 0.3f};
const kit::ColorA HIDDEN{1, 1, 1, 0};
const kit::ColorA MAGENTA{1, 0, 0.8f, 0.5f};
// Values of edgeMode; 0 means no edge is under the pointer.
constexpr int TOP_EDGE = 1;
constexpr int BOTTOM_EDGE = 2;
}  // namespace

ElementVerticalResizing::ElementVerticalResizing(std::shared_ptr<TrackList> list)
    : TrackEventManager(std::move(list)) {
    // Setting current as well as target makes both span lines start dim with no transition.
    startLineColor.current = startLineColor.target = DIM_WHITE;
    endLineColor.current = endLineColor.target = DIM_WHITE;
}

void ElementVerticalResizing::registerWithTrackList() {
    if (!trackList) return;
    // The listeners capture a weak pointer, so the track list does not keep the tool alive;
    // shared_from_this needs the tool already owned by a shared_ptr, which is why registration
    // follows construction.
    std::weak_ptr<ElementVerticalResizing> weak = shared_from_this();
    trackList->addDrawListener([weak] {
        if (auto self = weak.lock(); self && self->active) self->drawPreview();
    });
    // The stretched selection is out of its tracks from the press until the release or Escape.
    trackList->addHeldElementsProvider([weak] {
        const auto self = weak.lock();
        // With the tool gone, the list sees no held elements.
        return self ? cloneNonEmptyRecords(self->originals) : std::vector<TrackElements>{};
    });
    trackList->addActiveElementFilter([weak](ElementPtr e) {
        auto self = weak.lock();
        if (!self || !self->active) return e;
        // During a stretch, the first active element among the lifted ones replaces the list's
        // choice, since the lifted elements are out of their tracks; if none is active, the list's
        // own choice stays.
        for (const TrackElements& r : self->originals)
            for (const ElementPtr& o : r.elements)
                if (o->active) return o;
        return e;
    });
    trackList->addSelectionStartFilter([weak](int32_t s) {
        auto self = weak.lock();
        // While active, the start and duration captured at the press are reported, because the
        // selection is no longer in the tracks.
        return self && self->active ? self->selectionStart : s;
    });
    trackList->addDurationFilter([weak](int32_t d) {
        auto self = weak.lock();
        return self && self->active ? self->activeDuration : d;
    });
}

void ElementVerticalResizing::setActive(bool value) {
    active = value;
    // Rulers are hidden while stretching and dim otherwise; setSnapped(false) then recolours the
    // span lines for the new state.
    rulerColorListeners.raise(value ? HIDDEN : DIM_WHITE);
    setSnapped(false);
}

int32_t ElementVerticalResizing::timeOffset() const {
    // Milliseconds the pointer moved in time since the press; negative when it moved earlier.
    return globMouseTime - pressTime;
}

int32_t ElementVerticalResizing::getSnapEdgeTime() const {
    const TimeSpan span = getTracksTimeSpan(originals);
    const int32_t d = timeOffset();
    // The moving edge is the span's start when the pointer went earlier and its end otherwise,
    // moved by the offset only when staggered. Example: span 1000–3000 and press at 2000;
    // staggered, a pointer at 2500 gives 3500 and a pointer at 1800 gives 800.
    if (globMouseTime < pressTime) return span.start + (staggered ? d : 0);
    return span.end + (staggered && d > 0 ? d : 0);
}

void ElementVerticalResizing::setSnapped(bool snapped) {
    if (!active) {
        startLineColor.target = endLineColor.target = HIDDEN;
    } else if (!staggered) {
        startLineColor.target = endLineColor.target = MAGENTA;
    } else {
        // Staggered, the edge the pointer moved away from stays fixed and magenta; the moving edge
        // is magenta only when snapped.
        const bool earlier = globMouseTime < pressTime;
        startLineColor.target = snapped || !earlier ? MAGENTA : DIM_WHITE;
        endLineColor.target = snapped || earlier ? MAGENTA : DIM_WHITE;
    }
}

// ---------------------------------------------------------------- hover

void ElementVerticalResizing::mouseMove(kit::MouseEvent& event) {
    const kit::vec2 p = utils::getMousePos(event);
    const kit::Rect* viewport = trackList ? trackList->getViewport() : nullptr;
    // An event already taken, or a pointer outside the viewport, clears the edge, so the resize
    // pointer never shows there.
    if (event.handled() || !viewport || !viewport->contains(p))
        edgeMode = 0;
    else
        hoverTest(p);
    if (edgeMode != 0) {
        globCursorId = 1;
        hovered = true;
        // Marking the event handled keeps later handlers from acting on the same move.
        event.setHandled();
        return;
    }
    // The cursor is reset only if this tool set it, so other tools' cursors are left alone.
    if (hovered) globCursorId = -1;
    hovered = false;
}

void ElementVerticalResizing::hoverTest(kit::vec2 p) {
    const TrackList::TrackVector tracks = trackList->getTracks();
    // A track qualifies when the pointer is within its horizontal extent and within REACH px of
    // its top or bottom edge, but not deeper than INNER px inside both. Example: for a track
    // spanning y 100–160, y 93 to just under 106 and just over 154 to 167 qualify, and 106–154
    // does not.
    const auto inReach = [p](const kit::Rect& r) {
        if (p.x < r.x1 || p.x > r.x2) return false;
        if (p.y < r.y1 - REACH || p.y > r.y2 + REACH) return false;
        return !(p.y >= r.y1 + INNER && p.y <= r.y2 - INNER);
    };
    // One pass: 0 nothing found, 1 one element, 2 more than one (no edge then).
    const auto pass = [&](bool selectedOnly, float topLimit) {
        int found = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const kit::Rect& r = tracks[i]->getRect();
            if (!inReach(r)) continue;
            const TrackList::ElementVector elements =
                selectedOnly ? tracks[i]->getSelectedElements() : tracks[i]->getElements();
            for (const ElementPtr& e : elements) {
                if (!e->isUnderMouse()) continue;
                if (++found > 1) {
                    edgeMode = 0;
                    hoveredTrack = -1;
                    hoveredElement.reset();
                    return found;
                }
                // The top edge is picked when the pointer is less than topLimit below the track's
                // top, which includes a pointer above it.
                edgeMode = p.y - r.y1 < topLimit ? TOP_EDGE : BOTTOM_EDGE;
                hoveredElement = e;
                hoveredTrack = static_cast<int32_t>(i);
            }
        }
        return found;
    };
    edgeMode = 0;
    // Selected elements are tried first, with the wider REACH as the top-edge limit. All elements
    // get an INNER pass only when nothing was found, so a tie of two or more in the first pass
    // ends with no edge.
    if (pass(true, REACH) == 0) pass(false, INNER);
}

// ---------------------------------------------------------------- press, drag, release

void ElementVerticalResizing::takeSelection() {
    originals.clear();
    working.clear();
    // Grabbing an unselected element first makes it the only selection, and that change is
    // reported as a committed edit before the stretch starts.
    if (hoveredElement && !hoveredElement->selected) {
        trackList->deselectAllElements();
        trackList->selectElement(hoveredElement);
        editCommittedListeners.raise();
    }
    // Both vectors get one record per track, in track order, even for tracks with nothing
    // selected, so index i names the same track in originals, working and the track list.
    for (const auto& t : trackList->getTracks()) {
        originals.push_back({t, t->getSelectedElements()});
        working.push_back({t, t->getSelectedElements()});
    }
    selectionStart = getTracksTimeSpan(originals).start;
    activeDuration = getActiveDurationInTracks(originals);
    // The selection leaves its tracks for the whole stretch; originals keeps it, and the
    // held-elements provider reports it meanwhile.
    trackList->deleteSelectedElements(true);
}

void ElementVerticalResizing::mouseDown(kit::MouseEvent& event) {
    // Only a left press on a hovered edge starts a stretch.
    if (event.handled() || !event.leftDown() || !hovered || !trackList) return;
    pressPosition = pointerPosition = utils::getMousePos(event);
    takeSelection();
    pressTime = globMouseTime;
    targetTrack = hoveredTrack;
    // The far track is the other end of the block at the press time. For a top edge it is the
    // highest-indexed track whose selected elements cover pressTime; for a bottom edge it is the
    // lowest-indexed one. It stays -1 when no track covers that time, and the hovered track stands
    // in.
    farTrack = -1;
    const int32_t n = static_cast<int32_t>(originals.size());
    const auto holdsPressTime = [this](const TrackElements& r) {
        return std::any_of(r.elements.begin(), r.elements.end(), [this](const ElementPtr& e) {
            return e->startTime <= pressTime && pressTime <= e->endTime;
        });
    };
    if (edgeMode == TOP_EDGE) {
        for (int32_t i = n - 1; i >= 0 && farTrack < 0; --i)
            if (holdsPressTime(originals[static_cast<size_t>(i)])) farTrack = i;
    } else {
        for (int32_t i = 0; i < n && farTrack < 0; ++i)
            if (holdsPressTime(originals[static_cast<size_t>(i)])) farTrack = i;
    }
    // A Shift state that differs from the stored one rebuilds the preview at once in the new
    // slicing mode.
    if (event.shift() != shift) {
        shift = event.shift();
        applyDrag(pointerPosition);
        trackList->markDirty();
    }
    setActive(true);
    hovered = false;
    event.setHandled();
}

void ElementVerticalResizing::mouseDrag(kit::MouseEvent& event) {
    if (!active) return;
    pointerPosition = utils::getMousePos(event);
    const float moved = utils::msToPx(std::abs(timeOffset()), globZoom);
    // Stagger is recomputed on every drag, so moving back within the threshold removes the
    // staircase.
    staggered = moved > (shift ? STAGGER_SHIFT_PX : STAGGER_PX);
    applyDrag(pointerPosition);
    trackList->markDirty();
}

void ElementVerticalResizing::applyDrag(kit::vec2 pointer) {
    const int32_t n = static_cast<int32_t>(originals.size());
    // Nothing is done before a press has filled originals, or when the hovered index is out of
    // range.
    if (n == 0 || hoveredTrack < 0 || hoveredTrack >= n) return;
    const int32_t far = farTrack >= 0 ? farTrack : hoveredTrack;
    const kit::Rect& hoveredRect = originals[static_cast<size_t>(hoveredTrack)].track->getRect();
    const kit::Rect& farRect = originals[static_cast<size_t>(far)].track->getRect();
    // The band runs from the grabbed edge of the hovered track to the opposite edge of the far
    // track. Example: with the top edge of track 2 at y 200 and far track 4 ending at y 360, the
    // band is 200–360.
    const float a = edgeMode == TOP_EDGE ? hoveredRect.y1 : hoveredRect.y2;
    const float c = edgeMode == TOP_EDGE ? farRect.y2 : farRect.y1;
    const float bandTop = std::min(a, c), bandBottom = std::max(a, c);
    copyCount = 0;
    // Inside the band the stretch is undone: working goes back to fresh clones of originals, and
    // there is no target row.
    if (pointer.y >= bandTop && pointer.y <= bandBottom) {
        targetTrack = -1;
        overshoot = 0;
        for (size_t i = 0; i < working.size(); ++i)
            working[i].elements = cloneElementVector(originals[i].elements);
        return;
    }
    const auto rectOf = [this](int32_t i) -> const kit::Rect& {
        return originals[static_cast<size_t>(i)].track->getRect();
    };
    // Above the band, the target is the highest-indexed track whose top lies above the pointer.
    // Above every track, virtual rows of ROW_BEYOND px count on from -1: a pointer 90 px above
    // track 0 gives -1 - floor(2.25) = -3.
    if (pointer.y < bandTop) {
        targetTrack = INT32_MIN;
        for (int32_t i = n - 1; i >= 0; --i)
            if (rectOf(i).y1 < pointer.y) {
                targetTrack = i;
                break;
            }
        if (targetTrack == INT32_MIN)
            targetTrack = -1 - static_cast<int32_t>(std::floor((rectOf(0).y1 - pointer.y) / ROW_BEYOND));
        // Overshoot is the signed pixel distance past the band, negative above and positive below;
        // its sign picks the direction of the copies, and the preview stretches by it.
        overshoot = pointer.y - bandTop;
    } else {
        // Below the band, the target is the first track whose bottom lies below the pointer, or
        // else n plus the whole ROW_BEYOND rows past the last track's bottom.
        targetTrack = INT32_MIN;
        for (int32_t i = 0; i < n; ++i)
            if (rectOf(i).y2 > pointer.y) {
                targetTrack = i;
                break;
            }
        if (targetTrack == INT32_MIN)
            targetTrack = n + static_cast<int32_t>(std::floor((pointer.y - rectOf(n - 1).y2) / ROW_BEYOND));
        overshoot = pointer.y - bandBottom;
    }
    for (TrackElements& r : working) r.elements.clear();
    const int32_t B = std::max(hoveredTrack, far), T = std::min(hoveredTrack, far);
    // copyCount counts the rows crossed between the block and the target, excluding the target
    // itself. Example: block on tracks 2–4 and target 7 below give 7 - 4 - 1 = 2 copies, at
    // offsets 1 and 2.
    if (overshoot > 0) copyCount = std::max(0, targetTrack - B - 1);
    if (overshoot < 0) copyCount = std::max(0, T - targetTrack - 1);
    // Offset 0 puts the originals back in place, since they were removed from their tracks; then
    // each copy goes k rows toward the pointer.
    copyAt(0, shift);
    for (int32_t k = 1; k <= copyCount; ++k) copyAt(overshoot > 0 ? k : -k, shift);
    // Without stagger, the span's two ends are offered to the snapping listeners.
    if (!staggered) {
        const TimeSpan span = getTracksTimeSpan(originals);
        snapTimesListeners.raise(std::vector<int32_t>{span.start, span.end});
    }
}

int32_t ElementVerticalResizing::staggerShift(int32_t offset) const {
    if (!staggered || offset == 0) return 0;
    const int32_t far = farTrack >= 0 ? farTrack : hoveredTrack;
    // m is the target's row distance from the nearer end of the block. The copy at offset k moves
    // by k/(m-1) of the time offset, so the outermost copy gets all of it. Example: block 2–4,
    // target 7 and a 600 ms offset give m = 3, and copies 1 and 2 move by 300 and 600 ms.
    const int32_t m = std::min(std::abs(targetTrack - far), std::abs(targetTrack - hoveredTrack));
    if (m <= 1) return 0;
    // Widening to 64 bits before the multiply keeps the product from overflowing int32.
    return static_cast<int32_t>(int64_t(std::abs(offset)) * timeOffset() / (m - 1));
}

void ElementVerticalResizing::copyAt(int32_t offset, bool slice) {
    const int32_t n = static_cast<int32_t>(originals.size());
    for (int32_t j = 0; j < n; ++j) {
        const int32_t d = j + offset;
        // Copies that would land outside the real tracks are dropped, so virtual rows beyond the
        // edges only widen the count.
        if (d < 0 || d >= n) continue;
        const TrackElements& source = originals[static_cast<size_t>(j)];
        TrackElements& destination = working[static_cast<size_t>(d)];
        for (const ElementPtr& e : source.elements) {
            ElementPtr copy = e->clone();
            // Images are sliced only when slice is set.
            if (slice && dynamic_cast<ImgElement*>(copy.get())) sliceImage(*copy, j, d);
            copy->moveTo(copy->startTime + staggerShift(offset));
            // The copy is adapted from its source track's device type to its destination's before
            // it is inserted under the destination's type.
            copy->onDeviceTypeChanged(source.track->getDeviceType(), destination.track->getDeviceType());
            insertElementIntoTrack(copy, destination.elements, destination.track->getDeviceType());
        }
    }
}

void ElementVerticalResizing::sliceImage(AbstractElement& element, int32_t source,
                                         int32_t destination) const {
    auto& image = static_cast<ImgElement&>(element);
    const int32_t n = static_cast<int32_t>(originals.size());
    // The slices cover the source and the copyCount rows toward the pointer, clamped to the real
    // tracks.
    const int32_t first = std::max(0, overshoot > 0 ? source : source - copyCount);
    const int32_t last = std::min(n - 1, overshoot > 0 ? source + copyCount : source);
    double before = 0, after = 0, length = 0, leds = 0, ownLength = 0, ownLeds = 0;
    for (int32_t i = first; i <= last; ++i) {
        const DeviceType& type = originals[static_cast<size_t>(i)].track->getDeviceType();
        // A track's physical length is its resolution over its LED density, or 0 when the density
        // is not positive. before and after sum the lengths of the covered tracks with lower and
        // higher index than the destination.
        const double l = type.ledDensity > 0 ? double(type.resolution) / type.ledDensity : 0;
        leds += type.resolution;
        if (i < destination) before += l;
        if (i > destination) after += l;
        if (i == destination) ownLength = l, ownLeds = type.resolution;
        length += l;
    }
    // A destination with no length or no LEDs keeps the image unchanged.
    if (ownLength <= 0 || ownLeds <= 0) return;
    const double total = ownLength + before + after;
    ImgAdjustments adjustments = image.getAdjustments();
    // The current offsets, taken as fractions of the whole covered length, become cuts. The new
    // offsets are negative fractions of the destination's own length, so the picture reaches past
    // it over the other tracks. Example: own 1, before 2, after 0 and no offsets give top -2 and
    // bottom 0.
    const double topCut = std::floor(adjustments.adjOffsetTop * total);
    const double bottomCut = std::floor(adjustments.adjOffsetBottom * total);
    adjustments.adjOffsetTop = static_cast<float>(std::min(1.0, -(before - topCut) / ownLength));
    adjustments.adjOffsetBottom = static_cast<float>(std::min(1.0, -(after - bottomCut) / ownLength));
    image.setAdjustments(adjustments);
    // Unless sizing is locked, the scale grows by the covered LED total over the destination's
    // LEDs.
    if (!image.isLockSizing()) image.scale *= leds / ownLeds;
    (void)length;
}

void ElementVerticalResizing::mouseUp(kit::MouseEvent& event) {
    if (!active) return;
    // Copies are made non-active before insertion, so updateActiveElement chooses the active
    // element afresh.
    for (TrackElements& r : working)
        for (const ElementPtr& e : r.elements) e->active = false;
    for (TrackElements& r : working) r.track->insertElements(r.elements);
    trackList->updateActiveElement();
    trackList->selectGroupsOfSelection();
    trackList->markDirty();
    trackList->setModified(true);
    // reset empties originals and working, so it must follow the insertion.
    reset();
    setActive(false);
    globCursorId = -1;
    event.setHandled();
}

void ElementVerticalResizing::mouseDoubleClick(kit::MouseEvent& event) {
    // Works from a hovered edge alone, with no press or drag.
    if (event.handled() || edgeMode == 0 || !trackList) return;
    takeSelection();
    const int32_t n = static_cast<int32_t>(originals.size());
    // depth starts at the track count. It shrinks to the number of free rows before the first
    // track in the edge's direction whose elements overlap in time any selected element of a
    // track. Example: selection on track 1, bottom edge, first overlap on track 4 gives depth 4 -
    // 1 - 1 = 2.
    int32_t depth = n;
    const auto overlaps = [](const ElementPtr& a, const ElementPtr& b) {
        // Touching ends do not count; the shared stretch must be longer than zero.
        return std::min(a->endTime, b->endTime) > std::max(a->startTime, b->startTime);
    };
    for (int32_t j = 0; j < n; ++j) {
        const ElementVector& selected = originals[static_cast<size_t>(j)].elements;
        if (selected.empty()) continue;
        const int32_t step = edgeMode == BOTTOM_EDGE ? 1 : -1;
        for (int32_t t = j + step; t >= 0 && t < n; t += step) {
            const ElementVector& others = originals[static_cast<size_t>(t)].track->getElements();
            const bool blocked = std::any_of(selected.begin(), selected.end(), [&](const ElementPtr& s) {
                return std::any_of(others.begin(), others.end(),
                                   [&](const ElementPtr& o) { return overlaps(s, o); });
            });
            // With no blocker, depth stays n, and copyAt drops any copies past the last track.
            if (blocked) depth = std::min(depth, std::abs(t - j) - 1);
        }
    }
    for (TrackElements& r : working) r.elements.clear();
    // No slicing here: the fill has no pointer row to spread a picture over.
    copyAt(0, false);
    // Cleared after the offset-0 copies were made and before the further ones, so the later copies
    // are cloned from non-active elements.
    for (TrackElements& r : originals)
        for (const ElementPtr& e : r.elements) e->active = false;
    for (int32_t k = 1; k <= depth; ++k) copyAt(edgeMode == BOTTOM_EDGE ? k : -k, false);
    for (TrackElements& r : working) r.track->insertElements(r.elements);
    // The active element is recomputed only if none remains.
    if (!trackList->getActiveElement()) trackList->updateActiveElement();
    trackList->selectGroupsOfSelection();
    trackList->setModified(true);
    trackList->markDirty();
    reset();
    event.setHandled();
}

bool ElementVerticalResizing::cancel() {
    if (!active) return false;
    // The lifted selection goes back into its own tracks unchanged, and working is discarded;
    // without a running stretch this returns false.
    for (TrackElements& r : originals) r.track->insertElements(r.elements);
    trackList->markDirty();
    reset();
    setActive(false);
    globCursorId = -1;
    return true;
}

void ElementVerticalResizing::reset() {
    hovered = staggered = false;
    hoveredElement.reset();
    targetTrack = farTrack = -1;
    pressTime = -1;
    overshoot = 0;
    copyCount = 0;
    selectionStart = activeDuration = -1;
    originals.clear();
    working.clear();
    if (trackList) trackList->markDirty();
    // An empty list clears the snapping targets offered during the drag.
    snapTimesListeners.raise(std::vector<int32_t>{});
}

// ---------------------------------------------------------------- keys and frames

void ElementVerticalResizing::keyDown(kit::KeyEvent& event) {
    TrackEventManager::keyDown(event);
    // A key press also runs the Shift check, so the preview follows Shift on both press and
    // release.
    keyUp(event);
}

void ElementVerticalResizing::keyUp(kit::KeyEvent& event) {
    // Only a change of Shift during a stretch rebuilds the preview, at the last pointer position.
    if (event.handled() || !active || event.shift() == shift) return;
    shift = event.shift();
    applyDrag(pointerPosition);
    trackList->markDirty();
}

void ElementVerticalResizing::update() {
    startLineColor.update();
    endLineColor.update();
}

// ---------------------------------------------------------------- drawing

void ElementVerticalResizing::draw() {
    if (!active || !trackList) return;
    const kit::Rect* viewport = trackList->getViewport();
    const kit::Rect* area = trackList->getArea();
    if (!viewport || !area) return;
    const TimeSpan span = getTracksTimeSpan(originals);
    const int32_t d = timeOffset();
    // Each span line sits at its end of the span and moves by the time offset only when staggered
    // and only on the side the pointer went; adding area->x1 turns timeline pixels into screen x.
    const float startX = utils::msToPx(span.start + (staggered && d < 0 ? d : 0), globZoom) + area->x1;
    const float endX = utils::msToPx(span.end + (staggered && d > 0 ? d : 0), globZoom) + area->x1;
    const float bottom = viewport->y2 + LINE_OVERHANG;
    Draw::fillRect({startX, viewport->y1, startX + 1, bottom}, startLineColor.current);
    Draw::fillRect({endX, viewport->y1, endX + 1, bottom}, endLineColor.current);
}

void ElementVerticalResizing::drawPreview() {
    const int32_t n = static_cast<int32_t>(originals.size());
    const int32_t far = farTrack >= 0 ? farTrack : hoveredTrack;
    const int32_t B = std::max(hoveredTrack, far), T = std::min(hoveredTrack, far);
    // c is how many rows the block shifts to reach the target from its nearer end, and 0 inside
    // the band. Example: block 2–4 with target 7 below gives c = 3, so rows 2–4 are drawn into
    // tracks 5–7.
    const int32_t c = overshoot > 0 ? targetTrack - B : overshoot < 0 ? targetTrack - T : 0;
    const float shiftPx = staggered ? utils::msToPx(timeOffset(), globZoom) : 0;
    for (int32_t j = 0; j < n; ++j) {
        if (j + c < 0 || j + c >= n) continue;
        const TrackElements& r = originals[static_cast<size_t>(j)];
        const kit::Rect& into = originals[static_cast<size_t>(j + c)].track->getRect();
        for (const ElementPtr& e : r.elements) {
            kit::Rect rect = e->getRect(r.track->getRect(), r.track->getOriginX());
            rect.x1 += shiftPx;
            rect.x2 += shiftPx;
            // Each original is stretched toward the pointer by the overshoot and clipped to the
            // row it maps to, so only the part reaching into that row shows.
            if (overshoot > 0) rect.y2 += overshoot;
            if (overshoot < 0) rect.y1 += overshoot;
            rect.y1 = std::max(rect.y1, into.y1);
            rect.y2 = std::min(rect.y2, into.y2);
            if (rect.y1 < rect.y2) Draw::fillRect(rect, DIM_WHITE);
        }
    }
    // Flushed before the working copies draw, so the copies land on top of the translucent
    // preview.
    Draw::flush();
    for (const TrackElements& r : working) {
        for (const ElementPtr& e : r.elements) {
            e->draw(r.track->getRect(), r.track->getOriginX(), r.track->getDeviceType(), 1.0f);
            Draw::strokeRectInside(e->getRect(r.track->getRect(), r.track->getOriginX()), WHITE, 1);
        }
    }
    DrawRealtime::flush();
    Draw::flush();
}

}  // namespace bw
