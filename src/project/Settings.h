#pragma once
// The user's settings file "setting.json" in the application-data folder: the folders the file dialogs
// start in, the recent projects and library folders, the project that was open, view options, the
// preview settings, the colour history and the user's custom prop model, and the two marks from which
// the next start decides whether to offer the autosave.
//
// Read once at start-up (setup) and written at start-up, after every open and save of a project and at
// exit. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include "kit/ThreadCheck.h"

namespace bw {

struct PreviewSettings;
class TrackList;
class ColorHistory;

class Settings {
public:
    static constexpr const char* FILE_NAME = "setting.json";
    static constexpr size_t MAX_RECENT = 8;

    Settings() = default;
    virtual ~Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Keeps both, reads the file (every key is optional; a missing, unreadable or malformed file leaves
    // every value at its default), then writes the file back marked as crashed until save(false) clears
    // the mark. The marks are kept for the file's readers; the autosave offer is the run slot's.
    // A file that exists but cannot be read is never written in this run (UNREADABLE_MESSAGE is posted
    // and logged). Never throws.
    virtual void setup(std::shared_ptr<PreviewSettings> previewSettings,
                       std::shared_ptr<TrackList> trackList);
    // Writes the whole file with "appCrashed" set to the argument and "projectPath" naming the open
    // project file (empty while the project is untitled). A failure is logged. Never throws.
    virtual void save(bool appCrashed);
    // The same naming the given project file, for the moment a file is chosen before the program's
    // state says so (a save in progress).
    void saveNaming(bool appCrashed, const std::filesystem::path& projectPath);

    // Moves the path to the end of its list (the newest), dropping the oldest entry beyond eight, and
    // calls onRecentChanged.
    void addRecentProject(const std::filesystem::path& path);
    void addRecentLibraryDir(const std::filesystem::path& path);
    // Oldest first.
    const std::vector<std::filesystem::path>& getRecentProjects() const {
        return BW_ON_MAIN_THREAD(recentProjects_);
    }
    const std::vector<std::filesystem::path>& getRecentLibraryDirs() const {
        return BW_ON_MAIN_THREAD(recentLibraryDirs_);
    }

    // Called after every change of either recent list; set by the main menu.
    std::function<void()> onRecentChanged;

    static std::filesystem::path filePath();
    static constexpr const char* UNREADABLE_MESSAGE =
        "The settings could not be read: running on defaults, the settings file is left unchanged.";
    // The file was there but could not be read; nothing is written to it during this run.
    bool isUnreadable() const { return BW_ON_MAIN_THREAD(unreadable_); }
    // As read by setup: the file said the last run crashed ("appCrashed") or closed with unsaved work
    // in the autosave ("restoreAutosave").
    bool lastRunLeftWork() const { return BW_ON_MAIN_THREAD(lastRunLeftWork_); }

private:
    void addRecent(std::vector<std::filesystem::path>& list, const std::filesystem::path& path);

    std::shared_ptr<PreviewSettings> previewSettings_;
    std::shared_ptr<TrackList> trackList_;
    std::vector<std::filesystem::path> recentProjects_;
    std::vector<std::filesystem::path> recentLibraryDirs_;
    std::shared_ptr<ColorHistory> colorHistory_;
    bool unreadable_ = false;
    bool lastRunLeftWork_ = false;
};

}  // namespace bw
