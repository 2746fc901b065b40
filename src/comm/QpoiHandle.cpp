#include "comm/QpoiHandle.h"

#include <numeric>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/QpoiDevice.h"

namespace bw {

QpoiHandle::QpoiHandle(std::shared_ptr<QpoiDevice> device) : device_(std::move(device)) {}

std::string QpoiHandle::getName() {
    return device_->getModelName();
}
std::string QpoiHandle::getFirmware() {
    return device_->getFirmwareText();
}
bool QpoiHandle::isFirmwareOutdated() {
    return device_->isFirmwareOutdated();
}

std::string QpoiHandle::getResolutionText() {
    const int32_t code = device_->typeCode;
    return code == -1 ? "..." : std::to_string(code);
}

int QpoiHandle::getProgress() {
    return device_->progress;
}

void QpoiHandle::selectAndPing() {
    device_->selected = true;
    device_->ping();
}

void QpoiHandle::select() {
    device_->selected = true;
}

void QpoiHandle::deselect() {
    device_->selected = false;
    if (device_->errorShown) {
        device_->setErrorText("");
        device_->errorShown = false;
    }
}

bool QpoiHandle::isSelected() {
    return device_->selected;
}

bool QpoiHandle::isBusy() {
    const auto port = device_->getPort();
    return port && port->busy;
}

bool QpoiHandle::takeChanged() {
    return device_->takeChanged();
}
bool QpoiHandle::takeStatusChanged() {
    return device_->takeStatusChanged();
}
DeviceType QpoiHandle::getDeviceType() {
    return DeviceType(device_->typeCode);
}

void QpoiHandle::setWaiting() {
    device_->waiting = true;
    device_->changed = true;
}

bool QpoiHandle::isWaiting() {
    return device_->waiting;
}
bool QpoiHandle::isUploading() {
    return device_->uploading;
}

void QpoiHandle::uploadQpoiSequence(int bank, const std::string& name,
                                    const std::shared_ptr<const std::string>& script, int32_t size) {
    device_->uploadSequence(bank, name, script, size);
}

void QpoiHandle::stopWaiting() {
    device_->waiting = false;
}

std::string QpoiHandle::getBankName(int bank) {
    if (bank < 0 || bank > 3) return {};
    return device_->getBanks()[static_cast<std::size_t>(bank)].name;
}

std::vector<std::string> QpoiHandle::getBankNames() {
    std::vector<std::string> names;
    for (const auto& bank : device_->getBanks()) names.push_back(bank.name);
    return names;
}

int QpoiHandle::getStatusCode() {
    if (device_->formatStarted) return STATUS_OFFLINE;
    if (device_->waiting) return STATUS_WAITING;
    const int progress = device_->progress;
    if (progress != -1) return progress;
    if (!device_->getErrorText().empty()) return STATUS_ERROR;
    return STATUS_READY;
}

void QpoiHandle::eraseAll() {
    device_->eraseAll();
}
int QpoiHandle::getMemorySize() {
    return device_->memorySize;
}

std::vector<int32_t> QpoiHandle::getBankSizes() {
    std::vector<int32_t> sizes;
    for (const auto& bank : device_->getBanks()) sizes.push_back(bank.size);
    if (device_->uploading)
        applyUploadProgress(sizes, device_->uploadBank, device_->uploadSize, device_->progress);
    return sizes;
}

int QpoiHandle::getUploadBank() {
    return device_->uploadBank;
}

UploadOutcome::Result QpoiHandle::getUploadOutcome() {
    return device_->uploadOutcome.get();
}

std::string QpoiHandle::takeErrorMessage() {
    auto text = device_->getErrorText();
    if (!text.empty()) device_->errorShown = true;
    return text;
}

bool QpoiHandle::isNew() {
    return device_->isNew;
}
void QpoiHandle::clearNew() {
    device_->isNew = false;
}
void QpoiHandle::setActive(bool active) {
    device_->active = active;
}
bool QpoiHandle::isActive() {
    return device_->active;
}
bool QpoiHandle::isServiceSelected() {
    return device_->serviceMark;
}
void QpoiHandle::setServiceSelected() {
    device_->serviceMark = true;
}

std::string QpoiHandle::getMemoryUsageText() {
    const int32_t memory = device_->memorySize;
    if (memory <= 0) return "N/A";
    const auto sizes = getBankSizes();
    // A bank not read yet (-1) holds nothing known.
    const double used = std::accumulate(sizes.begin(), sizes.end(), 0.0,
                                        [](double sum, int32_t size) { return size > 0 ? sum + size : sum; });
    return std::to_string(static_cast<int64_t>(used * 100 / memory)) + " %";
}

std::string QpoiHandle::getTypeCodeText() {
    return std::to_string(device_->typeCode.load());
}
std::string QpoiHandle::getStatusText() {
    return device_->getStatusText();
}
void QpoiHandle::ping() {
    device_->ping();
}

}  // namespace bw
