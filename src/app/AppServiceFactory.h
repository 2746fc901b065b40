#pragma once
// Makes the user-interface root and the services of the application object. The program uses this
// class as it is; tests derive from it to put observers in place of services or to watch the order in
// which services are made and released. Main thread.

#include <functional>
#include <memory>

namespace bw {

class Gui;
class DeviceList;
class Waveform;
class TrackList;
class History;
class UploadManager;
class UpdateFwManager;
struct PreviewSettings;
class Settings;
class ProjectTree;
class LegacyProjectTree;
class ProjectManager;

class AppServiceFactory {
public:
    virtual ~AppServiceFactory() = default;

    virtual std::unique_ptr<Gui> makeGui();
    virtual std::shared_ptr<DeviceList> makeDeviceList();
    virtual std::shared_ptr<Waveform> makeWaveform();
    virtual std::shared_ptr<TrackList> makeTrackList();
    virtual std::shared_ptr<History> makeHistory();
    virtual std::shared_ptr<UploadManager> makeUploadManager(std::shared_ptr<DeviceList> deviceList,
                                                             std::shared_ptr<TrackList> trackList);
    virtual std::shared_ptr<UpdateFwManager> makeUpdateFwManager(std::shared_ptr<DeviceList> deviceList);
    virtual std::shared_ptr<PreviewSettings> makePreviewSettings();
    virtual std::shared_ptr<Settings> makeSettings();
    virtual std::shared_ptr<ProjectTree> makeProjectTree(std::shared_ptr<TrackList> trackList,
                                                         std::shared_ptr<Waveform> waveform,
                                                         std::shared_ptr<PreviewSettings> previewSettings,
                                                         std::shared_ptr<History> history);
    virtual std::shared_ptr<LegacyProjectTree> makeLegacyProjectTree(std::shared_ptr<TrackList> trackList,
                                                                     std::shared_ptr<Waveform> waveform);
    virtual std::shared_ptr<ProjectManager> makeProjectManager(
        std::shared_ptr<ProjectTree> projectTree, std::shared_ptr<LegacyProjectTree> legacyProjectTree,
        std::shared_ptr<History> history, std::shared_ptr<Settings> settings,
        std::shared_ptr<TrackList> trackList, std::function<void()> onNewProject);
};

}  // namespace bw
