#pragma once
// How the preview plays: its mode, the rotation speed of each prop kind and whether it animates.
// Shared by the settings file, the project document and the preview. Main thread: getRpm and setRpm
// check it in the debug build. A project save works on a copy taken on the main thread, and the
// open's reading thread fills the fields of one of its own, which the main thread copies in.

#include <cstdint>
#include <memory>

namespace bw {

class TrackGroup;

struct PreviewSettings {
    int32_t previewMode = 0;
    float previewPoiRpm = 140;  // revolutions per minute
    float previewHoopRpm = 90;
    float previewVexaRpm = 80;  // the club
    bool previewPlay = true;

    // The rotation speed the preview uses for the group: the poi speed without a group, the group's
    // own custom speed for a custom prop that has one, else the shared speed of its kind (hoop, club
    // or poi).
    float getRpm(const std::shared_ptr<TrackGroup>& group) const;
    // Stores a new speed where getRpm reads it. Without a group nothing changes; a custom prop with a
    // speed of its own gets it in its type (and so in each of its tracks), leaving the shared speeds
    // alone.
    void setRpm(const std::shared_ptr<TrackGroup>& group, float rpm);

    bool operator==(const PreviewSettings&) const = default;
};

}  // namespace bw
