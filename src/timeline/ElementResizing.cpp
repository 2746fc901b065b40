/*
 * Runs the edge-drag resize tool. mouseMove finds an element edge near the pointer and writes its
 * exact time into globMouseTime. mouseDown copies that time to pressTime, and computeEdgeMode
 * picks end, start or boundary mode, selecting the edge's element when no selected edge lies
 * there. The first drag calls prepareResizing, which takes the affected elements out of every
 * track into resizedTracks as runs of touching elements. Every later drag or Shift change calls
 * applyResize, which recomputes all times from the stored originals. mouseUp commits by
 * reinserting the elements, cancel restores and reinserts them, and a double click does prepare,
 * extend and commit in one step. The hovered flag also means "not yet prepared": prepareResizing
 * clears it and reset sets it.
 */
#include "timeline/ElementResizing.h"

#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "model/Track.h"
#include "model/TrackList.h"
#include "ui/Draw.h"
#include "ui/DrawRealtime.h"
#include "utils/ExtendedMouseEvent.h"
#include "utils/Utils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace bw {

namespace {

// Shrinks an element to zero length at one time; used where a resize passes over an element
// completely.
void collapse(AbstractElement& e, int32_t at) {
    e.startTime = at;
    e.endTime = at;
}

}  // namespace

ElementResizing::ElementResizing(std::shared_ptr<TrackList> list) : EditingElementsManager(std::move(list)) {
    BW_ASSERT_MAIN_THREAD();
}

std::vector<std::shared_ptr<AbstractElement>> ElementResizing::getEditedElements() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<AbstractElement>> edited;
    for (const ResizedTrack& t : resizedTracks) {
        for (const ResizeRun& run : t.runs) {
            // These are the held elements themselves, so a caller sees the times the drag is
            // currently giving them.
            for (const ResizeEntry& entry : run.entries) edited.push_back(entry.element);
        }
    }
    return edited;
}

std::vector<TrackElements> ElementResizing::getHeldElements() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<TrackElements> held;
    for (const ResizedTrack& t : resizedTracks) {
        ElementVector copies;
        for (const ResizeRun& run : t.runs) {
            // Clones the snapshots taken by prepareResizing rather than the live elements, so the
            // result holds the times the track had. Tracks that gave up nothing are left out.
            for (const ResizeEntry& entry : run.entries) copies.push_back(entry.original->clone());
        }
        if (!copies.empty()) held.push_back({t.track, std::move(copies)});
    }
    return held;
}

// ---------------------------------------------------------------------------------------- hover

void ElementResizing::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    const kit::vec2 p = utils::getMousePos(event);
    const kit::Rect* viewport = trackList ? trackList->getViewport() : nullptr;
    const auto leave = [this] {
        // The cursor is cleared only when this tool had set it, so leaving does not reset a cursor
        // chosen elsewhere.
        if (hovered) globCursorId = -1;
        hovered = false;
    };
    if (event.handled() || !viewport || !viewport->contains(p)) {
        leave();
        return;
    }
    const kit::Rect* area = trackList->getArea();
    // The pointer's x relative to the track area, truncated to whole pixels, is compared with the
    // elements' pixel positions.
    const auto x = static_cast<float>(static_cast<int32_t>(p.x - (area ? area->x1 : 0.0f)));
    // The minimum on-screen width converted to milliseconds at the current zoom; shorter elements
    // offer no edges.
    const int32_t minDuration = utils::pxToMs(MIN_ELEMENT_PX, globZoom);
    const auto near = [x](int32_t t) { return std::fabs(utils::msToPx(t, globZoom) - x) < EDGE_DISTANCE_PX; };
    const auto distance = [](int64_t a, int64_t b) { return std::llabs(a - b); };
    // Tracks of a group whose header handle is under the pointer are skipped.
    const TrackList::GroupPtr overHeader = trackList->getGroupAtHandle(p);
    for (const TrackList::GroupPtr& group : trackList->getGroups()) {
        if (group == overHeader) continue;
        for (const auto& track : group->getTracks()) {
            const kit::Rect& r = track->getRect();
            // The track rectangle is widened by 6 px on each side and narrowed by 3 px at top and
            // bottom, so edges at the very ends still count but the borders between tracks do not.
            if (p.x < r.x1 - 6 || p.x > r.x2 + 6 || p.y < r.y1 + 3 || p.y > r.y2 - 3) continue;
            bool found = false;
            int32_t candidate = 0;
            const auto consider = [&](int32_t t) {
                if (!near(t)) return;
                if (!found || distance(t, globMouseTime) < distance(t, candidate)) candidate = t;
                found = true;
            };
            for (const auto& e : track->getElements()) {
                if (e->getDuration() < minDuration) continue;
                consider(e->startTime);
                consider(e->endTime);
            }
            // Only the first track, in group order, that has an edge near the pointer is used.
            if (!found) continue;
            hoveredTrack = track;
            globMouseTime = candidate;  // a press reads it as the press time
            globCursorId = CURSOR_RESIZE;
            hovered = true;
            event.setHandled(true);
            return;
        }
    }
    leave();
}

// ---------------------------------------------------------------------------------------- press

void ElementResizing::computeEdgeMode() {
    BW_ASSERT_MAIN_THREAD();
    // First pass counts the selected elements on the hovered track with an edge at the press time.
    // For example, a selected A ending at 1000 and a selected B starting at 1000 give two, so
    // MODE_BOUNDARY. A alone gives MODE_END. A selected zero-length element at 1000 also counts
    // twice.
    edgeMode = MODE_NONE;
    if (!hoveredTrack) return;
    int32_t counts = 0;
    int32_t mode = MODE_NONE;
    for (const auto& e : hoveredTrack->getElements()) {
        if (!e->selected) continue;
        if (e->endTime == pressTime) {
            ++counts;
            mode = MODE_END;
        }
        if (e->startTime == pressTime) {
            ++counts;
            mode = MODE_START;
        }
    }
    if (counts > 0) {
        edgeMode = counts >= 2 ? MODE_BOUNDARY : mode;
        return;
    }
    // No selected edge there: the element whose edge it is becomes the selection.
    trackList->deselectAllElements();
    // An element that ends at the press time is always selected. One that starts there is selected
    // only when no element before it in the list was taken. The mode still becomes MODE_BOUNDARY
    // with two matches, and prepareResizing then takes the unselected neighbour through the
    // hovered-track rule.
    bool taken = false;
    for (const auto& e : hoveredTrack->getElements()) {
        if (e->endTime == pressTime) {
            trackList->selectElement(e);
            taken = true;
            ++counts;
            mode = MODE_END;
        } else if (e->startTime == pressTime) {
            if (!taken) trackList->selectElement(e);
            taken = true;
            ++counts;
            mode = MODE_START;
        }
    }
    edgeMode = counts >= 2 ? MODE_BOUNDARY : mode;
}

void ElementResizing::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A press needs a hovered edge from the last mouseMove. A press that finds no edge is still
    // consumed but activates nothing.
    if (event.handled() || !event.isLeft() || !hovered || !trackList) return;
    pressTime = globMouseTime;
    computeEdgeMode();
    if (edgeMode != MODE_NONE) {
        // The Shift state at the press picks proportional or plain resizing until a key event
        // changes it.
        shift = event.shift();
        setActive(true);
    }
    event.setHandled(true);
}

// ----------------------------------------------------------------------------------------- drag

void ElementResizing::prepareResizing() {
    BW_ASSERT_MAIN_THREAD();
    resizedTracks.clear();
    KIT_LOG_INFO("Prepare elements for resizing.");
    // Every track gets a ResizedTrack entry, even one with no taken elements, so resizedTracks
    // follows the track list order.
    for (const auto& track : trackList->getTracks()) {
        ResizedTrack resized{track, {}};
        const bool onHovered = track == hoveredTrack;
        const DeviceType& type = track->getDeviceType();
        size_t kept = 0;
        for (const auto& e : track->getElements()) {
            bool take = e->selected;
            // Selected elements are taken on every track. On the hovered track, unselected
            // elements whose edge sits at the press time for the current mode are taken too.
            if (onHovered && !take) {
                take = (edgeMode == MODE_END && e->endTime == pressTime) ||
                       (edgeMode == MODE_START && e->startTime == pressTime) ||
                       (edgeMode == MODE_BOUNDARY && (e->endTime == pressTime || e->startTime == pressTime));
            }
            if (!take) {
                ++kept;
                continue;
            }
            // A new run starts unless the element begins exactly where the previous run ends. For
            // example, taken 0–500, 500–900 and 1200–1500 give runs [0,900] and [1200,1500].
            if (resized.runs.empty() || e->startTime != resized.runs.back().end) {
                resized.runs.push_back({e->startTime, e->endTime, {}});
            } else {
                resized.runs.back().end = e->endTime;
            }
            resized.runs.back().entries.push_back(
                {e, e->startTime, e->endTime, -1.0, -1.0, e->getRepeats(type), e->clone()});
        }
        // Removal is called only when the track actually gave up elements.
        if (kept != track->getElements().size()) {
            // The track removes its selected elements only, and every unselected element stays, so
            // the taken ones are marked for the removal and get their own flag back afterwards.
            std::vector<std::pair<AbstractElement*, bool>> flags;
            for (const ResizeRun& run : resized.runs) {
                for (const ResizeEntry& entry : run.entries) {
                    flags.emplace_back(entry.element.get(), entry.element->selected);
                    entry.element->selected = true;
                }
            }
            track->deleteSelectedElements();
            for (auto& [e, wasSelected] : flags) e->selected = wasSelected;
        }
        resizedTracks.push_back(std::move(resized));
    }
    // The span runs from the earliest taken start to the latest taken end over all tracks. For an
    // end drag its end is the press time; for a start drag its start is the press time.
    int32_t a = INT32_MAX;
    int32_t b = INT32_MIN;
    for (const ResizedTrack& t : resizedTracks) {
        for (const ResizeRun& run : t.runs) {
            for (const ResizeEntry& entry : run.entries) {
                a = std::min(a, entry.startMs);
                b = std::max(b, entry.endMs);
            }
        }
    }
    if (edgeMode == MODE_END) b = pressTime;
    if (edgeMode == MODE_START) a = pressTime;
    spanStart = a;
    spanEnd = b;
    // For example, taken 1000–3000 and 4000–5000 with an end press at 5000 give the span 1000–5000
    // and length 4000. The first entry then gets fractions 0 and 0.5.
    const double length = static_cast<double>(b) - a;
    for (ResizedTrack& t : resizedTracks) {
        for (ResizeRun& run : t.runs) {
            for (ResizeEntry& entry : run.entries) {
                // A span without length maps everything to its start rather than dividing by zero.
                entry.relStart = length != 0 ? (entry.startMs - static_cast<double>(a)) / length : 0;
                entry.relEnd = length != 0 ? (entry.endMs - static_cast<double>(a)) / length : 0;
            }
        }
    }
    // Clearing hovered marks the preparation as done, so later drags of the same press do not take
    // elements again.
    hovered = false;
}

void ElementResizing::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active || event.handled()) return;
    dragTime = globMouseTime;
    // Only the first drag after a press prepares, because prepareResizing clears hovered.
    if (hovered) prepareResizing();
    applyResize();
    trackList->markDirty();
    event.setHandled(true);
}

void ElementResizing::resizeRun(ResizeRun& run, const Track& track, int32_t delta) const {
    BW_ASSERT_MAIN_THREAD();
    auto& entries = run.entries;
    if (entries.empty()) return;
    const int32_t s = run.start;
    const int32_t e = run.end;
    // Each run's own end moves by the drag delta, not to the drag time, so runs on other tracks
    // keep their offsets. The comparisons use the taken times, because applyResize restores them
    // before this call.
    if (edgeMode == MODE_END) {
        const int32_t n = e + delta;
        // Dragging right lengthens only the run's last element.
        if (dragTime > pressTime) {
            entries.back().element->endTime = n;
        } else if (n < s) {
            // Dragged past the run's start: the run flips to the left of it.
            for (ResizeEntry& entry : entries) collapse(*entry.element, n);
            // For example, run 1000–3000 with an end press dragged by −2500 gives n = 500. The
            // first element becomes 500–1000, and the others sit collapsed at 500.
            entries.front().element->startTime = n;
            entries.front().element->endTime = s;
        } else {
            // Shrinking inside the run: elements starting after the new end collapse onto it, and
            // the one containing it is cut there.
            for (ResizeEntry& entry : entries) {
                if (n < entry.startMs) {
                    collapse(*entry.element, n);
                } else if (n < entry.endMs) {
                    entry.element->endTime = n;
                }
            }
        }
    } else if (edgeMode == MODE_START) {
        const int32_t n = s + delta;
        // Mirror of the end mode: moving left, or not at all, moves only the first element's
        // start, and passing the run's end flips the run to the right of it.
        if (dragTime <= pressTime) {
            entries.front().element->startTime = n;
        } else if (n > e) {
            for (ResizeEntry& entry : entries) collapse(*entry.element, n);
            entries.back().element->startTime = e;
            entries.back().element->endTime = n;
        } else {
            for (ResizeEntry& entry : entries) {
                if (entry.endMs < n) {
                    collapse(*entry.element, n);
                } else if (entry.startMs < n) {
                    entry.element->startTime = n;
                }
            }
        }
    } else if (edgeMode == MODE_BOUNDARY && entries.size() > 1) {
        const DeviceType& type = track.getDeviceType();
        entries.front().element->setEndTime(entries.front().endMs + delta, type);
        for (size_t i = 1; i + 1 < entries.size(); ++i)
            entries[i].element->moveTo(entries[i].startMs + delta);
        entries.back().element->setStartTime(entries.back().startMs + delta, type);
    }
}

void ElementResizing::limitOverlaps(ResizedTrack& resized) const {
    BW_ASSERT_MAIN_THREAD();
    // Dragging right, runs are walked left to right, and no element may start before the furthest
    // end reached by earlier runs. For example, if run one now ends at 2500 and run two starts at
    // 2000, run two's element starts at 2500. Elements that end before that limit collapse onto
    // it.
    if (dragTime > pressTime) {
        int32_t limit = -1;
        for (ResizeRun& run : resized.runs) {
            int32_t largest = limit;
            for (ResizeEntry& entry : run.entries) {
                AbstractElement& el = *entry.element;
                if (el.endTime <= limit) {
                    collapse(el, limit);
                } else if (el.startTime < limit) {
                    el.startTime = limit;
                }
                largest = std::max(largest, el.endTime);
            }
            limit = largest;
        }
    } else {
        // Dragging left mirrors this from the right, bounding ends by the smallest start of later
        // runs.
        int32_t limit = INT32_MAX;
        for (auto run = resized.runs.rbegin(); run != resized.runs.rend(); ++run) {
            int32_t smallest = limit;
            for (ResizeEntry& entry : run->entries) {
                AbstractElement& el = *entry.element;
                if (el.startTime >= limit) {
                    collapse(el, limit);
                } else if (el.endTime > limit) {
                    el.endTime = limit;
                }
                smallest = std::min(smallest, el.startTime);
            }
            limit = smallest;
        }
    }
}

void ElementResizing::applyResize() {
    BW_ASSERT_MAIN_THREAD();
    // Every call recomputes from the taken times, so repeated drag events do not add up, and a
    // Shift toggle switches modes cleanly.
    const int32_t delta = dragTime - pressTime;
    for (ResizedTrack& resized : resizedTracks) {
        const DeviceType& type = resized.track->getDeviceType();
        for (ResizeRun& run : resized.runs) {
            for (ResizeEntry& entry : run.entries) {
                entry.element->startTime = entry.startMs;
                entry.element->endTime = entry.endMs;
            }
        }
        if (shift) {
            // Widened to 64 bits so adding delta to the span limits cannot overflow.
            const int64_t a = spanStart;
            const int64_t b = spanEnd;
            // A start drag moves the span's start; end and boundary drags move its end. For
            // example, span 1000–5000 with delta +2000 gives 1000–7000, and an entry at fractions
            // 0 to 0.5 becomes 1000–4000.
            const int64_t c = edgeMode == MODE_START ? a + delta : a;
            const int64_t end = edgeMode == MODE_START ? b : b + delta;
            const auto length = static_cast<double>(end - c);
            for (ResizeRun& run : resized.runs) {
                for (ResizeEntry& entry : run.entries) {
                    entry.element->startTime =
                        static_cast<int32_t>(length * entry.relStart + static_cast<double>(c));
                    entry.element->endTime =
                        static_cast<int32_t>(length * entry.relEnd + static_cast<double>(c));
                    entry.element->normalizeTimes();
                }
            }
        } else {
            for (ResizeRun& run : resized.runs) resizeRun(run, *resized.track, delta);
        }
        // Both the proportional and the plain resize are followed by the overlap limit between
        // runs of the same track.
        limitOverlaps(resized);
        for (ResizeRun& run : resized.runs) {
            for (ResizeEntry& entry : run.entries) {
                // A lock-sized pattern is rescaled to its old repeat count instead of repeating more.
                if (entry.element->lockSizing) entry.element->setRepeats(entry.repeats, type);
                entry.element->normalizeTimes();
            }
        }
    }
}

// ------------------------------------------------------------------------------- commit, cancel

void ElementResizing::commit() {
    BW_ASSERT_MAIN_THREAD();
    const auto edited = getEditedElements();
    for (const auto& e : edited) e->normalizeTimes();
    // All resized elements end up selected. If none is active, the first becomes active and the
    // listeners get its kind.
    for (const auto& e : edited) e->selected = true;
    const bool anyActive = std::any_of(edited.begin(), edited.end(), [](const auto& e) { return e->active; });
    if (!anyActive && !edited.empty()) {
        edited.front()->active = true;
        selectedKindListeners.raise(edited.front()->type);
    }
    const bool toTheRight = pressTime < dragTime;
    for (ResizedTrack& resized : resizedTracks) {
        Track::ElementVector order;
        for (const ResizeRun& run : resized.runs) {
            for (const ResizeEntry& entry : run.entries) order.push_back(entry.element);
        }
        // Later insertions win over earlier ones: the elements on the dragged side go last.
        if (toTheRight) std::reverse(order.begin(), order.end());
        resized.track->insertElements(order);
        trackList->markDirty();
    }
    // Reset empties resizedTracks, so the elements are no longer reported as held once they are
    // back in their tracks.
    reset();
    trackList->removeUnusedImages();
    snapTimesListeners.raise({});
}

void ElementResizing::reset() {
    BW_ASSERT_MAIN_THREAD();
    resizedTracks.clear();
    shift = false;
    // Setting hovered lets the first drag of the next press prepare again.
    hovered = true;
    edgeMode = MODE_NONE;
    pressTime = -1;
}

void ElementResizing::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A press released without a drag commits nothing, because nothing was taken; only the
    // selection made by computeEdgeMode remains.
    if (!active) return;
    commit();
    setActive(false);
    event.setHandled(true);
}

bool ElementResizing::cancel() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return false;
    for (ResizedTrack& resized : resizedTracks) {
        const DeviceType& type = resized.track->getDeviceType();
        for (ResizeRun& run : resized.runs) {
            for (ResizeEntry& entry : run.entries) {
                // The element is moved back to its taken start and then given its taken end before
                // reinsertion, one element at a time.
                entry.element->moveTo(entry.startMs);
                entry.element->setEndTime(entry.endMs, type);
                resized.track->insertElement(entry.element);
            }
        }
        trackList->markDirty();
    }
    reset();
    setActive(false);
    globCursorId = -1;
    // Returning true consumes the cancel whenever a resize was active.
    return true;
}

// ---------------------------------------------------------------------------------- double click

void ElementResizing::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled() || !event.isLeft() || !hovered || !trackList) return;
    pressTime = globMouseTime;
    // dragTime equals pressTime, so the commit treats the change as leftward in its insertion
    // order.
    dragTime = pressTime;
    computeEdgeMode();
    // Only end and start edges extend; a boundary press or no edge does nothing, and the tool is
    // never activated.
    if (edgeMode != MODE_END && edgeMode != MODE_START) return;
    prepareResizing();
    extendToNextStop();
    commit();
    reset();
    event.setHandled(true);
}

void ElementResizing::extendToNextStop() {
    BW_ASSERT_MAIN_THREAD();
    const bool endMode = edgeMode == MODE_END;
    // Edge times shared by every track that holds taken elements.
    std::set<int32_t> common;
    bool first = true;
    for (const ResizedTrack& resized : resizedTracks) {
        std::set<int32_t> edges;
        for (const ResizeRun& run : resized.runs) {
            for (const ResizeEntry& entry : run.entries) {
                edges.insert(entry.element->startTime);
                edges.insert(entry.element->endTime);
            }
        }
        // Tracks without taken elements do not narrow the common set.
        if (edges.empty()) continue;
        if (first) {
            common = std::move(edges);
            first = false;
        } else {
            std::set<int32_t> both;
            std::set_intersection(common.begin(), common.end(), edges.begin(), edges.end(),
                                  std::inserter(both, both.begin()));
            common = std::move(both);
        }
    }
    for (ResizedTrack& resized : resizedTracks) {
        std::vector<AbstractElement*> entries;
        for (ResizeRun& run : resized.runs) {
            for (ResizeEntry& entry : run.entries) entries.push_back(entry.element.get());
        }
        if (entries.empty()) continue;
        const auto draggedEdge = [endMode](const AbstractElement& e) {
            return endMode ? e.endTime : e.startTime;
        };
        const auto otherEdge = [endMode](const AbstractElement& e) {
            return endMode ? e.startTime : e.endTime;
        };
        std::vector<int32_t> stops;
        // Stops are the opposite edges of this track's taken elements, the markers, the opposite
        // edges of the elements left in the track, and the show start and end.
        for (AbstractElement* e : entries) stops.push_back(otherEdge(*e));
        for (const Marker& m : globMarkers) {
            const bool onOwnEdge = std::any_of(entries.begin(), entries.end(), [&](AbstractElement* e) {
                // A marker is dropped only when it lies on one of this track's dragged edges and
                // that time is an edge on every resizing track.
                return draggedEdge(*e) == m.time && common.count(m.time) > 0;
            });
            if (!onOwnEdge) stops.push_back(m.time);
        }
        for (const auto& e : resized.track->getElements()) stops.push_back(otherEdge(*e));
        stops.push_back(globShowStart);
        stops.push_back(globShowEnd);
        std::sort(stops.begin(), stops.end());
        const DeviceType& type = resized.track->getDeviceType();
        if (!endMode) {
            // For a start drag, both lists are reversed, so the same forward scan walks leftwards
            // from the latest start.
            std::reverse(stops.begin(), stops.end());
            std::reverse(entries.begin(), entries.end());
        }
        // The scan index is shared by all entries and only moves forward, so each entry searches
        // from where the previous one stopped.
        size_t scan = 0;
        for (AbstractElement* e : entries) {
            if (endMode) {
                while (scan < stops.size() && stops[scan] < e->endTime) ++scan;
                // With no stop beyond the edge, this entry and all later ones keep their times.
                if (scan >= stops.size()) break;
                // Only a stop strictly beyond the edge moves it, so an edge already on a stop
                // stays put. For example, an end at 3000 with stops 1000, 3000, 4000 stays at
                // 3000; if the 3000 marker was dropped as shared, it extends to 4000.
                if (stops[scan] > e->endTime) e->setEndTime(stops[scan], type);
            } else {
                while (scan < stops.size() && stops[scan] > e->startTime) ++scan;
                if (scan >= stops.size()) break;
                if (stops[scan] < e->startTime) e->setStartTime(stops[scan], type);
            }
        }
    }
}

// ------------------------------------------------------------------------------------------ keys

void ElementResizing::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // The base key handling runs first. While active, the new Shift state is applied at once by
    // recomputing the resize.
    TrackEventManager::keyDown(event);
    if (!active) return;
    shift = event.shift();
    applyResize();
    if (trackList) trackList->markDirty();
}

void ElementResizing::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    shift = event.shift();
    applyResize();
    if (trackList) trackList->markDirty();
}

// --------------------------------------------------------------------------------------- drawing

void ElementResizing::drawEditedElements() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    // Elements are drawn in the commit's insertion order, so the one that will win an overlap is
    // drawn last, on top.
    const bool toTheRight = pressTime < dragTime;
    for (const ResizedTrack& resized : resizedTracks) {
        std::vector<AbstractElement*> order;
        for (const ResizeRun& run : resized.runs) {
            for (const ResizeEntry& entry : run.entries) order.push_back(entry.element.get());
        }
        if (toTheRight) std::reverse(order.begin(), order.end());
        for (AbstractElement* e : order) {
            e->draw(resized.track->getRect(), resized.track->getOriginX(), resized.track->getDeviceType(),
                    1.0f);
        }
    }
    // Both element batches are flushed before the white outlines, so the outlines come after the
    // elements.
    DrawRealtime::flush();
    Draw::flush();
    for (const ResizedTrack& resized : resizedTracks) {
        for (const auto& run : resized.runs) {
            for (const ResizeEntry& entry : run.entries) {
                const kit::Rect r =
                    entry.element->getRect(resized.track->getRect(), resized.track->getOriginX());
                Draw::strokeRectInside(r, {1, 1, 1, 1}, 1);
            }
        }
    }
}

}  // namespace bw
