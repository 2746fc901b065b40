/*
 * Puts the global show state back to fresh-run values; realtime display returns to 2, and the
 * untitled and saved flags to true.
 */
#include "support/ShowState.h"

#include "core/Globals.h"

namespace bw::test {

void resetShowState() {
    globPlayhead = 0;
    globShowStart = 0;
    globShowEnd = 0;
    globMarkers.clear();
    globSeqRepeat = false;
    globRealtimeDisplay = 2;
    globTracksCollapsed = false;
    globSharedHeight = true;
    globUntitled = true;
    globSaved = true;
    globLastSaveTime = 0;
}

}  // namespace bw::test
