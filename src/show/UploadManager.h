#pragma once
// Uploads of the current track group into one bank of every device selected for upload: one
// UploadRelation per command, advanced once per frame on the main thread while generators make the
// data and the device threads do the transfers.
//
// Made by the application after the device list and the track list, kept for the whole run. Main thread.

#include <memory>
#include <string>
#include <vector>
#include "kit/ThreadCheck.h"

namespace bw {

class DeviceList;
class TrackList;
class UploadRelation;

class UploadManager {
public:
    // Keeps both for its whole life.
    UploadManager(std::shared_ptr<DeviceList> deviceList, std::shared_ptr<TrackList> trackList);
    virtual ~UploadManager();
    UploadManager(const UploadManager&) = delete;
    UploadManager& operator=(const UploadManager&) = delete;

    // Uploads the current group into bank 0..3 of the devices now selected (and not already waiting or
    // uploading). Nothing without a current group or a selected device; a group without elements only
    // tells the user.
    void uploadTrackToBank(int bank);

    // What an upload of the current group would send without: the group's name and how many of the
    // elements it sends are pictures whose file was missing or damaged when the project was read (the
    // prop shows nothing in their place). No elements when there are none, or when uploadTrackToBank
    // would start no upload now (no current group, an empty group, no device to take it).
    struct MissingPictures {
        std::string track;
        std::size_t elements = 0;
    };
    MissingPictures findMissingPictures() const;

    // Once per frame, main thread: advances every upload and drops the finished ones.
    virtual void update();

    std::size_t getRelationCount() const { return BW_ON_MAIN_THREAD(relations_.size()); }

    // One device an upload did not reach, kept after the device has gone.
    struct Failure {
        std::string device;
        std::string reason;
    };
    // The failures of the uploads since the last upload command (or since clearFailures), in the
    // order they became known, also of devices unplugged meanwhile: the upload dialog shows them.
    const std::vector<Failure>& getFailures() const { return BW_ON_MAIN_THREAD(failures_); }
    void clearFailures() { BW_ON_MAIN_THREAD(failures_.clear()); }

private:
    std::shared_ptr<DeviceList> deviceList_;
    std::shared_ptr<TrackList> trackList_;
    std::vector<std::shared_ptr<UploadRelation>> relations_;
    std::vector<Failure> failures_;
};

}  // namespace bw
