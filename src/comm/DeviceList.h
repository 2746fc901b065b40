#pragma once
// The registry of everything plugged into the USB serial ports: KX2 props, QPOI image props and remote
// controllers. One object lives for the whole run. It runs a scan thread that watches the port list,
// identifies new ports (by their USB ids, then for a prop by its answer to "v"), makes one device per
// port and drops the devices whose port vanished. The rest of the program asks it for copies of device
// pointers or for fresh device handles, never for the list itself, and it runs every device's per-frame
// step on the main thread.
//
// Threads. Only the scan thread adds and removes devices, always under the device-list mutex; every
// other walk copies the pointers under the mutex and calls the devices after releasing it, so nothing a
// device does (its per-frame step included) can call back into the registry while the mutex is held.
// The scan thread is stopped and joined by the destructor; its pauses wake up at once then.
// The handle queries, the selections, the filter and the dialog calls, the firmware lookups that pick
// a device (getRemoteForFwUpdate, getRemoteUpdatingFw, getQpoiForFwUpdate) and update: main thread.
// The copies of device pointers and the counts may be taken on any thread (the scan thread asks for
// the QPOI prop that waits for its boot loader). The dialog count and the forced-rescan flag are
// atomics shared with the scan thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/DeviceDeadlines.h"
#include "comm/FirmwareConfig.h"
#include "comm/SerialDevice.h"
#include "kit/Serial.h"
#include "kit/ThreadCheck.h"

namespace bw {

class DeviceHandle;
class Kx2Device;
class QpoiDevice;
class RemoteDevice;

class DeviceList {
public:
    // The scan's pauses. The defaults are what real devices need; tests shorten them.
    struct Timing {
        std::chrono::milliseconds tick{100};             // between two looks at the port list
        std::chrono::milliseconds probeSettle{10};       // after opening a prop port, before "v"
        std::chrono::milliseconds probeAnswer{50};       // for the answer to "v"
        std::chrono::milliseconds bootloaderWait{5000};  // for a boot loader's first line
        // A QPOI prop's whole wait for its boot loader, from the restart command to the greeting.
        std::chrono::milliseconds qpoiBootloaderStart{deadlines::QPOI_BOOTLOADER_START};
        // Installed on every port the scan opens: takes the place of the devices' pauses before they
        // read an answer (AbstractSerial::setAnswerPause); empty keeps the pauses.
        AbstractSerial::AnswerPause answerPause;
        double dialogRescanSeconds = 2.0;  // between passes while a device dialog is open
    };

    // Makes the firmware package (or takes the given one) and starts the scan thread.
    explicit DeviceList(std::shared_ptr<FirmwareConfig> firmware = nullptr);
    DeviceList(std::shared_ptr<FirmwareConfig> firmware, Timing timing);
    // Stops and joins the scan thread, then lets the devices go (each joins its own threads).
    virtual ~DeviceList();
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // ---- main loop ----
    // Once per frame, main thread: every device's per-frame step, in list order.
    void update();
    // Calls f for every device in list order, on a copy of the list (f may call the registry). Any thread.
    void forEachDevice(const std::function<void(SerialDevice&)>& f);
    // Appends a device that is not found by the scan (tests, devices without a port). A device without a
    // port is never dropped by the scan.
    void addDevice(std::shared_ptr<SerialDevice> device);

    // ---- device lists (copies, in list order) ----
    std::vector<std::shared_ptr<SerialDevice>> getDevices();
    // The devices on the computer's ports (a remote controller counts once, not with its paired props):
    // the one count every "Connected devices: " text shows. Any thread.
    int countConnectedDevices();
    std::vector<std::shared_ptr<QpoiDevice>> getQpoiDevices();
    std::vector<std::shared_ptr<RemoteDevice>> getRemoteDevices();
    std::vector<std::shared_ptr<Kx2Device>> getKx2Devices();
    std::vector<std::shared_ptr<QpoiDevice>> getSelectedQpoiDevices();
    std::vector<std::shared_ptr<Kx2Device>> getSelectedKx2Devices();
    bool isRemoteConnected();
    // The uploader of some remote is busy.
    bool isRemoteUploading();

    // ---- handles (new objects on every call) ----
    // QPOI props, then KX2 props, then per remote its paired props that take uploads.
    std::vector<std::shared_ptr<DeviceHandle>> getUploadHandles();
    int countUploadHandles();
    // The upload handles that are selected and neither waiting nor uploading.
    std::vector<std::shared_ptr<DeviceHandle>> getUploadTargets();
    std::shared_ptr<DeviceHandle> getActiveUploadHandle();
    // The service dialog's list, honouring its filter, with the group-end marks.
    std::vector<std::shared_ptr<DeviceHandle>> getServiceHandles();
    // The unfiltered length of the service list.
    int countServiceHandles();
    std::shared_ptr<DeviceHandle> getSelectedServiceHandle();

    // ---- selections, filter, dialogs (main thread) ----
    // Erases bank 0..3 on every device selected for upload.
    void eraseBank(int bank);
    void clearServiceSelection();
    void clearServiceFilter();
    bool isRemoteFilterSet();
    void setOpenedDialog();
    void setClosedDialog();
    int getOpenDialogCount() const { return BW_ON_MAIN_THREAD(openDialogs_); }
    // The service dialog shows only the devices on USB.
    std::atomic<bool> usbFilter{false};

    // ---- firmware ----
    bool hasOutdatedFirmware();
    std::shared_ptr<RemoteDevice> getRemoteForFwUpdate();
    // The first remote controller whose last "minfo" answer came from its boot loader; empty when none.
    std::shared_ptr<RemoteDevice> getRemoteUpdatingFw();
    // The first QPOI prop marked for the firmware update; marks the first one when none is marked.
    std::shared_ptr<QpoiDevice> getQpoiForFwUpdate();
    std::shared_ptr<QpoiDevice> getQpoiWaitingForBootloader();
    // The package a dropped firmware file is imported into; never empty.
    const std::shared_ptr<FirmwareConfig>& getFirmwareConfig() const { return firmware_; }

    // ---- recognition ----
    // The hardware id contains "USB\VID_<vid>&PID_<pid>", compared byte for byte.
    static bool matchVidPid(const std::string& vid, const std::string& pid, const std::string& hardwareId);
    static bool isQpoiOrKx2(const std::string& hardwareId);
    static bool isKxRemote(const std::string& hardwareId);

    // Scan passes run so far (tests wait for a pass instead of sleeping).
    int getScanCount() const { return scanCount_; }
    // Blocks until a pass that started after this call has ended, or until `limit` runs out; returns
    // whether one did. Not from the scan thread.
    bool waitForScan(std::chrono::milliseconds limit);

private:
    void tCheckDevices();
    // One scan pass. Scan thread.
    void checkDevices();
    // Opens and identifies a prop port; the new device, or nothing. Scan thread.
    std::shared_ptr<SerialDevice> recognizeDevice(const std::string& portName);
    void connectRemote(const std::string& portName);
    // Pauses the scan thread; false when the registry is going.
    bool pause(std::chrono::milliseconds duration);
    template <class T>
    std::vector<std::shared_ptr<T>> devicesOfKind(int kind);

    const std::shared_ptr<FirmwareConfig> firmware_;
    const Timing timing_;

    std::mutex mutex_;
    std::vector<std::shared_ptr<SerialDevice>> devices_;  // guarded by mutex_

    // Scan thread only.
    std::size_t portCount_ = 0;
    double lastScanTime_ = 0;
    std::ostringstream report_;
    bool bootWaitSeen_ = false;  // a QPOI prop waited for its boot loader at the last tick

    std::atomic<int> openDialogs_{0};
    std::atomic<bool> forceRescan_{false};
    std::atomic<int> scanCount_{0};

    std::mutex wakeMutex_;
    std::condition_variable wake_;  // pauses of the scan thread; scan-pass ends for waitForScan
    bool running_ = true;           // guarded by wakeMutex_
    std::thread scanThread_;        // last: started when everything else exists
};

}  // namespace bw
