#pragma once
// What the two monitors of the current group's prop (the animated and the static one) redraw on
// besides their own animation. Both show one group's prop, so both redraw when the elements under
// the playhead or the selection changed, when the group or track they show or the transport's state
// changed, and when the current device type changed (another prop kind draws another shape). The
// playhead is watched here as well, but whether its moving needs a redraw is the monitor's call.
//
// Owned by its monitor, which lends the track list on each call. Main thread only.

#include "model/DeviceType.h"
#include "model/TrackList.h"

#include <cstdint>

namespace bw {

class MonitorChanges {
public:
    // True when anything above changed since the last call; shownIndex is the index of what the
    // monitor shows (its group or its track). Every check runs on each call, so each takes in the
    // new state even when an earlier one already found a change.
    bool modelChanged(TrackList& trackList, int32_t shownIndex);
    // True when the playhead stands elsewhere than at the last call.
    bool playheadMoved();

private:
    int32_t lastPlayhead = 0;
    bool lastPlaying = false;
    int32_t lastShownIndex = -1;
    DeviceType lastDeviceType;
};

}  // namespace bw
