/*
 * Snaps by testing candidate times against the edge at mouse time plus an offset r and, on
 * success, rewriting the program-wide mouse time so that edge lands exactly on the candidate. snap
 * chooses which edge to test from the watched tools in fixed priority (moved block, edge client,
 * point tools, then an idle pointer) and finally raises the snapped times, empty when nothing
 * snapped, to the ruler's listeners.
 */
#include "timeline/SnappingManager.h"

#include "core/EventLists.h"
#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/TrackList.h"
#include "timeline/ElementMouseMoving.h"
#include "timeline/TimeRuler.h"
#include "utils/Utils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace bw {

namespace {

// The edge under test: mouse time + r, held within int (r may be far off for an empty block).
int32_t edgeTime(int32_t r) {
    // Computed in 64 bits and clamped, so a mouse time of INT32_MAX with r = 10 gives INT32_MAX
    // instead of wrapping.
    const int64_t t = static_cast<int64_t>(globMouseTime) + r;
    return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

double pixelDistance(int32_t a, int32_t b) {
    // Measured in screen pixels at the current zoom, so the snap range in milliseconds changes
    // with the zoom.
    return std::fabs(static_cast<double>(utils::msToPx(a, globZoom)) - utils::msToPx(b, globZoom));
}

}  // namespace

SnappingManager::SnappingManager(std::shared_ptr<TrackList> list, std::shared_ptr<ElementMouseMoving> moving,
                                 const TimeRuler* rulerIn)
    : TrackEventManager(std::move(list)), mouseMoving(std::move(moving)), ruler(rulerIn) {
    BW_ASSERT_MAIN_THREAD();
}

void SnappingManager::addPointTool(std::shared_ptr<TrackEventManager> tool) {
    BW_ASSERT_MAIN_THREAD();
    if (tool) pointTools.push_back(std::move(tool));
}

void SnappingManager::setEdgeClient(std::shared_ptr<EdgeClient> client) {
    BW_ASSERT_MAIN_THREAD();
    edgeClient = std::move(client);
}

void SnappingManager::mouseMove(kit::MouseEvent&) {
    BW_ASSERT_MAIN_THREAD();
    snap();
}

void SnappingManager::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // A drag that an earlier tool already handled is not snapped; a plain move always is.
    if (!event.handled()) snap();
}

// ----------------------------------------------------------------------------------------- tests

bool SnappingManager::snapTo(int32_t point, int32_t r) {
    BW_ASSERT_MAIN_THREAD();
    // Example: mouse time 1000 and r = 200 put the edge at 1200; a point at 1210 within 6 px moves
    // the mouse time to 1010, so the edge sits at 1210.
    if (pixelDistance(point, edgeTime(r)) > SNAP_DISTANCE_PX) return false;
    globMouseTime =
        static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(point) - r, INT32_MIN, INT32_MAX));
    return true;
}

int32_t SnappingManager::findNearestSnapPoint(const std::vector<int32_t>& points, int32_t r) const {
    BW_ASSERT_MAIN_THREAD();
    const int32_t at = edgeTime(r);
    int32_t nearest = INT32_MIN;
    int64_t best = INT64_MAX;
    for (int32_t p : points) {
        // The cast truncates to whole pixels, so distances of 2.7 and 2.2 tie at 2 and the strict
        // comparison keeps the earlier point; the cap keeps the cast in range.
        const auto d = static_cast<int64_t>(std::min(pixelDistance(p, at), 1e15));
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    return nearest;
}

std::vector<int32_t> SnappingManager::getElementPoints() const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<int32_t> points;
    if (trackList) {
        for (const AbstractElement* e : trackList->getVisibleElements()) {
            points.push_back(e->startTime);
            points.push_back(e->endTime);
        }
    }
    if (mouseMoving) {
        const std::vector<int32_t> copies = mouseMoving->getCopySnapTimes();
        points.insert(points.end(), copies.begin(), copies.end());
    }
    return points;
}

bool SnappingManager::snapToMarks(int32_t r) {
    BW_ASSERT_MAIN_THREAD();
    // Time 0 is tried whatever the flags say, and only after the enabled marks.
    return (globSnapPlayhead && snapTo(globPlayhead, r)) || (globSnapShowStart && snapTo(globShowStart, r)) ||
           (globSnapShowEnd && snapTo(globShowEnd, r)) || snapTo(0, r);
}

bool SnappingManager::snapToMarkers(int32_t r) {
    BW_ASSERT_MAIN_THREAD();
    if (!globMarkersVisible) return false;
    std::vector<int32_t> times;
    for (const Marker& m : globMarkers) {
        if (m.snappable) times.push_back(m.time);
    }
    // Only the nearest marker is tried, so when it lies beyond the distance no marker snaps.
    return !times.empty() && snapTo(findNearestSnapPoint(times, r), r);
}

bool SnappingManager::snapToElements(int32_t r) {
    BW_ASSERT_MAIN_THREAD();
    const std::vector<int32_t> points = getElementPoints();
    return !points.empty() && snapTo(findNearestSnapPoint(points, r), r);
}

bool SnappingManager::snapPoint(int32_t r) {
    BW_ASSERT_MAIN_THREAD();
    return snapToMarks(r) || snapToMarkers(r) || snapToElements(r);
}

bool SnappingManager::isOnSnapPoint(int32_t r) const {
    BW_ASSERT_MAIN_THREAD();
    std::vector<int32_t> points = getElementPoints();
    for (const Marker& m : globMarkers) {
        if (m.snappable) points.push_back(m.time);
    }
    points.push_back(globShowStart);
    points.push_back(globShowEnd);
    points.push_back(0);
    // Unlike snapPoint, this list includes the show bounds regardless of their flags and leaves
    // out the playhead.
    return findNearestSnapPoint(points, r) == edgeTime(r);
}

std::pair<bool, bool> SnappingManager::snapBlockEdges(int32_t s, int32_t e) {
    BW_ASSERT_MAIN_THREAD();
    // The marks first for both edges, then the markers, then the elements: a near mark wins over a
    // nearer element edge.
    if (snapToMarks(s)) return {true, false};
    // Once one edge snaps the mouse time has moved, so the other edge is not tried; snap only
    // checks afterwards whether it landed exactly on a point.
    if (snapToMarks(e)) return {false, true};
    if (snapToMarkers(s)) return {true, false};
    if (snapToMarkers(e)) return {false, true};
    if (snapToElements(s)) return {true, false};
    if (snapToElements(e)) return {false, true};
    return {false, false};
}

bool SnappingManager::snapToShowBounds() {
    BW_ASSERT_MAIN_THREAD();
    return (globSnapShowStart && snapTo(globShowStart, 0)) || (globSnapShowEnd && snapTo(globShowEnd, 0)) ||
           snapTo(0, 0);
}

bool SnappingManager::anyPointToolActive() const {
    BW_ASSERT_MAIN_THREAD();
    // A drag on the time ruler counts as an active point tool.
    if (ruler && ruler->isDragging()) return true;
    return std::any_of(pointTools.begin(), pointTools.end(), [](const auto& t) { return t->isActive(); });
}

// ------------------------------------------------------------------------------------------ snap

void SnappingManager::snap() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<int32_t> times;
    if (mouseMoving && mouseMoving->isActive()) {
        const int32_t s = mouseMoving->getStartOffset();
        const int32_t e = mouseMoving->getEndOffset();
        auto [start, end] = snapBlockEdges(s, e);
        if (start)
            end = isOnSnapPoint(e);
        else if (end)
            start = isOnSnapPoint(s);
        mouseMoving->setSnapIndicators(start, end);
        if (start) times.push_back(edgeTime(s));
        if (end) times.push_back(edgeTime(e));
    } else if (edgeClient && edgeClient->isEdgeDragging()) {
        // The offset r is the edge's distance from the mouse time, so the edge itself is tested;
        // the edge time is read again afterwards because it follows the moved mouse time.
        const bool snapped = snapPoint(edgeClient->getSnapEdgeTime() - globMouseTime);
        edgeClient->setSnapped(snapped);
        if (snapped) times.push_back(edgeClient->getSnapEdgeTime());
    } else if (anyPointToolActive()) {
        // Point tools drag the mouse time itself, so r is 0.
        if (snapPoint(0)) {
            rulerColorListeners.raise(SNAPPED_COLOR);
            times.push_back(globMouseTime);
        } else {
            rulerColorListeners.raise(PLAIN_COLOR);
        }
    } else {
        // A pointer resting near a mark reports exactly its time, so the ruler can grab it.
        snapToShowBounds();
        rulerColorListeners.raise(PLAIN_COLOR);
    }
    // Raised on every pass, with an empty list when nothing snapped.
    snapTimesListeners.raise(times);
}

}  // namespace bw
