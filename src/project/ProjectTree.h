#pragma once
// Project archives (".bwp"): the project document, saving on save threads, the autosave, opening and
// importing, and the developer export of the document alone (".bw3").
//
// Saving: the main thread takes a ProjectData snapshot, and a save thread of its own writes the
// document, packs it with the music and the images into an archive in a private work folder and puts
// the archive in place of the target in one rename, so a failed save never touches the previous file.
// Saves to the same target run one after the other, and an older save never lands over a newer one.
//
// The saved state: the tree keeps the record of what each project file holds as this window last read
// or wrote it (SavedState) and derives globSaved from it (refreshSaved): the project counts as saved
// exactly when the file the window is bound to (globProjectPath, or the untitled project's empty show)
// holds the undo step shown and the music shown. Landed and failed saves change the record on the main
// thread; the project manager tells it of starts, opens, restores and files changed on disk.
//
// Opening: the archive is unpacked into a private staging folder and the whole document is read and
// checked there before anything in the model changes. A damaged archive or document is refused with a
// message and leaves the current project as it was; only a project that reads completely is applied.
//
// Opening in the background (startOpen): the unpacking and reading run on a thread of the open's own,
// which builds the element objects but never touches the model; the main thread applies the result in
// one step from update(), once the read has ended.
//
// Threads: every member is the main thread's, and the debug build checks it, except these:
// - the body of a save (tSaveProject) reads only its own snapshot and touches only atomics, the
//   status queue and its own files, with the static document writers (toJson..., writeProjectJson)
//   and the path locks (lockPath, unlockPath); getRunningSaves may be read on any thread;
// - the body of an open (tReadArchive, with readArchive, readProject and makeImageElement) touches
//   only its job and its staging folder: it decodes and prepares the pictures (ImageStore::prepare),
//   makes the elements and their undo copies with the calls AbstractElement allows the thread that
//   made an element, and fills the read's LoadReport and a scratch ColorHistory of its own; the main
//   thread takes all of it over once the read has ended. The open's synchronous form (openProject)
//   runs the same read on the main thread.
// Finished save threads are joined by update(); the destructor waits for the running ones and
// abandons an open.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/StatusMessageQueue.h"
#include "kit/Json.h"
#include "kit/ThreadCheck.h"
#include "model/ImgElement.h"
#include "project/FileStamp.h"
#include "project/MusicIdentity.h"
#include "project/ProjectData.h"
#include "project/SavedState.h"

namespace bw {

class TrackList;
class ProjectMusic;
class History;
class AbstractElement;
class Track;
class ColorHistory;
class LoadReport;

class ProjectTree {
public:
    static constexpr int32_t FORMAT_VERSION = 4;
    static constexpr const char* APP_VERSION_TEXT = "3.5";
    static constexpr double AUTOSAVE_INTERVAL = 120;    // s after the last autosave, once anything changed
    static constexpr int32_t AUTOSAVE_STEP_LIMIT = 10;  // more significant steps than this autosave at once
    static constexpr const char* SUPPORT_URL = "https://brimwater.example/showcraft/download";

    // What the save completion runs (on the save thread) once the archive is in place.
    using Completion = std::function<void()>;
    // Lets the user choose which of the imported groups to keep: called with their names in order;
    // calls onConfirm with one flag per name when the user confirms, never when the user cancels.
    using TrackSelector = std::function<void(const std::vector<std::string>& names,
                                             std::function<void(const std::vector<bool>&)> onConfirm)>;

    // Keeps all four for its whole life and takes the program-wide colour history.
    ProjectTree(std::shared_ptr<TrackList> trackList, std::shared_ptr<ProjectMusic> waveform,
                std::shared_ptr<PreviewSettings> previewSettings, std::shared_ptr<History> history);
    // Abandons a running open and waits for every running save.
    virtual ~ProjectTree();
    ProjectTree(const ProjectTree&) = delete;
    ProjectTree& operator=(const ProjectTree&) = delete;

    // ---------------------------------------------------------------- saving (main thread)
    // Called on the main thread, from update(), once a save has ended: whether the file is in place.
    using SaveEnded = std::function<void(bool landed)>;
    // Starts a save of the project to the target and returns true. Changes the window shows that no
    // undo step holds yet are recorded as one first (History::recordChanges), so that a save of the show
    // as shown is a save of the step shown. Nothing happens, and false is returned, when a save of the
    // same target is running and nothing significant changed since (onEnd is then never called).
    // The save writes the show as the window shows it, elements an editing gesture holds out of their
    // rows included, where they were. Once the file is in place (seen on the main thread, from update
    // or joinSaveThreads) the record says the target holds what the save wrote: the step shown when it
    // started, when that is what it wrote, and the music it packed. A save that fails leaves the record
    // as it was while the target is as this window left it; otherwise what it holds is not known.
    virtual bool saveProject(const std::filesystem::path& target, SaveEnded onEnd = {});
    // Starts a save to this copy's autosave file (see setAutosaveTarget).
    virtual void autosave();
    // Where autosaves go; an empty answer skips the autosave for now. Without one: the application-data
    // folder's "autosave.bwp".
    void setAutosaveTarget(std::function<std::filesystem::path()> target) {
        BW_ASSERT_MAIN_THREAD();
        autosaveTarget_ = std::move(target);
    }
    // Once per frame: shows the progress of a running open or applies it once read, joins finished
    // save threads, applies a window title a save asked for, and autosaves when due.
    virtual void update();
    // Waits until every save has finished and joins its thread, then settles them whole: the record of
    // what the files hold, and each save's onEnd (binding, recent projects), so that a quit that follows
    // writes its run mark and decides on its autosave from how things stand once they have landed.
    void joinSaveThreads();

    // ---------------------------------------------------------------- the saved state (main thread)
    // The file (empty path: the untitled project) holds what the window shows now: a start, New, or an
    // open of it has just set the project up; `stamp` is the file's as it was read.
    void fileHoldsShown(const std::filesystem::path& file, const std::optional<FileStamp>& stamp);
    // What the file (empty path: the untitled project) holds is not known; its stamp may be.
    void fileUnknown(const std::filesystem::path& file, const std::optional<FileStamp>& stamp);
    // Another program or copy changed the file since this window read or wrote it.
    void fileChangedOnDisk(const std::filesystem::path& file);
    // The window is about to bind to the file: unless it is on disk as this window left it, what it
    // holds is no longer known.
    void verifyFile(const std::filesystem::path& file);
    // What a look at a project file found.
    enum class OnDisk {
        AsLeft,   // a regular file as this window last read or wrote it, or as its newest save put it
        Changed,  // a regular file that another program or copy wrote
        Missing,  // gone, or no regular file (a folder in its place, a status that cannot be read)
    };
    // Looks at the file once (one stat), before a decision that could drop the work: the quit, New, an
    // open, an import, a save. Saves that have ended tell what they wrote first. Unless the file is as
    // this window left it, what it holds is no longer known, so the work counts as unsaved from here on.
    // Nothing is polled: the file is looked at only when a decision asks.
    OnDisk checkFile(const std::filesystem::path& file);
    // The file's stamp as this window last read or wrote it; none when not known.
    std::optional<FileStamp> knownStamp(const std::filesystem::path& file) const;
    // Derives globSaved from the record and rebuilds the window title when it changed; returns it.
    bool refreshSaved();
    // The quit: gives up every music load (a user's file that has not become the project's music is
    // dropped) and waits the moment their threads take to notice, so that the project's music is the
    // one that stood. A project's own music whose bytes were not read yet stays unknown, and the quit
    // then keeps the work.
    void stopMusicLoads();
    // Called on the main thread as each save starts, with its target; what it returns (when not
    // empty) runs on the save's thread before the save takes its target. Tests hold overlapping saves
    // with it and let them land in an order of their choosing; deciding on the main thread which saves
    // to hold keeps that choice apart from how the threads happen to run.
    using SaveHook = std::function<std::function<void()>(const std::filesystem::path& target)>;
    void setSaveHook(SaveHook hook) {
        BW_ASSERT_MAIN_THREAD();
        saveHook_ = std::move(hook);
    }
    // Called on a save's thread as it ends, once getRunningSaves no longer counts it, and on an open's
    // reading thread as it ends, once update() can apply what it read or tell its failure. Tests wait
    // on it for those ends instead of polling. Each save or open takes the hook set as it starts.
    void setThreadEndHook(std::function<void()> hook) {
        BW_ASSERT_MAIN_THREAD();
        threadEndHook_ = std::move(hook);
    }
    // The project has music, loaded, loading or kept without being playable here.
    bool hasMusic() const;
    // The snapshot a save works on. Posts "Music file doesn't exist." when the music file has gone.
    // Elements an editing gesture holds out of their rows (TrackList::heldElements) are in it where
    // they were. Cloning every element of a large show would hold the main thread for tens of
    // milliseconds, so a track whose elements the undo history's current step holds as they are now (as
    // the document would write them) shares the history's copies; any other track is cloned.
    ProjectData getProjectData();
    // A save of this path is running or waiting.
    bool isPathBusy(const std::string& path);
    // The stamp of the file the newest save to the target put in place, from the moment it took the
    // target's name; none before such a save (or when its status could not be read). Main thread.
    std::optional<FileStamp> lastPlaced(const std::filesystem::path& target);
    int32_t getRunningSaves() const { return runningSaves_.load(); }

    // ---------------------------------------------------------------- the document
    static kit::Json toJson(const ProjectData& data);
    static kit::Json toJsonTracks(const std::vector<SavedGroup>& groups);
    static kit::Json toJsonElement(const AbstractElement& element);
    // Whether the two elements' entries in the document are the same (a NaN parameter never is).
    static bool writtenAlike(const AbstractElement& a, const AbstractElement& b);
    static kit::Json toJsonFilters(const std::vector<TrackFilter>& filters);
    static kit::Json toJsonImages(const std::vector<ImageStoreEntry>& images);
    static kit::Json toJsonMusic(const std::string& musicName);
    static kit::Json toJsonSolution(const ProjectData& data);
    static kit::Json toJsonMarkers(const std::vector<Marker>& markers);
    // Writes the document of the snapshot to the path, with the extension made ".bw3"; returns the
    // file written. An empty path posts "Export canceled" and returns it empty. Raises the kit's
    // FileError when the file cannot be written (a previous file of that name is kept then).
    static std::filesystem::path writeProjectJson(std::filesystem::path path, const ProjectData& data);
    // Asks for a file and, once it is chosen, writes the document alone into it. Main thread; the tree
    // must outlive the question.
    virtual void exportBw3();

    // ---------------------------------------------------------------- opening (main thread)
    // Opens (open true) or imports (open false) the archive on the calling thread. The archive is
    // unpacked and read in full first; beforeApply runs only when that succeeded, just before the model
    // changes (the project manager resets the project there). Returns false, after logging "Failed to
    // load project." and posting it, when the archive or its document is damaged; the model is then
    // untouched.
    bool openProject(const std::filesystem::path& path, bool open,
                     const std::function<void()>& beforeApply = {});

    // What an open in the background reports, on the main thread, from update().
    struct OpenCallbacks {
        // The archive was read completely; the model changes right after (the manager resets there).
        std::function<void()> beforeApply;
        // The open has ended: true once the project is in the model, false when it could not be read
        // or applied ("Failed to load project." is posted then), or the caller declined it.
        std::function<void(bool opened)> finished;
        // Asked once the archive is read, before beforeApply: answer(true) goes on, answer(false) drops
        // what was read. The open counts as running until the answer comes. None: it goes on.
        std::function<void(std::function<void(bool)> answer)> confirmApply;
    };
    // The same open without holding the main loop: a thread of its own unpacks the archive and reads
    // the document, the pictures and the elements, while update() shows "<label>... n%" on the status
    // line when the share read has grown (at most every PROGRESS_INTERVAL s). Once everything is read,
    // update() applies it to the
    // model in one step, so the user never sees or edits half a project. Returns false and starts
    // nothing while another open runs (one at a time: a second would race the first for the model).
    bool startOpen(const std::filesystem::path& path, bool open, std::string label, OpenCallbacks callbacks);
    // An open started by startOpen has not ended yet.
    bool isOpening() const {
        BW_ASSERT_MAIN_THREAD();
        return openJob_ != nullptr;
    }
    // Keeps the progress of the running open off the status line for MESSAGE_HOLD s, so that a message
    // about the open just posted (a refused command) is read before the progress takes the line again.
    void holdOpenProgress();
    static constexpr double PROGRESS_INTERVAL = 0.25;  // s
    static constexpr double MESSAGE_HOLD = 2;          // s
    // Abandons a running open: the reading thread stops at its next step and is joined, its unpacked
    // files are removed, and no callback runs; the model is untouched. Nothing happens without one.
    void cancelOpen();

    // ---------------------------------------------------------------- seams
    void setTrackSelector(TrackSelector selector) {
        BW_ASSERT_MAIN_THREAD();
        trackSelector_ = std::move(selector);
    }
    // The clock of the save and autosave times, seconds since program start.
    void setClock(std::function<double()> clock) {
        BW_ASSERT_MAIN_THREAD();
        clock_ = std::move(clock);
    }
    double now() const;
    // Runs on the reading thread of an open in the background once the archive is unpacked into the
    // given staging folder, before the document is read (tests hold the read there). Set it before
    // startOpen.
    void setUnpackedHook(std::function<void(const std::filesystem::path& staging)> hook) {
        BW_ASSERT_MAIN_THREAD();
        unpackedHook_ = std::move(hook);
    }

    // The project file the last document read names as its origin when it is an autosave; empty for
    // any other document and for the autosave of an untitled project.
    const std::string& lastAutosaveOrigin() const {
        BW_ASSERT_MAIN_THREAD();
        return lastAutosaveOf_;
    }

    // What the last project opened or imported lacked (pictures that could not be read, music that
    // cannot be played or that the archive does not hold), one status line each; the caller posts them after
    // its own message about the opening. MAX_PICTURE_LINES lines at most tell the pictures: a line each, or
    // the first ones and then how many more; with the opening's, the music's and the changes' lines that is
    // what the status line keeps.
    static constexpr size_t MAX_PICTURE_LINES = 3;
    const std::vector<StatusMessage>& lastLoadProblems() const {
        BW_ASSERT_MAIN_THREAD();
        return loadProblems_;
    }
    // What the last read changed to fit the model (elements dropped, shortened, values held in range),
    // one text each, as LoadReport::getNotes gives them.
    const std::vector<std::string>& lastLoadChanges() const {
        BW_ASSERT_MAIN_THREAD();
        return loadChanges_;
    }
    // How many elements and values the last read changed or left out (a text above may name several).
    int lastLoadChangeCount() const {
        BW_ASSERT_MAIN_THREAD();
        return loadChangeCount_;
    }

    // Copies of the elements of the project just opened, by track, made mostly on the reading thread, for
    // the history's first state of the opened project (History::recordSetUp). Given once, to the open's
    // finished callback; empty at any other time and for tracks the open had to mend.
    std::map<const Track*, std::vector<std::shared_ptr<AbstractElement>>> takeOpenedCopies() {
        BW_ASSERT_MAIN_THREAD();
        auto taken = std::move(openedCopies_);
        openedCopies_.clear();
        return taken;
    }

    // Image ids as written in the last document read → the ids they received in the store.
    std::map<int32_t, int32_t> imageIdMap;

private:
    struct SaveJob {
        std::unique_ptr<ProjectData> data;  // released on the main thread with the job
        std::thread thread;
        SaveEnded onEnd;  // main thread
        std::shared_ptr<std::atomic<bool>> landed = std::make_shared<std::atomic<bool>>(false);
        std::function<void()> hold;      // the save hook's, set before the thread starts
        std::atomic<bool> ended{false};  // set by the save thread as it ends, before runningSaves_ falls
        // Written by the save thread before `ended`: what it did, the stamp of the file it put in place,
        // and what the music it packed holds.
        enum class Outcome { Failed, Landed, Skipped };
        Outcome outcome = Outcome::Failed;
        std::optional<FileStamp> placed;
        MusicIdentity music;
        // Main thread: a save of the project (not an autosave), its target, the history content it
        // wrote (0: no recorded step), its ticket, its save time and the one before it, and whether its
        // end was settled.
        bool projectSave = false;
        std::filesystem::path target;
        uint64_t content = 0;
        uint64_t ticket = 0;
        double stamp = 0;
        double stampBefore = 0;
        bool settled = false;
    };
    struct LoadedElement;
    struct LoadedTrack;
    struct LoadedProject;
    struct OpenJob;
    struct ReadSteps;
    // Pictures read, by the ids the document gives them; null for one that could not be read.
    using Pictures = std::map<int32_t, kit::SurfaceRef>;

    std::filesystem::path musicPath() const;
    // The snapshot, and whether it is what the history's step shown holds: then `content` is that
    // step's content, otherwise 0.
    ProjectData snapshot(uint64_t* content);
    // Main thread: what the ended saves bring about for the saved state (see saveProject).
    void settleSaves();
    void settleSave(SaveJob& job);
    // Main thread: what the window shows now, for the record.
    SavedState::Shown shown();
    // Main thread, every frame: takes in a change of the music since the last look, and what the music
    // holds once it is known. A change the user made (`counted`) is work the autosave keeps, as an edit
    // is, and music installed may have given the show its end, which is recorded as a step at once.
    void watchMusic(bool counted);
    // The job started, or null when no thread could be started.
    SaveJob* startSave(const std::filesystem::path& target, Completion completion,
                       std::string autosaveOf = {});
    // Keeps the outcomes of the joined jobs for update() to report.
    void takeOutcomes();
    void tSaveProject(std::filesystem::path target, const ProjectData& data, Completion completion,
                      uint64_t ticket, SaveJob& job);
    void lockPath(const std::string& path);
    void unlockPath(const std::string& path);
    void reapSaveThreads();

    // Reading: everything that can fail happens in readProject, which changes nothing but its own
    // staging files; applyProject then builds the model from what was read.
    // Both may run on any thread: they touch only their own staging files and what they return.
    // `progress` (may be null) follows the share read in percent; a set `stop` ends the read early
    // with OpenStopped.
    LoadedProject readProject(const std::filesystem::path& folder, bool open,
                              std::atomic<int32_t>* progress = nullptr,
                              const std::atomic<bool>* stop = nullptr) const;
    // The steps of readProject, one part of the document each, in the order it takes them.
    static void readPictures(const kit::Json& images, const std::filesystem::path& folder,
                             LoadedProject& project, ReadSteps& steps);
    static void readTracks(const kit::Json& tracks, LoadedProject& project, ReadSteps& steps);
    // One element entry of a track, named by `where` in the report; nothing for a kind this version
    // does not know.
    static std::optional<LoadedElement> readElement(const kit::Json& node, const LoadedTrack& track,
                                                    const Pictures& pictures, LoadedProject& project,
                                                    const std::string& where);
    static void readImageKeys(const kit::Json& node, LoadedElement& loaded, LoadReport& report,
                              const std::string& where);
    static void readViews(const kit::Json& filters, LoadedProject& project);
    static void readMusicName(const kit::Json& music, const std::filesystem::path& folder,
                              LoadedProject& project);
    static void readSolution(const kit::Json& solution, bool open, LoadedProject& project);
    LoadedProject readArchive(const std::filesystem::path& path, const std::filesystem::path& staging,
                              bool open, std::atomic<int32_t>* progress = nullptr,
                              const std::atomic<bool>* stop = nullptr) const;
    void tReadArchive(OpenJob& job) const;
    // Main thread: applies what was read; false after a failure (posted).
    bool applyRead(const std::filesystem::path& path, LoadedProject& project, bool open,
                   const std::function<void()>& beforeApply);
    void serveOpen();
    void applyProject(LoadedProject& project, bool open);
    void applyTracks(LoadedProject& project, bool open);
    // Turns the copies of the applied tracks into openedCopies_.
    void collectOpenedCopies();
    // Reading thread: an image element showing the picture, without its place in the store yet.
    static std::shared_ptr<AbstractElement> makeImageElement(const LoadedElement& loaded,
                                                             const kit::SurfaceRef& picture,
                                                             const DeviceType& device, int32_t formatVersion,
                                                             LoadReport& report, const std::string& where);
    // Main thread: the element read, an image given its picture's place in the store; nullptr for an
    // image element whose picture the document does not list.
    std::shared_ptr<AbstractElement> makeElement(const LoadedElement& loaded);
    void applyMusic(const LoadedProject& project);
    void applySolution(const LoadedProject& project, bool open);
    void importTracksDialog(const std::vector<std::shared_ptr<TrackGroup>>& groups);
    static void showNewerVersionDialog();

    std::shared_ptr<TrackList> trackList_;
    std::shared_ptr<ProjectMusic> waveform_;
    std::shared_ptr<PreviewSettings> previewSettings_;
    std::shared_ptr<History> history_;
    std::shared_ptr<ColorHistory> colorHistory_;
    TrackSelector trackSelector_;
    std::function<double()> clock_;
    std::function<void(const std::filesystem::path&)> unpackedHook_;  // read by the reading thread
    std::function<std::filesystem::path()> autosaveTarget_;
    std::vector<std::pair<SaveEnded, bool>> endedSaves_;  // main thread: reported by update()

    double autosaveStamp_ = 0;
    SavedState saved_;                         // main thread
    std::optional<uint64_t> seenMusicChange_;  // main thread: the music's change at the last look
    uint64_t seenInstalls_ = 0;                // main thread: its installs at the last look
    std::filesystem::path titledPath_;         // main thread: the file the title last named
    SaveHook saveHook_;                        // main thread
    // Main thread; each save and open runs a copy of its own.
    std::function<void()> threadEndHook_;
    std::string lastAutosaveOf_;                         // main thread
    std::vector<StatusMessage> loadProblems_;            // main thread
    std::vector<std::string> loadChanges_;               // main thread
    int loadChangeCount_ = 0;                            // main thread
    std::vector<std::shared_ptr<SaveJob>> saveThreads_;  // main thread only
    std::shared_ptr<OpenJob> openJob_;                   // main thread only; the running open
    // Main thread: an ended open whose read (the document's elements, the pictures' previews, the
    // unpacked files) is let go a few tracks per frame by update: all at once it took tens of
    // milliseconds of the frame that puts a large show in.
    std::shared_ptr<OpenJob> leftover_;
    // Lets go of the last of leftover_, which holds no element then. Started and joined by the main
    // thread: joined before the next one starts and by the destructor.
    std::thread disposal_;
    // Lets go of up to LEFTOVER_TRACKS_PER_FRAME of leftover_'s tracks, and of the rest once none is left.
    void releaseLeftover();
    // Main thread: the tracks the running apply made, with the elements made for each and the copies
    // read beside them.
    struct AppliedTrack {
        std::shared_ptr<Track> track;
        std::vector<std::shared_ptr<AbstractElement>> made;
        std::vector<std::shared_ptr<AbstractElement>> copies;
    };
    std::vector<AppliedTrack> appliedTracks_;
    std::map<const Track*, std::vector<std::shared_ptr<AbstractElement>>> openedCopies_;  // main thread
    std::atomic<int32_t> runningSaves_{0};
    uint64_t nextTicket_ = 1;  // main thread: orders the saves by the time they were asked for

    std::mutex treeMutex_;  // guards the four maps below; never held while waiting for a path
    std::map<std::string, std::unique_ptr<std::mutex>> pathMutexes_;
    std::map<std::string, int32_t> pathUsers_;
    std::map<std::string, uint64_t> landedTickets_;  // newest save that reached each target
    std::map<std::string, FileStamp> placedStamps_;  // the file that save put in place
};

}  // namespace bw
