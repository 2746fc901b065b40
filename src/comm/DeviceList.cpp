/*
 * Keeps the list of connected serial devices current through a scan thread that the constructor
 * starts and the destructor stops. On each tick, tCheckDevices runs checkDevices when any of these
 * holds: the port count changed, a rescan was forced, a dialog is open and its rescan interval has
 * passed, or a QPOI prop awaits its boot loader. A pass drops devices whose port vanished or
 * failed, strikes ports already held, and identifies the rest by VID/PID and a "v" probe. It then
 * refreshes uninitialised devices. The main thread reads copies of the list taken under mutex_ and
 * builds fresh handles from them for the dialogs.
 */
#include "comm/DeviceList.h"

#include <algorithm>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/Kx2Device.h"
#include "comm/Kx2DeviceHandle.h"
#include "comm/MasterHandle.h"
#include "comm/PairingHandle.h"
#include "comm/QpoiDevice.h"
#include "comm/QpoiHandle.h"
#include "comm/RemoteDevice.h"
#include "comm/SlaveDevice.h"
#include "comm/SlaveHandle.h"
#include "comm/UsbIds.h"
#include "core/Globals.h"
#include "kit/Clock.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "kit/ThreadCheck.h"

namespace bw {

namespace {

// QPOI firmware from this version on plays shows in step with the timeline.
constexpr float PLAYABLE_QPOI_FIRMWARE = 0.44f;
// A prop whose identification has not ended with a line end after the probe's pause is given this much
// longer for it, so that a late prop is recognised at the first probe.
constexpr std::chrono::milliseconds PROBE_LATE_LINE{500};

}  // namespace

DeviceList::DeviceList(std::shared_ptr<FirmwareConfig> firmware)
    : DeviceList(std::move(firmware), Timing{}) {}

// A null firmware config is replaced by a default one, so every device built here gets one. The
// scan thread starts in the body, after all members are initialised, because it reads timing_,
// firmware_ and the lists at once.
DeviceList::DeviceList(std::shared_ptr<FirmwareConfig> firmware, Timing timing)
    : firmware_(firmware ? std::move(firmware) : std::make_shared<FirmwareConfig>()), timing_(timing) {
    scanThread_ = std::thread([this] { tCheckDevices(); });
}

DeviceList::~DeviceList() {
    {
        // running_ changes under wakeMutex_ so that pause and waitForScan, which test it under the
        // same mutex, cannot miss the change between their test and their wait.
        std::lock_guard lock(wakeMutex_);
        running_ = false;
    }
    wake_.notify_all();
    // The scan thread may be reading a device's answer (a refresh, a probe of a port already listed):
    // cancelled ports end such reads at once, so quitting never waits for a device's deadline.
    for (const auto& device : getDevices()) {
        if (const auto port = device->getPort()) port->cancel();
    }
    if (scanThread_.joinable()) scanThread_.join();
    // The devices go now, each joining its own threads; take them out of the list first so that no
    // destructor runs under the mutex.
    std::vector<std::shared_ptr<SerialDevice>> devices;
    {
        std::lock_guard lock(mutex_);
        devices.swap(devices_);
    }
    devices.clear();
}

// ---- main loop ----

void DeviceList::update() {
    BW_ASSERT_MAIN_THREAD();
    // Iterates a copy taken under mutex_, so device code never runs with the list locked, and the
    // scan thread may add or drop devices meanwhile.
    for (const auto& device : getDevices()) device->update();
}

void DeviceList::forEachDevice(const std::function<void(SerialDevice&)>& f) {
    for (const auto& device : getDevices()) f(*device);
}

void DeviceList::addDevice(std::shared_ptr<SerialDevice> device) {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
}

// ---- device lists ----

std::vector<std::shared_ptr<SerialDevice>> DeviceList::getDevices() {
    std::lock_guard lock(mutex_);
    return devices_;
}

int DeviceList::countConnectedDevices() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(devices_.size());
}

template <class T>
std::vector<std::shared_ptr<T>> DeviceList::devicesOfKind(int kind) {
    std::vector<std::shared_ptr<T>> result;
    for (const auto& device : getDevices()) {
        if (device->getKind() != kind) continue;
        if (auto typed = std::dynamic_pointer_cast<T>(device)) result.push_back(std::move(typed));
    }
    return result;
}

std::vector<std::shared_ptr<QpoiDevice>> DeviceList::getQpoiDevices() {
    return devicesOfKind<QpoiDevice>(SerialDevice::KIND_QPOI);
}

std::vector<std::shared_ptr<RemoteDevice>> DeviceList::getRemoteDevices() {
    return devicesOfKind<RemoteDevice>(SerialDevice::KIND_REMOTE);
}

std::vector<std::shared_ptr<Kx2Device>> DeviceList::getKx2Devices() {
    return devicesOfKind<Kx2Device>(SerialDevice::KIND_KX2);
}

std::vector<std::shared_ptr<QpoiDevice>> DeviceList::getSelectedQpoiDevices() {
    auto devices = getQpoiDevices();
    std::erase_if(devices, [](const auto& device) { return !device->selected; });
    return devices;
}

std::vector<std::shared_ptr<Kx2Device>> DeviceList::getSelectedKx2Devices() {
    auto devices = getKx2Devices();
    std::erase_if(devices, [](const auto& device) { return !device->selected; });
    return devices;
}

bool DeviceList::isRemoteConnected() {
    return !getRemoteDevices().empty();
}

bool DeviceList::isRemoteUploading() {
    const auto remotes = getRemoteDevices();
    return std::any_of(remotes.begin(), remotes.end(),
                       [](const auto& remote) { return remote->uploader->uploading.load(); });
}

// ---- handles ----

std::vector<std::shared_ptr<DeviceHandle>> DeviceList::getUploadHandles() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<std::shared_ptr<DeviceHandle>> handles;
    // Handles come in this order: QPOI props, KX2 props, then each remote's upload slaves. Every
    // call makes new handle objects.
    for (const auto& device : getQpoiDevices()) handles.push_back(std::make_shared<QpoiHandle>(device));
    for (const auto& device : getKx2Devices()) handles.push_back(std::make_shared<Kx2DeviceHandle>(device));
    for (const auto& remote : getRemoteDevices()) {
        for (const auto& slave : remote->getUploadSlaves())
            handles.push_back(std::make_shared<SlaveHandle>(remote, slave));
    }
    return handles;
}

int DeviceList::countUploadHandles() {
    BW_ASSERT_MAIN_THREAD();
    return static_cast<int>(getUploadHandles().size());
}

std::vector<std::shared_ptr<DeviceHandle>> DeviceList::getUploadTargets() {
    BW_ASSERT_MAIN_THREAD();
    auto handles = getUploadHandles();
    // A target must be selected, and must be neither waiting for nor running an upload.
    std::erase_if(handles, [](const auto& handle) {
        return !handle->isSelected() || handle->isWaiting() || handle->isUploading();
    });
    return handles;
}

std::shared_ptr<DeviceHandle> DeviceList::getActiveUploadHandle() {
    BW_ASSERT_MAIN_THREAD();
    for (auto& handle : getUploadHandles()) {
        if (handle->isActive()) return handle;
    }
    return nullptr;
}

std::vector<std::shared_ptr<DeviceHandle>> DeviceList::getServiceHandles() {
    BW_ASSERT_MAIN_THREAD();
    const auto kx2 = getKx2Devices();
    const auto qpoi = getQpoiDevices();
    const auto remotes = getRemoteDevices();
    const bool remoteFilter =
        std::any_of(remotes.begin(), remotes.end(), [](const auto& r) { return r->serviceFilter.load(); });
    // There are four cases. No filter shows everything with separators. The USB filter alone shows
    // only USB props, returned below. A remote filter alone shows only the marked remotes. Both
    // filters show the USB props and the marked remotes, without separators.
    const bool unfiltered = !usbFilter && !remoteFilter;
    const bool showUsb = usbFilter || !remoteFilter;

    std::vector<std::shared_ptr<DeviceHandle>> handles;
    if (showUsb) {
        for (const auto& device : kx2) handles.push_back(std::make_shared<Kx2DeviceHandle>(device));
        // When there is no QPOI prop, the last KX2 handle closes the USB group, provided remotes
        // follow it.
        if (unfiltered && !handles.empty() && qpoi.empty() && !remotes.empty())
            handles.back()->groupEnd = true;
        for (const auto& device : qpoi) handles.push_back(std::make_shared<QpoiHandle>(device));
        if (unfiltered && !qpoi.empty() && !remotes.empty()) handles.back()->groupEnd = true;
    }
    if (usbFilter && !remoteFilter) return handles;
    int number = 0;
    for (std::size_t i = 0; i < remotes.size(); ++i) {
        const auto& remote = remotes[i];
        // Numbering counts every remote, skipped ones included, so a remote keeps its number under
        // a filter. With remotes A and B and only B marked, B gets number 2.
        ++number;
        if (remoteFilter && !remote->serviceFilter) continue;
        handles.push_back(std::make_shared<MasterHandle>(remote, number));
        for (const auto& slave : remote->getAllSlaves())
            handles.push_back(std::make_shared<SlaveHandle>(remote, slave));
        const auto pairing = remote->getPairingAddresses();
        // Pairing entries are named by position only, from "Device 1" up to the number of
        // addresses.
        for (std::size_t k = 1; k <= pairing.size(); ++k) {
            handles.push_back(std::make_shared<PairingHandle>("Device " + std::to_string(k)));
        }
        // handles.back() is this remote's own last handle, which is at least its MasterHandle. No
        // separator follows the last remote.
        if (unfiltered && i + 1 < remotes.size()) handles.back()->groupEnd = true;
    }
    return handles;
}

int DeviceList::countServiceHandles() {
    BW_ASSERT_MAIN_THREAD();
    // Counts what the unfiltered service list holds: every prop, plus, for each remote, one master
    // and its slaves and pairing entries.
    int count = static_cast<int>(getQpoiDevices().size() + getKx2Devices().size());
    for (const auto& remote : getRemoteDevices()) {
        count += 1 + static_cast<int>(remote->getAllSlaves().size() + remote->getPairingAddresses().size());
    }
    return count;
}

std::shared_ptr<DeviceHandle> DeviceList::getSelectedServiceHandle() {
    BW_ASSERT_MAIN_THREAD();
    for (auto& handle : getServiceHandles()) {
        if (handle->isServiceSelected()) return handle;
    }
    return nullptr;
}

// ---- selections, filter, dialogs ----

void DeviceList::eraseBank(int bank) {
    BW_ASSERT_MAIN_THREAD();
    // QPOI and KX2 props erase only when selected, whereas every connected remote's uploader is
    // asked, selected or not.
    for (const auto& device : getSelectedQpoiDevices()) device->eraseBank(bank);
    for (const auto& device : getSelectedKx2Devices()) device->eraseBank(bank);
    for (const auto& remote : getRemoteDevices()) remote->uploader->eraseBank(static_cast<unsigned>(bank));
}

void DeviceList::clearServiceSelection() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& device : getDevices()) device->serviceMark = false;
    for (const auto& remote : getRemoteDevices()) {
        for (const auto& slave : remote->getAllSlaves()) slave->serviceSelected = false;
    }
}

void DeviceList::clearServiceFilter() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& remote : getRemoteDevices()) remote->serviceFilter = false;
    usbFilter = false;
}

bool DeviceList::isRemoteFilterSet() {
    BW_ASSERT_MAIN_THREAD();
    const auto remotes = getRemoteDevices();
    return std::any_of(remotes.begin(), remotes.end(), [](const auto& r) { return r->serviceFilter.load(); });
}

void DeviceList::setOpenedDialog() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("opened dialog = turn on update");
    // The next scan tick then runs a pass whatever the port count. Further passes follow every
    // dialogRescanSeconds while any dialog stays open.
    forceRescan_ = true;
    ++openDialogs_;
    wake_.notify_all();
}

void DeviceList::setClosedDialog() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("set closed dialog = turn off update");
    // Decrements without going below zero. compare_exchange_weak reloads `count` on failure, so
    // the loop retries with the current value.
    int count = openDialogs_;
    while (count > 0 && !openDialogs_.compare_exchange_weak(count, count - 1)) {
    }
    forceRescan_ = false;
}

// ---- firmware ----

bool DeviceList::hasOutdatedFirmware() {
    for (const auto& device : getDevices()) {
        if (device->isFirmwareOutdated()) return true;
    }
    for (const auto& remote : getRemoteDevices()) {
        for (const auto& slave : remote->getAllSlaves()) {
            if (slave->isFirmwareOutdated()) return true;
        }
    }
    return false;
}

std::shared_ptr<RemoteDevice> DeviceList::getRemoteForFwUpdate() {
    BW_ASSERT_MAIN_THREAD();
    for (auto& remote : getRemoteDevices()) {
        const auto state = remote->getState();
        // Only an initialised, answering remote in state "idle" or "prog" qualifies, and the first
        // such remote in list order is returned.
        if (remote->isInitialized() && !remote->notResponding && (state == "idle" || state == "prog"))
            return remote;
    }
    return nullptr;
}

std::shared_ptr<RemoteDevice> DeviceList::getRemoteUpdatingFw() {
    BW_ASSERT_MAIN_THREAD();
    for (auto& remote : getRemoteDevices()) {
        if (remote->updater->bootMode) return remote;
    }
    return nullptr;
}

std::shared_ptr<QpoiDevice> DeviceList::getQpoiForFwUpdate() {
    BW_ASSERT_MAIN_THREAD();
    const auto devices = getQpoiDevices();
    if (devices.empty()) return nullptr;
    // A marked prop wins. Otherwise the first prop is marked, so later calls return that same prop
    // while its mark stays set.
    for (const auto& device : devices) {
        if (device->updateMark) return device;
    }
    devices.front()->updateMark = true;
    return devices.front();
}

std::shared_ptr<QpoiDevice> DeviceList::getQpoiWaitingForBootloader() {
    // There is no main-thread check because the scan thread calls this on every tick and in
    // recognizeDevice.
    for (auto& device : getQpoiDevices()) {
        if (device->isWaitingForBootloader()) return device;
    }
    return nullptr;
}

// ---- recognition ----

bool DeviceList::matchVidPid(const std::string& vid, const std::string& pid, const std::string& hardwareId) {
    // A plain substring test, so vid and pid must appear exactly as written in the hardware id,
    // letter case included.
    return hardwareId.find("USB\\VID_" + vid + "&PID_" + pid) != std::string::npos;
}

bool DeviceList::isQpoiOrKx2(const std::string& hardwareId) {
    return matchVidPid(PROP_VID, PROP_PID, hardwareId);
}

bool DeviceList::isKxRemote(const std::string& hardwareId) {
    return matchVidPid(REMOTE_VID_1, REMOTE_PID_1, hardwareId) ||
           matchVidPid(REMOTE_VID_2, REMOTE_PID_2, hardwareId) ||
           matchVidPid(REMOTE_VID_3, REMOTE_PID_3, hardwareId);
}

// ---- scan ----

bool DeviceList::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(wakeMutex_);
    // The predicate lets only shutdown end the wait early. Returns false once the list is
    // stopping.
    wake_.wait_for(lock, duration, [this] { return !running_; });
    return running_;
}

bool DeviceList::waitForScan(std::chrono::milliseconds limit) {
    std::unique_lock lock(wakeMutex_);
    // Satisfied by the next pass that finishes, possibly one already running at the call. Returns
    // false on timeout or shutdown.
    const int target = scanCount_ + 1;
    return wake_.wait_for(lock, limit, [&] { return scanCount_ >= target || !running_; }) && running_;
}

void DeviceList::tCheckDevices() {
    for (;;) {
        {
            std::lock_guard lock(wakeMutex_);
            if (!running_) return;
        }
        // Counted before the pause and compared with portCount_, which checkDevices sets from its
        // own listing, so plugging or unplugging a port triggers a pass.
        const std::size_t listed = kit::serial::listPorts().size();
        if (!pause(timing_.tick)) return;
        const double now = kit::elapsedSeconds();
        const bool dialogDue = openDialogs_ != 0 && now - lastScanTime_ > timing_.dialogRescanSeconds;
        // While a QPOI prop waits for its boot loader every tick is a pass, so that the boot loader's
        // port is found at once and the wait's deadline is kept with the window closed; one more pass
        // after the wait drops the prop if its port has gone.
        const bool bootWait = getQpoiWaitingForBootloader() != nullptr;
        // bootWaitSeen_ carries the previous tick's state, which gives exactly one further pass
        // after the wait ends.
        const bool bootWaitPass = bootWait || bootWaitSeen_;
        bootWaitSeen_ = bootWait;
        if (dialogDue || listed != portCount_ || forceRescan_ || bootWaitPass) {
            // Cleared before the pass, so a rescan requested during it, for an unrecognised or
            // failed port, runs on the next tick.
            forceRescan_ = false;
            lastScanTime_ = kit::elapsedSeconds();
            checkDevices();
            {
                std::lock_guard lock(wakeMutex_);
                // Counted under wakeMutex_ so that waitForScan's predicate sees it after
                // notify_all.
                ++scanCount_;
            }
            wake_.notify_all();
        }
    }
}

void DeviceList::checkDevices() {
    auto ports = kit::serial::listPorts();
    const std::size_t previousCount = portCount_;
    portCount_ = ports.size();
    // The report is rebuilt on every pass but logged only when the port count changed.
    report_.str({});
    report_ << "\n!!///////////////!! SERIAL LIST !!///////////////!!\n";
    for (const auto& port : ports)
        report_ << port.name << " " << port.hardwareId << " " << port.description << "\n";

    const auto listedName = [&](const std::string& name) {
        return std::any_of(ports.begin(), ports.end(), [&](const auto& port) { return port.name == name; });
    };

    report_ << "\n1.\t Erase disconnected device from showcraft:\n";
    // A QPOI prop waiting for its boot loader is kept while its port is away, up to the wait's deadline;
    // then it tells why the update ended and goes like any device whose port has gone.
    const auto portAlive = [](SerialDevice& device) {
        const auto port = device.getPort();
        if (port) (void)port->available();  // a port whose device has gone fails here
        return port && port->isOpen();
    };
    for (const auto& qpoi : getQpoiDevices()) {
        const auto name = qpoi->getPortName();
        // checkBootloaderWait is told whether the prop's port is still listed and alive, and the
        // report notes the case where it returns true.
        if (qpoi->isWaitingForBootloader() &&
            qpoi->checkBootloaderWait(!name.empty() && listedName(name) && portAlive(*qpoi)))
            report_ << "\t qpoi boot loader not found in time: " << name << "\n";
    }
    for (const auto& device : getDevices()) {
        const auto name = device->getPortName();
        // Only devices whose named port is no longer listed are removed; a prop awaiting its boot
        // loader is handled by the loop above.
        if (name.empty() || listedName(name) || device->isWaitingForBootloader()) continue;
        report_ << "\t erase: " << name << "\n";
        // The device is told before it leaves the list. It is destroyed only when the last copy of
        // its pointer is released.
        device->onDisconnected();
        kit::plantedPause();
        std::lock_guard lock(mutex_);
        std::erase(devices_, device);
    }

    // A port whose write or read failed stays failed: a device on it would stay listed and do nothing.
    // It is dropped while idle and its port, still listed, is opened and identified again next pass.
    for (const auto& device : getDevices()) {
        const auto port = device->getPort();
        // A reopen needs a named port that is closed and not busy, on a device that is not
        // awaiting its boot loader.
        if (!port || port->getPortName().empty() || port->busy || port->isOpen() ||
            device->isWaitingForBootloader())
            continue;
        report_ << "\t reopen: " << port->getPortName() << "\n";
        KIT_LOG_WARNING("Port " << port->getPortName() << " failed; the device is opened again");
        std::lock_guard lock(mutex_);
        std::erase(devices_, device);
        // The port stays listed, so the port count does not change. Without this flag, the port
        // would be identified again only at a dialog's timed rescan.
        forceRescan_ = true;
    }

    report_ << "\n2.\t Erase connected device from serial list:\n";
    // Taken after the removals, so names freed above count as new ports below.
    const auto devices = getDevices();
    // A prop restarting into its boot loader may come back under its application port's name; the
    // application's port, now dead, does not hold the name then.
    const auto holds = [&](SerialDevice& device, const std::string& name) {
        return device.getPortName() == name && (!device.isWaitingForBootloader() || portAlive(device));
    };
    std::erase_if(ports, [&](const kit::serial::PortInfo& port) {
        const bool used = std::any_of(devices.begin(), devices.end(),
                                      [&](const auto& device) { return holds(*device, port.name); });
        if (used) report_ << "\t erase: " << port.name << " " << port.hardwareId << "\n";
        return used;
    });

    report_ << "\n3.\t Connect new device by VID PID:\n";
    for (const auto& port : ports) {
        report_ << "\t device: " << port.name << " " << port.hardwareId << "\n\t\t - check VID PID\n";
        // KX2 and QPOI props share one VID/PID pair, and recognizeDevice tells them apart by their
        // answer to the probe.
        if (isQpoiOrKx2(port.hardwareId)) {
            report_ << "\t\t - device is Qpoi or Kx2\n";
            if (auto device = recognizeDevice(port.name)) {
                addDevice(std::move(device));
                report_ << "\t\t - device is Connected\n";
            } else {
                report_ << "\t\t - can't open port \n";
            }
        } else if (isKxRemote(port.hardwareId)) {
            report_ << "\t\t - device is Kx Remote\n";
            // Remotes are added without a probe; a port that fails to open only adds a line to the
            // report.
            connectRemote(port.name);
        } else {
            report_ << "\t\t - wrong VID PID\n";
        }
    }

    kit::plantedPause();
    // First refreshes, outside the mutex, and whether something that plays shows is connected.
    bool playable = false;
    for (const auto& device : getQpoiDevices()) {
        if (!device->isInitialized()) device->refresh();
        // A QPOI prop counts as playable only from firmware 0.44 on, while any KX2 prop or remote
        // counts.
        if (device->firmwareVersion >= PLAYABLE_QPOI_FIRMWARE) playable = true;
    }
    for (const auto& device : getKx2Devices()) {
        if (!device->isInitialized()) device->refresh();
        playable = true;
    }
    for (const auto& remote : getRemoteDevices()) {
        const auto port = remote->getPort();
        // Besides its first refresh, a remote is refreshed on each pass while a dialog is open and
        // its port is not busy.
        if (!remote->isInitialized() || (port && !port->busy && openDialogs_ != 0)) remote->refresh();
        playable = true;
    }
    kit::plantedPause();
    globPlayableDevices = playable;

    report_ << "!!/////////////////!! END !!/////////////////!!\n";
    if (portCount_ != previousCount) KIT_LOG_INFO(report_.str());
}

void DeviceList::connectRemote(const std::string& portName) {
    // Any port that opens becomes a RemoteDevice, and bytes received before it was added are
    // dropped.
    auto serial = AbstractSerial::makePort(portName);
    if (!serial) {
        report_ << "\t\t - can't open port \n";
        return;
    }
    serial->setAnswerPause(timing_.answerPause);
    serial->clearBuffer();
    addDevice(std::make_shared<RemoteDevice>(serial, firmware_));
    report_ << "\t\t - device is Connected\n";
}

std::shared_ptr<SerialDevice> DeviceList::recognizeDevice(const std::string& portName) {
    report_ << "\t\t - opening port " << portName << "\n";
    auto port = AbstractSerial::makePort(portName);
    if (!port) {
        report_ << "\t\t - can't open port\n";
        return nullptr;
    }
    port->setAnswerPause(timing_.answerPause);
    report_ << "\t\t - is open\n";

    // While a QPOI prop awaits its boot loader, each new prop port is first tested for the
    // greeting. A port that sends any line is never kept as a device here.
    const auto waiting = getQpoiWaitingForBootloader();
    if (waiting) {
        report_ << "\t\t - update qpoi, find qpoi bootloader string...\n";
        // A boot loader greets once its port is opened.
        port->pauseForAnswer({}, std::chrono::milliseconds(0));
        const auto deadline = std::chrono::steady_clock::now() + timing_.bootloaderWait;
        // Polls every millisecond for a first byte until bootloaderWait ends. pause returns false
        // when the list shuts down, which abandons the port.
        while (port->available() == 0 && std::chrono::steady_clock::now() < deadline) {
            if (!pause(std::chrono::milliseconds(1))) return nullptr;
        }
        if (port->available() > 0) {
            // The greeting is one short line; a port that streams is cut off after it.
            const std::string greeting = port->readline(timing_.bootloaderWait);
            // An exact match is required, line end included. Any other complete or partial line
            // ends the update through refuseBootGreeting.
            if (greeting == "BOOT01\r\n") {
                report_ << "\t\t - yes, this is port for qpoi bootloader\n";
                waiting->updateFw(port);
            } else {
                report_ << "\t\t - abort qpoi update FW\n";
                // An empty read means no line end arrived within the wait, so the prop is given a
                // fixed text instead of an empty one.
                waiting->refuseBootGreeting(greeting.empty() ? std::string("(no complete line)") : greeting);
            }
            return nullptr;
        }
        // Silent: perhaps another prop plugged in meanwhile; it is identified below.
        waiting->noteSilentBootPort();
    }

    // Each pause in the probe ends it with no device if the list shuts down meanwhile.
    if (!pause(timing_.probeSettle)) return nullptr;
    // A late identification from an earlier probe of this port must not be read as this one's.
    port->clearBuffer();
    port->write("v\n");
    port->pauseForAnswer("v\n", std::chrono::milliseconds(0));
    if (!pause(timing_.probeAnswer)) return nullptr;
    report_ << "\t\t - send command \"v\" for recognize device\n";
    // An identification is one short line; a device that streams must not hold the scan thread.
    AbstractSerial::ReadBudget budget(PROBE_LATE_LINE, AbstractSerial::SHORT_ANSWER);
    std::string answer = port->readWaiting(budget);
    // Reads in 5 ms steps until a line end arrives or the budget is spent; whatever arrived by
    // then is classified as it stands.
    while (answer.find('\n') == std::string::npos && !budget.spent()) {
        if (!pause(std::chrono::milliseconds(5))) return nullptr;
        answer += port->readWaiting(budget);
    }
    report_ << "\t\t - returned: " << answer << "\n";

    if (answer.size() > 5 && answer.starts_with("HW:KX2")) {
        report_ << "\t\t - device is Kx2Device\n";
        // The whole identification line is passed to the device.
        return std::make_shared<Kx2Device>(port, answer, firmware_);
    }
    // The length test requires at least two characters after "QPOI". For "HW:KX2" above, the
    // prefix alone already exceeds five.
    if (answer.size() > 5 && answer.starts_with("QPOI")) {
        report_ << "\t\t - device is Qpoi\n";
        // A QPOI application where its boot loader was awaited, while the waiting prop's own port is
        // gone: that prop was restarted without entering its boot loader (power-cycled).
        if (waiting && waiting->isWaitingForBootloader()) {
            const auto ports = kit::serial::listPorts();
            const auto own = waiting->getPortName();
            // The waiting prop's own name is absent from a fresh listing. It is then marked as
            // returned, and another pass is forced so the list catches up.
            if (std::none_of(ports.begin(), ports.end(), [&](const auto& p) { return p.name == own; })) {
                waiting->applicationReturned();
                forceRescan_ = true;
            }
        }
        auto qpoi = std::make_shared<QpoiDevice>(port, answer, firmware_);
        // Only the boot loader start window comes from this list's Timing; the other fields keep
        // QpoiDevice's defaults.
        QpoiDevice::Timing qpoiTiming;
        qpoiTiming.bootloaderStart = timing_.qpoiBootloaderStart;
        qpoi->setTiming(qpoiTiming);
        return qpoi;
    }
    report_ << "\t\t - device not recognized, try opening port again.\n";
    // The port is not in the list, so the pass forced for the next tick opens and probes it again.
    forceRescan_ = true;
    return nullptr;
}

}  // namespace bw
