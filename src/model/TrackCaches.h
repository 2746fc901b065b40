#pragma once
// What a track keeps of the show data compiled from it, seen from the model: something the track
// holds and drops (when its content changes) without knowing what it is. The show compiler derives
// its data-cache list from it and is the only code that looks inside.
//
// The model only moves the pointer around; what lies behind it says its own threading.

namespace bw {

class TrackCaches {
public:
    virtual ~TrackCaches() = default;

protected:
    TrackCaches() = default;
    TrackCaches(const TrackCaches&) = default;
    TrackCaches& operator=(const TrackCaches&) = default;
};

}  // namespace bw
