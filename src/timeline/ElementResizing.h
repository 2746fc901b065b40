#pragma once
// The editing tool that changes the start or the end of elements by dragging their edges. Hovering
// near an element edge shows the left-right pointer; a press picks the edge and a drag moves that
// edge of every run of touching selected elements, in every track, by the same time difference.
// With Shift the selection is stretched proportionally instead (Shift may be pressed or released
// during the drag). A double click extends the edge to the next stop: a neighbouring element, a
// marker, the show start or end. The release puts the elements back through the insertion rule,
// which trims or removes whatever they now overlap; Escape restores the times of the drag's start.
//
// While a drag is under way the resized elements are held here, outside their tracks; the track
// list reports them, as they were taken, to a save made meanwhile. The snapping manager may move the
// mouse time onto a snap point before this tool reads it.
//
// Owned by the track area; main thread only. Call registerWithTrackList once after construction.

#include "kit/ThreadCheck.h"
#include "model/AbstractElement.h"
#include "timeline/EditingElementsManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bw {

class Track;

struct ResizeEntry {
    std::shared_ptr<AbstractElement> element;
    int32_t startMs = 0;  // the element's times when it was taken
    int32_t endMs = 0;
    double relStart = -1.0;  // start and end as fractions of the stretched span
    double relEnd = -1.0;
    double repeats = 0;  // repeat count for the track's prop type when it was taken
    // A copy of the element as it was taken: the drag changes the element itself (its times, and the
    // pattern's scale when it is lock-sized), and a save meanwhile must write it as the track had it.
    std::shared_ptr<AbstractElement> original;
};

// A maximal sequence of taken elements of one track, each starting where the previous one ends.
struct ResizeRun {
    int32_t start = 0;
    int32_t end = 0;
    std::vector<ResizeEntry> entries;
};

struct ResizedTrack {
    std::shared_ptr<Track> track;
    std::vector<ResizeRun> runs;
};

class ElementResizing : public EditingElementsManager {
public:
    // Edge modes: which edge the press picked.
    static constexpr int32_t MODE_NONE = 0;
    static constexpr int32_t MODE_END = 1;
    static constexpr int32_t MODE_BOUNDARY = 2;  // one element ends and the next begins there
    static constexpr int32_t MODE_START = 3;
    // An edge is found within this distance of the pointer, px.
    static constexpr float EDGE_DISTANCE_PX = 6;
    // Elements narrower than this on screen show no edges, px.
    static constexpr float MIN_ELEMENT_PX = 20;
    static constexpr int32_t CURSOR_RESIZE = 0;

    explicit ElementResizing(std::shared_ptr<TrackList> trackList);

    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDoubleClick(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    bool cancel() override;

    void drawEditedElements() override;
    // The held elements, track by track and run by run; empty when idle.
    std::vector<std::shared_ptr<AbstractElement>> getEditedElements() override;
    // While a drag holds them: the taken elements per track as they were there, in track order.
    std::vector<TrackElements> getHeldElements() const override;

    // Takes the elements to resize out of their tracks (first drag, or a double click).
    void prepareResizing();

    bool isHovered() const { return BW_ON_MAIN_THREAD(hovered); }
    int32_t getEdgeMode() const { return BW_ON_MAIN_THREAD(edgeMode); }
    int32_t getPressTime() const { return BW_ON_MAIN_THREAD(pressTime); }
    bool isShift() const { return BW_ON_MAIN_THREAD(shift); }
    const std::vector<ResizedTrack>& getResizedTracks() const { return BW_ON_MAIN_THREAD(resizedTracks); }

private:
    void computeEdgeMode();
    void applyResize();
    void resizeRun(ResizeRun& run, const Track& track, int32_t delta) const;
    void limitOverlaps(ResizedTrack& resized) const;
    void extendToNextStop();
    void commit();
    void reset();

    bool shift = false;
    bool hovered = false;
    int32_t edgeMode = MODE_NONE;
    std::shared_ptr<Track> hoveredTrack;
    int32_t pressTime = -1;
    int32_t dragTime = -1;
    int32_t spanStart = 0;
    int32_t spanEnd = 0;
    std::vector<ResizedTrack> resizedTracks;
};

}  // namespace bw
