#include "project/ProjectManager.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <utility>

#include "core/Constants.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Clock.h"
#include "kit/Dialogs.h"
#include "kit/Log.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "project/LegacyProjectTree.h"
#include "project/ProjectTree.h"
#include "project/Settings.h"
#include "project/UserQuestion.h"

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
    if (projectTree_) projectTree_->joinSaveThreads();
    if (onNewProject_) onNewProject_();
}

bool ProjectManager::refusedWhileOpening() const {
    if (!isOpening()) return false;
    // At once, and for a while before the open's progress takes the line again.
    postStatusMessage(WAIT_FOR_OPEN_TEXT, true);
    projectTree_->holdOpenProgress();
    return true;
}

bool ProjectManager::isOpening() const {
    return projectTree_ && projectTree_->isOpening();
}

void ProjectManager::newProject() {
    if (refusedWhileOpening()) return;
    if (globSaved.load()) {
        newProjectStep();
        return;
    }
    confirmWithUser("Any unsaved changes will be lost.\n\nCreate new project?", "Create",
                    whileAlive([](ProjectManager& m) { m.newProjectStep(); }));
}

void ProjectManager::newProjectStep() {
    if (refusedWhileOpening()) return;
    resetProject();
    selectedKindListeners.raise(ElementType::Empty);
    globUntitled = true;
    globSaved = true;
    globLastSaveTime = 0;
    // The settings must stop naming the previous project at once: a crash from here on must not
    // restore this project's autosave into that file.
    if (settings_) settings_->save(true);
    resetZoom();
    updateWindowTitle();
    resetZoom();
}

void ProjectManager::openProjectDialog() {
    if (refusedWhileOpening()) return;
    kit::openFileDialog(globOpenProjectDir, {EXT_PROJECT, EXT_LEGACY_PROJECT},
                        whileAliveWith([](ProjectManager& m, const fs::path& path) { m.openProject(path); }));
}

void ProjectManager::openProject(const fs::path& path) {
    if (refusedWhileOpening()) return;
    if (path.empty() || !path.has_extension()) {
        postStatusMessage("Invalid file path.");
        return;
    }
    if (!pathExists(path)) return;
    if (!isProjectFile(path)) {
        postStatusMessage("Not a project file: " + path.filename().string(), true);
        return;
    }
    if (globSaved.load()) {
        openByExtension(path, true);
        return;
    }
    confirmWithUser("Any unsaved changes will be lost.\n\nOpen project?", "Open",
                    whileAlive([path](ProjectManager& m) { m.openByExtension(path, true); }));
}

void ProjectManager::importProjectDialog() {
    if (refusedWhileOpening()) return;
    kit::openFileDialog(
        globImportProjectDir, {EXT_PROJECT, EXT_LEGACY_PROJECT},
        whileAliveWith([](ProjectManager& m, const fs::path& path) { m.importProject(path); }));
}

void ProjectManager::importProject(const fs::path& path) {
    if (refusedWhileOpening()) return;
    if (path.empty() || !path.has_extension()) {
        postStatusMessage("Cancelled");
        return;
    }
    if (!pathExists(path)) return;
    openByExtension(path, false);
}

void ProjectManager::openByExtension(const fs::path& path, bool open) {
    if (refusedWhileOpening()) return;
    const std::string ext = lowerExtension(path);
    // Reset only once the file has been read, so a file that cannot be read leaves the project alone.
    auto wasReset = std::make_shared<bool>(false);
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
            {beforeApply, [alive = std::weak_ptr<ProjectManager*>(alive_), path, open, wasReset](bool read) {
                 if (const auto manager = alive.lock()) (*manager)->openEnded(path, open, *wasReset, read);
             }});
    } else if (ext == "." + EXT_LEGACY_PROJECT && legacyProjectTree_) {
        const bool read = legacyProjectTree_->openProject(path, open, beforeApply);
        openEnded(path, open, *wasReset, read);
    } else {
        KIT_LOG_WARNING("Not a project file: " << path.string());
        postStatusMessage("Not a project file: " + path.filename().string(), true);
    }
}

void ProjectManager::openEnded(const fs::path& path, bool open, bool wasReset, bool read) {
    if (!read) {
        // A failure after the reset (the file read but could not be applied) must not leave an empty
        // or partial project that a later save would write over the file.
        if (wasReset) {
            globUntitled = true;
            globSaved = false;
            updateWindowTitle();
        }
        return;
    }
    const fs::path folder = path.parent_path();
    if (open) {
        globSaved = true;
        globLastSaveTime = kit::elapsedSeconds();
        globProjectPath = path;
        globOpenProjectDir = folder;
        globUntitled = false;
        if (settings_) {
            settings_->addRecentProject(path);
            settings_->save(true);
        }
        zoomToDuration(globShowEnd.load() + 10000);
    } else {
        globSaved = false;
        globImportProjectDir = folder;
    }
    if (history_ && trackList_) {
        if (open) {
            // The open's step is recorded now, from the copies the reading thread made, rather than by
            // the next frame's history update cloning the whole show on the main thread.
            auto copies = projectTree_
                              ? projectTree_->takeOpenedCopies()
                              : std::map<const Track*, std::vector<std::shared_ptr<AbstractElement>>>{};
            if (trackList_->checkModified() || history_->isPending())
                history_->pushNowWithCopies(std::move(copies));
        } else if (!history_->isPending() && trackList_->checkModified()) {
            history_->setPending();
        }
    }
    updateWindowTitle();
    // The open ends inside a frame's update, after the title was applied for that frame.
    applyWindowTitle();
    postStatusMessage((open ? "Opened " : "Imported ") + path.filename().string(), true);
    if (projectTree_ && lowerExtension(path) == "." + EXT_PROJECT) {
        for (const std::string& problem : projectTree_->lastLoadProblems()) postStatusMessage(problem);
    }
}

void ProjectManager::restoreAutosave() {
    if (refusedWhileOpening()) return;
    const fs::path autosave = globAppDataDir / AUTOSAVE_NAME;
    if (globAppDataDir.empty() || !pathExists(autosave)) return;
    confirmWithUser("Showcraft was closed without saving.\n\nRestore autosaved project?", "Restore",
                    whileAlive([autosave](ProjectManager& m) { m.restoreStep(autosave); }));
}

void ProjectManager::restoreStep(const fs::path& autosave) {
    if (refusedWhileOpening() || !projectTree_) return;
    projectTree_->startOpen(autosave, true, "Restoring autosave",
                            {whileAlive([](ProjectManager& m) { m.resetProject(); }),
                             [alive = std::weak_ptr<ProjectManager*>(alive_)](bool read) {
                                 if (const auto manager = alive.lock()) (*manager)->restoreEnded(read);
                             }});
}

void ProjectManager::restoreEnded(bool read) {
    if (!read) return;
    globLastAutosaveTime = kit::elapsedSeconds();
    // The restored project keeps its file only when the autosave was taken from that very file and the
    // settings still name it; otherwise it is untitled and its first save asks where to go, so that
    // no file the user never chose is overwritten.
    const std::string origin = projectTree_->lastAutosaveOrigin();
    if (!origin.empty() && fs::path(origin) == globRestoreProjectPath && pathExists(globRestoreProjectPath)) {
        globProjectPath = globRestoreProjectPath;
        globUntitled = false;
    } else {
        globUntitled = true;
        if (!origin.empty() || !globRestoreProjectPath.empty())
            KIT_LOG_INFO("Autosave restored as untitled; taken from \""
                         << origin << "\", settings name \"" << globRestoreProjectPath.string() << "\"");
    }
    globSaved = false;
    if (settings_) settings_->save(true);
    updateWindowTitle();
    applyWindowTitle();
    if (globShowEnd.load() > 0) zoomToDuration(globShowEnd.load() + 10000);
    postStatusMessage("Autosave loaded", true);
}

void ProjectManager::save() {
    if (refusedWhileOpening()) return;
    if (globUntitled.load())
        saveAs();
    else
        saveTo(globProjectPath);
}

void ProjectManager::saveAs() {
    if (refusedWhileOpening()) return;
    kit::saveFileDialog(
        globSaveProjectDir, {EXT_PROJECT},
        whileAliveWith([](ProjectManager& m, const fs::path& path) { m.saveAsChosen(path); }));
}

void ProjectManager::saveAsChosen(fs::path path) {
    if (path.empty()) {
        postStatusMessage("Canceled");
        return;
    }
    if (path.extension() != "." + EXT_PROJECT) path.replace_extension(EXT_PROJECT);
    saveTo(path);
    globSaveProjectDir = path.parent_path();
}

void ProjectManager::saveTo(const fs::path& path) {
    if (refusedWhileOpening()) return;
    if (projectTree_) projectTree_->saveProject(path);
    globProjectPath = path;
    if (settings_) {
        settings_->addRecentProject(path);
        // The save itself marks the project titled when it lands; the settings name the file now.
        settings_->saveNaming(true, path);
    }
}

void ProjectManager::onExit() {
    // A project still being read never became the current one: it is dropped, and what is kept is
    // the project the user still had.
    if (projectTree_) projectTree_->cancelOpen();
    const bool empty = globShowEnd.load() == 0 && (!trackList_ || trackList_->isEmpty());
    if (projectTree_) {
        if (!globSaved.load() && !empty) projectTree_->autosave();
        projectTree_->joinSaveThreads();
    }
}

}  // namespace bw
