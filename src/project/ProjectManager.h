#pragma once
// The project commands: new, open, import, save, save as, restore the autosave, and the autosave on
// exit. Asks before unsaved changes are lost, shows the file dialogs in the remembered folders, sends a
// file to the reader of its kind and keeps the program-wide project state (untitled and saved flags,
// current project path, save time, window title, recent projects) in step. The file work itself is
// done by the project tree and the older-format reader.
//
// A project that cannot be read is refused before anything is reset: the current project stays as it
// was, open and unchanged in its flags, and the user is told.
//
// Project archives are opened, imported and restored in the background (ProjectTree::startOpen): the
// command returns at once, the status line shows the progress while the main loop runs, and the
// project changes in one step once the file is read, from the tree's update. Until then every project
// command (new, open, import, restore, save, save as) is refused with WAIT_FOR_OPEN_TEXT, since it
// would race the open for the model and the current file. The older format is read at once.
//
// The project counts as saved (no " (unsaved)" in the title, nothing kept at the quit) exactly when what
// a save would write, the music included, is what its file holds as this copy last read or wrote it; a
// file found changed on disk holds none of it any more, whatever the user answers. The project tree
// keeps that record and derives the mark from it; the manager tells it what each command set up or
// found, and reads the mark through it, never setting it. Where the work could be dropped (the quit,
// New, an open, an import) or written (a save), the manager first looks at the project's file once: a
// file deleted, replaced or written by another program or copy holds none of the work, so the question
// comes and the quit keeps the work.
//
// A save never replaces, unasked, a file that another running copy of the program has open, nor the
// project's own file when it changed on disk since this copy last read or wrote it (another copy or
// another program saved it): the user chooses to save anyway, to save as another file, or not to save.
//
// Questions are asked through askUser (UserQuestion.h) and answered later: the step a question guards
// runs in its answer callback, only when the user chose the confirming button, and not at all once the
// manager is gone. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "kit/Dialogs.h"
#include "project/FileStamp.h"
#include "project/ProjectTree.h"

namespace bw {

class ProjectTree;
class LegacyProjectTree;
class History;
class Settings;
class TrackList;
class RunSlot;

class ProjectManager {
public:
    using NewProjectCallback = std::function<void()>;

    static constexpr const char* WAIT_FOR_OPEN_TEXT = "Please wait, a project is opening.";

    // Keeps all of them for its whole life. The callback empties the model and the working folders; it
    // runs for a new project and before a project that was read successfully is opened or an autosave
    // restored.
    ProjectManager(std::shared_ptr<ProjectTree> projectTree,
                   std::shared_ptr<LegacyProjectTree> legacyProjectTree, std::shared_ptr<History> history,
                   std::shared_ptr<Settings> settings, std::shared_ptr<TrackList> trackList,
                   NewProjectCallback onNewProject);
    // Abandons an open of its tree that has not ended: its callbacks would reach this manager.
    virtual ~ProjectManager();
    ProjectManager(const ProjectManager&) = delete;
    ProjectManager& operator=(const ProjectManager&) = delete;

    // Asks first ("Create") when there are unsaved changes; the new project comes when confirmed.
    virtual void newProject();
    // Saves to the current file, or asks for one when the project is untitled. Asks first when the
    // file is open in another copy or changed on disk since this copy last read or wrote it.
    virtual void save();
    // Asks for a file (".bwp" is put in place of any other extension) and, once it is chosen, saves to
    // it, asking first as save does. The open and import dialogs below also act on the answer when it
    // comes.
    virtual void saveAs();
    // Saves to the file without asking.
    void saveTo(const std::filesystem::path& path);

    // The buttons of the question before a save replaces a file, from the bottom-right corner leftwards.
    static constexpr const char* SAVE_ANYWAY_TEXT = "Save anyway";
    static constexpr const char* SAVE_AS_TEXT = "Save As...";

    virtual void openProjectDialog();
    // An empty path or one without extension posts "Invalid file path."; a missing file does nothing;
    // a project path that is no regular file (a named pipe, a device, a folder) is refused at once with
    // "Failed to load project." (".qpp": "Error importing project."), nothing asked or changed.
    // Asks first ("Open") when there are unsaved changes; the file opens when confirmed.
    virtual void openProject(const std::filesystem::path& path);
    // An empty path or one without extension posts "Cancelled"; a missing file does nothing; one that is
    // no regular file is refused as openProject refuses it.
    virtual void importProject(const std::filesystem::path& path);
    virtual void importProjectDialog();
    // Offers the autosave when there is one ("Restore"); it is restored when confirmed.
    virtual void restoreAutosave();
    // Abandons an open that has not ended, autosaves an unsaved, non-empty project and waits for the
    // running saves.
    virtual void onExit();

    // This copy's autosave file and crash mark: the autosave goes to its file, the restore offers its
    // work on offer, and the project file it has open is recorded there. Without one (tests of single
    // commands) the autosave is the application-data folder's "autosave.bwp".
    void setRunSlot(std::shared_ptr<RunSlot> slot);

    // Opens (open true) or imports the file by its extension, ".bwp" (in the background) or ".qpp"
    // (at once) in any letter case. Another extension is refused before anything changes.
    void openByExtension(const std::filesystem::path& path, bool open);
    // An open, import or restore is still reading.
    bool isOpening() const;

private:
    void newProjectStep();
    void restoreStep(const std::filesystem::path& autosave, const std::filesystem::path& wasOpen,
                     const std::optional<FileStamp>& wasOpenStamp);
    // What follows an open or import once it has ended, read (the model holds the file) or not; the
    // stamp is the file's before it was read.
    void openEnded(const std::filesystem::path& path, bool open, bool wasReset, bool read,
                   const std::optional<FileStamp>& stamp);
    void restoreEnded(bool read, const std::filesystem::path& wasOpen,
                      const std::optional<FileStamp>& wasOpenStamp);
    // The project just opened or restored is the history's first step.
    void recordLoadedProject();
    // Saves to the path, after asking when that would replace a file another copy has open or the
    // project's file changed on disk.
    void saveChecked(const std::filesystem::path& path);
    // Why saving to the path needs the user's word, as the question's first lines; empty when it
    // does not. `changed`: the path is the project's file and it changed on disk.
    std::string overwriteConcern(const std::filesystem::path& path, bool changed) const;
    // The project's file was found changed on disk: the project stops counting as saved.
    void fileChangedOnDisk(const std::filesystem::path& path);
    // Looks at the project's file once, before a decision that could drop the work (ProjectTree::checkFile);
    // an untitled project has none to look at.
    ProjectTree::OnDisk lookAtBoundFile();
    // Whether the project counts as saved, once its file has been looked at.
    bool isSavedOnDisk();
    // The restore offer was answered without a restore (Cancel, Escape).
    void offerDeclined();
    // Derives the saved mark for the file the project is bound to now and tells the run slot of it.
    void bindingChanged();
    // Whether the project counts as saved, derived now.
    bool isSaved() const;
    // What a save of the project to the file brought about, once it has ended.
    void saveEnded(bool landed, const std::filesystem::path& path, const std::filesystem::path& before,
                   bool wasUntitled, uint64_t binding);
    // Asks, when edits were made while the file was read, before the model is replaced by it.
    std::function<void(std::function<void(bool)>)> keepEditsCheck() const;
    // Tells the user what the read changed in the project just opened or imported.
    void tellLoadChanges(const std::filesystem::path& path) const;
    // Posts WAIT_FOR_OPEN_TEXT and says true while an open is reading.
    bool refusedWhileOpening() const;
    // The answer of the save-as dialog: "Canceled" for an empty path.
    void saveAsChosen(std::filesystem::path path);
    // Wraps a step for an answer callback: it runs only while this manager exists.
    std::function<void()> whileAlive(std::function<void(ProjectManager&)> step) const;
    kit::DialogAnswer whileAliveWith(
        std::function<void(ProjectManager&, const std::filesystem::path&)> step) const;
    // Runs the reset callback after the running saves have finished, since the reset empties the
    // temporary folder a save may still be reading.
    void resetProject();

    std::shared_ptr<ProjectTree> projectTree_;
    std::shared_ptr<LegacyProjectTree> legacyProjectTree_;
    std::shared_ptr<History> history_;
    std::shared_ptr<Settings> settings_;
    std::shared_ptr<TrackList> trackList_;
    NewProjectCallback onNewProject_;
    std::shared_ptr<RunSlot> runSlot_;
    uint64_t binding_ = 0;                    // counts the changes of the file the project is bound to
    std::shared_ptr<ProjectManager*> alive_;  // answer callbacks hold it weakly
};

}  // namespace bw
