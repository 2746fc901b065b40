// The settings file and the developer switches: any file content starts the program with some
// settings, and the settings file written back always parses, with colours in 0..1.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "core/ActionQueue.h"
#include "core/ColorHistory.h"
#include "core/Developer.h"
#include "core/Globals.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Json.h"
#include "kit/Types.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "project/Settings.h"

namespace {

// Built once through the static in the target: a track list on two 1000 by 600 rectangles, which
// it keeps by address, and the scratch folder as the data folder.
struct World {
    kit::Rect area{0, 0, 1000, 600};
    kit::Rect viewport{0, 0, 1000, 600};
    std::shared_ptr<bw::TrackList> trackList = std::make_shared<bw::TrackList>();
    World() {
        bw::fuzz::quietLogs();
        // The developer file below is written into this folder.
        bw::globAppDataDir = bw::fuzz::scratchFolder();
        trackList->setup(&area, &viewport);
    }
};

bool channelOk(float c) {
    return std::isfinite(c) && c >= 0 && c <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    // The same bytes serve as both the developer file and the settings file, so one input goes
    // through both readers.
    bw::fuzz::writeFile(bw::globAppDataDir / "developer.cfg", bw::fuzz::text(data, size));
    // Loaded first, so whatever it sets is already in force when the settings are read.
    bw::Developer::loadDeveloperConfig();

    bw::fuzz::writeFile(bw::Settings::filePath(), bw::fuzz::text(data, size));
    auto preview = std::make_shared<bw::PreviewSettings>();
    {
        // Kept in its own scope so the file is read back only after this object is gone, whatever
        // it writes during setup or on destruction.
        bw::Settings settings;
        settings.setup(preview, world.trackList);
    }
    while (!bw::globActionQueue.empty()) bw::takeAction(bw::globActionQueue.ids().front());

    // A kit::Error raised while reading or parsing the file aborts the run.
    try {
        (void)kit::Json::parse(kit::readFile(bw::Settings::filePath()));
    } catch (const kit::Error&) {
        bw::fuzz::require(false, "the settings file written back does not parse");
    }
    for (const kit::Color& c : bw::ColorHistory::getInstance()->getColors())
        bw::fuzz::require(channelOk(c.r) && channelOk(c.g) && channelOk(c.b),
                          "a colour outside 0..1 was kept");
    // A NaN or infinite speed from the file fails here even though it survived the write and the
    // parse.
    bw::fuzz::require(std::isfinite(preview->previewPoiRpm) && std::isfinite(preview->previewHoopRpm),
                      "a preview speed is not finite");
    return 0;
}
