#pragma once
// The editing tool that stretches the selected elements across tracks. With the pointer on the top
// or bottom edge of an element (the up-down pointer shows), a drag up or down repeats the block of
// selected elements row by row into the tracks the pointer has fully crossed, each copy shifted by
// its number of rows; the track under the pointer shows a translucent preview of how far the stretch
// reaches into it. Moving sideways by more than 20 px (50 px with Shift) also staggers the copies in
// time, a staircase whose last step is the pointer's time offset. With Shift, image elements are
// cut into slices so that one picture spreads over the props of the covered tracks. A double click
// on an edge fills every track in that direction up to the first one whose elements are in the way.
// The release inserts everything through the insertion rule: one history step. Escape puts the
// selection back as it was.
//
// The snapping tool reads the moving edge through getSnapEdgeTime and reports with setSnapped.
//
// Made and owned by the track area; call registerWithTrackList once after construction. Main
// thread only.

#include "kit/ThreadCheck.h"
#include "model/ElementSet.h"
#include "timeline/AnimatedColor.h"
#include "timeline/SnappingManager.h"
#include "timeline/TrackEventManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bw {

class ElementVerticalResizing : public TrackEventManager,
                                public SnappingManager::EdgeClient,
                                public std::enable_shared_from_this<ElementVerticalResizing> {
public:
    static constexpr float REACH = 7;        // px outside a track's edge that still grabs it
    static constexpr float INNER = 6;        // px inside a track's edges that do not grab
    static constexpr float ROW_BEYOND = 40;  // px per virtual row above the first or below the last track
    static constexpr float STAGGER_PX = 20;  // sideways movement that staggers the copies
    static constexpr float STAGGER_SHIFT_PX = 50;  // the same with Shift
    static constexpr float LINE_OVERHANG = 51;     // px the span lines reach below the viewport

    explicit ElementVerticalResizing(std::shared_ptr<TrackList> trackList);
    // The draw listener, the selection held out of the show during a stretch and the filters through
    // which the track list reports the elements being stretched; they hold the tool weakly.
    void registerWithTrackList();

    void setActive(bool value) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDrag(kit::MouseEvent& event) override;
    void mouseDoubleClick(kit::MouseEvent& event) override;
    void keyDown(kit::KeyEvent& event) override;
    void keyUp(kit::KeyEvent& event) override;
    void draw() override;
    void update() override;
    bool cancel() override;

    // While a stretch runs: its moving edge, for snapping.
    bool isEdgeDragging() const override { return BW_ON_MAIN_THREAD(isActive()); }
    // The moving edge of the stretched span, for snapping.
    int32_t getSnapEdgeTime() const override;
    // Colours the span lines: magenta where an edge snapped.
    void setSnapped(bool snapped) override;

    int getEdgeMode() const { return BW_ON_MAIN_THREAD(edgeMode); }
    bool isHovered() const { return BW_ON_MAIN_THREAD(hovered); }
    bool isStaggered() const { return BW_ON_MAIN_THREAD(staggered); }
    int32_t getTargetTrack() const { return BW_ON_MAIN_THREAD(targetTrack); }
    const std::vector<TrackElements>& getWorking() const { return BW_ON_MAIN_THREAD(working); }
    const AnimatedColor& getStartLineColor() const { return BW_ON_MAIN_THREAD(startLineColor); }
    const AnimatedColor& getEndLineColor() const { return BW_ON_MAIN_THREAD(endLineColor); }

private:
    void hoverTest(kit::vec2 p);
    void takeSelection();
    void applyDrag(kit::vec2 pointer);
    void copyAt(int32_t offset, bool slice);
    int32_t staggerShift(int32_t offset) const;
    void sliceImage(AbstractElement& image, int32_t source, int32_t destination) const;
    void drawPreview();
    void reset();
    int32_t timeOffset() const;

    bool shift = false;
    bool hovered = false;
    bool staggered = false;
    int edgeMode = 0;
    ElementPtr hoveredElement;
    int32_t hoveredTrack = -1;
    int32_t farTrack = -1;
    int32_t targetTrack = -1;
    int32_t pressTime = -1;
    kit::vec2 pressPosition{0, 0};
    kit::vec2 pointerPosition{0, 0};
    float overshoot = 0;
    int32_t copyCount = 0;
    std::vector<TrackElements> originals;
    std::vector<TrackElements> working;
    AnimatedColor startLineColor;
    AnimatedColor endLineColor;
    int32_t selectionStart = -1;
    int32_t activeDuration = -1;
};

}  // namespace bw
