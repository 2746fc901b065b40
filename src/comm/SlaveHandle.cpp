/*
 * Implements the paired-prop handle. Each call first checks that it runs on the main thread, then
 * reads the shared SlaveDevice (its atomics, or copies taken under its lock) or sets marks on it.
 * Actions such as uploads, erase, ping and group removal are passed on to the remote or the
 * remote's uploader. The remote's I/O thread acts on those marks later, so the selection, waiting
 * and error-shown flags are the state both sides share. Status and device type are worked out from
 * the prop's main variables, its factory settings and its upload progress.
 */
#include "comm/SlaveHandle.h"

#include <sstream>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/RemoteDevice.h"
#include "comm/SlaveDevice.h"
#include "kit/ThreadCheck.h"

namespace bw {

SlaveHandle::SlaveHandle(std::shared_ptr<RemoteDevice> remote, std::shared_ptr<SlaveDevice> slave)
    : PropHandle(std::move(slave)), remote_(std::move(remote)) {
    BW_ASSERT_MAIN_THREAD();
}

std::string SlaveHandle::getName() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getName();
}
std::string SlaveHandle::getFirmware() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getMainVariables().firmware;
}
int SlaveHandle::getProgress() {
    BW_ASSERT_MAIN_THREAD();
    return device_->uploadProgress;
}

void SlaveHandle::selectAndPing() {
    BW_ASSERT_MAIN_THREAD();
    device_->selected = true;
    // Only a request flag is raised here; the remote sends the ping later, when it next sees the
    // flag.
    remote_->pingRequested = true;
}

void SlaveHandle::deselect() {
    BW_ASSERT_MAIN_THREAD();
    device_->selected = false;
    // An error the user was already shown through takeErrorMessage is cleared on deselect; an
    // error not yet shown stays.
    if (device_->errorShown) {
        device_->setErrorMessage("");
        device_->errorShown = false;
    }
}

bool SlaveHandle::isBusy() {
    BW_ASSERT_MAIN_THREAD();
    const auto port = remote_->getPort();
    // A remote that has no port counts as not busy.
    return port && port->busy;
}

DeviceType SlaveHandle::getDeviceType() {
    BW_ASSERT_MAIN_THREAD();
    const auto main = device_->getMainVariables();
    // Image props and KX1 or L070 pids get type 1 without looking at the buffer size.
    if (main.pid.starts_with("V") || main.hasKx1Pid() || main.isPidL070()) return DeviceType(1);
    const int resolution = device_->settings->getBufferSize();
    // An "F" pid needs a positive buffer size: a size of 0 falls through to the empty type, while
    // a size of 120 gives type 3 with resolution 120.
    if (main.pid.starts_with("F") && resolution > 0) {
        if (main.isVexa()) return DeviceType(32);
        // An LED count no prop can have is no usable type: nothing would be generated for it.
        if (resolution > DeviceType::MAX_RESOLUTION) return DeviceType();
        return DeviceType(3, resolution);
    }
    return DeviceType();
}

void SlaveHandle::setWaiting() {
    BW_ASSERT_MAIN_THREAD();
    device_->waiting = true;
    // Both marks are set here and cleared together in stopWaiting; uploadPending is what makes
    // getStatusCode report waiting.
    device_->uploadPending = true;
}

void SlaveHandle::uploadQpoiSequence(int bank, const std::string& name,
                                     const std::shared_ptr<const std::string>& script, int32_t) {
    BW_ASSERT_MAIN_THREAD();
    // A null script is uploaded as an empty string.
    remote_->uploader->uploadQpoiSequence(device_, static_cast<unsigned>(bank), name, script ? *script : "");
}

void SlaveHandle::uploadZeqSequence(int bank, const ZeqCommandList& list) {
    BW_ASSERT_MAIN_THREAD();
    remote_->uploader->uploadZeqSequence(device_, static_cast<unsigned>(bank), list);
}

void SlaveHandle::stopWaiting() {
    BW_ASSERT_MAIN_THREAD();
    device_->waiting = false;
    device_->uploadPending = false;
    served = true;
}

bool SlaveHandle::isOnline() {
    BW_ASSERT_MAIN_THREAD();
    // The handle counts as reachable only when all three hold: the prop's flags say reachable, the
    // remote is initialized, and the remote is answering.
    return device_->isOnline() && remote_->isInitialized() && !remote_->notResponding;
}

std::vector<std::string> SlaveHandle::getBankNames() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getMainVariables().getBankNames();
}

int SlaveHandle::getStatusCode() {
    BW_ASSERT_MAIN_THREAD();
    const int progress = device_->uploadProgress;
    // While an upload runs, its progress value is returned as the status code itself, ahead of
    // every other check.
    if (progress != -1) return progress;
    // A prop whose getName fell back to "N/A" (no name, user string or hardware known) is reported
    // offline.
    if (!isOnline() || device_->getName() == "N/A") return STATUS_OFFLINE;
    // The order of checks matters: waiting outranks an error message.
    if (device_->uploadPending) return STATUS_WAITING;
    if (!device_->getErrorMessage().empty()) return STATUS_ERROR;
    return STATUS_READY;
}

void SlaveHandle::setName(const std::string& name) {
    BW_ASSERT_MAIN_THREAD();
    device_->setNewName(name);
}
void SlaveHandle::eraseAll() {
    BW_ASSERT_MAIN_THREAD();
    remote_->eraseSlave(device_);
}
int SlaveHandle::getMemorySize() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getMainVariables().memorySize;
}
std::vector<int32_t> SlaveHandle::getBankSizes() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getMainVariables().getBankSizes();
}
int SlaveHandle::getUploadBank() {
    BW_ASSERT_MAIN_THREAD();
    // The bank is read from the remote's single uploader, not from this prop.
    return remote_->uploader->bank;
}

std::string SlaveHandle::takeErrorMessage() {
    BW_ASSERT_MAIN_THREAD();
    auto text = device_->getErrorMessage();
    // Only a non-empty message is marked shown, which is what later lets deselect clear it.
    if (!text.empty()) device_->errorShown = true;
    return text;
}

bool SlaveHandle::isServiceSelected() {
    BW_ASSERT_MAIN_THREAD();
    return device_->serviceSelected;
}
void SlaveHandle::setServiceSelected() {
    BW_ASSERT_MAIN_THREAD();
    device_->serviceSelected = true;
}
float SlaveHandle::getBatteryLevel() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getBatteryLevel();
}

std::string SlaveHandle::getTemperatureText() {
    BW_ASSERT_MAIN_THREAD();
    std::ostringstream text;
    // Formats the atomic's current value, for example "23.5 *C".
    text << device_->temperature.load() << " *C";
    return text.str();
}

std::string SlaveHandle::getPid() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getMainVariables().pid;
}
std::string SlaveHandle::getUserString() {
    BW_ASSERT_MAIN_THREAD();
    return device_->settings->getUserString();
}
std::shared_ptr<KxFactorySettings> SlaveHandle::getFactorySettings() {
    BW_ASSERT_MAIN_THREAD();
    return device_->settings;
}
void SlaveHandle::ping() {
    BW_ASSERT_MAIN_THREAD();
    remote_->pingMarkedSlave();
}
void SlaveHandle::removeFromGroup() {
    BW_ASSERT_MAIN_THREAD();
    // The prop is addressed by getUid: its radio address in broadcast mode, otherwise its group
    // bit in decimal.
    remote_->groupRemove(device_->getUid());
}

}  // namespace bw
