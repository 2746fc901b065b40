#pragma once
// The editing tool that makes edited times stick to nearby meaningful times: the playhead, the show
// start and end marks, time 0, the snappable markers and the edges of the elements on screen. It
// runs before the element tools on every mouse move and drag and snaps by moving the program-wide
// mouse time, which those tools read afterwards; it tells the time ruler which times to highlight
// and in which colour. A point snaps when it lies within 6 screen pixels; of several, the nearest
// (whole pixels) wins, and of equally near ones the first in the order of kinds and of the list.
//
// It watches the tools whose drags it snaps: the mouse-moving tool (both edges of the moved block),
// tools whose dragged time is the mouse time itself (resizing, placement, library drop: register
// them with addPointTool) and a tool that stretches an edge of its own (vertical resizing: register
// it with setEdgeClient). Snapping is always on. It keeps no state between events.
//
// Owned by the track area; main thread only.

#include "timeline/TrackEventManager.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace bw {

class ElementMouseMoving;
class TimeRuler;

class SnappingManager : public TrackEventManager {
public:
    static constexpr float SNAP_DISTANCE_PX = 6;
    // Ruler highlight colours: a snapped point, and the plain pointer line.
    static inline const kit::ColorA SNAPPED_COLOR{1, 0, 0.8f, 0.5f};
    static inline const kit::ColorA PLAIN_COLOR{1, 1, 1, 0.3f};

    // What a tool that drags an edge of its own offers to snapping: the edge's time (derived from
    // the mouse time, so it follows a snap at once) and where to report whether it snapped.
    class EdgeClient {
    public:
        virtual ~EdgeClient() = default;
        // True while the edge is being dragged.
        virtual bool isEdgeDragging() const = 0;
        virtual int32_t getSnapEdgeTime() const = 0;
        virtual void setSnapped(bool snapped) = 0;
    };

    // mouseMoving may be null; ruler (may be null) must outlive the manager.
    SnappingManager(std::shared_ptr<TrackList> trackList, std::shared_ptr<ElementMouseMoving> mouseMoving,
                    const TimeRuler* ruler);

    // While the tool is active, its dragged time, the mouse time itself, snaps.
    void addPointTool(std::shared_ptr<TrackEventManager> tool);
    void setEdgeClient(std::shared_ptr<EdgeClient> client);

    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;

    // One snapping pass over the state of the watched tools.
    void snap();

    // ---------------------------------------------------------------- the tests, offset r in ms
    // The edge at mouse time + r onto p when within the distance: the mouse time moves, true.
    bool snapTo(int32_t point, int32_t r);
    // The point nearest to mouse time + r in whole pixels, the first on a tie; INT32_MIN when empty.
    int32_t findNearestSnapPoint(const std::vector<int32_t>& points, int32_t r) const;
    // Playhead, show start, show end, 0, markers, elements: the first kind that snaps wins.
    bool snapPoint(int32_t r);
    // Whether mouse time + r lies exactly on a snap point (markers count even while hidden).
    bool isOnSnapPoint(int32_t r) const;
    // The element edges on screen, starts before ends per element, then the copy points.
    std::vector<int32_t> getElementPoints() const;

private:
    bool snapToMarks(int32_t r);
    bool snapToMarkers(int32_t r);
    bool snapToElements(int32_t r);
    // Which of the moved block's edges snapped: {start, end}.
    std::pair<bool, bool> snapBlockEdges(int32_t s, int32_t e);
    bool snapToShowBounds();
    bool anyPointToolActive() const;

    std::shared_ptr<ElementMouseMoving> mouseMoving;
    const TimeRuler* ruler;
    std::vector<std::shared_ptr<TrackEventManager>> pointTools;
    std::shared_ptr<EdgeClient> edgeClient;
};

}  // namespace bw
