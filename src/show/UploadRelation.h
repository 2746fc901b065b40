#pragma once
// One upload command: the current track group into one bank of the devices that were selected when the
// user gave it. The relation makes sure the show data of every device key exists in the track's data
// cache (one generator per key, shared by every device of that key and by other relations), then hands
// each device its data once the device is free and the data is ready, and lets the device go.
//
// A device always leaves the relation no longer marked waiting: either the device took the upload, or
// the relation ended the waiting itself and told the user why (unknown model, nothing to send, prop
// offline). A device that took the upload is watched until its upload outcome is known; the relation
// keeps the handle (and so the device) meanwhile, so a device unplugged mid-upload still reports. When
// every chosen device is done the relation posts one summary: "Upload finished on ..." only when every
// one confirmed its show, else "Upload failed on N of M devices: <name> (<reason>), ...".
//
// Owned by the UploadManager. Main thread only; the generators write the cache on their own threads.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/ThreadCheck.h"
#include "model/DeviceType.h"

namespace bw {

class DataCacheList;
class DeviceHandle;
class DeviceList;
class QpoiGenerator;
class Track;
class TrackGroup;
class ZeqGenerator;

class UploadRelation {
public:
    UploadRelation(std::shared_ptr<DeviceList> deviceList, std::vector<std::shared_ptr<DeviceHandle>> handles,
                   std::shared_ptr<TrackGroup> group, int bank);
    ~UploadRelation();
    UploadRelation(const UploadRelation&) = delete;
    UploadRelation& operator=(const UploadRelation&) = delete;

    // Once per frame: serves the devices that are free and whose data is ready, drops finished generators.
    void update();

    // Nothing left to do: no device waiting or uploading, no generator.
    bool isFinished() const;
    std::size_t getHandleCount() const { return BW_ON_MAIN_THREAD(handles_.size()); }
    // The failures (device name, short reason) that became known since the last call, in order.
    std::vector<std::pair<std::string, std::string>> takeNewFailures();
    std::size_t getGeneratorCount() const { return BW_ON_MAIN_THREAD(qpoiGenerators_.size()); }

private:
    // The handle's type with the track's own column-time limit.
    DeviceType keyOf(DeviceHandle& handle) const;
    std::shared_ptr<DataCacheList> caches() const;
    // Starts what makes the key's data; false when the handle's model cannot be served.
    bool generate(DeviceHandle& handle, const DeviceType& key);
    // Visits one handle; true when it leaves.
    bool serve(DeviceHandle& handle);
    // Ends the waiting of a handle that leaves without an upload and tells the user.
    void release(DeviceHandle& handle, const std::string& why);
    // Takes the outcomes of the uploads under way; posts the summary once all are known.
    void collectOutcomes();

    std::shared_ptr<DeviceList> deviceList_;
    std::vector<std::shared_ptr<DeviceHandle>> handles_;
    std::shared_ptr<TrackGroup> group_;
    std::shared_ptr<Track> track_;
    int bank_;
    std::vector<std::shared_ptr<QpoiGenerator>> qpoiGenerators_;
    std::shared_ptr<ZeqGenerator> zeqGenerator_;

    std::size_t chosen_ = 0;  // devices the command was given for
    std::size_t confirmed_ = 0;
    std::vector<std::pair<std::string, std::string>> failures_;  // name, short reason
    std::size_t failuresTaken_ = 0;
    std::set<const DeviceHandle*> released_;
    std::vector<std::shared_ptr<DeviceHandle>> watched_;  // handed their upload, outcome not known yet
    bool summaryPosted_ = false;
};

}  // namespace bw
