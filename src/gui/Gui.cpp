#include "gui/Gui.h"

#include "core/Globals.h"
#include "kit/GlDraw.h"
#include "kit/Log.h"

#include <utility>

namespace bw {

void Gui::loadSharedTextures() {
    globMaxImageWidth = kit::gl::maxTextureSize();
}

void Gui::setup(std::shared_ptr<Waveform> waveform, std::shared_ptr<TrackList> trackList,
                std::shared_ptr<DeviceList> deviceList, std::shared_ptr<UploadManager> uploadManager,
                std::shared_ptr<UpdateFwManager> updateFwManager, std::shared_ptr<History> history,
                std::shared_ptr<Settings> settings, std::shared_ptr<ProjectManager> projectManager) {
    waveform_ = std::move(waveform);
    trackList_ = std::move(trackList);
    deviceList_ = std::move(deviceList);
    uploadManager_ = std::move(uploadManager);
    updateFwManager_ = std::move(updateFwManager);
    history_ = std::move(history);
    settings_ = std::move(settings);
    projectManager_ = std::move(projectManager);
}

void Gui::update() {
    blinkTick();
}

void Gui::fileDrop(const std::filesystem::path& folder) {
    KIT_LOG_INFO("Open image library: " << folder.string());
}

void Gui::fileDropImage(const std::filesystem::path& image) {
    KIT_LOG_INFO("Import image to library: " << image.string());
}

}  // namespace bw
