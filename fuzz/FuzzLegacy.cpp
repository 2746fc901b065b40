// Projects of the older format: any file opens or is refused, and the model it leaves is saved as a
// document that parses again.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "FuzzSupport.h"
#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Errors.h"
#include "kit/Image.h"
#include "kit/Json.h"
#include "model/TrackList.h"
#include "project/LegacyProjectTree.h"
#include "project/ProjectTree.h"

namespace fs = std::filesystem;

namespace {

// Holds the one setting every input runs in, built on the first call because the target keeps it
// in a function-level static: a scratch temporary folder with an images subfolder, a show folder
// holding a 2 by 5 picture, and a legacy tree bound to a track list.
struct World {
    // The track list keeps the addresses of these two rectangles, so a World must stay where it
    // was built for as long as its list is used.
    kit::Rect area{0, 0, 1000, 600};
    kit::Rect viewport{0, 0, 1000, 600};
    std::shared_ptr<bw::TrackList> trackList = std::make_shared<bw::TrackList>();
    std::unique_ptr<bw::LegacyProjectTree> tree;
    fs::path file;

    World() {
        bw::fuzz::quietLogs();
        const fs::path root = bw::fuzz::scratchFolder();
        bw::globTmpDir = root / "tmp";
        fs::create_directories(bw::globTmpDir / "images");
        fs::create_directories(root / "show" / "images");
        trackList->setup(&area, &viewport);
        tree = std::make_unique<bw::LegacyProjectTree>(trackList, nullptr);
        kit::Surface surface(2, 5, false);
        surface.fill({10, 230, 90, 255});
        kit::writeImage(root / "show" / "images" / "a.png", surface);
        // Each input is written to this path and opened from it, next to the images folder that
        // holds a.png.
        file = root / "show" / "show.qpp";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    // The file is truncated first, so no bytes of an earlier, longer input remain after this one.
    bw::fuzz::writeFile(world.file, bw::fuzz::text(data, size));
    // The model left afterwards is walked below, whether the file opened or was refused.
    world.tree->openProject(world.file, true);

    try {
        // Each row's name and elements, as a save writes them.
        kit::Json tracks = kit::Json::array();
        // Each track of each group gets its own entry named after its group, so a group with three
        // tracks gives three entries of the same name.
        for (const auto& group : world.trackList->getGroups(true)) {
            for (const auto& track : group->getTracks()) {
                kit::Json entry = kit::Json::object();
                entry.add("name", group->getName());
                kit::Json elements = kit::Json::array();
                for (const auto& element : track->getElements())
                    elements.push(bw::ProjectTree::toJsonElement(*element));
                entry.add("elements", elements);
                tracks.push(entry);
            }
        }
        kit::Json doc = kit::Json::object();
        doc.add("tracks", tracks);
        doc.add("open", true);
        (void)kit::Json::parse(doc.write());
    } catch (const kit::JsonParseError&) {
        bw::fuzz::require(false, "the tracks of the opened project do not write as JSON");
    }
    // Clearing the tracks, the markers, the queued actions and the status messages leaves the
    // shared world blank, so what one input left cannot change how the next is read.
    world.trackList->reset();
    bw::globMarkers.clear();
    while (!bw::globActionQueue.empty()) bw::takeAction(bw::globActionQueue.ids().front());
    bw::globStatusMessageQueue.drain();
    return 0;
}
