#include "project/ProjectTree.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

#include "core/ColorHistory.h"
#include "core/Constants.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Clock.h"
#include "kit/Files.h"
#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "model/History.h"
#include "model/Track.h"
#include "model/TrackList.h"
#include "project/ProjectMusic.h"
#include "project/SafeFile.h"
#include "project/ZipWriter.h"
#include "utils/FileUtils.h"
#include "utils/TextUtils.h"

namespace bw {

namespace fs = std::filesystem;

namespace {

void logSaveFailure(const std::string& message, const std::exception& e) {
    KIT_LOG_ERROR(message << ", exception type: " << kit::typeName(e) << ", what: " << e.what());
}

// Copies a file into the open archive as one entry; a file that cannot be read is an error, since an
// archive without it would pass an incomplete project off as a whole one. The music may be a file in
// the user's folder (an older-format import's), so it is opened as every read of a user's file is: a
// named pipe or a device in its place fails the save at once rather than hold it for ever.
void packFile(ZipWriter& zip, const fs::path& file, const std::string& entryName) {
    const kit::FileStream in = kit::openRegularFileStream(file);
    if (!zip.openEntry(entryName)) throw ZipError(zip.lastError());
    std::vector<char> block(size_t{1} << 16);
    while (const size_t got = std::fread(block.data(), 1, block.size(), in.get()))
        zip.writeEntry(std::string_view(block.data(), got));
    if (std::ferror(in.get())) throw ZipError("Cannot read " + file.string());
}

}  // namespace

ProjectTree::ProjectTree(std::shared_ptr<TrackList> trackList, std::shared_ptr<ProjectMusic> waveform,
                         std::shared_ptr<PreviewSettings> previewSettings, std::shared_ptr<History> history)
    : trackList_(std::move(trackList)),
      waveform_(std::move(waveform)),
      previewSettings_(std::move(previewSettings)),
      history_(std::move(history)),
      colorHistory_(ColorHistory::getInstance()),
      clock_([] { return kit::elapsedSeconds(); }) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("project tree setup ");
    // The untitled project as it stands, which the project manager sets up anew at the first New.
    fileHoldsShown({}, std::nullopt);
    updateWindowTitle();
}

ProjectTree::~ProjectTree() {
    BW_ASSERT_MAIN_THREAD();
    cancelOpen();
    joinSaveThreads();
    if (disposal_.joinable()) disposal_.join();
}

double ProjectTree::now() const {
    BW_ASSERT_MAIN_THREAD();
    return clock_();
}

fs::path ProjectTree::musicPath() const {
    BW_ASSERT_MAIN_THREAD();
    return waveform_ ? waveform_->projectMusicFile() : fs::path();
}

bool ProjectTree::hasMusic() const {
    BW_ASSERT_MAIN_THREAD();
    return !musicPath().empty() || (waveform_ && waveform_->isLoading());
}

// ---------------------------------------------------------------- snapshot

ProjectData ProjectTree::getProjectData() {
    BW_ASSERT_MAIN_THREAD();
    return snapshot(nullptr);
}

namespace {

// The pictures are alike when the store lists the same pictures in the same order.
bool sameImages(const std::vector<ImageStoreEntry>& a, const std::vector<ImageStoreEntry>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.id == y.id && x.path == y.path && x.surface == y.surface && x.unreadable == y.unreadable;
    });
}

}  // namespace

ProjectData ProjectTree::snapshot(uint64_t* content) {
    BW_ASSERT_MAIN_THREAD();
    ProjectData data;
    data.start = globShowStart.load();
    data.end = globShowEnd.load();
    data.repeat = globSeqRepeat;
    data.realtimePreview = globRealtimeDisplay;
    data.markers = globMarkers;
    data.library = globLibraryDir.string();
    const ProjectMusic::Current music = waveform_ ? waveform_->current() : ProjectMusic::Current{};
    if (!music.file.empty()) {
        // The music as it was read and played, whatever another program did to its file since; the
        // file itself only while its bytes have not been read yet.
        if (music.bytes || utils::isRegularFile(music.file)) {
            data.musicPath = music.file.string();
            data.musicName = MusicIdentity::entryName(music.file);
            data.musicBytes = music.bytes;
        } else {
            postStatusMessage("Music file doesn't exist.");
            KIT_LOG_INFO("Music file doesn't exist: " << music.file.string());
        }
    }
    // Whether the snapshot is what the history's step shown holds, as far as the document writes it.
    const HistoryEntry* step = history_ ? &history_->getEntry(history_->getIndex()) : nullptr;
    bool isStep = step != nullptr;
    if (trackList_) {
        const auto& groups = trackList_->getGroups(true);
        // Elements a gesture holds out of their rows (a drag, a vertical stretch) go back where they
        // were: the window still shows them, and the step shown holds them there.
        std::map<const Track*, Track::ElementVector> held;
        for (TrackElements& taken : trackList_->heldElements()) {
            auto& into = held[taken.track.get()];
            into.insert(into.end(), taken.elements.begin(), taken.elements.end());
        }
        // The history's current step, when it holds the same rows; it keeps its copies unchanged.
        const std::vector<HistoryGroupState>* recorded = step ? &step->groups : nullptr;
        if (recorded && recorded->size() != groups.size()) recorded = nullptr;
        isStep = isStep && recorded;
        for (size_t g = 0; g < groups.size(); ++g) {
            const auto& tracks = groups[g]->getTracks();
            const HistoryGroupState* recordedGroup = recorded ? &(*recorded)[g] : nullptr;
            const std::vector<HistoryTrackState>* recordedTracks =
                recordedGroup ? &recordedGroup->tracks : nullptr;
            if (recordedTracks && recordedTracks->size() != tracks.size()) recordedTracks = nullptr;
            isStep = isStep && recordedTracks && recordedGroup->name == groups[g]->getName() &&
                     recordedGroup->deviceType == groups[g]->getDeviceType();
            SavedGroup& saved = data.groups.emplace_back();
            saved.name = groups[g]->getName();
            for (size_t t = 0; t < tracks.size(); ++t) {
                const Track& track = *tracks[t];
                SavedTrack& savedTrack = saved.tracks.emplace_back();
                savedTrack.deviceType = track.getDeviceType();
                const auto heldHere = held.find(&track);
                // The row as the window shows it: its elements, and the held ones where they were.
                const auto inPlace = [&](Track::ElementVector elements) {
                    if (heldHere == held.end()) return elements;
                    elements.insert(elements.end(), heldHere->second.begin(), heldHere->second.end());
                    std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
                        return a->startTime < b->startTime;
                    });
                    return elements;
                };
                const Track::ElementVector shown =
                    heldHere == held.end() ? Track::ElementVector() : inPlace(track.getElements());
                const Track::ElementVector& live = heldHere == held.end() ? track.getElements() : shown;
                const auto* copies = recordedTracks ? &(*recordedTracks)[t].elements : nullptr;
                const bool alike =
                    copies && copies->size() == live.size() &&
                    std::equal(live.begin(), live.end(), copies->begin(),
                               [](const auto& a, const auto& b) { return writtenAlike(*a, *b); });
                isStep = isStep && alike;
                if (alike) {
                    savedTrack.elements.assign(copies->begin(), copies->end());
                } else {
                    // The held elements are copies nothing changes already; the row's are cloned.
                    const Track::ElementVector clones = inPlace(track.cloneElements());
                    savedTrack.elements.assign(clones.begin(), clones.end());
                }
            }
        }
        data.images = trackList_->getImageStore().getEntries();
        data.userCustomDevice = trackList_->getCustomDeviceType();
        // Views keep their names and the positions of their groups; the save thread must not hold
        // live groups.
        for (const TrackFilter& view : trackList_->getViews()) {
            TrackFilter copy(view.name);
            for (const auto& shown : view.groups) {
                for (size_t i = 0; i < groups.size(); ++i) {
                    if (groups[i] == shown) copy.groupIndices.push_back(static_cast<int32_t>(i));
                }
            }
            data.filters.push_back(std::move(copy));
        }
        if (isStep) {
            isStep = step->showStart == data.start && step->showEnd == data.end &&
                     step->markers == data.markers && sameImages(step->images, data.images) &&
                     step->views.size() == data.filters.size();
            auto view = data.filters.begin();
            for (size_t v = 0; isStep && v < step->views.size(); ++v, ++view)
                isStep =
                    step->views[v].name == view->name && step->views[v].groupIndices == view->groupIndices;
        }
    }
    data.tracksCollapsed = globTracksCollapsed;
    data.libraryId = globLibraryId;
    if (previewSettings_) data.previewSettings = *previewSettings_;
    if (colorHistory_) data.colorHistory = colorHistory_->toJson();
    if (content) *content = isStep ? history_->currentContent() : 0;
    return data;
}

// ---------------------------------------------------------------- starting saves

bool ProjectTree::saveProject(const fs::path& target, SaveEnded onEnd) {
    BW_ASSERT_MAIN_THREAD();
    // The key or button that asked for the save has not been let go yet: what it changed is a step
    // before it is saved, as it would be at the release.
    if (history_) history_->recordChanges();
    const int32_t changes = history_ ? history_->autosaveStepCount : 0;
    if (isPathBusy(target.string()) && changes == 0) return false;
    if (history_) history_->autosaveStepCount = 0;
    const double stampBefore = globLastSaveTime;
    globLastSaveTime = now();
    postStatusMessage("Saving...");
    const std::string fileName = target.filename().string();
    // What the save brought about for the saved state and the title is the main thread's to settle
    // once the file is in place (settleSave).
    SaveJob* job = startSave(target, [fileName] { postStatusMessage("Saved " + fileName, true); });
    if (job) {
        job->projectSave = true;
        job->target = target;
        job->stamp = globLastSaveTime;
        job->stampBefore = stampBefore;
    } else {
        // Nothing was written: the last save is still the one before.
        globLastSaveTime = stampBefore;
    }
    if (!onEnd) return true;
    if (job)
        job->onEnd = std::move(onEnd);
    else
        endedSaves_.emplace_back(std::move(onEnd), false);
    return true;
}

void ProjectTree::autosave() {
    BW_ASSERT_MAIN_THREAD();
    const fs::path target = autosaveTarget_ ? autosaveTarget_() : globAppDataDir / AUTOSAVE_NAME;
    autosaveStamp_ = now();
    if (target.empty()) return;  // the autosave file holds work still on offer
    if (history_) history_->autosaveStepCount = 0;
    globLastAutosaveTime = autosaveStamp_;
    startSave(
        target, [] {}, globUntitled.load() ? std::string() : globProjectPath.string());
    KIT_LOG_INFO("Saving project: " << target.string());
}

ProjectTree::SaveJob* ProjectTree::startSave(const fs::path& target, Completion completion,
                                             std::string autosaveOf) {
    BW_ASSERT_MAIN_THREAD();
    auto job = std::make_shared<SaveJob>();
    job->data = std::make_unique<ProjectData>(snapshot(&job->content));
    job->data->autosaveOf = std::move(autosaveOf);
    // The completion runs only once the file is in place.
    completion = [landed = job->landed, completion = std::move(completion)] {
        *landed = true;
        if (completion) completion();
    };
    const uint64_t ticket = nextTicket_++;
    job->ticket = ticket;
    if (saveHook_) job->hold = saveHook_(target);
    // Counted before the thread starts, so that a reap in between never sees 0.
    ++runningSaves_;
    {
        std::lock_guard lock(treeMutex_);
        ++pathUsers_[target.string()];
    }
    try {
        job->thread = std::thread([this, target, &data = *job->data, completion = std::move(completion),
                                   ticket, &job = *job, ended = threadEndHook_]() mutable {
            tSaveProject(target, data, std::move(completion), ticket, job);
            if (ended) ended();
        });
    } catch (const std::exception& e) {
        logSaveFailure("File not saved, the save could not start.", e);
        {
            std::lock_guard lock(treeMutex_);
            --pathUsers_[target.string()];
        }
        --runningSaves_;
        postStatusMessage("Error: project not saved.", true);
        return nullptr;
    }
    saveThreads_.push_back(std::move(job));
    return saveThreads_.back().get();
}

// ---------------------------------------------------------------- the save thread

void ProjectTree::tSaveProject(fs::path target, const ProjectData& data, Completion completion,
                               uint64_t ticket, SaveJob& job) {
    if (job.hold) job.hold();
    const std::string targetText = target.string();
    // startSave counted this save as a user of the path already.
    lockPath(targetText);
    static std::atomic<uint64_t> workCounter{0};
    const fs::path work = globTmpDir / ("save-" + std::to_string(workCounter.fetch_add(1)));
    bool landed = false;
    try {
        fs::create_directories(work);
        const fs::path document = work / PROJECT_JSON_NAME;
        writeProjectJson(document, data);
        const fs::path archive = work / target.filename();
        ZipWriter zip;
        if (!zip.open(archive)) throw ZipError(zip.lastError());
        packFile(zip, document, PROJECT_JSON_NAME);
        if (!data.musicPath.empty()) {
            if (data.musicBytes) {
                if (!zip.openEntry(data.musicName)) throw ZipError(zip.lastError());
                zip.writeEntry(std::string_view(*data.musicBytes));
            } else {
                packFile(zip, data.musicPath, data.musicName);
            }
            // What the archive holds of the music, for the record of what the file holds.
            job.music = {data.musicName, zip.entrySize(), zip.entryCrc()};
        }
        for (const ImageStoreEntry& image : data.images) {
            // A picture whose file has gone is encoded again from the decoded picture, so the archive
            // stays complete. The copy goes into this save's own folder: saves running side by side
            // must not write the same file.
            fs::path source = image.path;
            if (image.unreadable && !utils::isRegularFile(source)) {
                // A picture the project lacked when it was opened: the document still names it, as
                // the project did, and the archive stays as incomplete as it came.
                KIT_LOG_WARNING("Picture not packed, it was missing when the project was opened: "
                                << image.path.filename().string());
                continue;
            }
            if (!utils::isRegularFile(source) && image.surface) {
                source = work / "images" / image.path.filename();
                fs::create_directories(source.parent_path());
                kit::writeImage(source, *image.surface, 0.9f);
            }
            packFile(zip, source, "images/" + image.path.filename().string());
        }
        zip.close();
        bool newerLanded = false;
        {
            std::lock_guard lock(treeMutex_);
            newerLanded = landedTickets_[targetText] > ticket;
        }
        if (newerLanded) {
            KIT_LOG_INFO("Save skipped, a newer save of " << targetText << " is in place already");
            job.outcome = SaveJob::Outcome::Skipped;
        } else {
            const std::optional<FileStamp> placed = copyFileAtomically(archive, target);
            kit::plantedPause();
            std::lock_guard lock(treeMutex_);
            landedTickets_[targetText] = ticket;
            if (placed)
                placedStamps_[targetText] = *placed;
            else
                placedStamps_.erase(targetText);
            job.placed = placed;
            job.outcome = SaveJob::Outcome::Landed;
            landed = true;
        }
    } catch (const std::exception& e) {
        logSaveFailure("File not saved, exception during copy.", e);
        postStatusInFull(statustext::projectNotSaved(target.filename().string()), true);
    } catch (...) {
        KIT_LOG_ERROR("File not saved, unknown exception");
        postStatusInFull(statustext::projectNotSaved(target.filename().string()), true);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    unlockPath(targetText);
    if (landed && completion) {
        try {
            completion();
        } catch (const std::exception& e) {
            logSaveFailure("Save completion failed.", e);
        }
    }
    // Ended before the count falls: whoever sees no save running finds every one of them ended and
    // settles it in the same frame.
    job.ended = true;
    --runningSaves_;
}

void ProjectTree::lockPath(const std::string& path) {
    std::mutex* pathMutex = nullptr;
    {
        std::lock_guard lock(treeMutex_);
        auto& slot = pathMutexes_[path];
        if (!slot) slot = std::make_unique<std::mutex>();
        pathMutex = slot.get();
    }
    pathMutex->lock();
}

void ProjectTree::unlockPath(const std::string& path) {
    std::mutex* pathMutex = nullptr;
    {
        std::lock_guard lock(treeMutex_);
        pathMutex = pathMutexes_.at(path).get();
        --pathUsers_[path];
    }
    pathMutex->unlock();
}

std::optional<FileStamp> ProjectTree::lastPlaced(const fs::path& target) {
    std::lock_guard lock(treeMutex_);
    const auto found = placedStamps_.find(target.string());
    if (found == placedStamps_.end()) return std::nullopt;
    return found->second;
}

bool ProjectTree::isPathBusy(const std::string& path) {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(treeMutex_);
    return pathUsers_[path] > 0;
}

// ---------------------------------------------------------------- per frame and the end

void ProjectTree::takeOutcomes() {
    BW_ASSERT_MAIN_THREAD();
    for (auto& job : saveThreads_) {
        if (job->onEnd) endedSaves_.emplace_back(std::move(job->onEnd), job->landed->load());
    }
}

void ProjectTree::reapSaveThreads() {
    BW_ASSERT_MAIN_THREAD();
    if (runningSaves_.load() != 0) return;
    for (auto& job : saveThreads_) {
        if (job->thread.joinable()) job->thread.join();
    }
    settleSaves();
    takeOutcomes();
    saveThreads_.clear();
}

void ProjectTree::joinSaveThreads() {
    BW_ASSERT_MAIN_THREAD();
    for (auto& job : saveThreads_) {
        if (job->thread.joinable()) job->thread.join();
    }
    settleSaves();
    takeOutcomes();
    saveThreads_.clear();
    // Told here too, not only by the next frame's update: a quit or a reset that waits for the saves
    // goes on from how they ended (the binding of a Save As, the file's stamp for the run mark).
    for (auto& [onEnd, landed] : std::exchange(endedSaves_, {})) onEnd(landed);
}

void ProjectTree::settleSaves() {
    BW_ASSERT_MAIN_THREAD();
    // In the order the saves were started, which is the order in which they land on one file.
    for (auto& job : saveThreads_) {
        if (job->settled || !job->ended.load()) continue;
        job->settled = true;
        if (job->projectSave) settleSave(*job);
    }
}

void ProjectTree::settleSave(SaveJob& job) {
    BW_ASSERT_MAIN_THREAD();
    switch (job.outcome) {
        case SaveJob::Outcome::Landed:
            saved_.landed(job.target, job.placed, job.content, job.music, job.ticket);
            // The project has a file once a save of it is in place there.
            if (job.target == globProjectPath) globUntitled = false;
            updateWindowTitle();
            break;
        case SaveJob::Outcome::Failed:
            // The file holds what it held, if it still is as this window left it.
            saved_.verify(job.target, FileStamp::of(job.target));
            // The last save is the one before this, unless a newer one has been asked for since.
            if (globLastSaveTime == job.stamp) globLastSaveTime = job.stampBefore;
            break;
        case SaveJob::Outcome::Skipped:
            // A newer save of the file landed first; it told what the file holds.
            break;
    }
    refreshSaved();
}

SavedState::Shown ProjectTree::shown() {
    BW_ASSERT_MAIN_THREAD();
    SavedState::Shown now;
    // Without a history every state is the one step there is.
    now.content = history_ ? history_->currentContent() : 1;
    if (waveform_) {
        const ProjectMusic::Current music = waveform_->current();
        now.musicChange = music.change;
        now.music = music.identity;
    } else {
        now.music = MusicIdentity::none();
    }
    return now;
}

bool ProjectTree::refreshSaved() {
    BW_ASSERT_MAIN_THREAD();
    watchMusic(true);
    static const fs::path untitled;
    const bool saved = saved_.holds(globUntitled.load() ? untitled : globProjectPath, shown());
    // The title names the file and says whether it is saved; the file can change without a save (an
    // open, a failed Save As binding back), so both are compared.
    if (globSaved.exchange(saved) != saved || titledPath_ != globProjectPath) {
        titledPath_ = globProjectPath;
        updateWindowTitle();
    }
    return saved;
}

void ProjectTree::fileHoldsShown(const fs::path& file, const std::optional<FileStamp>& stamp) {
    BW_ASSERT_MAIN_THREAD();
    // The music set up with the project is not a change of the user's.
    watchMusic(false);
    saved_.setUp(file, stamp, shown());
    refreshSaved();
}

void ProjectTree::fileUnknown(const fs::path& file, const std::optional<FileStamp>& stamp) {
    BW_ASSERT_MAIN_THREAD();
    watchMusic(false);
    saved_.forget(file, stamp);
    refreshSaved();
}

void ProjectTree::fileChangedOnDisk(const fs::path& file) {
    BW_ASSERT_MAIN_THREAD();
    saved_.changedOnDisk(file);
    refreshSaved();
}

void ProjectTree::verifyFile(const fs::path& file) {
    BW_ASSERT_MAIN_THREAD();
    saved_.verify(file, FileStamp::of(file));
    refreshSaved();
}

ProjectTree::OnDisk ProjectTree::checkFile(const fs::path& file) {
    BW_ASSERT_MAIN_THREAD();
    settleSaves();
    const std::optional<FileStamp> onDisk = FileStamp::of(file);
    // This window's own newest save may be in place before its end has been settled here.
    if (onDisk && (onDisk == saved_.stamp(file) || onDisk == lastPlaced(file))) return OnDisk::AsLeft;
    if (saved_.verify(file, onDisk))
        KIT_LOG_INFO("The project's file " << (onDisk ? "was changed on disk: " : "is gone: ")
                                           << file.string());
    refreshSaved();
    return onDisk ? OnDisk::Changed : OnDisk::Missing;
}

std::optional<FileStamp> ProjectTree::knownStamp(const fs::path& file) const {
    BW_ASSERT_MAIN_THREAD();
    return saved_.stamp(file);
}

void ProjectTree::stopMusicLoads() {
    BW_ASSERT_MAIN_THREAD();
    if (waveform_) waveform_->abandonLoads();
    refreshSaved();
}

void ProjectTree::watchMusic(bool counted) {
    BW_ASSERT_MAIN_THREAD();
    if (!waveform_) return;
    const ProjectMusic::Current music = waveform_->current();
    // A file set up with this music holds what its bytes turned out to hold.
    if (music.identity) saved_.learnMusic(music.change, *music.identity);
    if (music.change != seenMusicChange_) {
        seenMusicChange_ = music.change;
        if (counted && history_) {
            KIT_LOG_INFO("The music changed");
            // Work the autosave keeps, as an edit is.
            history_->autosaveStepCount += 1;
        }
    }
    if (music.installs != seenInstalls_) {
        seenInstalls_ = music.installs;
        // Music may have given a show without an end its length: a step of its own now, not at the next
        // key or button release, so that a save of the show as it is shown is a save of a step.
        if (counted && history_) history_->recordChanges();
    }
}

void ProjectTree::update() {
    BW_ASSERT_MAIN_THREAD();
    if (openJob_)
        serveOpen();
    else if (leftover_)
        releaseLeftover();
    settleSaves();
    reapSaveThreads();
    refreshSaved();
    // Told after the reap, outside it, so that what the callbacks start is not reaped with them.
    for (auto& [onEnd, landed] : std::exchange(endedSaves_, {})) onEnd(landed);
    const int32_t changes = history_ ? history_->autosaveStepCount : 0;
    if ((now() - autosaveStamp_ > AUTOSAVE_INTERVAL && changes > 0) || changes > AUTOSAVE_STEP_LIMIT)
        autosave();
}

}  // namespace bw
