#pragma once
// The editing tool that selects track groups by clicks on their headers: a plain click selects one
// group and makes it current, Ctrl toggles a group, Shift selects the range from the anchor (the
// last clicked group, or the group last pressed inside its rows). A press arms the reordering tool;
// on an already selected group the selection waits for the release, so that a drag moves all the
// selected groups.
//
// Owned by the track area; main thread only.

#include "kit/ThreadCheck.h"
#include "timeline/TrackEventManager.h"

namespace bw {

class TrackHandleMoving;

class TrackHandleSelection : public TrackEventManager,
                             public std::enable_shared_from_this<TrackHandleSelection> {
public:
    static constexpr float ARM_SELECTED = 10;
    static constexpr float ARM_UNSELECTED = 20;

    TrackHandleSelection(std::shared_ptr<TrackList> trackList, std::shared_ptr<TrackHandleMoving> moving);
    // Registers syncAnchor as a groups listener of the track list.
    void registerWithTrackList();

    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;

    void press(kit::vec2 point, unsigned mods);
    void applySelection(kit::vec2 point, unsigned mods);
    void syncAnchor();
    int32_t getAnchor() const { return BW_ON_MAIN_THREAD(anchor); }

private:
    std::shared_ptr<TrackHandleMoving> moving;
    int32_t anchor = -1;
    kit::vec2 pressPoint{0, 0};
};

}  // namespace bw
