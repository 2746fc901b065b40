#include "comm/SlaveHandle.h"

#include <sstream>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/RemoteDevice.h"
#include "comm/SlaveDevice.h"

namespace bw {

SlaveHandle::SlaveHandle(std::shared_ptr<RemoteDevice> remote, std::shared_ptr<SlaveDevice> slave)
    : remote_(std::move(remote)), slave_(std::move(slave)) {}

std::string SlaveHandle::getName() {
    return slave_->getName();
}
std::string SlaveHandle::getFirmware() {
    return slave_->getMainVariables().firmware;
}
bool SlaveHandle::isFirmwareOutdated() {
    return slave_->isFirmwareOutdated();
}
int SlaveHandle::getProgress() {
    return slave_->uploadProgress;
}

void SlaveHandle::selectAndPing() {
    slave_->selected = true;
    remote_->pingRequested = true;
}

void SlaveHandle::select() {
    slave_->selected = true;
}

void SlaveHandle::deselect() {
    slave_->selected = false;
    if (slave_->errorShown) {
        slave_->setErrorMessage("");
        slave_->errorShown = false;
    }
}

bool SlaveHandle::isSelected() {
    return slave_->selected;
}

bool SlaveHandle::isBusy() {
    const auto port = remote_->getPort();
    return port && port->busy;
}

bool SlaveHandle::takeChanged() {
    return slave_->takeChanged();
}

DeviceType SlaveHandle::getDeviceType() {
    const auto main = slave_->getMainVariables();
    if (main.pid.starts_with("V") || main.hasKx1Pid() || main.isPidL070()) return DeviceType(1);
    const int resolution = slave_->settings->getBufferSize();
    if (main.pid.starts_with("F") && resolution > 0) {
        if (main.isVexa()) return DeviceType(32);
        // An LED count no prop can have is no usable type: nothing would be generated for it.
        if (resolution > DeviceType::MAX_RESOLUTION) return DeviceType();
        return DeviceType(3, resolution);
    }
    return DeviceType();
}

void SlaveHandle::setWaiting() {
    slave_->waiting = true;
    slave_->uploadPending = true;
}

bool SlaveHandle::isWaiting() {
    return slave_->waiting;
}
bool SlaveHandle::isUploading() {
    return slave_->uploading;
}

void SlaveHandle::uploadQpoiSequence(int bank, const std::string& name,
                                     const std::shared_ptr<const std::string>& script, int32_t) {
    remote_->uploader->uploadQpoiSequence(slave_, static_cast<unsigned>(bank), name, script ? *script : "");
}

void SlaveHandle::uploadZeqSequence(int bank, const ZeqCommandList& list) {
    remote_->uploader->uploadZeqSequence(slave_, static_cast<unsigned>(bank), list);
}

void SlaveHandle::stopWaiting() {
    slave_->waiting = false;
    slave_->uploadPending = false;
    served = true;
}

bool SlaveHandle::isOnline() {
    return slave_->isOnline() && remote_->isInitialized() && !remote_->notResponding;
}

std::string SlaveHandle::getBankName(int bank) {
    const auto names = getBankNames();
    return bank >= 0 && bank < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(bank)] : "";
}

std::vector<std::string> SlaveHandle::getBankNames() {
    return slave_->getMainVariables().getBankNames();
}

int SlaveHandle::getStatusCode() {
    const int progress = slave_->uploadProgress;
    if (progress != -1) return progress;
    if (!isOnline() || slave_->getName() == "N/A") return STATUS_OFFLINE;
    if (slave_->uploadPending) return STATUS_WAITING;
    if (!slave_->getErrorMessage().empty()) return STATUS_ERROR;
    return STATUS_READY;
}

void SlaveHandle::setName(const std::string& name) {
    slave_->setNewName(name);
}
void SlaveHandle::eraseAll() {
    remote_->eraseSlave(slave_);
}
int SlaveHandle::getMemorySize() {
    return slave_->getMainVariables().memorySize;
}
std::vector<int32_t> SlaveHandle::getBankSizes() {
    return slave_->getMainVariables().getBankSizes();
}
int SlaveHandle::getUploadBank() {
    return remote_->uploader->bank;
}

UploadOutcome::Result SlaveHandle::getUploadOutcome() {
    return slave_->uploadOutcome.get();
}

std::string SlaveHandle::takeErrorMessage() {
    auto text = slave_->getErrorMessage();
    if (!text.empty()) slave_->errorShown = true;
    return text;
}

bool SlaveHandle::isNew() {
    return slave_->isNew;
}
void SlaveHandle::clearNew() {
    slave_->isNew = false;
}
void SlaveHandle::setActive(bool active) {
    slave_->active = active;
}
bool SlaveHandle::isActive() {
    return slave_->active;
}
bool SlaveHandle::isServiceSelected() {
    return slave_->serviceSelected;
}
void SlaveHandle::setServiceSelected() {
    slave_->serviceSelected = true;
}
float SlaveHandle::getBatteryLevel() {
    return slave_->getBatteryLevel();
}

std::string SlaveHandle::getTemperatureText() {
    std::ostringstream text;
    text << slave_->temperature.load() << " *C";
    return text.str();
}

std::string SlaveHandle::getPid() {
    return slave_->getMainVariables().pid;
}
std::string SlaveHandle::getUserString() {
    return slave_->settings->getUserString();
}
std::shared_ptr<KxFactorySettings> SlaveHandle::getFactorySettings() {
    return slave_->settings;
}
void SlaveHandle::ping() {
    remote_->pingMarkedSlave();
}
void SlaveHandle::removeFromGroup() {
    remote_->groupRemove(slave_->getUid());
}

}  // namespace bw
