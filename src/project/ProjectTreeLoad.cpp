// Opening and importing project archives: unpacking, reading the document and building the model.

#include <stdlib.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/ActionQueue.h"
#include "core/ColorHistory.h"
#include "core/Constants.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/AudioDecoder.h"
#include "kit/Browser.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/TypeName.h"
#include "model/ElementPaint.h"
#include "model/ImgElement.h"
#include "model/KxDotsElement.h"
#include "model/KxFlashElement.h"
#include "model/KxGradientElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "project/LoadReport.h"
#include "project/PreviewSettingsKeys.h"
#include "project/ProjectMusic.h"
#include "project/ProjectTree.h"
#include "project/UserQuestion.h"
#include "utils/FileUtils.h"
#include "utils/SafeGet.h"
#include "utils/ZipReader.h"

namespace bw {

namespace fs = std::filesystem;

struct ProjectTree::LoadedElement {
    ElementType type = ElementType::Empty;
    int32_t start = 0;                         // ms
    int32_t end = 0;                           // ms
    std::shared_ptr<AbstractElement> element;  // the colour kinds, made while reading
    // Image elements are made once their picture is in the store.
    int32_t imageId = -1;  // as written in the document
    double scale = 1;
    double spacing = 0;
    bool lockSizing = false;
    bool keepOriginalSize = false;
    ImgAdjustments adjustments;
};

struct ProjectTree::LoadedTrack {
    std::string name;
    DeviceType deviceType;
    bool newGroup = true;
    std::vector<LoadedElement> elements;
};

struct ProjectTree::LoadedProject {
    struct View {
        std::string name;
        std::vector<int32_t> ids;
    };
    int32_t formatVersion = 0;
    struct Image {
        int32_t id = 0;           // as written
        fs::path file;            // in the staging folder
        kit::Surface picture;     // decoded once, while reading
        bool unreadable = false;  // missing or damaged: kept without a picture
    };
    std::vector<Image> images;
    std::vector<LoadedTrack> tracks;
    std::vector<View> views;
    fs::path musicFile;  // in the staging folder; empty without music
    // "solution": what open mode reads; import reads only the end.
    int32_t end = 0;
    std::optional<int32_t> start;
    std::optional<bool> repeat;
    std::optional<int32_t> realtimePreview;
    std::optional<bool> tracksCollapsed;
    std::optional<int32_t> libraryId;
    std::optional<std::string> library;
    std::optional<DeviceType> userCustomDevice;
    PreviewSettings preview;
    kit::Json solution;
    std::vector<int32_t> markers;                 // ms
    LoadReport report;                            // what was changed to fit the model
    std::string autosaveOf;                       // see ProjectData
    std::vector<std::string> unreadablePictures;  // names as the document gives them
};

namespace {

void logLoadFailure(const std::string& message, const std::exception& e) {
    KIT_LOG_ERROR(message << ", exception type: " << kit::typeName(e) << ", what: " << e.what());
}

// A number of milliseconds as the document gives it, truncated and held in range.
int32_t readMs(const kit::Json& node, const char* key, LoadReport& report, const std::string& where) {
    return report.time(node[key].as<double>(), where);
}

kit::Color readColor(const kit::Json& node, LoadReport& report, const std::string& where) {
    return report.color({node["r"].as<float>(), node["g"].as<float>(), node["b"].as<float>()}, where);
}

// A period held at the kind's minimum, as the model holds it.
int32_t readPeriod(const kit::Json& node, int32_t minimum, LoadReport& report, const std::string& where) {
    return report.atLeast(node["period"].as<int32_t>(), minimum,
                          where + ": period below " + std::to_string(minimum) + " ms raised to it");
}

std::string trackName(size_t index, const std::string& name) {
    return "track " + std::to_string(index + 1) + " \"" + name + "\"";
}

// A file name from the document that must stay inside the folder it is looked up in: one plain
// component, no folders, no "..".
// A new private folder (mode 0700, unpredictable name) in the system's temporary folder. It lies
// outside the program's temporary folder, so that the reset that opening does once the archive has been
// read cannot remove it, and nothing left there by an earlier open or save can pass for this archive's.
fs::path makeStagingFolder() {
    std::string pattern = (kit::tempFolder() / "BWX-open-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw kit::FileError("Cannot create a folder to unpack the project into");
    return pattern;
}

struct StagingGuard {
    fs::path folder;
    ~StagingGuard() {
        std::error_code ec;
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
};

}  // namespace

// ---------------------------------------------------------------- reading

ProjectTree::LoadedProject ProjectTree::readProject(const fs::path& folder, bool open) const {
    LoadedProject project;
    const kit::Json doc = kit::Json::parse(kit::readFile(folder / PROJECT_JSON_NAME));
    if (!doc.isObject()) throw kit::JsonParseError("The project document is not an object");

    for (const kit::Json& entry : doc["images"]) {
        const std::string name = entry["name"].as<std::string>();
        const int32_t id = entry["id"].as<int32_t>();
        const fs::path file = folder / "images" / ZipReader::plainFileName(name);
        // Decoded here, and only here: the store takes the decoded picture. A picture that is missing
        // or cannot be decoded costs the project only that picture: its elements stay, without it.
        LoadedProject::Image image{id, file, {}, false};
        try {
            image.picture = kit::loadImage(file);
        } catch (const std::exception& e) {
            logLoadFailure("Picture not read: " + name + ".", e);
            image.unreadable = true;
            project.unreadablePictures.push_back(name);
        }
        project.images.push_back(std::move(image));
    }
    project.formatVersion = utils::safeGet<int32_t>(doc, "formatVersion", 0);
    project.autosaveOf = utils::safeGet<std::string>(doc, "autosaveOf", "");

    size_t trackIndex = 0;
    for (const kit::Json& entry : doc["tracks"]) {
        LoadedTrack track;
        track.name = utils::safeGet<std::string>(entry, "name", "Imported track");
        track.newGroup = utils::safeGet<bool>(entry, "newGroup", true);
        track.deviceType = DeviceType::fromJson(entry);
        const std::string where = trackName(trackIndex, track.name);
        LoadReport& report = project.report;
        for (const kit::Json& node : entry["elements"]) {
            LoadedElement loaded;
            const int32_t type = node["type"].as<int32_t>();
            switch (type) {
                case 1:
                    loaded.imageId = node["id"].as<int32_t>();
                    // Every later size is computed from these, so they are held where the model
                    // holds them.
                    loaded.scale =
                        report.within(node["scale"].as<double>(), ImgElement::MIN_SCALE,
                                      ImgElement::MAX_SCALE, 1, where + ": image scale held in range");
                    loaded.spacing =
                        report.within(node["spacing"].as<double>(), 0, std::numeric_limits<float>::max(), 0,
                                      where + ": image spacing held in range");
                    loaded.lockSizing = node["lockSizing"].as<bool>();
                    loaded.keepOriginalSize = utils::safeGet<bool>(node, "keepOriginalSize", false);
                    {
                        ImgAdjustments& a = loaded.adjustments;
                        a.adjFlipX = utils::safeGet<bool>(node, "adjFlipX", false);
                        a.adjFlipY = utils::safeGet<bool>(node, "adjFlipY", false);
                        a.adjMirrorX = utils::safeGet<bool>(node, "adjMirrorX", false);
                        a.adjMirrorY = utils::safeGet<bool>(node, "adjMirrorY", false);
                        a.adjOffsetTop = utils::safeGet<float>(node, "adjOffsetTop", 0);
                        a.adjOffsetBottom = utils::safeGet<float>(node, "adjOffsetBottom", 0);
                        a.adjRepeatV = utils::safeGet<double>(node, "adjRepeatV", 1);
                        a.adjBrightness = utils::safeGet<float>(node, "adjBrightness", 1);
                        a.adjContrast = utils::safeGet<float>(node, "adjContrast", 1);
                        a.adjSaturation = utils::safeGet<float>(node, "adjSaturation", 1);
                        a.adjHueShift = utils::safeGet<float>(node, "adjHueShift", 0);
                        a.adjRecolor = utils::safeGet<bool>(node, "adjRecolor", false);
                        a.adjRecolorHue = utils::safeGet<float>(node, "adjRecolorHue", 0);
                    }
                    break;
                case 2:
                    loaded.element =
                        std::make_shared<KxSolidElement>(readColor(node["color"], report, where));
                    break;
                case 3:
                    loaded.element =
                        std::make_shared<KxGradientElement>(readColor(node["colorStart"], report, where),
                                                            readColor(node["colorEnd"], report, where));
                    break;
                case 4:
                    loaded.element = std::make_shared<KxFlashElement>(
                        readColor(node["colorStart"], report, where),
                        readColor(node["colorEnd"], report, where), node["ratio"].as<int32_t>(),
                        readPeriod(node, element::MIN_PERIOD_MS, report, where));
                    break;
                case 5:
                    loaded.element = std::make_shared<KxRainbowElement>(
                        readColor(node["colorStart"], report, where),
                        readPeriod(node, element::MIN_PERIOD_MS, report, where));
                    break;
                case 6: {
                    const int32_t spacing = report.atLeast(node["spacing"].as<int32_t>(), 0,
                                                           where + ": negative dot spacing read as 0");
                    loaded.element = std::make_shared<KxDotsElement>(readColor(node["color"], report, where),
                                                                     static_cast<double>(spacing));
                    break;
                }
                case 7:
                    loaded.element = std::make_shared<KxPulseElement>(
                        readColor(node["color"], report, where),
                        readPeriod(node, KxPulseElement::MIN_PERIOD, report, where));
                    break;
                default:
                    continue;  // a kind this version does not know is left out
            }
            loaded.type = static_cast<ElementType>(type);
            // Order, overlaps and empty elements are settled when the track is built.
            loaded.start = readMs(node, "startTime", report, where);
            loaded.end = readMs(node, "endTime", report, where);
            track.elements.push_back(std::move(loaded));
        }
        project.tracks.push_back(std::move(track));
        ++trackIndex;
    }

    if (open && doc.has("filters")) {
        for (const kit::Json& node : doc["filters"]) {
            LoadedProject::View view;
            view.name = node["name"].as<std::string>();
            for (const kit::Json& group : node["groups"]) view.ids.push_back(group["id"].as<int32_t>());
            project.views.push_back(std::move(view));
        }
    }

    const kit::Json music = doc["music"];
    if (music.has("filename")) {
        const std::string name = music["filename"].as<std::string>();
        try {
            project.musicFile = folder / ZipReader::plainFileName(name);
        } catch (const std::exception& e) {
            logLoadFailure("Failed to load music.", e);
        }
    }

    const kit::Json solution = doc["solution"];
    project.solution = solution;
    project.end = readMs(solution, "end", project.report, "show end");
    if (open) {
        project.start = readMs(solution, "start", project.report, "show start");
        project.repeat = solution["repeat"].as<bool>();
        if (solution.has("realtimePreview"))
            project.realtimePreview = utils::safeGet<int32_t>(solution, "realtimePreview", 2);
        if (solution.has("tracksCollapsed"))
            project.tracksCollapsed = utils::safeGet<bool>(solution, "tracksCollapsed", false);
        if (solution.has("libraryId")) project.libraryId = utils::safeGet<int32_t>(solution, "libraryId", 0);
        if (solution.has("library")) project.library = utils::safeGet<std::string>(solution, "library", "");
        PreviewSettings& p = project.preview;
        p.previewMode = utils::safeGet<int32_t>(solution, KEY_PREVIEW_MODE, 0);
        p.previewPoiRpm = utils::safeGet<float>(solution, KEY_PREVIEW_POI_RPM, 140);
        p.previewHoopRpm = utils::safeGet<float>(solution, KEY_PREVIEW_HOOP_RPM, 90);
        p.previewVexaRpm = utils::safeGet<float>(solution, KEY_PREVIEW_VEXA_RPM, 80);
        p.previewPlay = utils::safeGet<double>(solution, KEY_PREVIEW_PLAY, 1) != 0;
        // Read into a scratch history first: a damaged entry refuses the project here, not halfway
        // through applying it.
        ColorHistory scratch;
        scratch.fromJson(solution);
        if (solution.has("userCustomDevice"))
            project.userCustomDevice = DeviceType::fromJson(solution["userCustomDevice"]);
    }

    for (const kit::Json& marker : doc["markers"])
        project.markers.push_back(readMs(marker, "time", project.report, "markers"));
    return project;
}

// ---------------------------------------------------------------- opening

bool ProjectTree::openProject(const fs::path& path, bool open, const std::function<void()>& beforeApply) {
    KIT_LOG_INFO("Open project: " << path.string());
    StagingGuard staging;
    LoadedProject project;
    try {
        staging.folder = makeStagingFolder();
        ZipReader zip;
        if (!zip.open(path)) throw ZipError(zip.lastError());
        for (const std::string& name : zip.getFiles()) KIT_LOG_INFO("Extracting: " << name);
        zip.extractAll(staging.folder);
        zip.close();
        KIT_LOG_INFO("Extracting done");
        utils::logDirList(staging.folder);
        utils::logDirList(staging.folder / "images");
        project = readProject(staging.folder, open);
    } catch (const std::exception& e) {
        logLoadFailure("Failed to load project.", e);
        postStatusMessage("Failed to load project.", true);
        return false;
    }
    lastAutosaveOf_ = project.autosaveOf;
    loadProblems_.clear();
    if (beforeApply) beforeApply();
    try {
        applyProject(project, open);
    } catch (const std::exception& e) {
        logLoadFailure("Failed to load project.", e);
        postStatusMessage("Failed to load project.", true);
        return false;
    }
    project.report.log(path.filename().string());
    if (!project.unreadablePictures.empty()) {
        std::string names;
        for (const std::string& name : project.unreadablePictures) {
            if (!names.empty()) names += ", ";
            names += name;
        }
        loadProblems_.insert(loadProblems_.begin(), "Pictures that could not be read: " + names);
    }
    KIT_LOG_INFO("End of opening");
    return true;
}

void ProjectTree::applyProject(LoadedProject& project, bool open) {
    trackList_->setActiveView(nullptr);
    imageIdMap.clear();
    for (LoadedProject::Image& image : project.images) {
        ImageStore& store = trackList_->getImageStore();
        const int32_t storeId = image.unreadable ? store.addUnreadable(image.file)
                                                 : store.loadImage(image.file, std::move(image.picture));
        imageIdMap.emplace(image.id, storeId);
    }
    KIT_LOG_INFO("Format version: " << project.formatVersion);
    applyTracks(project, open);
    if (open) {
        const auto& groups = trackList_->getGroups(true);
        for (const LoadedProject::View& loaded : project.views) {
            TrackFilter view(loaded.name);
            for (int32_t id : loaded.ids) {
                if (id < 0 || static_cast<size_t>(id) >= groups.size()) continue;
                view.groupIndices.push_back(id);
                view.groups.push_back(groups[static_cast<size_t>(id)]);
            }
            trackList_->addView(view);
        }
    }
    if (open || !hasMusic()) applyMusic(project);
    applySolution(project, open);
    for (int32_t time : project.markers) globMarkers.push_back(Marker{time, time, false, true});
    tracksChangedListeners.raise();
    if (!open) {
        const auto imported = trackList_->getSelectedGroups();
        if (imported.size() >= 2)
            importTracksDialog(imported);
        else
            postStatusMessage("Project imported.");
    }
    if (project.formatVersion > FORMAT_VERSION) showNewerVersionDialog();
}

void ProjectTree::applyTracks(LoadedProject& project, bool open) {
    trackList_->deselectGroups();
    std::shared_ptr<TrackGroup> current;
    for (size_t i = 0; i < project.tracks.size(); ++i) {
        const LoadedTrack& loaded = project.tracks[i];
        // A first entry that claims to continue a group starts one all the same.
        if (loaded.newGroup || !current) current = trackList_->addGroup();
        const std::shared_ptr<Track> track = trackList_->addTrack();
        current->setName(loaded.name);
        current->setDeviceType(loaded.deviceType);
        const std::string where = trackName(i, loaded.name);
        std::vector<std::shared_ptr<AbstractElement>> made;
        for (const LoadedElement& element : loaded.elements) {
            if (auto e =
                    makeElement(element, loaded.deviceType, project.formatVersion, project.report, where))
                made.push_back(std::move(e));
        }
        project.report.insertElements(*track, made, where);
        // Inserting selects the element, as an edit would; a loaded track starts without a selection.
        track->deselectAllElements();
        if (i == 0) current->activate();
        if (!open) current->selectAllElements();
    }
    if (!open) {
        trackList_->updateActiveElement();
        timelineLayoutListeners.raise();
    }
}

std::shared_ptr<AbstractElement> ProjectTree::makeElement(const LoadedElement& loaded,
                                                          const DeviceType& device, int32_t formatVersion,
                                                          LoadReport& report, const std::string& where) {
    std::shared_ptr<AbstractElement> element = loaded.element;
    if (loaded.type == ElementType::Image) {
        const auto mapped = imageIdMap.find(loaded.imageId);
        if (mapped == imageIdMap.end()) {
            KIT_LOG_ERROR("Image with id " << loaded.imageId << " doesn't exists!");
            postStatusMessage("Error: Project is incomplete");
            return nullptr;
        }
        auto image = std::make_shared<ImgElement>(mapped->second, static_cast<float>(loaded.scale),
                                                  static_cast<float>(loaded.spacing), loaded.lockSizing,
                                                  &trackList_->getImageStore());
        // The keep-size switch sets the vertical repeat; the stored repeat is put back after it.
        image->setKeepOriginalSize(loaded.keepOriginalSize, device);
        image->setAdjustments(loaded.adjustments);
        image->scale = loaded.scale;
        image->spacing = loaded.spacing;
        if (formatVersion < 3) {
            double scale = loaded.scale * image->getColumnScale(device);
            if (!loaded.lockSizing) scale *= image->getAdjustments().adjRepeatV;
            image->scale = report.within(scale, ImgElement::MIN_SCALE, ImgElement::MAX_SCALE, 1,
                                         where + ": converted image scale held in range");
        }
        element = image;
    }
    if (!element) return nullptr;
    element->setTimes(loaded.start, loaded.end);
    element->renderTexture();
    return element;
}

void ProjectTree::applyMusic(const LoadedProject& project) {
    if (project.musicFile.empty() || !waveform_) return;
    try {
        // The music stays in the temporary folder for as long as the project is open.
        const fs::path target = globTmpDir / project.musicFile.filename();
        std::error_code ec;
        if (fs::exists(project.musicFile, ec)) {
            fs::create_directories(globTmpDir);
            fs::copy_file(project.musicFile, target, fs::copy_options::overwrite_existing);
            // Opening the file tells at once whether it can be played; the loader's own report comes
            // from its thread and may arrive before the message of the opened project replaces it.
            try {
                kit::audio::Decoder probe(target);
            } catch (const kit::Error& e) {
                KIT_LOG_ERROR("Music not loaded: " << e.what());
                loadProblems_.push_back(std::string("Music loading failed: ") + e.what());
            }
        }
        waveform_->loadMusic(target, false);
    } catch (const std::exception& e) {
        logLoadFailure("Failed to load music.", e);
    }
}

void ProjectTree::applySolution(const LoadedProject& project, bool open) {
    if (open) {
        globShowStart = *project.start;
        globSeqRepeat = *project.repeat;
        if (project.realtimePreview) globRealtimeDisplay = *project.realtimePreview;
    }
    globShowEnd = std::max(globShowEnd.load(), project.end);
    if (!open) return;
    if (project.tracksCollapsed && *project.tracksCollapsed != globTracksCollapsed)
        pushAction(ACTION_TOGGLE_COLLAPSED);
    if (project.libraryId) globLibraryId = *project.libraryId;
    libraryTabListeners.raise(globLibraryId);
    if (previewSettings_) *previewSettings_ = project.preview;
    if (colorHistory_) colorHistory_->fromJson(project.solution);
    if (project.userCustomDevice) trackList_->setCustomDeviceType(*project.userCustomDevice);
    if (project.library) {
        const fs::path library = *project.library;
        std::error_code ec;
        if (!library.empty() && fs::is_directory(library, ec) && library != globLibraryDir) {
            globLibraryDir = library;
            pushAction(ACTION_RELOAD_IMAGE_LIBRARY);
        }
    }
}

void ProjectTree::importTracksDialog(const std::vector<std::shared_ptr<TrackGroup>>& groups) {
    if (!trackSelector_) {
        // Without a dialog every imported group stays, as when the user cancels one.
        postStatusMessage("Project imported.");
        return;
    }
    std::vector<std::string> names;
    for (const auto& group : groups) names.push_back(group->getName());
    std::shared_ptr<TrackList> trackList = trackList_;
    trackSelector_(names, [trackList, groups](const std::vector<bool>& checked) {
        // Only this import's unchosen groups go: groups selected by anything else (another import
        // still waiting for its answer, the user's own selection) stay.
        trackList->deselectGroups();
        for (size_t j = 0; j < groups.size(); ++j) groups[j]->setSelected(j >= checked.size() || !checked[j]);
        trackList->deleteSelectedGroups();
        trackList->removeEmptyViews();
        trackList->updateActiveElement();
        trackList->setModified(true);
        for (const auto& group : groups) group->setSelected(true);
        historyDropListeners.raise();
        postStatusMessage("Project imported.");
    });
}

void ProjectTree::showNewerVersionDialog() {
    // "Download" in the bottom-right corner, drawn quietly; "Ok" left of it, also on Return.
    constexpr int DOWNLOAD = 0;
    Question question{std::string("Project was created in a newer version.\n\n") +
                          "For a smooth experience, please download\n" + "the latest release of Showcraft.",
                      {{"Download", true}, {"Ok", false}},
                      1};
    askUser(question, [](int button) {
        if (button == DOWNLOAD) kit::openUrl(SUPPORT_URL);
    });
}

}  // namespace bw
