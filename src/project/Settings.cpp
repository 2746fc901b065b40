#include "project/Settings.h"

#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/ActionQueue.h"
#include "core/ColorHistory.h"
#include "core/Constants.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Json.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "kit/TypeName.h"
#include "model/DeviceType.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "project/PreviewSettingsKeys.h"
#include "project/SafeFile.h"

namespace bw {

namespace {

namespace fs = std::filesystem;

const std::string KEY_LIBRARY_DIR = "libraryDir";
const std::string KEY_OPEN_PROJECT_DIR = "openProjectDir";
const std::string KEY_SAVE_PROJECT_DIR = "saveProjectDir";
const std::string KEY_IMPORT_PROJECT_DIR = "importProjectDir";
const std::string KEY_IMPORT_IMG_DIR = "importImgDir";
const std::string KEY_MUSIC_DIR = "musicDir";
const std::string KEY_EXPORT_ZEQ_DIR = "exportZeqDir";
const std::string KEY_RECENT_LIBRARY_DIR = "recentLibraryDir";
const std::string KEY_RECENT_PROJECT_DIR = "recentProjectDir";
const std::string KEY_TRACKS_COLLAPSED = "tracksCollapsed";
const std::string KEY_LIBRARY_ID = "libraryId";
const std::string KEY_RESTORE_AUTOSAVE = "restoreAutosave";
const std::string KEY_PROJECT_PATH = "projectPath";
const std::string KEY_APP_CRASHED = "appCrashed";
const std::string KEY_REALTIME_DISPLAY = "realtimeDiplay";
const std::string KEY_USER_CUSTOM_DEVICE = "userCustomDevice";
const std::string KEY_COLOR_HISTORY = "colorHistory";

struct FolderKey {
    const std::string& key;
    fs::path* folder;
};

// The folders in the order the file lists them when it is written.
const FolderKey FOLDER_KEYS[] = {
    {KEY_OPEN_PROJECT_DIR, &globOpenProjectDir},
    {KEY_SAVE_PROJECT_DIR, &globSaveProjectDir},
    {KEY_IMPORT_PROJECT_DIR, &globImportProjectDir},
    {KEY_LIBRARY_DIR, &globLibraryDir},
    {KEY_MUSIC_DIR, &globMusicDir},
    {KEY_IMPORT_IMG_DIR, &globImportImgDir},
    {KEY_EXPORT_ZEQ_DIR, &globExportZeqDir},
};

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

void logSettingsFailure(const char* message, const std::exception& e) {
    KIT_LOG_ERROR(message << ", exception type: " << kit::typeName(e) << ", what: " << e.what());
}

// A value is taken only when its JSON type can stand for the wanted one; anything else keeps the
// current value, so a hand-edited text never turns into 0.
bool isNumeric(const kit::Json& value) {
    return value.isNumber() || value.isBool();
}

template <class T>
void readNumber(const kit::Json& doc, const std::string& key, T& target) {
    if (!doc.has(key)) return;
    const kit::Json value = doc[key];
    if (!isNumeric(value)) return;
    if constexpr (std::is_floating_point_v<T>) {
        // A number the type cannot hold is ignored too, rather than read as 0 or infinity.
        const double v = value.as<double>();
        if (std::isfinite(v) && std::fabs(v) <= std::numeric_limits<T>::max()) target = static_cast<T>(v);
    } else {
        target = value.as<T>();
    }
}

void readRecent(const kit::Json& doc, const std::string& key, std::vector<fs::path>& list) {
    if (!doc.has(key)) return;
    try {
        const kit::Json array = doc[key];
        for (const kit::Json& entry : array) {
            const fs::path path = entry.as<std::string>();
            if (entry.isString() && pathExists(path)) list.push_back(path);
        }
    } catch (const kit::Error& e) {
        logSettingsFailure("Failed to read the recent list", e);
    }
    // A hand-edited file may list more; the newest ones are kept.
    while (list.size() > Settings::MAX_RECENT) list.erase(list.begin());
}

kit::Json pathArray(const std::vector<fs::path>& list) {
    kit::Json array = kit::Json::array();
    for (const fs::path& path : list) array.push(path.string());
    return array;
}

}  // namespace

fs::path Settings::filePath() {
    return globAppDataDir / FILE_NAME;
}

void Settings::setup(std::shared_ptr<PreviewSettings> previewSettings, std::shared_ptr<TrackList> trackList) {
    BW_ASSERT_MAIN_THREAD();
    previewSettings_ = std::move(previewSettings);
    trackList_ = std::move(trackList);
    colorHistory_ = ColorHistory::getInstance();
    KIT_LOG_INFO("Settings setup");

    kit::Json doc = kit::Json::object();
    if (pathExists(filePath())) {
        std::string text;
        try {
            text = kit::readFile(filePath());
        } catch (const std::exception& e) {
            // The user's recent projects and folders are in there: a file that cannot be read now
            // (rights, a folder in its place) is kept as it is rather than replaced by the defaults.
            logSettingsFailure(
                "Failed to read showcraft settings; running on defaults, the file is left unchanged", e);
            postStatusInFull(UNREADABLE_MESSAGE, true);
            unreadable_ = true;
        }
        try {
            if (!unreadable_) {
                kit::Json parsed = kit::Json::parse(text);
                if (parsed.isObject()) doc = parsed;
            }
        } catch (const std::exception& e) {
            logSettingsFailure("Failed to load showcraft settings.", e);
        }
    }

    try {
        for (const FolderKey& entry : FOLDER_KEYS) {
            if (!doc.has(entry.key)) continue;
            const fs::path saved = doc[entry.key].as<std::string>();
            if (pathExists(saved)) *entry.folder = saved;
        }
        if (doc.has(KEY_PROJECT_PATH)) {
            const fs::path saved = doc[KEY_PROJECT_PATH].as<std::string>();
            if (pathExists(saved)) globRestoreProjectPath = saved;
        }
        readRecent(doc, KEY_RECENT_PROJECT_DIR, recentProjects_);
        readRecent(doc, KEY_RECENT_LIBRARY_DIR, recentLibraryDirs_);

        readNumber(doc, KEY_LIBRARY_ID, globLibraryId);
        readNumber(doc, KEY_REALTIME_DISPLAY, globRealtimeDisplay);
        if (previewSettings_) {
            readNumber(doc, KEY_PREVIEW_MODE, previewSettings_->previewMode);
            readNumber(doc, KEY_PREVIEW_POI_RPM, previewSettings_->previewPoiRpm);
            readNumber(doc, KEY_PREVIEW_HOOP_RPM, previewSettings_->previewHoopRpm);
            readNumber(doc, KEY_PREVIEW_PLAY, previewSettings_->previewPlay);
        }
        if (trackList_ && doc.has(KEY_USER_CUSTOM_DEVICE) && doc[KEY_USER_CUSTOM_DEVICE].isObject())
            trackList_->setCustomDeviceType(DeviceType::fromJson(doc[KEY_USER_CUSTOM_DEVICE]));
        bool crashed = false;
        bool autosaveOffered = false;
        readNumber(doc, KEY_APP_CRASHED, crashed);
        readNumber(doc, KEY_RESTORE_AUTOSAVE, autosaveOffered);
        lastRunLeftWork_ = crashed || autosaveOffered;
        bool collapsed = globTracksCollapsed;
        readNumber(doc, KEY_TRACKS_COLLAPSED, collapsed);
        // The track list toggles the state itself when it takes the action.
        if (collapsed != globTracksCollapsed) pushAction(ACTION_TOGGLE_COLLAPSED);
    } catch (const std::exception& e) {
        logSettingsFailure("Failed to load showcraft settings.", e);
    }
    try {
        if (colorHistory_) colorHistory_->fromJson(doc);
    } catch (const std::exception& e) {
        logSettingsFailure("Failed to read the colour history", e);
    }
    // Saves a killed run could not finish leave their temporary files beside the files the settings
    // know of; they are removed unless a running instance is still writing them.
    removeAbandonedTemporaries(filePath());
    removeAbandonedTemporaries(globAppDataDir / AUTOSAVE_NAME);
    // The recent list as written: a project whose first save was killed is listed but not there yet.
    std::vector<fs::path> projects = {globRestoreProjectPath};
    try {
        if (doc.has(KEY_RECENT_PROJECT_DIR)) {
            for (const kit::Json& entry : doc[KEY_RECENT_PROJECT_DIR])
                if (entry.isString()) projects.emplace_back(entry.as<std::string>());
        }
    } catch (const std::exception& e) {
        logSettingsFailure("Failed to read the recent list", e);
    }
    for (const fs::path& project : projects)
        if (!project.empty()) removeAbandonedTemporaries(project);

    // "appCrashed" and "restoreAutosave" are still written, but the offer of the autosave is decided by
    // each copy's own crash mark (RunSlot): this file is shared by every copy of the program and may not
    // be readable at all. The two values read above count only where no copy has left a run mark
    // yet: the first start after an update from a version without them.

    // "projectPath" keeps the value read until the next write after a project is opened, saved,
    // restored or replaced by a new one.
    saveNaming(true, globRestoreProjectPath);
}

void Settings::save(bool appCrashed) {
    BW_ASSERT_MAIN_THREAD();
    saveNaming(appCrashed, globUntitled.load() ? fs::path() : globProjectPath);
}

void Settings::saveNaming(bool appCrashed, const fs::path& projectPath) {
    BW_ASSERT_MAIN_THREAD();
    if (unreadable_) return;
    try {
        kit::Json doc = kit::Json::object();
        doc.add(KEY_APP_CRASHED, appCrashed);
        doc.add(KEY_RESTORE_AUTOSAVE, globLastAutosaveTime > globLastSaveTime && !globSaved.load());
        for (const FolderKey& entry : FOLDER_KEYS) doc.add(entry.key, entry.folder->string());
        doc.add(KEY_RECENT_PROJECT_DIR, pathArray(recentProjects_));
        doc.add(KEY_RECENT_LIBRARY_DIR, pathArray(recentLibraryDirs_));
        doc.add(KEY_PROJECT_PATH, projectPath.string());
        doc.add(KEY_TRACKS_COLLAPSED, globTracksCollapsed);
        doc.add(KEY_LIBRARY_ID, globLibraryId);
        doc.add(KEY_REALTIME_DISPLAY, globRealtimeDisplay);
        const PreviewSettings preview = previewSettings_ ? *previewSettings_ : PreviewSettings{};
        doc.add(KEY_PREVIEW_MODE, preview.previewMode);
        doc.add(KEY_PREVIEW_POI_RPM, preview.previewPoiRpm);
        doc.add(KEY_PREVIEW_HOOP_RPM, preview.previewHoopRpm);
        doc.add(KEY_PREVIEW_PLAY, preview.previewPlay);
        if (colorHistory_) doc.add(KEY_COLOR_HISTORY, colorHistory_->toJson());
        kit::Json device = kit::Json::object();
        if (trackList_) trackList_->getCustomDeviceType().toJson(device);
        doc.add(KEY_USER_CUSTOM_DEVICE, device);
        writeFileAtomically(filePath(), doc.write());
    } catch (const std::exception& e) {
        logSettingsFailure("Failed to save showcraft settings.", e);
    }
}

void Settings::addRecentProject(const fs::path& path) {
    BW_ASSERT_MAIN_THREAD();
    addRecent(recentProjects_, path);
}

void Settings::addRecentLibraryDir(const fs::path& path) {
    BW_ASSERT_MAIN_THREAD();
    addRecent(recentLibraryDirs_, path);
}

void Settings::addRecent(std::vector<fs::path>& list, const fs::path& path) {
    BW_ASSERT_MAIN_THREAD();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->string() == path.string()) {
            list.erase(it);
            break;
        }
    }
    while (list.size() >= MAX_RECENT) list.erase(list.begin());
    list.push_back(path);
    if (onRecentChanged) onRecentChanged();
}

}  // namespace bw
