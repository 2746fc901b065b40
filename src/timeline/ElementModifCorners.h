#pragma once
// The editing tool that grows a new element out of a corner of an existing one. The top-left and
// top-right corners (7 x 7 px) of solid, dots and pulse elements, and of gradient and flash elements
// while Shift is up, are hot once the element is at least about 20 px wide: hovering one shows a
// pointer announcing what a press makes, and a press makes it from the colours that meet at the
// corner (a gradient from a solid's colour to its neighbour's, a solid in a gradient's end colour,
// a flash with Shift) and hands it to element placement, which anchors it at the corner's time and
// stretches it with the pointer until the release.
//
// Placement lives in its own tool; the track area connects it with setPlacement. Until it does,
// corners still show their pointers but a press is left to the other tools.
//
// Made and owned by the track area. Main thread only.

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/AbstractElement.h"
#include "timeline/TrackEventManager.h"

#include <functional>
#include <memory>
#include <vector>

namespace bw {

class Track;

class ElementModifCorners : public TrackEventManager {
public:
    static constexpr float CORNER_SIZE = 7;  // px
    static constexpr float MIN_WIDTH = 20;   // px at the current zoom
    static constexpr int CORNER_START = 0;
    static constexpr int CORNER_END = 1;

    // Hands a new element and the track it grows in to placement.
    using StartPlacement =
        std::function<void(std::shared_ptr<AbstractElement>, std::vector<std::shared_ptr<Track>>)>;

    explicit ElementModifCorners(std::shared_ptr<TrackList> trackList);
    ~ElementModifCorners() override;

    // The placement tool (asked whether it is active and told to cancel) and how to start it.
    void setPlacement(std::shared_ptr<TrackEventManager> placement, StartPlacement start);

    void setActive(bool value) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseMove(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    bool cancel() override;

    // What a press makes for an element kind, Shift, a corner and the colours left and right of it;
    // empty for kinds without hot corners.
    static std::shared_ptr<AbstractElement> createCornerElement(ElementType kind, bool shift, int corner,
                                                                const kit::Color& left,
                                                                const kit::Color& right);
    // The pointer image announcing it (-1: the system arrow).
    static int pointerFor(ElementType kind, bool shift);

    const std::shared_ptr<AbstractElement>& getHoveredElement() const {
        return BW_ON_MAIN_THREAD(hoveredElement);
    }
    int getCorner() const { return BW_ON_MAIN_THREAD(corner); }
    int32_t getCornerTime() const { return BW_ON_MAIN_THREAD(cornerTime); }
    const kit::Color& getLeftColor() const { return BW_ON_MAIN_THREAD(leftColor); }
    const kit::Color& getRightColor() const { return BW_ON_MAIN_THREAD(rightColor); }

private:
    bool findCorner(kit::vec2 p, bool shift);
    // Which corner of the element lies under the point: CORNER_START, CORNER_END or -1.
    int hotCorner(const AbstractElement& element, const Track& track, kit::vec2 p, bool shift) const;
    void setCorner(int which, const AbstractElement& element, const Track& track);

    std::shared_ptr<TrackEventManager> placement;
    StartPlacement startPlacement;
    std::shared_ptr<AbstractElement> hoveredElement;
    std::shared_ptr<Track> hoveredTrack;
    int corner = CORNER_START;
    int32_t cornerTime = 0;
    kit::Color leftColor;
    kit::Color rightColor;
};

}  // namespace bw
