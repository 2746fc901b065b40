#include "comm/Kx2DeviceHandle.h"

#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/Kx2Device.h"
#include "comm/UsbFactorySettings.h"
#include "kit/Log.h"

namespace bw {

Kx2DeviceHandle::Kx2DeviceHandle(std::shared_ptr<Kx2Device> device) : device_(std::move(device)) {}

std::string Kx2DeviceHandle::getName() {
    return device_->getName();
}
std::string Kx2DeviceHandle::getFirmware() {
    return device_->getFirmware();
}
bool Kx2DeviceHandle::isFirmwareOutdated() {
    return device_->isFirmwareOutdated();
}

std::string Kx2DeviceHandle::getResolutionText() {
    const int size = device_->getFactorySettings()->getBufferSize();
    return size == -1 ? "..." : std::to_string(size);
}

int Kx2DeviceHandle::getProgress() {
    return device_->progress;
}

void Kx2DeviceHandle::selectAndPing() {
    device_->selected = true;
    device_->ping();
}

void Kx2DeviceHandle::select() {
    device_->selected = true;
}
void Kx2DeviceHandle::deselect() {
    device_->selected = false;
    if (!device_->getErrorText().empty() && device_->errorShown) device_->clearError();
}
bool Kx2DeviceHandle::isSelected() {
    return device_->selected;
}

bool Kx2DeviceHandle::isBusy() {
    const auto port = device_->getPort();
    return port && port->busy;
}

bool Kx2DeviceHandle::takeChanged() {
    return device_->takeChanged();
}

DeviceType Kx2DeviceHandle::getDeviceType() {
    if (device_->getMainVariables().pid == "F020") return DeviceType(32);
    const int resolution = device_->getFactorySettings()->getBufferSize();
    if (resolution < 1 || resolution > DeviceType::MAX_RESOLUTION) return DeviceType();
    return DeviceType(3, resolution);
}

void Kx2DeviceHandle::setWaiting() {
    device_->setWaiting();
}
bool Kx2DeviceHandle::isWaiting() {
    return device_->waiting;
}
bool Kx2DeviceHandle::isUploading() {
    return device_->uploading;
}

void Kx2DeviceHandle::uploadQpoiSequence(int bank, const std::string& name,
                                         const std::shared_ptr<const std::string>& script, int32_t size) {
    KIT_LOG_INFO("!! Upload call -> deviceHandle");
    device_->importQpoiSequence(bank, name, script, size);
}

void Kx2DeviceHandle::stopWaiting() {
    device_->waiting = false;
}

std::string Kx2DeviceHandle::getBankName(int bank) {
    const auto names = getBankNames();
    return bank >= 0 && bank < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(bank)] : "";
}

std::vector<std::string> Kx2DeviceHandle::getBankNames() {
    auto names = device_->getMainVariables().getBankNames();
    if (device_->banksUnknown) {
        for (auto& name : names) name = name.empty() ? std::string(UNKNOWN_MARK + 1) : name + UNKNOWN_MARK;
    }
    return names;
}

int Kx2DeviceHandle::getStatusCode() {
    if (device_->waiting) return STATUS_WAITING;
    const int progress = device_->progress;
    if (progress != -1) return progress;
    if (device_->uploadOutcome.get().state == UploadOutcome::State::FAILED) return STATUS_ERROR;
    return STATUS_READY;
}

std::string Kx2DeviceHandle::takeErrorMessage() {
    auto text = device_->getErrorText();
    if (!text.empty()) device_->errorShown = true;
    return text;
}

UploadOutcome::Result Kx2DeviceHandle::getUploadOutcome() {
    return device_->uploadOutcome.get();
}

void Kx2DeviceHandle::setName(const std::string& name) {
    device_->setName(name);
}
void Kx2DeviceHandle::eraseAll() {
    device_->eraseAll();
}
int Kx2DeviceHandle::getMemorySize() {
    return device_->getMainVariables().memorySize;
}

std::vector<int32_t> Kx2DeviceHandle::getBankSizes() {
    auto sizes = device_->getMainVariables().getBankSizes();
    if (device_->uploading)
        applyUploadProgress(sizes, device_->uploadBank, device_->uploadSize, device_->progress);
    return sizes;
}

int Kx2DeviceHandle::getUploadBank() {
    return device_->uploadBank;
}
bool Kx2DeviceHandle::isNew() {
    return device_->isNew;
}
void Kx2DeviceHandle::clearNew() {
    device_->isNew = false;
}
void Kx2DeviceHandle::setActive(bool active) {
    device_->active = active;
}
bool Kx2DeviceHandle::isActive() {
    return device_->active;
}
bool Kx2DeviceHandle::isServiceSelected() {
    return device_->serviceMark;
}
void Kx2DeviceHandle::setServiceSelected() {
    device_->serviceMark = true;
}
std::string Kx2DeviceHandle::getUserString() {
    return device_->getFactorySettings()->getUserString();
}
std::shared_ptr<KxFactorySettings> Kx2DeviceHandle::getFactorySettings() {
    return device_->getFactorySettings();
}
void Kx2DeviceHandle::ping() {
    device_->ping();
}

}  // namespace bw
