#include "project/ProjectManager.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

#include "core/Constants.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "core/StatusMessageTexts.h"
#include "kit/Clock.h"
#include "kit/Dialogs.h"
#include "kit/Log.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "project/LegacyProjectTree.h"
#include "project/ProjectTree.h"
#include "project/RunSlot.h"
#include "project/Settings.h"
#include "project/UserQuestion.h"
#include "utils/FileUtils.h"

namespace bw {

namespace {

namespace fs = std::filesystem;

// The file exists; a status that cannot be read counts as missing.
bool pathExists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec) && !ec;
}

std::string lowerExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The system dialogs offer ".BWP" as well as ".bwp", so the letter case of the extension is ignored.
bool isProjectFile(const fs::path& path) {
    const std::string ext = lowerExtension(path);
    return ext == "." + EXT_PROJECT || ext == "." + EXT_LEGACY_PROJECT;
}

// Asks the question; onAnswer gets the chosen button, or -1 once the question is dismissed (Escape, a
// press outside, the dialog going with the program), which the answerer tells by dropping the callback
// unanswered. Steps that must end one way or the other (an open waiting for the answer) hear of it.
void askAnyway(const Question& question, std::function<void(int)> onAnswer) {
    struct Pending {
        std::function<void(int)> onAnswer;
        ~Pending() {
            try {
                if (onAnswer) onAnswer(-1);
            } catch (const std::exception& e) {
                KIT_LOG_ERROR("Dismissed question, " << e.what());
            }
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->onAnswer = std::move(onAnswer);
    askUser(question, [pending](int button) {
        if (auto answered = std::exchange(pending->onAnswer, nullptr)) answered(button);
    });
}

// A path the user picks may name a named pipe, a device or a folder, whose read would block or never
// end. A project path that is no regular file is refused at once, with the text its reader posts for a
// file it cannot read, before any question is asked for nothing; the readers check what they open
// again, so a file replaced in between is refused too.
bool refusedAsNotRegular(const fs::path& path) {
    if (!isProjectFile(path) || utils::isRegularFile(path)) return false;
    KIT_LOG_WARNING("Not a regular file, not read as a project: " << path.string());
    postStatusMessage(lowerExtension(path) == "." + EXT_LEGACY_PROJECT ? "Error importing project."
                                                                       : "Failed to load project.",
                      true);
    return true;
}

constexpr int CONFIRMED = 1;
Question confirmation(const std::string& message, const std::string& confirmText) {
    return Question{message, {{"Cancel", true}, {confirmText, false}}, CONFIRMED};
}

// How many changes of the read a message lists before it refers to the log.
constexpr size_t LISTED_CHANGES = 6;

}  // namespace

ProjectManager::ProjectManager(std::shared_ptr<ProjectTree> projectTree,
                               std::shared_ptr<LegacyProjectTree> legacyProjectTree,
                               std::shared_ptr<History> history, std::shared_ptr<Settings> settings,
                               std::shared_ptr<TrackList> trackList, NewProjectCallback onNewProject)
    : projectTree_(std::move(projectTree)),
      legacyProjectTree_(std::move(legacyProjectTree)),
      history_(std::move(history)),
      settings_(std::move(settings)),
      trackList_(std::move(trackList)),
      onNewProject_(std::move(onNewProject)),
      alive_(std::make_shared<ProjectManager*>(this)) {}

ProjectManager::~ProjectManager() {
    if (projectTree_) projectTree_->cancelOpen();
}

kit::DialogAnswer ProjectManager::whileAliveWith(
    std::function<void(ProjectManager&, const fs::path&)> step) const {
    BW_ASSERT_MAIN_THREAD();
    return [alive = std::weak_ptr<ProjectManager*>(alive_), step = std::move(step)](const fs::path& path) {
        if (const auto manager = alive.lock()) step(**manager, path);
    };
}

std::function<void()> ProjectManager::whileAlive(std::function<void(ProjectManager&)> step) const {
    BW_ASSERT_MAIN_THREAD();
    return [alive = std::weak_ptr<ProjectManager*>(alive_), step = std::move(step)] {
        if (const auto manager = alive.lock()) step(**manager);
    };
}

void ProjectManager::resetProject() {
    BW_ASSERT_MAIN_THREAD();
    if (projectTree_) projectTree_->joinSaveThreads();
    if (onNewProject_) onNewProject_();
}

void ProjectManager::setRunSlot(std::shared_ptr<RunSlot> slot) {
    BW_ASSERT_MAIN_THREAD();
    runSlot_ = std::move(slot);
    if (!projectTree_) return;
    if (!runSlot_) {
        projectTree_->setAutosaveTarget({});
        return;
    }
    projectTree_->setAutosaveTarget([slot = std::weak_ptr<RunSlot>(runSlot_)] {
        const auto held = slot.lock();
        return held ? held->autosaveFile() : fs::path();
    });
}

void ProjectManager::bindingChanged() {
    BW_ASSERT_MAIN_THREAD();
    if (projectTree_) projectTree_->refreshSaved();
    if (!runSlot_) return;
    const fs::path bound = globUntitled.load() ? fs::path() : globProjectPath;
    runSlot_->setProjectPath(bound, projectTree_ ? projectTree_->knownStamp(bound) : std::nullopt);
}

bool ProjectManager::isSaved() const {
    BW_ASSERT_MAIN_THREAD();
    return projectTree_ ? projectTree_->refreshSaved() : globSaved.load();
}

ProjectTree::OnDisk ProjectManager::lookAtBoundFile() {
    BW_ASSERT_MAIN_THREAD();
    if (!projectTree_ || globUntitled.load()) return ProjectTree::OnDisk::AsLeft;
    return projectTree_->checkFile(globProjectPath);
}

bool ProjectManager::isSavedOnDisk() {
    BW_ASSERT_MAIN_THREAD();
    lookAtBoundFile();
    return isSaved();
}

bool ProjectManager::refusedWhileOpening() const {
    BW_ASSERT_MAIN_THREAD();
    if (!isOpening()) return false;
    // At once, and for a while before the open's progress takes the line again.
    postStatusInFull(WAIT_FOR_OPEN_TEXT, true);
    projectTree_->holdOpenProgress();
    return true;
}

bool ProjectManager::isOpening() const {
    BW_ASSERT_MAIN_THREAD();
    return projectTree_ && projectTree_->isOpening();
}

void ProjectManager::newProject() {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    if (isSavedOnDisk()) {
        newProjectStep();
        return;
    }
    confirmWithUser("Any unsaved changes will be lost.\n\nCreate new project?", "Create",
                    whileAlive([](ProjectManager& m) { m.newProjectStep(); }));
}

void ProjectManager::newProjectStep() {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    resetProject();
    // The new project's empty show is its first step, so the user's first edit makes it unsaved.
    if (history_) history_->recordSetUp();
    selectedKindListeners.raise(ElementType::Empty);
    globUntitled = true;
    globLastSaveTime = 0;
    // The untitled project's "file" is the empty show just set up.
    if (projectTree_) projectTree_->fileHoldsShown({}, std::nullopt);
    // The settings must stop naming the previous project at once: a crash from here on must not
    // restore this project's autosave into that file.
    if (settings_) settings_->save(true);
    ++binding_;
    bindingChanged();
    resetZoom();
    updateWindowTitle();
    resetZoom();
}

void ProjectManager::openProjectDialog() {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    kit::openFileDialog(globOpenProjectDir, {EXT_PROJECT, EXT_LEGACY_PROJECT},
                        whileAliveWith([](ProjectManager& m, const fs::path& path) { m.openProject(path); }));
}

void ProjectManager::openProject(const fs::path& path) {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    if (path.empty() || !path.has_extension()) {
        postStatusMessage("Invalid file path.");
        return;
    }
    if (!pathExists(path)) return;
    if (!isProjectFile(path)) {
        postStatusInFull(statustext::notProjectFile(path.filename().string()), true);
        return;
    }
    if (refusedAsNotRegular(path)) return;
    if (isSavedOnDisk()) {
        openByExtension(path, true);
        return;
    }
    confirmWithUser("Any unsaved changes will be lost.\n\nOpen project?", "Open",
                    whileAlive([path](ProjectManager& m) { m.openByExtension(path, true); }));
}

void ProjectManager::importProjectDialog() {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    kit::openFileDialog(
        globImportProjectDir, {EXT_PROJECT, EXT_LEGACY_PROJECT},
        whileAliveWith([](ProjectManager& m, const fs::path& path) { m.importProject(path); }));
}

void ProjectManager::importProject(const fs::path& path) {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    if (path.empty() || !path.has_extension()) {
        postStatusMessage("Cancelled");
        return;
    }
    if (!pathExists(path) || refusedAsNotRegular(path)) return;
    // The import is work of its own; the file's state is known before it is added to the work.
    lookAtBoundFile();
    openByExtension(path, false);
}

void ProjectManager::openByExtension(const fs::path& path, bool open) {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening() || refusedAsNotRegular(path)) return;
    const std::string ext = lowerExtension(path);
    // Reset only once the file has been read, so a file that cannot be read leaves the project alone.
    auto wasReset = std::make_shared<bool>(false);
    // A save of this very file still running could land while it is read, and the window would then
    // take the file for what it read: the save lands first.
    if (open && projectTree_ && projectTree_->isPathBusy(path.string())) projectTree_->joinSaveThreads();
    // Taken before the read, once this window's own saves of it have landed: a change made while the
    // file is read then shows at the next save.
    const std::optional<FileStamp> stamp = open ? FileStamp::of(path) : std::nullopt;
    std::function<void()> beforeApply;
    if (open) {
        beforeApply = whileAlive([wasReset](ProjectManager& m) {
            m.resetProject();
            *wasReset = true;
        });
    }
    if (ext == "." + EXT_PROJECT && projectTree_) {
        // Read in the background; the model changes once the whole file is read.
        const std::string label = open ? "Opening project" : "Importing project";
        projectTree_->startOpen(
            path, open, label,
            {beforeApply,
             [alive = std::weak_ptr<ProjectManager*>(alive_), path, open, wasReset, stamp](bool read) {
                 if (const auto manager = alive.lock())
                     (*manager)->openEnded(path, open, *wasReset, read, stamp);
             },
             open ? keepEditsCheck() : nullptr});
    } else if (ext == "." + EXT_LEGACY_PROJECT && legacyProjectTree_) {
        const bool read = legacyProjectTree_->openProject(path, open, beforeApply);
        openEnded(path, open, *wasReset, read, stamp);
    } else {
        KIT_LOG_WARNING("Not a project file: " << path.string());
        postStatusInFull(statustext::notProjectFile(path.filename().string()), true);
    }
}

void ProjectManager::openEnded(const fs::path& path, bool open, bool wasReset, bool read,
                               const std::optional<FileStamp>& stamp) {
    BW_ASSERT_MAIN_THREAD();
    if (!read) {
        // A failure after the reset (the file read but could not be applied) must not leave an empty
        // or partial project that a later save would write over the file.
        if (wasReset) {
            globUntitled = true;
            if (projectTree_) projectTree_->fileUnknown({}, std::nullopt);
            updateWindowTitle();
        }
        return;
    }
    const fs::path folder = path.parent_path();
    if (open) {
        globLastSaveTime = projectTree_ ? projectTree_->now() : kit::elapsedSeconds();
        globProjectPath = path;
        globOpenProjectDir = folder;
        globUntitled = false;
        if (settings_) {
            settings_->addRecentProject(path);
            settings_->save(true);
        }
        recordLoadedProject();
        // The file holds the project as read; its stamp is the file's from before the read, so that a
        // change made while it was read shows at the next save.
        if (projectTree_) projectTree_->fileHoldsShown(path, stamp);
        ++binding_;
        bindingChanged();
        zoomToDuration(globShowEnd.load() + 10000);
    } else {
        globImportProjectDir = folder;
        // The import is a step of its own, recorded now rather than at the next frame, so that the
        // window never counts as saved with the imported tracks in it; undoing it gives back the step
        // before, saved when it was.
        if (history_ && trackList_) {
            trackList_->setModified(true);
            trackList_->checkModified();
            history_->pushNow();
        }
        if (projectTree_) projectTree_->refreshSaved();
    }
    updateWindowTitle();
    // The open ends inside a frame's update, after the title was applied for that frame.
    applyWindowTitle();
    postStatusMessage((open ? "Opened " : "Imported ") + path.filename().string(), true);
    if (projectTree_ && lowerExtension(path) == "." + EXT_PROJECT) {
        for (const StatusMessage& problem : projectTree_->lastLoadProblems()) postStatus(problem);
        tellLoadChanges(path);
    }
}

void ProjectManager::tellLoadChanges(const fs::path& path) const {
    BW_ASSERT_MAIN_THREAD();
    const std::vector<std::string>& changes = projectTree_->lastLoadChanges();
    if (changes.empty()) return;
    // The next save keeps the project as it is now, so the user hears of it before working on.
    const std::string name = path.filename().string();
    std::string text =
        "Parts of " + name + " could not be read as they were\nand were changed or left out:\n";
    for (size_t i = 0; i < changes.size() && i < LISTED_CHANGES; ++i) text += "\n- " + changes[i];
    if (changes.size() > LISTED_CHANGES)
        text += "\n...and " + std::to_string(changes.size() - LISTED_CHANGES) + " more (see the log)";
    text += "\n\nSaving keeps the project as it is shown now.";
    postStatus(statustext::readWithChanges(static_cast<size_t>(projectTree_->lastLoadChangeCount()), name));
    askUser(Question{text, {{"Ok", false}}, 0}, [](int) {});
}

void ProjectManager::recordLoadedProject() {
    BW_ASSERT_MAIN_THREAD();
    if (!history_) return;
    // The history starts from the project as read, and from the copies the reading thread made rather
    // than by cloning the whole show on the main thread. No undo goes back to the empty model.
    history_->recordSetUp(projectTree_
                              ? projectTree_->takeOpenedCopies()
                              : std::map<const Track*, std::vector<std::shared_ptr<AbstractElement>>>{});
}

std::function<void(std::function<void(bool)>)> ProjectManager::keepEditsCheck() const {
    BW_ASSERT_MAIN_THREAD();
    if (!history_) return nullptr;
    const auto marker = [history = history_] {
        return std::tuple(history->getIndex(), history->getUndoCount(), history->getRedoCount());
    };
    // Edits count when the history moved on and they are not saved: a project saved since has nothing
    // to lose.
    return [alive = std::weak_ptr<ProjectManager*>(alive_), marker,
            before = marker()](std::function<void(bool)> answer) {
        const auto manager = alive.lock();
        if (!manager || marker() == before || (*manager)->isSavedOnDisk()) {
            answer(true);
            return;
        }
        askAnyway(confirmation("The project was changed while the file was being read.\n\n"
                               "Open it anyway and lose those changes?",
                               "Open"),
                  [answer](int button) { answer(button == CONFIRMED); });
    };
}

void ProjectManager::restoreAutosave() {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    // The work a copy of the program left (crashed, or ended with unsaved work), never a running
    // copy's; without a run slot the application folder's autosave.
    fs::path autosave = globAppDataDir / AUTOSAVE_NAME;
    fs::path wasOpen = globRestoreProjectPath;
    std::optional<FileStamp> wasOpenStamp;
    if (runSlot_) {
        if (!runSlot_->offer()) return;
        autosave = runSlot_->offer()->autosave;
        wasOpen = runSlot_->offer()->projectPath;
        wasOpenStamp = runSlot_->offer()->projectStamp;
    } else if (globAppDataDir.empty()) {
        return;
    }
    if (!pathExists(autosave)) return;
    askAnyway(confirmation("Showcraft was closed without saving.\n\nRestore autosaved project?", "Restore"),
              [alive = std::weak_ptr<ProjectManager*>(alive_), autosave, wasOpen, wasOpenStamp](int button) {
                  const auto manager = alive.lock();
                  if (!manager) return;
                  if (button == CONFIRMED)
                      (*manager)->restoreStep(autosave, wasOpen, wasOpenStamp);
                  else
                      (*manager)->offerDeclined();
              });
}

void ProjectManager::offerDeclined() {
    BW_ASSERT_MAIN_THREAD();
    if (runSlot_) runSlot_->offerAnswered();
}

void ProjectManager::restoreStep(const fs::path& autosave, const fs::path& wasOpen,
                                 const std::optional<FileStamp>& wasOpenStamp) {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening() || !projectTree_) return;
    projectTree_->startOpen(
        autosave, true, "Restoring autosave",
        {whileAlive([](ProjectManager& m) { m.resetProject(); }),
         [alive = std::weak_ptr<ProjectManager*>(alive_), wasOpen, wasOpenStamp](bool read) {
             if (const auto manager = alive.lock()) (*manager)->restoreEnded(read, wasOpen, wasOpenStamp);
         },
         keepEditsCheck()});
}

void ProjectManager::restoreEnded(bool read, const fs::path& wasOpen,
                                  const std::optional<FileStamp>& wasOpenStamp) {
    BW_ASSERT_MAIN_THREAD();
    // Restored, unreadable or declined at the last moment: the offer has had its answer, and this copy's
    // own autosaves take over its slot.
    if (runSlot_) runSlot_->offerAnswered();
    if (!read) return;
    globLastAutosaveTime = projectTree_->now();
    // The restored project keeps its file only when the autosave was taken from that very file, the
    // run that left it still had it open, and no other running copy has it open now; otherwise it is
    // untitled and its first save asks where to go, so that no file is overwritten unasked.
    const std::string origin = projectTree_->lastAutosaveOrigin();
    const bool openElsewhere = runSlot_ && !origin.empty() && runSlot_->isOpenElsewhere(origin);
    recordLoadedProject();
    if (!origin.empty() && fs::path(origin) == wasOpen && pathExists(wasOpen) && !openElsewhere) {
        globProjectPath = wasOpen;
        globUntitled = false;
        // What the file holds is not known (the restored work is unsaved), but its stamp is, as the run
        // that left the work last read or wrote it: a change since then is asked about at the first save.
        projectTree_->fileUnknown(wasOpen, wasOpenStamp);
    } else {
        globUntitled = true;
        projectTree_->fileUnknown({}, std::nullopt);
        if (!origin.empty() || !wasOpen.empty())
            KIT_LOG_INFO("Autosave restored as untitled; taken from \""
                         << origin << "\", the run had \"" << wasOpen.string() << "\" open"
                         << (openElsewhere ? ", which another copy has open" : ""));
    }
    ++binding_;
    if (settings_) settings_->save(true);
    bindingChanged();
    updateWindowTitle();
    applyWindowTitle();
    if (globShowEnd.load() > 0) zoomToDuration(globShowEnd.load() + 10000);
    postStatusMessage("Autosave loaded", true);
    // What the autosave lacked (pictures, music) is told as after an open.
    for (const StatusMessage& problem : projectTree_->lastLoadProblems()) postStatus(problem);
    // Told where the user looks, whole: the work no longer saves to the file it came from.
    if (openElsewhere)
        askUser(Question{"Restored as untitled: " + fs::path(origin).filename().string() +
                             " is open in another Showcraft window.",
                         {{"Ok", false}},
                         0},
                [](int) {});
}

void ProjectManager::save() {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    if (globUntitled.load())
        saveAs();
    else
        saveChecked(globProjectPath);
}

void ProjectManager::saveAs() {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    kit::saveFileDialog(
        globSaveProjectDir, {EXT_PROJECT},
        whileAliveWith([](ProjectManager& m, const fs::path& path) { m.saveAsChosen(path); }));
}

void ProjectManager::saveAsChosen(fs::path path) {
    BW_ASSERT_MAIN_THREAD();
    if (path.empty()) {
        postStatusMessage("Canceled");
        return;
    }
    if (path.extension() != "." + EXT_PROJECT) path.replace_extension(EXT_PROJECT);
    globSaveProjectDir = path.parent_path();
    saveChecked(path);
}

std::string ProjectManager::overwriteConcern(const fs::path& path, bool changed) const {
    BW_ASSERT_MAIN_THREAD();
    const bool elsewhere = runSlot_ && runSlot_->isOpenElsewhere(path);
    const std::string name = path.filename().string();
    const std::string changedText = name + " was changed on disk since this window opened or last saved it.";
    if (changed && elsewhere) return changedText + "\nIt is open in another Showcraft window.";
    if (changed) return changedText;
    if (elsewhere) return name + " is also open in another Showcraft window.";
    return {};
}

void ProjectManager::saveChecked(const fs::path& path) {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    // The project's own file is looked at once: a file that is gone or that another program wrote holds
    // none of the work from here on, whether this save lands or not. Only a file there to lose asks,
    // and not while a save of this copy is writing it (the next one waits for that save).
    const bool bound = !globUntitled.load() && path == globProjectPath;
    const ProjectTree::OnDisk look = bound ? lookAtBoundFile() : ProjectTree::OnDisk::AsLeft;
    const bool changed = look == ProjectTree::OnDisk::Changed && !projectTree_->isPathBusy(path.string());
    if (look != ProjectTree::OnDisk::AsLeft) fileChangedOnDisk(path);
    const std::string concern = overwriteConcern(path, changed);
    if (concern.empty()) {
        saveTo(path);
        return;
    }
    KIT_LOG_WARNING("Save to " << path.string() << " waits for the user: " << concern);
    // Return takes the choice that replaces nothing.
    constexpr int SAVE_AS = 1;
    constexpr int SAVE_ANYWAY = 2;
    const Question question{concern + "\n\nReplace it with this project anyway?",
                            {{"Cancel", true}, {SAVE_AS_TEXT, false}, {SAVE_ANYWAY_TEXT, false}},
                            SAVE_AS};
    askAnyway(question, [alive = std::weak_ptr<ProjectManager*>(alive_), path](int button) {
        const auto manager = alive.lock();
        if (!manager) return;
        if (button == SAVE_ANYWAY) {
            KIT_LOG_INFO("Saving over " << path.string() << " as the user chose");
            (*manager)->saveTo(path);
        } else if (button == SAVE_AS) {
            (*manager)->saveAs();
        } else {
            postStatusMessage("Not saved: " + path.filename().string());
        }
    });
}

void ProjectManager::fileChangedOnDisk(const fs::path& path) {
    BW_ASSERT_MAIN_THREAD();
    // The file no longer holds what the window shows, whatever the user answers now: the work counts
    // as unsaved (a quit keeps it for the next start) until a save of it lands.
    if (history_) history_->autosaveStepCount += 1;
    if (projectTree_) projectTree_->fileChangedOnDisk(path);
}

void ProjectManager::saveTo(const fs::path& path) {
    BW_ASSERT_MAIN_THREAD();
    if (refusedWhileOpening()) return;
    const fs::path before = globProjectPath;
    const bool wasUntitled = globUntitled.load();
    const uint64_t binding = binding_ + 1;
    // Bound at once, so that another save while this one runs goes to the same file; a save that does
    // not land gives the earlier binding back. A file this window wrote before may have been changed
    // since by another program: then what it holds is not known until this save lands.
    if (projectTree_ && (wasUntitled || path != before)) projectTree_->verifyFile(path);
    globProjectPath = path;
    if (projectTree_) {
        const bool started =
            projectTree_->saveProject(path, [alive = std::weak_ptr<ProjectManager*>(alive_), path, before,
                                             wasUntitled, binding](bool landed) {
                if (const auto manager = alive.lock())
                    (*manager)->saveEnded(landed, path, before, wasUntitled, binding);
            });
        // A save of this very file is running with all there is to write: it keeps the binding, and
        // brings back the stamp the next start needs.
        if (!started && !wasUntitled && path == before) return;
    }
    binding_ = binding;
    // The save itself marks the project titled when it lands; the settings name the file now.
    if (settings_) settings_->saveNaming(true, path);
}

void ProjectManager::saveEnded(bool landed, const fs::path& path, const fs::path& before, bool wasUntitled,
                               uint64_t binding) {
    BW_ASSERT_MAIN_THREAD();
    if (landed) {
        if (settings_) settings_->addRecentProject(path);
        if (binding == binding_) {
            if (settings_) settings_->save(true);
            bindingChanged();
        }
        return;
    }
    // A later command bound the project elsewhere: that binding stands.
    if (binding != binding_) return;
    KIT_LOG_WARNING("Save to " << path.string() << " failed; the project stays bound to "
                               << (wasUntitled ? std::string("no file") : before.string()));
    globProjectPath = before;
    globUntitled = wasUntitled;
    ++binding_;
    if (settings_) settings_->save(true);
    bindingChanged();
    updateWindowTitle();
}

void ProjectManager::onExit() {
    BW_ASSERT_MAIN_THREAD();
    // A project still being read never became the current one: it is dropped, and what is kept is
    // the project the user still had.
    if (projectTree_) projectTree_->cancelOpen();
    // Saves still running land first, whole (the record of what the file holds, the binding of a Save
    // As, the stamp the run mark keeps): they decide whether the project is saved. A music load is not
    // waited for: whatever it reads (a huge file, a pipe), the quit decides from the project's music as
    // it stands.
    if (projectTree_) {
        projectTree_->joinSaveThreads();
        projectTree_->stopMusicLoads();
    }
    // Another program or copy may have deleted or written the file: then the work is in no file.
    const bool saved = isSavedOnDisk();
    // Music alone is work too, and so are markers: a show that has nothing but its music or its
    // markers is kept.
    const bool empty = globShowEnd.load() == 0 && (!trackList_ || trackList_->isEmpty()) &&
                       (!projectTree_ || !projectTree_->hasMusic()) && globMarkers.empty();
    if (projectTree_) {
        if (!saved && !empty) projectTree_->autosave();
        projectTree_->joinSaveThreads();
    }
    // The next start offers the autosave when it holds work that was never saved.
    if (runSlot_) runSlot_->end(globLastAutosaveTime > globLastSaveTime && !isSaved());
}

}  // namespace bw
