// Opening and importing project archives: unpacking, reading the document and building the model.

#include <stdlib.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/ActionQueue.h"
#include "core/ColorHistory.h"
#include "core/Constants.h"
#include "core/EventLists.h"
#include "core/Filesystem.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/AudioDecoder.h"
#include "kit/Browser.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "model/AbstractElement.h"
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
    int32_t start = 0;  // ms
    int32_t end = 0;    // ms
    // Made while reading. Image elements get their picture there too; they are given their place in
    // the store, and the store's texture, once the picture is in the store.
    std::shared_ptr<AbstractElement> element;
    // A copy of `element` made while reading, for the history's first step: cloning a whole show on
    // the main thread would hold the frame that puts the project in.
    std::shared_ptr<AbstractElement> copy;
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
        PreparedImage picture;    // decoded and prepared for the store once, while reading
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

// A new private folder to unpack an archive into, in the system's temporary folder (Filesystem): outside
// the program's temporary folder, so that the reset that opening does once the archive has been read
// cannot remove it, and nothing left there by an earlier open or save can pass for this archive's.
fs::path makeStagingFolder() {
    return Filesystem::makeJobFolder("BWX-open-");
}

struct StagingGuard {
    fs::path folder;
    ~StagingGuard() { Filesystem::removeJobFolder(folder); }
};

// The folder of the open project's music in the run's temporary folder.
const char* const MUSIC_FOLDER_NAME = "music";

// A read abandoned on request (the program ends while a project opens).
class OpenStopped : public std::runtime_error {
public:
    OpenStopped() : std::runtime_error("The open was abandoned") {}
};

void checkStop(const std::atomic<bool>* stop) {
    if (stop && stop->load()) throw OpenStopped();
}

// Tracks of an ended open's read let go per frame (see releaseLeftover).
constexpr int LEFTOVER_TRACKS_PER_FRAME = 16;

// Shares of the read, in percent: unpacking, then the document, then pictures and tracks in turn.
constexpr int32_t PROGRESS_UNPACKED = 10;
constexpr int32_t PROGRESS_PARSED = 20;
constexpr int32_t PROGRESS_READ = 100;

void setProgress(std::atomic<int32_t>* progress, int32_t percent) {
    if (progress) progress->store(percent);
}

// The share done after `done` of `total` steps between two marks.
int32_t progressBetween(int32_t from, int32_t to, size_t done, size_t total) {
    if (total == 0) return to;
    return from + static_cast<int32_t>(static_cast<int64_t>(to - from) * static_cast<int64_t>(done) /
                                       static_cast<int64_t>(total));
}

}  // namespace

struct ProjectTree::OpenJob {
    fs::path path;
    bool open = true;
    std::string label;
    OpenCallbacks callbacks;
    fs::path staging;  // removed with the job, on the main thread, once the thread has ended
    std::atomic<bool> stop{false};
    std::atomic<int32_t> progress{0};      // percent read
    int answer = -1;                       // main thread: confirmApply's answer, 1 yes, 0 no; -1 none
    bool asked = false;                    // main thread: confirmApply was called
    std::atomic<bool> done{false};         // set last by the thread: everything below is written
    std::optional<LoadedProject> project;  // empty when the read failed or stopped
    int32_t shownProgress = -1;            // main thread: the percentage on the status line
    double nextProgressAt = 0;             // main thread: tree clock; none before it
    std::thread thread;

    ~OpenJob() { Filesystem::removeJobFolder(staging); }
};

// ---------------------------------------------------------------- reading

// The share of the read done, one step per picture and per track after the document is parsed; a set
// stop flag ends the read at the next step.
struct ProjectTree::ReadSteps {
    std::atomic<int32_t>* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
    size_t total = 0;
    size_t done = 0;

    void next() {
        setProgress(progress, progressBetween(PROGRESS_PARSED, PROGRESS_READ, ++done, total));
        checkStop(stop);
    }
};

ProjectTree::LoadedProject ProjectTree::readProject(const fs::path& folder, bool open,
                                                    std::atomic<int32_t>* progress,
                                                    const std::atomic<bool>* stop) const {
    LoadedProject project;
    const kit::Json doc = kit::Json::parse(kit::readFile(folder / PROJECT_JSON_NAME));
    if (!doc.isObject()) throw kit::JsonParseError("The project document is not an object");
    setProgress(progress, PROGRESS_PARSED);
    checkStop(stop);

    ReadSteps steps{progress, stop, doc["images"].size() + doc["tracks"].size()};
    readPictures(doc["images"], folder, project, steps);
    project.formatVersion = utils::safeGet<int32_t>(doc, "formatVersion", 0);
    project.autosaveOf = utils::safeGet<std::string>(doc, "autosaveOf", "");
    readTracks(doc["tracks"], project, steps);
    if (open && doc.has("filters")) readViews(doc["filters"], project);
    readMusicName(doc["music"], folder, project);
    readSolution(doc["solution"], open, project);
    for (const kit::Json& marker : doc["markers"])
        project.markers.push_back(readMs(marker, "time", project.report, "markers"));
    return project;
}

void ProjectTree::readPictures(const kit::Json& images, const fs::path& folder, LoadedProject& project,
                               ReadSteps& steps) {
    for (const kit::Json& entry : images) {
        const std::string name = entry["name"].as<std::string>();
        const int32_t id = entry["id"].as<int32_t>();
        const fs::path file = folder / "images" / ZipReader::plainFileName(name);
        // Decoded here, and only here: the store takes the prepared picture. A picture that is missing
        // or cannot be decoded costs the project only that picture: its elements stay, without it.
        LoadedProject::Image image{id, file, {}, false};
        try {
            std::vector<uint8_t> bytes = kit::readImageFile(file);
            kit::Surface decoded = kit::loadImage(bytes, file);
            image.picture = ImageStore::prepare(std::move(decoded), std::move(bytes));
        } catch (const std::exception& e) {
            logLoadFailure("Picture not read: " + name + ".", e);
            image.unreadable = true;
            project.unreadablePictures.push_back(name);
        }
        project.images.push_back(std::move(image));
        steps.next();
    }
}

void ProjectTree::readTracks(const kit::Json& tracks, LoadedProject& project, ReadSteps& steps) {
    // The pictures by the ids the document gives them, for the image elements; an id listed twice
    // keeps its first picture.
    Pictures pictures;
    for (const LoadedProject::Image& image : project.images)
        pictures.emplace(image.id, image.picture.surface);

    size_t trackIndex = 0;
    for (const kit::Json& entry : tracks) {
        LoadedTrack track;
        track.name = utils::safeGet<std::string>(entry, "name", "Imported track");
        track.newGroup = utils::safeGet<bool>(entry, "newGroup", true);
        track.deviceType = DeviceType::fromJson(entry);
        const std::string where = trackName(trackIndex, track.name);
        for (const kit::Json& node : entry["elements"]) {
            if (std::optional<LoadedElement> loaded = readElement(node, track, pictures, project, where))
                track.elements.push_back(std::move(*loaded));
        }
        project.tracks.push_back(std::move(track));
        ++trackIndex;
        steps.next();
    }
}

std::optional<ProjectTree::LoadedElement> ProjectTree::readElement(const kit::Json& node,
                                                                   const LoadedTrack& track,
                                                                   const Pictures& pictures,
                                                                   LoadedProject& project,
                                                                   const std::string& where) {
    LoadReport& report = project.report;
    LoadedElement loaded;
    const int32_t type = node["type"].as<int32_t>();
    switch (type) {
        case 1:
            readImageKeys(node, loaded, report, where);
            if (const auto picture = pictures.find(loaded.imageId); picture != pictures.end())
                loaded.element = makeImageElement(loaded, picture->second, track.deviceType,
                                                  project.formatVersion, report, where);
            break;
        case 2:
            loaded.element = std::make_shared<KxSolidElement>(readColor(node["color"], report, where));
            break;
        case 3:
            loaded.element = std::make_shared<KxGradientElement>(readColor(node["colorStart"], report, where),
                                                                 readColor(node["colorEnd"], report, where));
            break;
        case 4:
            loaded.element = std::make_shared<KxFlashElement>(
                readColor(node["colorStart"], report, where), readColor(node["colorEnd"], report, where),
                node["ratio"].as<int32_t>(), readPeriod(node, element::MIN_PERIOD_MS, report, where));
            break;
        case 5:
            loaded.element =
                std::make_shared<KxRainbowElement>(readColor(node["colorStart"], report, where),
                                                   readPeriod(node, element::MIN_PERIOD_MS, report, where));
            break;
        case 6: {
            const int32_t spacing =
                report.atLeast(node["spacing"].as<int32_t>(), 0, where + ": negative dot spacing read as 0");
            loaded.element = std::make_shared<KxDotsElement>(readColor(node["color"], report, where),
                                                             static_cast<double>(spacing));
            break;
        }
        case 7:
            loaded.element =
                std::make_shared<KxPulseElement>(readColor(node["color"], report, where),
                                                 readPeriod(node, KxPulseElement::MIN_PERIOD, report, where));
            break;
        default:
            // A kind of a newer version, say: left out, and told, since the next save makes it final.
            report.note(where + ": element of unknown kind " + std::to_string(type) + " left out");
            return std::nullopt;
    }
    loaded.type = static_cast<ElementType>(type);
    // Order, overlaps and empty elements are settled when the track is built.
    loaded.start = readMs(node, "startTime", report, where);
    loaded.end = readMs(node, "endTime", report, where);
    if (loaded.element) {
        loaded.element->setTimes(loaded.start, loaded.end);
        loaded.copy = loaded.element->clone();
    }
    return loaded;
}

void ProjectTree::readImageKeys(const kit::Json& node, LoadedElement& loaded, LoadReport& report,
                                const std::string& where) {
    loaded.imageId = node["id"].as<int32_t>();
    // Every later size is computed from these, so they are held where the model holds them.
    loaded.scale = report.within(node["scale"].as<double>(), ImgElement::MIN_SCALE, ImgElement::MAX_SCALE, 1,
                                 where + ": image scale held in range");
    loaded.spacing = report.within(node["spacing"].as<double>(), 0, std::numeric_limits<float>::max(), 0,
                                   where + ": image spacing held in range");
    loaded.lockSizing = node["lockSizing"].as<bool>();
    loaded.keepOriginalSize = utils::safeGet<bool>(node, "keepOriginalSize", false);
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

void ProjectTree::readViews(const kit::Json& filters, LoadedProject& project) {
    for (const kit::Json& node : filters) {
        LoadedProject::View view;
        view.name = node["name"].as<std::string>();
        for (const kit::Json& group : node["groups"]) view.ids.push_back(group["id"].as<int32_t>());
        project.views.push_back(std::move(view));
    }
}

void ProjectTree::readMusicName(const kit::Json& music, const fs::path& folder, LoadedProject& project) {
    if (!music.has("filename")) return;
    const std::string name = music["filename"].as<std::string>();
    try {
        project.musicFile = folder / ZipReader::plainFileName(name);
    } catch (const std::exception& e) {
        logLoadFailure("Failed to load music.", e);
    }
}

void ProjectTree::readSolution(const kit::Json& solution, bool open, LoadedProject& project) {
    project.solution = solution;
    project.end = readMs(solution, "end", project.report, "show end");
    if (!open) return;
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

// ---------------------------------------------------------------- opening

ProjectTree::LoadedProject ProjectTree::readArchive(const fs::path& path, const fs::path& staging, bool open,
                                                    std::atomic<int32_t>* progress,
                                                    const std::atomic<bool>* stop) const {
    ZipReader zip;
    if (!zip.open(path)) throw ZipError(zip.lastError());
    for (const std::string& name : zip.getFiles()) KIT_LOG_INFO("Extracting: " << name);
    zip.extractAll(staging);
    zip.close();
    KIT_LOG_INFO("Extracting done");
    utils::logDirList(staging);
    utils::logDirList(staging / "images");
    setProgress(progress, PROGRESS_UNPACKED);
    // Only a read in the background (the one with a stop flag) is held by the hook.
    if (stop && unpackedHook_) unpackedHook_(staging);
    checkStop(stop);
    return readProject(staging, open, progress, stop);
}

bool ProjectTree::openProject(const fs::path& path, bool open, const std::function<void()>& beforeApply) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Open project: " << path.string());
    StagingGuard staging;
    LoadedProject project;
    try {
        staging.folder = makeStagingFolder();
        project = readArchive(path, staging.folder, open);
    } catch (const std::exception& e) {
        logLoadFailure("Failed to load project.", e);
        postStatusMessage("Failed to load project.", true);
        return false;
    }
    const bool opened = applyRead(path, project, open, beforeApply);
    // Nobody takes the copies of an open on the calling thread.
    openedCopies_.clear();
    return opened;
}

bool ProjectTree::applyRead(const fs::path& path, LoadedProject& project, bool open,
                            const std::function<void()>& beforeApply) {
    BW_ASSERT_MAIN_THREAD();
    lastAutosaveOf_ = project.autosaveOf;
    loadProblems_.clear();
    loadChanges_.clear();
    loadChangeCount_ = 0;
    openedCopies_.clear();
    if (beforeApply) beforeApply();
    try {
        applyProject(project, open);
    } catch (const std::exception& e) {
        appliedTracks_.clear();
        logLoadFailure("Failed to load project.", e);
        postStatusMessage("Failed to load project.", true);
        return false;
    }
    if (open) collectOpenedCopies();
    appliedTracks_.clear();
    project.report.log(path.filename().string());
    loadChanges_ = project.report.getNotes();
    loadChangeCount_ = project.report.getChangeCount();
    // A line per picture while the status line keeps them all; past that the first ones and how many
    // more (the log names every one).
    const std::vector<std::string>& unreadable = project.unreadablePictures;
    const size_t named = unreadable.size() > MAX_PICTURE_LINES ? MAX_PICTURE_LINES - 1 : unreadable.size();
    std::vector<StatusMessage> lines;
    for (size_t i = 0; i < named; ++i) lines.push_back(statustext::pictureNotReadable(unreadable[i]));
    if (named < unreadable.size())
        lines.push_back({statustext::morePicturesNotReadable(unreadable.size() - named), false, true});
    loadProblems_.insert(loadProblems_.begin(), lines.begin(), lines.end());
    KIT_LOG_INFO("End of opening");
    return true;
}

// ---------------------------------------------------------------- opening in the background

bool ProjectTree::startOpen(const fs::path& path, bool open, std::string label, OpenCallbacks callbacks) {
    BW_ASSERT_MAIN_THREAD();
    if (openJob_) return false;
    KIT_LOG_INFO("Open project in the background: " << path.string());
    auto job = std::make_shared<OpenJob>();
    job->path = path;
    job->open = open;
    job->label = std::move(label);
    job->callbacks = std::move(callbacks);
    job->nextProgressAt = now();
    try {
        job->staging = makeStagingFolder();
        job->thread = std::thread([this, &job = *job, ended = threadEndHook_] {
            tReadArchive(job);
            if (ended) ended();
        });
    } catch (const std::exception& e) {
        // Told like any other failure, from the next update, so the caller's flow stays one.
        logLoadFailure("Failed to load project.", e);
        job->done = true;
    }
    openJob_ = std::move(job);
    return true;
}

void ProjectTree::tReadArchive(OpenJob& job) const {
    try {
        job.project = readArchive(job.path, job.staging, job.open, &job.progress, &job.stop);
    } catch (const OpenStopped&) {
        KIT_LOG_INFO("Opening abandoned: " << job.path.string());
    } catch (const std::exception& e) {
        logLoadFailure("Failed to load project.", e);
    } catch (...) {
        KIT_LOG_ERROR("Failed to load project., unknown exception");
    }
    job.done = true;
}

void ProjectTree::serveOpen() {
    BW_ASSERT_MAIN_THREAD();
    OpenJob& job = *openJob_;
    if (!job.done.load()) {
        const int32_t percent = job.progress.load();
        if (percent != job.shownProgress && !job.label.empty() && now() >= job.nextProgressAt) {
            job.shownProgress = percent;
            job.nextProgressAt = now() + PROGRESS_INTERVAL;
            postStatusMessage(job.label + "... " + std::to_string(percent) + "%", true);
        }
        return;
    }
    if (job.project && job.callbacks.confirmApply && !job.asked) {
        job.asked = true;
        job.callbacks.confirmApply([weak = std::weak_ptr<OpenJob>(openJob_)](bool yes) {
            if (const auto asked = weak.lock()) asked->answer = yes ? 1 : 0;
        });
    }
    if (job.asked && job.answer < 0) return;  // the answer comes in a later frame
    // The job leaves before its callbacks run, so that they see no open running and may start another.
    std::shared_ptr<OpenJob> held = std::move(openJob_);
    if (job.thread.joinable()) job.thread.join();
    bool opened = false;
    if (job.asked && job.answer == 0) {
        KIT_LOG_INFO("Opening declined: " << job.path.string());
        postStatusMessage("Not opened: " + job.path.filename().string(), true);
    } else if (job.project) {
        opened = applyRead(job.path, *job.project, job.open, job.callbacks.beforeApply);
        // Putting a large show in takes much of this frame: its element textures come from the next.
        if (opened) AbstractElement::restTextureMaking();
    } else {
        postStatusMessage("Failed to load project.", true);
    }
    if (job.callbacks.finished) job.callbacks.finished(opened);
    // Copies the callback did not take would be stale by the next step.
    openedCopies_.clear();
    leftover_ = std::move(held);
}

void ProjectTree::releaseLeftover() {
    BW_ASSERT_MAIN_THREAD();
    std::optional<LoadedProject>& project = leftover_->project;
    for (int i = 0; project && i < LEFTOVER_TRACKS_PER_FRAME && !project->tracks.empty(); ++i)
        project->tracks.pop_back();
    if (project && !project->tracks.empty()) return;
    // What is left holds no element, only plain memory and the unpacked files, and letting go of it
    // still took tens of milliseconds of a frame: a thread of its own does it. The callbacks hold the
    // program's objects and go here.
    leftover_->callbacks = {};
    if (disposal_.joinable()) disposal_.join();
    disposal_ = std::thread([rest = std::move(leftover_)]() mutable { rest.reset(); });
}

void ProjectTree::holdOpenProgress() {
    BW_ASSERT_MAIN_THREAD();
    if (openJob_) openJob_->nextProgressAt = now() + MESSAGE_HOLD;
}

void ProjectTree::cancelOpen() {
    BW_ASSERT_MAIN_THREAD();
    if (!openJob_) return;
    const std::shared_ptr<OpenJob> job = std::move(openJob_);
    job->stop = true;
    if (job->thread.joinable()) job->thread.join();
    KIT_LOG_INFO("Opening cancelled: " << job->path.string());
}

void ProjectTree::applyProject(LoadedProject& project, bool open) {
    BW_ASSERT_MAIN_THREAD();
    trackList_->setActiveView(nullptr);
    imageIdMap.clear();
    for (LoadedProject::Image& image : project.images) {
        ImageStore& store = trackList_->getImageStore();
        const int32_t storeId =
            image.unreadable ? store.addUnreadable(image.file) : store.addPrepared(image.file, image.picture);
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
    applySolution(project, open);
    // The music loads once the show has its end: a show without one takes the music's length, and a
    // load that ends early must not see the end of a show still being put in.
    if (open || !hasMusic()) applyMusic(project);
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
    BW_ASSERT_MAIN_THREAD();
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
        std::vector<std::shared_ptr<AbstractElement>> copies;  // beside `made`; empty where none
        made.reserve(loaded.elements.size());
        copies.reserve(loaded.elements.size());
        for (const LoadedElement& element : loaded.elements) {
            if (auto e = makeElement(element)) {
                made.push_back(std::move(e));
                copies.push_back(element.copy);
            } else {
                project.report.note(where +
                                    ": image element of a picture the project does not list left out");
            }
        }
        project.report.insertElements(*track, made, where);
        appliedTracks_.push_back({track, made, std::move(copies)});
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

void ProjectTree::collectOpenedCopies() {
    BW_ASSERT_MAIN_THREAD();
    for (AppliedTrack& applied : appliedTracks_) {
        // The copies stand for the track only when the insertion kept every element as it was read:
        // a file whose elements overlap or run backwards was mended on the way in, and that track is
        // cloned by the history as any other.
        const auto& live = applied.track->getElements();
        if (live.size() != applied.made.size()) continue;
        std::vector<std::shared_ptr<AbstractElement>> copies;
        copies.reserve(live.size());
        for (size_t i = 0; i < live.size(); ++i) {
            const auto& element = live[i];
            std::shared_ptr<AbstractElement> copy = applied.copies[i];
            if (element != applied.made[i] ||
                (copy && (copy->startTime != element->startTime || copy->endTime != element->endTime))) {
                copies.clear();
                break;
            }
            // Pictures are made on the main thread, once their picture is in the store.
            if (!copy) copy = element->clone();
            copy->selected = static_cast<bool>(element->selected);
            copy->active = static_cast<bool>(element->active);
            copies.push_back(std::move(copy));
        }
        if (copies.size() == live.size()) openedCopies_[applied.track.get()] = std::move(copies);
    }
}

std::shared_ptr<AbstractElement> ProjectTree::makeImageElement(const LoadedElement& loaded,
                                                               const kit::SurfaceRef& picture,
                                                               const DeviceType& device,
                                                               int32_t formatVersion, LoadReport& report,
                                                               const std::string& where) {
    auto image = std::make_shared<ImgElement>(-1, static_cast<float>(loaded.scale),
                                              static_cast<float>(loaded.spacing), loaded.lockSizing, nullptr);
    // Without its texture yet: the store makes that on the main thread.
    image->setImage(nullptr, -1, picture, nullptr);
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
    return image;
}

std::shared_ptr<AbstractElement> ProjectTree::makeElement(const LoadedElement& loaded) {
    BW_ASSERT_MAIN_THREAD();
    std::shared_ptr<AbstractElement> element = loaded.element;
    if (loaded.type == ElementType::Image) {
        const auto mapped = imageIdMap.find(loaded.imageId);
        if (mapped == imageIdMap.end() || !element) {
            KIT_LOG_ERROR("Image with id " << loaded.imageId << " doesn't exists!");
            postStatusMessage("Error: Project is incomplete");
            return nullptr;
        }
        // The picture's place in the store, for the element and its copy alike.
        ImageStore& store = trackList_->getImageStore();
        for (AbstractElement* made : {element.get(), loaded.copy.get()}) {
            if (auto* image = static_cast<ImgElement*>(made))
                image->setImage(&store, mapped->second, store.getSurface(mapped->second),
                                store.getTexture(mapped->second));
        }
    }
    if (!element) return nullptr;
    element->setTimes(loaded.start, loaded.end);
    element->renderTexture();
    return element;
}

void ProjectTree::applyMusic(const LoadedProject& project) {
    BW_ASSERT_MAIN_THREAD();
    if (project.musicFile.empty() || !waveform_) return;
    // The document names music that its archive does not hold as a file: the project opens without
    // music, and the user hears of it now, since the next save leaves the name out for good.
    std::error_code ec;
    if (!fs::is_regular_file(project.musicFile, ec)) {
        const std::string name = project.musicFile.filename().string();
        KIT_LOG_ERROR("Music not in the project: " << name);
        loadProblems_.push_back(statustext::musicNotInProject(name));
        return;
    }
    try {
        // The music stays in the temporary folder for as long as the project is open, in a folder of
        // its own: whatever its name ("images", "save-0"), it never meets the run's own folders.
        const fs::path target = globTmpDir / MUSIC_FOLDER_NAME / project.musicFile.filename();
        fs::create_directories(target.parent_path());
        fs::copy_file(project.musicFile, target, fs::copy_options::overwrite_existing);
        // Opening the file tells at once whether it can be played; the loader's own report comes
        // from its thread and may arrive before the message of the opened project replaces it.
        // A file that cannot be played is told once, here, and stays the project's music.
        try {
            kit::audio::Decoder probe(target);
        } catch (const kit::Error& e) {
            KIT_LOG_ERROR("Music not loaded: " << e.what());
            loadProblems_.push_back(statustext::musicNotLoaded(target.filename().string()));
            waveform_->keepMusicFile(target);
            return;
        }
        waveform_->openMusic(target);
    } catch (const std::exception& e) {
        logLoadFailure("Failed to load music.", e);
    }
}

void ProjectTree::applySolution(const LoadedProject& project, bool open) {
    BW_ASSERT_MAIN_THREAD();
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
    BW_ASSERT_MAIN_THREAD();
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
    BW_ASSERT_MAIN_THREAD();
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
