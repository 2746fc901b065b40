/*
 * Compares the track list's change flags, the shown index, the playing state and the device type
 * with values kept from the last call, and separately the global playhead; each method stores the
 * new values, so a change is reported once.
 */
#include "timeline/MonitorChanges.h"

#include "core/Globals.h"
#include "kit/ThreadCheck.h"

namespace bw {

bool MonitorChanges::modelChanged(TrackList& trackList, int32_t shownIndex) {
    BW_ASSERT_MAIN_THREAD();
    bool changed = false;
    if (trackList.cursorElementsChanged()) changed = true;
    if (trackList.selectionIndexChanged()) changed = true;
    if (shownIndex != lastShownIndex || globPlaying != lastPlaying) {
        lastShownIndex = shownIndex;
        lastPlaying = globPlaying;
        changed = true;
    }
    const DeviceType deviceType = trackList.getCurrentDeviceType();
    if (!(deviceType == lastDeviceType)) {
        lastDeviceType = deviceType;
        changed = true;
    }
    return changed;
}

bool MonitorChanges::playheadMoved() {
    BW_ASSERT_MAIN_THREAD();
    const int32_t playhead = globPlayhead;
    // The first call reports a move unless the playhead is at 0.
    if (playhead == lastPlayhead) return false;
    lastPlayhead = playhead;
    return true;
}

}  // namespace bw
