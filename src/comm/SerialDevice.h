#pragma once
// One connected device on a serial port: a QPOI prop, a remote controller or a KX2 prop.
//
// The device registry creates it on its scan thread after identifying the port, owns it through a shared
// pointer, calls the operations below from the scan thread and the main loop, and drops it when the
// port disappears. Device kinds start long commands on threads of their own, which the device owns and
// joins when it goes, so callers on the main thread never wait for device I/O.
//
// Threads: `kind` and the firmware package never change after construction. The port is replaced only
// when a QPOI prop's firmware update takes over its boot loader's port; getPort hands out a copy under a
// lock, so any thread may call it. The one-shot notices `changed` and `statusChanged` are atomic: the
// thread that changed the data sets them, the main thread takes them. `serviceMark`: main thread.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "kit/ThreadCheck.h"

namespace bw {

class AbstractSerial;
class FirmwareConfig;
class UploadOutcome;

class SerialDevice {
public:
    static constexpr int KIND_QPOI = 0;
    static constexpr int KIND_REMOTE = 1;
    static constexpr int KIND_KX2 = 2;

    // `port` and `firmwareConfig` may be empty for devices that do not talk (test doubles).
    explicit SerialDevice(std::shared_ptr<AbstractSerial> port = nullptr, int kind = -1,
                          std::shared_ptr<FirmwareConfig> firmwareConfig = nullptr);
    virtual ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // The first refresh has completed.
    virtual bool isInitialized() { return false; }
    // Reads the device's state (or queues the request; see each kind).
    virtual void refresh() {}
    // Several lines describing the state, for the log.
    virtual std::string getDescription() { return {}; }
    // True once after the device's data changed.
    virtual bool takeChanged() { return BW_ON_MAIN_THREAD(changed.exchange(false)); }
    // True once after the status text changed.
    bool takeStatusChanged() { return BW_ON_MAIN_THREAD(statusChanged.exchange(false)); }
    // The per-frame step on the main thread (the device list calls it on a copy of its list, without
    // holding its mutex).
    virtual void update() { BW_ASSERT_MAIN_THREAD(); }
    // Starts the prop's show from the play bank, brightness, playhead and show marks of the moment.
    virtual void playShow() {}
    // Stops the prop's show.
    virtual void stopShow() {}
    // A firmware update waits for the device's boot loader on a new port.
    virtual bool isWaitingForBootloader() { return false; }
    // Scan thread, before the registry drops a device whose port vanished.
    virtual void onDisconnected() {}
    // The device's firmware is older than the one in the firmware package.
    virtual bool isFirmwareOutdated() { return false; }

    int getKind() const { return kind_; }
    std::shared_ptr<AbstractSerial> getPort() const;
    // The port's name ("" without a port); the registry matches devices with listed ports by it.
    std::string getPortName() const;
    const std::shared_ptr<FirmwareConfig>& getFirmwareConfig() const { return firmwareConfig_; }

    std::atomic<bool> serviceMark{false};
    std::atomic<bool> statusChanged{false};
    std::atomic<bool> changed{false};

protected:
    // A QPOI prop's firmware update moves the device to its boot loader's port.
    void setPort(std::shared_ptr<AbstractSerial> port);
    // The end of a prop's upload, on the worker that ran it on `port`: the port is freed, `uploading`
    // cleared and the change flagged before the outcome is told (confirmed when `failure` is "", else
    // failed with it), so that whoever acts on the outcome finds the prop ready for the next upload.
    void endUpload(AbstractSerial& port, std::atomic<bool>& uploading, UploadOutcome& outcome,
                   const std::string& failure);

private:
    mutable std::mutex portMutex_;
    std::shared_ptr<AbstractSerial> port_;  // guarded by portMutex_
    const int kind_;
    const std::shared_ptr<FirmwareConfig> firmwareConfig_;
};

}  // namespace bw
