#pragma once
// Uploads of compiled shows to the connected props: one relation per prop and show, advanced once per
// frame on the main thread while the device threads do the transfers.
//
// Stand-in until show upload lands: no upload can be started yet, so there is never one pending.

#include <memory>

namespace bw {

class DeviceList;
class TrackList;

class UploadManager {
public:
    // Keeps both for its whole life.
    UploadManager(std::shared_ptr<DeviceList> deviceList, std::shared_ptr<TrackList> trackList);
    virtual ~UploadManager() = default;
    UploadManager(const UploadManager&) = delete;
    UploadManager& operator=(const UploadManager&) = delete;

    // Once per frame, main thread: advances every upload and drops the finished ones.
    virtual void update() {}

private:
    std::shared_ptr<DeviceList> deviceList_;
    std::shared_ptr<TrackList> trackList_;
};

}  // namespace bw
