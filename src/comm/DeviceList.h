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
#include "kit/Serial.h"

namespace bw {

class RemoteDevice;

class DeviceList {
public:
    // Makes the firmware package (or takes the given one, for tests).
    explicit DeviceList(std::shared_ptr<FirmwareConfig> firmware = nullptr);
    virtual ~DeviceList() = default;
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // Appends a connected device. Any thread.
    void addDevice(std::shared_ptr<SerialDevice> device);

    // True when the port's hardware id names one of the remote controllers' USB id pairs.
    static bool isRemotePort(const kit::serial::PortInfo& port);
    // For a remote controller's port: opens it, drops whatever waits in it, makes the remote and adds it.
    // Remotes are never probed. Returns the remote, or nothing for another port or one that does not
    // open. Scan thread (any thread until the scan exists).
    std::shared_ptr<RemoteDevice> connectRemote(const kit::serial::PortInfo& port);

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
