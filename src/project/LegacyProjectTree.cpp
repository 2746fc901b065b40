#include "project/LegacyProjectTree.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Json.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "model/ImgElement.h"
#include "model/TrackList.h"
#include "project/LoadReport.h"
#include "project/ProjectMusic.h"
#include "utils/FileUtils.h"
#include "utils/ZipReader.h"

namespace bw {

namespace fs = std::filesystem;

struct LegacyProjectTree::Loaded {
    struct Element {
        int32_t sourceId = 0;  // position in `images`
        int32_t start = 0;     // ms
        int32_t end = 0;       // ms
        double scale = 1;
        double spacing = 0;
        bool lockSizing = false;
    };
    fs::path musicFile;
    std::vector<fs::path> images;        // the pictures found, in "buff" order
    std::vector<kit::Surface> pictures;  // each decoded once, while reading
    // Each picture file's bytes as read, which the store's copy is written from: the user's folder may
    // change before the project is applied.
    std::vector<std::vector<uint8_t>> pictureBytes;
    int32_t deviceCode = 0;
    std::string name;
    std::vector<Element> elements;
    int32_t end = 0;    // ms
    int32_t start = 0;  // ms
    LoadReport report;  // what was changed to fit the model
};

namespace {

void logLegacyFailure(const std::string& message, const std::exception& e) {
    KIT_LOG_ERROR(message << ", exception type: " << kit::typeName(e) << ", what: " << e.what());
}

}  // namespace

LegacyProjectTree::LegacyProjectTree(std::shared_ptr<TrackList> trackList,
                                     std::shared_ptr<ProjectMusic> waveform)
    : trackList_(std::move(trackList)), waveform_(std::move(waveform)) {
    KIT_LOG_INFO("legacy project tree setup ");
}

bool LegacyProjectTree::hasMusic() const {
    BW_ASSERT_MAIN_THREAD();
    return waveform_ && (!waveform_->projectMusicFile().empty() || waveform_->isLoading());
}

LegacyProjectTree::Loaded LegacyProjectTree::read(const fs::path& path, bool readMusic) const {
    BW_ASSERT_MAIN_THREAD();
    Loaded loaded;
    // The size is checked on the opened file before anything is read, and the read stops at the limit,
    // so a file that grows meanwhile is refused too.
    const kit::Json doc = kit::Json::parse(kit::readFile(path, MAX_FILE_BYTES));
    if (!doc.isObject()) throw kit::JsonParseError("The project is not a JSON object");
    const fs::path folder = path.parent_path();
    if (readMusic && doc["soundLoaded"].as<bool>())
        loaded.musicFile = folder / "music" / ZipReader::plainFileName(doc["music"].as<std::string>());
    for (const kit::Json& entry : doc["buff"]) {
        const fs::path file = folder / "images" / ZipReader::plainFileName(entry.as<std::string>());
        if (!utils::isRegularFile(file)) continue;  // a missing picture is skipped; later ones move up
        // A damaged picture refuses the project before anything changes; the store takes it decoded.
        std::vector<uint8_t> bytes = kit::readImageFile(file);
        loaded.pictures.push_back(kit::loadImage(bytes, file));
        loaded.pictureBytes.push_back(std::move(bytes));
        loaded.images.push_back(file);
    }
    loaded.deviceCode = doc["devType"].as<int32_t>();
    loaded.name = path.stem().string();

    const kit::Json compo = doc["compo"];
    const kit::Json sourceIds = compo["sourceId"];
    const bool hasLock = compo.has("lock");
    LoadReport& report = loaded.report;
    // Order, overlaps and empty elements are settled when the track is built; values are held where
    // the model holds them.
    for (size_t i = 0; i < sourceIds.size(); ++i) {
        Loaded::Element element;
        element.sourceId = sourceIds.at(i).as<int32_t>();
        element.start = report.time(compo["startTime"].at(i).as<double>(), "the track");
        element.end = report.time(compo["endTime"].at(i).as<double>(), "the track");
        element.scale = report.within(compo["scale"].at(i).as<float>(), ImgElement::MIN_SCALE,
                                      ImgElement::MAX_SCALE, 1, "the track: image scale held in range");
        element.spacing = report.atLeast(report.time(compo["spacing"].at(i).as<double>(), "the track"), 0,
                                         "the track: negative image spacing read as 0");
        element.lockSizing = hasLock && compo["lock"].at(i).as<bool>();
        loaded.elements.push_back(element);
    }
    loaded.end = report.time(doc["timeActive"].as<double>(), "show end");
    loaded.start = report.time(doc["timeActiveStart"].as<double>(), "show start");
    return loaded;
}

bool LegacyProjectTree::openProject(const fs::path& path, bool open,
                                    const std::function<void()>& beforeApply) {
    BW_ASSERT_MAIN_THREAD();
    Loaded loaded;
    try {
        loaded = read(path, open || !hasMusic());
    } catch (const std::exception& e) {
        logLegacyFailure("Error importing project.", e);
        postStatusMessage("Error importing project.", true);
        return false;
    }
    if (beforeApply) beforeApply();
    try {
        apply(loaded, open);
    } catch (const std::exception& e) {
        logLegacyFailure("Error importing project.", e);
        postStatusMessage("Error importing project.", true);
        return false;
    }
    loaded.report.log(path.filename().string());
    return true;
}

void LegacyProjectTree::apply(Loaded& loaded, bool open) {
    BW_ASSERT_MAIN_THREAD();
    trackList_->deselectGroups();
    ImageStore& store = trackList_->getImageStore();
    std::vector<int32_t> ids;
    for (size_t i = 0; i < loaded.images.size(); ++i)
        ids.push_back(store.loadImage(loaded.images[i], std::move(loaded.pictureBytes[i]),
                                      std::move(loaded.pictures[i])));

    const auto group = trackList_->addGroup();
    const auto track = trackList_->addTrack();
    group->setName(loaded.name);
    group->setDeviceType(DeviceType(loaded.deviceCode, loaded.deviceCode));
    bool incomplete = false;
    std::vector<std::shared_ptr<AbstractElement>> made;
    for (const Loaded::Element& e : loaded.elements) {
        // Pictures missing on disk shift the positions, so an index may point past the list.
        if (e.sourceId < 0 || static_cast<size_t>(e.sourceId) >= ids.size()) {
            KIT_LOG_ERROR("Image with index " << e.sourceId << " doesn't exists!");
            incomplete = true;
            continue;
        }
        auto element =
            std::make_shared<ImgElement>(ids[static_cast<size_t>(e.sourceId)], static_cast<float>(e.scale),
                                         static_cast<float>(e.spacing), e.lockSizing, &store);
        element->scale = e.scale;
        element->setTimes(e.start, e.end);
        element->renderTexture();
        made.push_back(std::move(element));
    }
    loaded.report.insertElements(*track, made, "the track");
    // Inserting selects the element, as an edit would; a loaded track starts without a selection.
    track->deselectAllElements();
    if (incomplete) postStatusMessage("Error: Project is incomplete");
    if (!open) group->selectAllElements();
    group->activate();
    globShowEnd = std::max(globShowEnd.load(), loaded.end);
    if (open) {
        globShowStart = loaded.start;
    } else {
        timelineLayoutListeners.raise();
        postStatusMessage("Project imported.");
    }
    // The music loads once the show has its end: a show without one takes the music's length, and a
    // load that ends early must not see the end of a show still being put in.
    if (!loaded.musicFile.empty() && waveform_) {
        try {
            waveform_->openMusic(loaded.musicFile);
        } catch (const std::exception& e) {
            logLegacyFailure("Failed to load music.", e);
        }
    }
}

}  // namespace bw
