#pragma once
// The anchor from which Shift extends an element selection: a listed track (index into
// TrackList::getTracks, -1 for none), an anchor time and a time span. Click selection sets it from
// a point, key moving from the active element; both extend a selection from it.
//
// The track index is kept valid: whenever the listed tracks change (groups deleted, another view
// made active) an index past the last track is clamped to it, and with no listed track the origin
// is unset; range selections check it again before they use it.
//
// Made and owned by the track area, shared by the tools that use it. Main thread only.

#include <cstdint>
#include <memory>

#include "kit/ThreadCheck.h"
#include "kit/Types.h"

namespace bw {

class TrackList;

class SelectionOrigin : public std::enable_shared_from_this<SelectionOrigin> {
public:
    explicit SelectionOrigin(std::shared_ptr<TrackList> trackList);
    // Registers updateFromActiveElement as a groups and elements listener of the track list.
    void registerWithTrackList();

    // Moves the origin to the middle of the active element of the first listed track holding one.
    void updateFromActiveElement();
    // Takes the track and time under the point; returns the time.
    int32_t setFromPoint(kit::vec2 point);
    void set(int32_t trackIndex, int32_t anchor, int32_t spanStart, int32_t spanEnd);
    // Selects the elements between the origin and (trackIndex, time).
    void selectTo(int32_t trackIndex, int32_t time);
    void selectSpanTo(int32_t trackIndex, int32_t start, int32_t end);
    // Clamps the track index to the listed tracks, or unsets the origin when there are none.
    void validate();

    int32_t getTrackIndex() const { return BW_ON_MAIN_THREAD(trackIndex); }
    int32_t getAnchor() const { return BW_ON_MAIN_THREAD(anchor); }
    int32_t getSpanStart() const { return BW_ON_MAIN_THREAD(spanStart); }
    int32_t getSpanEnd() const { return BW_ON_MAIN_THREAD(spanEnd); }
    bool isSet() const { return BW_ON_MAIN_THREAD(placed); }

private:
    std::shared_ptr<TrackList> trackList;
    int32_t trackIndex = -1;
    int32_t anchor = -1;
    int32_t spanStart = -1;
    int32_t spanEnd = -1;
    bool placed = false;  // see isSet
};

}  // namespace bw
