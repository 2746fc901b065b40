#pragma once
// One row of the timeline: a name, a prop model, a header widget and one track, or two for an A/B
// device (channel A first). The track list owns the groups in display order and its views share
// them. A group is what the user selects, renames and uploads (an upload uses its first track's
// data caches). It detects its own changes for the undo history and the generated data, lays out
// its tracks and copies itself deeply for the project saver.
//
// Row height: 40 px while globTracksCollapsed is on, else 80 px; with the shared-height flag each
// track gets the row height divided by the number of tracks, otherwise each gets the full height.
//
// Groups are shared objects (make them with std::make_shared) and are never copied or moved: the
// header keeps references to the group's bounds and name. Main thread only, every member checked by
// the debug build; a save's snapshot (ProjectData) copies what it writes of a group on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "model/DeviceType.h"
#include "model/Track.h"
#include "model/TrackHeader.h"

namespace bw {

class TrackGroup {
public:
    static constexpr float ROW_HEIGHT = 80;            // px
    static constexpr float COLLAPSED_ROW_HEIGHT = 40;  // px

    // Makes the header of a new group from the group's bounds, the viewport and the group's name,
    // which the group keeps alive and in place for the header's whole life.
    using HeaderFactory = std::function<std::shared_ptr<TrackHeader>(
        const kit::Rect& bounds, const kit::Rect& viewport, const std::string& name)>;
    // Installed by the timeline at start-up; an empty function makes groups without a header.
    static void setHeaderFactory(HeaderFactory factory);

    // area: the timeline's track area (its top is the top of the content); viewport: the visible
    // viewport. Both outlive the group.
    TrackGroup(const kit::Rect* area, const kit::Rect* viewport);
    TrackGroup(const kit::Rect* area, const kit::Rect* viewport, std::shared_ptr<Track> track);
    TrackGroup(const TrackGroup&) = delete;
    TrackGroup& operator=(const TrackGroup&) = delete;

    // A deep copy: new header, cloned tracks (without data caches), the same name, type and
    // selected flag, not current. Its change snapshots start as a new group's, so the first
    // hasChanged of a copy of a named or typed group reports a change.
    std::shared_ptr<TrackGroup> clone() const;

    // --- Tracks ---
    // Gives the track the group's type, appends it and sets every track's target height.
    void addTrack(std::shared_ptr<Track> track);
    // Appends the tracks with their own types and sets every track's target height.
    void addTracks(const std::vector<std::shared_ptr<Track>>& tracks);
    // Only for a one-track group: appends a copy of it as channel B, without active elements, and
    // sets both heights of every track at once (no animation).
    void duplicateTrack();
    void clearTracks() {
        BW_ASSERT_MAIN_THREAD();
        tracks_.clear();
    }
    int32_t getTrackCount() const {
        BW_ASSERT_MAIN_THREAD();
        return static_cast<int32_t>(tracks_.size());
    }
    const std::vector<std::shared_ptr<Track>>& getTracks() const {
        BW_ASSERT_MAIN_THREAD();
        return tracks_;
    }
    // The first / second track, or null.
    std::shared_ptr<Track> getTrackA() const;
    std::shared_ptr<Track> getTrackB() const;
    // The data-cache slot of the first track; the group must hold a track.
    std::shared_ptr<TrackCaches>& getDataCaches();

    // --- Name, type and header ---
    const std::string& getName() const {
        BW_ASSERT_MAIN_THREAD();
        return name_;
    }
    void setName(const std::string& name);
    const DeviceType& getDeviceType() const {
        BW_ASSERT_MAIN_THREAD();
        return deviceType_;
    }
    // Stores the type and gives it to every track and to the header.
    void setDeviceType(const DeviceType& type);
    // Null when no header factory is installed.
    const std::shared_ptr<TrackHeader>& getHandle() const {
        BW_ASSERT_MAIN_THREAD();
        return handle_;
    }
    bool isSharedHeight() const {
        BW_ASSERT_MAIN_THREAD();
        return sharedHeight_;
    }
    void setSharedHeight(bool shared) {
        BW_ASSERT_MAIN_THREAD();
        sharedHeight_ = shared;
    }

    // --- Selection ---
    // Clearing the selected flag also clears the current flag of the group and its tracks.
    void setSelected(bool selected);
    bool isSelected() const {
        BW_ASSERT_MAIN_THREAD();
        return selected_;
    }
    bool isCurrent() const {
        BW_ASSERT_MAIN_THREAD();
        return current_;
    }
    void activate();
    void clearCurrent();
    void selectAllElements();
    void deselect();

    // --- Geometry and per frame ---
    // Stacks the tracks from area top + y at their current heights and moves the header to the
    // group's top-left corner.
    void setTop(float y);
    void offset(kit::vec2 delta);
    // The union of the track rectangles (unchanged when there are no tracks).
    const kit::Rect& getBounds();
    float getHeight() const;
    bool contains(kit::vec2 point) const;
    // Sets every track's target height from the row height rule, and its current height too when
    // not animated.
    void updateTrackHeights(bool animated);
    bool isAnimating() const;
    void update();
    // True once after the row or any of its tracks asked for a redraw (every track's flag is read
    // and cleared).
    bool takeRedraw();

    // Compares the name, the tracks' elements, the type and the selected flag with the previous
    // call. A changed name or element empties every track's data caches; a changed type or
    // selection alone keeps them (their entries are per device key).
    bool hasChanged();

private:
    float trackHeight() const;
    void layoutBounds();

    std::vector<std::shared_ptr<Track>> tracks_;
    std::shared_ptr<TrackHeader> handle_;
    std::string name_;
    std::string cachedName_;
    DeviceType deviceType_;
    DeviceType cachedDeviceType_;
    const kit::Rect* viewport_;
    const kit::Rect* area_;
    kit::Rect bounds_;
    bool sharedHeight_;
    bool current_ = false;
    bool selected_ = false;
    bool cachedSelected_ = false;
    bool redrawPending_ = false;
};

}  // namespace bw
