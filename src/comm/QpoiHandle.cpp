/*
 * Serves the main thread a view of one QPOI prop through the shared device object: names,
 * firmware, type code, bank names and sizes, memory use and a status code. Every method first
 * asserts it runs on the main thread and then reads fields or calls methods of `device_`. Sequence
 * uploads and erasing are passed straight to the device. Status and memory text are worked out
 * from several device fields at once.
 */
#include "comm/QpoiHandle.h"

#include <numeric>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/QpoiDevice.h"
#include "kit/ThreadCheck.h"

namespace bw {

QpoiHandle::QpoiHandle(std::shared_ptr<QpoiDevice> device) : UsbPropHandle(std::move(device)) {
    BW_ASSERT_MAIN_THREAD();
}

std::string QpoiHandle::getName() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getModelName();
}
std::string QpoiHandle::getFirmware() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getFirmwareText();
}

std::string QpoiHandle::getResolutionText() {
    BW_ASSERT_MAIN_THREAD();
    const int32_t code = device_->typeCode;
    // A type code of -1 means it is not known yet, so "..." is shown in place of a number.
    return code == -1 ? "..." : std::to_string(code);
}

void QpoiHandle::deselect() {
    BW_ASSERT_MAIN_THREAD();
    device_->selected = false;
    // The error text is cleared only when `errorShown` is set, so a deselected prop does not keep
    // showing an error it already displayed.
    if (device_->errorShown) {
        device_->setErrorText("");
        device_->errorShown = false;
    }
}

bool QpoiHandle::takeStatusChanged() {
    BW_ASSERT_MAIN_THREAD();
    return device_->takeStatusChanged();
}
DeviceType QpoiHandle::getDeviceType() {
    BW_ASSERT_MAIN_THREAD();
    return DeviceType(device_->typeCode);
}

void QpoiHandle::setWaiting() {
    BW_ASSERT_MAIN_THREAD();
    device_->waiting = true;
    // Both flags are set; while `waiting` holds, `getStatusCode` reports STATUS_WAITING unless a
    // format has started.
    device_->changed = true;
}

void QpoiHandle::uploadQpoiSequence(int bank, const std::string& name,
                                    const std::shared_ptr<const std::string>& script, int32_t size) {
    BW_ASSERT_MAIN_THREAD();
    device_->uploadSequence(bank, name, script, size);
}

std::vector<std::string> QpoiHandle::getBankNames() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<std::string> names;
    for (const auto& bank : device_->getBanks()) names.push_back(bank.name);
    return names;
}

int QpoiHandle::getStatusCode() {
    BW_ASSERT_MAIN_THREAD();
    // The order sets priority: a started format, then waiting, then a running progress value, then
    // an error, then ready.
    if (device_->formatStarted) return STATUS_OFFLINE;
    if (device_->waiting) return STATUS_WAITING;
    const int progress = device_->progress;
    // Any progress other than -1 is returned as the status code itself.
    if (progress != -1) return progress;
    if (!device_->getErrorText().empty()) return STATUS_ERROR;
    return STATUS_READY;
}

void QpoiHandle::eraseAll() {
    BW_ASSERT_MAIN_THREAD();
    device_->eraseAll();
}
int QpoiHandle::getMemorySize() {
    BW_ASSERT_MAIN_THREAD();
    return device_->memorySize;
}

std::vector<int32_t> QpoiHandle::getBankSizes() {
    BW_ASSERT_MAIN_THREAD();
    std::vector<int32_t> sizes;
    for (const auto& bank : device_->getBanks()) sizes.push_back(bank.size);
    // While an upload runs, the bank sizes are adjusted by `applyUploadProgress` from the upload's
    // bank, size and progress.
    if (device_->uploading)
        applyUploadProgress(sizes, device_->uploadBank, device_->uploadSize, device_->progress);
    return sizes;
}

std::string QpoiHandle::getMemoryUsageText() {
    BW_ASSERT_MAIN_THREAD();
    const int32_t memory = device_->memorySize;
    // A memory size of 0 or below would make the division meaningless, so it is reported as "N/A".
    if (memory <= 0) return "N/A";
    const auto sizes = getBankSizes();
    // A bank not read yet (-1) holds nothing known.
    const double used = std::accumulate(sizes.begin(), sizes.end(), 0.0,
                                        [](double sum, int32_t size) { return size > 0 ? sum + size : sum; });
    // Truncated toward zero; for example memory 1000 with sizes {300, -1, 250} gives used 550 and
    // "55 %".
    return std::to_string(static_cast<int64_t>(used * 100 / memory)) + " %";
}

std::string QpoiHandle::getTypeCodeText() {
    BW_ASSERT_MAIN_THREAD();
    return std::to_string(device_->typeCode.load());
}
std::string QpoiHandle::getStatusText() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getStatusText();
}

}  // namespace bw
