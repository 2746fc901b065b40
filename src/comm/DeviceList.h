#pragma once
// The connected devices, in the order they were found, and the program's firmware package. The device
// scan thread adds and removes devices under the device-list mutex; every other user goes over the list
// under the same mutex.
//
// Stand-in until device connection lands: there is no scan thread yet, so the list is filled only
// through addDevice.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/FirmwareConfig.h"
#include "comm/SerialDevice.h"

namespace bw {

class DeviceList {
public:
    // Makes the firmware package (or takes the given one, for tests).
    explicit DeviceList(std::shared_ptr<FirmwareConfig> firmware = nullptr);
    virtual ~DeviceList() = default;
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // Appends a connected device. Any thread.
    void addDevice(std::shared_ptr<SerialDevice> device);

    // Calls f for every device in list order while holding the device-list mutex; f must not call back
    // into the list. Any thread.
    void forEachDevice(const std::function<void(SerialDevice&)>& f);

    // Once per frame, main thread: every device's per-frame step, in list order.
    void update();

    // The package a dropped firmware file is imported into; never empty.
    const std::shared_ptr<FirmwareConfig>& getFirmwareConfig() const { return firmware_; }

private:
    std::shared_ptr<FirmwareConfig> firmware_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<SerialDevice>> devices_;  // guarded by mutex_
};

}  // namespace bw
