#pragma once
// A snapshot of everything a project file holds, taken on the main thread for one save and then
// read by that save's thread alone. The rows keep only what the document writes of them, with elements
// that nothing changes any more (the undo history's copies where they match the model, clones
// otherwise), and the views keep only their names and group positions, so the save thread never
// reaches the live model; the image entries share their pictures with the store, which never changes
// a picture after loading.
//
// The snapshot is owned by the save job and released on the main thread (the image entries hold
// textures, which belong to the main thread).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "kit/Json.h"
#include "model/AbstractElement.h"
#include "model/DeviceType.h"
#include "model/ImageStore.h"
#include "model/TrackFilter.h"
#include "model/TrackGroup.h"
#include "project/PreviewSettings.h"

namespace bw {

// One channel track of a row as the document writes it.
struct SavedTrack {
    DeviceType deviceType;
    // Shared, never changed by anyone while a snapshot holds them.
    std::vector<std::shared_ptr<const AbstractElement>> elements;
};

// One row (track group) as the document writes it: its name and its tracks, channel A first.
struct SavedGroup {
    std::string name;
    std::vector<SavedTrack> tracks;
};

struct ProjectData {
    int32_t start = 0;  // ms
    int32_t end = 0;    // ms
    bool repeat = false;
    int32_t realtimePreview = 2;
    std::vector<Marker> markers;
    std::string library;    // UTF-8
    std::string musicPath;  // UTF-8; empty without music
    std::string musicName;  // the entry name of the music in the archive
    // The bytes the music was read and played from, which the save packs; empty when they were never
    // read (a project's own music still loading), and then the file at musicPath is packed.
    std::shared_ptr<const std::string> musicBytes;
    std::vector<ImageStoreEntry> images;  // store order
    std::vector<SavedGroup> groups;       // every row, in list order
    std::vector<TrackFilter> filters;     // names and groupIndices only
    DeviceType userCustomDevice{3};
    bool tracksCollapsed = false;
    int32_t libraryId = 0;
    // Copied here rather than read by the save thread, which must not race the main thread's edits.
    PreviewSettings previewSettings;
    kit::Json colorHistory = kit::Json::array();
    // An autosave only: the project file it was taken from, empty for an untitled project. A restore
    // binds to that file and to no other.
    std::string autosaveOf;  // UTF-8
};

}  // namespace bw
