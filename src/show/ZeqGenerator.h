#pragma once
// Makes the compiled Zeq show of a track group for a KX1 prop behind the remote controller and stores
// it in the data cache of the group's first track. Works at once: the entry is ready when generate
// returns.
//
// A text that cannot be compiled, or an element that fails to write its lines, never escapes as an
// exception: it is logged, posted to the status line, and the entry is stored ready with an empty
// list, which the upload does not send.
//
// Main thread only (it reads the live model through KxExport).

#include <memory>
#include <string>

#include "kit/ThreadCheck.h"
#include "model/DeviceType.h"

namespace bw {

class Track;
class TrackGroup;

class ZeqGenerator {
public:
    explicit ZeqGenerator(std::shared_ptr<TrackGroup> group);

    // Reserves an entry for the key on the first track's list and fills it. True when a show was
    // stored; false when the group has no track or the show could not be made.
    bool generate(const DeviceType& key);

    bool isDone() const { return BW_ON_MAIN_THREAD(done_); }

private:
    bool done_ = false;
    std::shared_ptr<TrackGroup> group_;
    std::shared_ptr<Track> track_;
};

}  // namespace bw
