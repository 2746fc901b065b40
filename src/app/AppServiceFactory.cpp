/*
 * Builds the user-interface root and each service, either with a default constructor or from the
 * services it depends on, after asserting the main thread. The results are shared pointers because
 * the same DeviceList, TrackList, Waveform or History is handed into several later make calls. The
 * dependency parameters fix an order for the caller. The device list and track list must exist
 * before the upload manager. The track list, waveform, preview settings and history must exist
 * before the project tree. The project tree must exist before the project manager.
 */
#include "app/AppServiceFactory.h"

#include "comm/DeviceList.h"
#include "firmware/UpdateFwManager.h"
#include "gui/Gui.h"
#include "kit/ThreadCheck.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "project/LegacyProjectTree.h"
#include "project/PreviewSettings.h"
#include "project/ProjectManager.h"
#include "project/ProjectTree.h"
#include "project/Settings.h"
#include "show/UploadManager.h"
#include "timeline/Waveform.h"

#include <utility>

namespace bw {

std::unique_ptr<Gui> AppServiceFactory::makeGui() {
    BW_ASSERT_MAIN_THREAD();
    // Only the Gui comes back as a unique_ptr, so the caller is its sole owner.
    return std::make_unique<Gui>();
}

std::shared_ptr<DeviceList> AppServiceFactory::makeDeviceList() {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<DeviceList>();
}

std::shared_ptr<Waveform> AppServiceFactory::makeWaveform() {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<Waveform>();
}

std::shared_ptr<TrackList> AppServiceFactory::makeTrackList() {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<TrackList>();
}

std::shared_ptr<History> AppServiceFactory::makeHistory() {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<History>();
}

std::shared_ptr<UploadManager> AppServiceFactory::makeUploadManager(std::shared_ptr<DeviceList> deviceList,
                                                                    std::shared_ptr<TrackList> trackList) {
    BW_ASSERT_MAIN_THREAD();
    // The parameters are taken by value and moved on, so the caller's own pointers still share the
    // same objects. No pointer is checked for null here.
    return std::make_shared<UploadManager>(std::move(deviceList), std::move(trackList));
}

std::shared_ptr<UpdateFwManager> AppServiceFactory::makeUpdateFwManager(
    std::shared_ptr<DeviceList> deviceList) {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<UpdateFwManager>(std::move(deviceList));
}

std::shared_ptr<PreviewSettings> AppServiceFactory::makePreviewSettings() {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<PreviewSettings>();
}

std::shared_ptr<Settings> AppServiceFactory::makeSettings() {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<Settings>();
}

std::shared_ptr<ProjectTree> AppServiceFactory::makeProjectTree(
    std::shared_ptr<TrackList> trackList, std::shared_ptr<Waveform> waveform,
    std::shared_ptr<PreviewSettings> previewSettings, std::shared_ptr<History> history) {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<ProjectTree>(std::move(trackList), std::move(waveform),
                                         std::move(previewSettings), std::move(history));
}

std::shared_ptr<LegacyProjectTree> AppServiceFactory::makeLegacyProjectTree(
    std::shared_ptr<TrackList> trackList, std::shared_ptr<Waveform> waveform) {
    BW_ASSERT_MAIN_THREAD();
    return std::make_shared<LegacyProjectTree>(std::move(trackList), std::move(waveform));
}

std::shared_ptr<ProjectManager> AppServiceFactory::makeProjectManager(
    std::shared_ptr<ProjectTree> projectTree, std::shared_ptr<LegacyProjectTree> legacyProjectTree,
    std::shared_ptr<History> history, std::shared_ptr<Settings> settings,
    std::shared_ptr<TrackList> trackList, std::function<void()> onNewProject) {
    BW_ASSERT_MAIN_THREAD();
    // onNewProject is passed on unchanged and is not called here. When it runs is up to
    // ProjectManager.
    return std::make_shared<ProjectManager>(std::move(projectTree), std::move(legacyProjectTree),
                                            std::move(history), std::move(settings), std::move(trackList),
                                            std::move(onNewProject));
}

}  // namespace bw
