#pragma once
// The connected devices, in the order they were found. The device scan thread adds and removes devices
// under the device-list mutex; every other user goes over the list under the same mutex.
//
// For now the list is filled only through addDevice; there is no scan thread yet.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/SerialDevice.h"

namespace bw {

class DeviceList {
public:
    DeviceList() = default;
    virtual ~DeviceList() = default;
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // Appends a connected device. Any thread.
    void addDevice(std::shared_ptr<SerialDevice> device);

    // Calls f for every device in list order while holding the device-list mutex; f must not call back
    // into the list. Any thread.
    void forEachDevice(const std::function<void(SerialDevice&)>& f);

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<SerialDevice>> devices_;  // guarded by mutex_
};

}  // namespace bw
