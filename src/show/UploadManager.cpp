#include "show/UploadManager.h"

#include <utility>

namespace bw {

UploadManager::UploadManager(std::shared_ptr<DeviceList> deviceList, std::shared_ptr<TrackList> trackList)
    : deviceList_(std::move(deviceList)), trackList_(std::move(trackList)) {}

}  // namespace bw
