/*
 * Gives the main thread a view of one KX2 prop on USB by forwarding to its Kx2Device, whose
 * getters hand out copies or atomics, so nothing here waits on the prop. A few methods turn the
 * device state into what the dialogs show: bank names marked while the list is unknown, a single
 * status code, bank sizes that follow a running upload, and a device type derived from the prop's
 * pid and LED count. Every method asserts that it runs on the main thread.
 */
#include "comm/Kx2DeviceHandle.h"

#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/Kx2Device.h"
#include "comm/UsbFactorySettings.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"

namespace bw {

Kx2DeviceHandle::Kx2DeviceHandle(std::shared_ptr<Kx2Device> device) : UsbPropHandle(std::move(device)) {
    BW_ASSERT_MAIN_THREAD();
}

std::string Kx2DeviceHandle::getName() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getName();
}
std::string Kx2DeviceHandle::getFirmware() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getFirmware();
}

std::string Kx2DeviceHandle::getResolutionText() {
    BW_ASSERT_MAIN_THREAD();
    const int size = device_->getFactorySettings()->getBufferSize();
    // -1 is what the settings give while no buffer size is known, so "..." is shown until the
    // configuration is read.
    return size == -1 ? "..." : std::to_string(size);
}

void Kx2DeviceHandle::deselect() {
    BW_ASSERT_MAIN_THREAD();
    device_->selected = false;
    // An error the dialog has not shown yet is kept, so that deselecting a prop does not swallow
    // an unseen upload failure.
    if (!device_->getErrorText().empty() && device_->errorShown) device_->clearError();
}

DeviceType Kx2DeviceHandle::getDeviceType() {
    BW_ASSERT_MAIN_THREAD();
    if (device_->getMainVariables().pid == "F020") return DeviceType(32);
    const int resolution = device_->getFactorySettings()->getBufferSize();
    // For example, a prop that reported no buffer size gives -1, which fails the lower bound and
    // yields the no-device type.
    if (resolution < 1 || resolution > DeviceType::MAX_RESOLUTION) return DeviceType();
    return DeviceType(3, resolution);
}

void Kx2DeviceHandle::setWaiting() {
    BW_ASSERT_MAIN_THREAD();
    device_->setWaiting();
}

void Kx2DeviceHandle::uploadQpoiSequence(int bank, const std::string& name,
                                         const std::shared_ptr<const std::string>& script, int32_t size) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("!! Upload call -> deviceHandle");
    device_->importQpoiSequence(bank, name, script, size);
}

std::vector<std::string> Kx2DeviceHandle::getBankNames() {
    BW_ASSERT_MAIN_THREAD();
    auto names = device_->getMainVariables().getBankNames();
    if (device_->banksUnknown) {
        // UNKNOWN_MARK + 1 skips the leading space, so an empty bank reads "(not read)" while a
        // bank "Show" becomes "Show (not read)".
        for (auto& name : names) name = name.empty() ? std::string(UNKNOWN_MARK + 1) : name + UNKNOWN_MARK;
    }
    return names;
}

int Kx2DeviceHandle::getStatusCode() {
    BW_ASSERT_MAIN_THREAD();
    // The order decides which state wins: waiting, then a running upload's percentage (0..100)
    // returned as the code itself, then a failed last upload, else ready.
    if (device_->waiting) return STATUS_WAITING;
    const int progress = device_->progress;
    if (progress != -1) return progress;
    if (device_->uploadOutcome.get().state == UploadOutcome::State::FAILED) return STATUS_ERROR;
    return STATUS_READY;
}

void Kx2DeviceHandle::setName(const std::string& name) {
    BW_ASSERT_MAIN_THREAD();
    device_->setName(name);
}
void Kx2DeviceHandle::eraseAll() {
    BW_ASSERT_MAIN_THREAD();
    device_->eraseAll();
}
int Kx2DeviceHandle::getMemorySize() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getMainVariables().memorySize;
}

std::vector<int32_t> Kx2DeviceHandle::getBankSizes() {
    BW_ASSERT_MAIN_THREAD();
    auto sizes = device_->getMainVariables().getBankSizes();
    // Only a running upload alters the sizes, so a finished or failed one leaves the prop's own
    // list as read.
    if (device_->uploading)
        applyUploadProgress(sizes, device_->uploadBank, device_->uploadSize, device_->progress);
    return sizes;
}

std::string Kx2DeviceHandle::getUserString() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getFactorySettings()->getUserString();
}
std::shared_ptr<KxFactorySettings> Kx2DeviceHandle::getFactorySettings() {
    BW_ASSERT_MAIN_THREAD();
    return device_->getFactorySettings();
}

}  // namespace bw
