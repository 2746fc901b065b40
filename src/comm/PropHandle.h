#pragma once
// The part of a device handle (see DeviceHandle) that is the same for every kind of prop: the marks
// the upload and service dialogs set and read, which live in the prop's device object under the same
// names for each kind, so that one copy of the forwarding serves them all. PropHandle is the base of
// every prop's handle; UsbPropHandle adds what the props on USB (KX2 and QPOI) share, whose port and
// upload state are their own rather than a remote controller's.
//
// Threads: as DeviceHandle (main thread; the marks are atomics in the device).

#include <memory>
#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/DeviceHandle.h"
#include "kit/ThreadCheck.h"

namespace bw {

template <class Device>
class PropHandle : public DeviceHandle {
public:
    bool isFirmwareOutdated() override { return BW_ON_MAIN_THREAD(device_->isFirmwareOutdated()); }
    void select() override { BW_ON_MAIN_THREAD(device_->selected = true); }
    bool isSelected() override { return BW_ON_MAIN_THREAD(device_->selected); }
    bool takeChanged() override { return BW_ON_MAIN_THREAD(device_->takeChanged()); }
    bool isWaiting() override { return BW_ON_MAIN_THREAD(device_->waiting); }
    bool isUploading() override { return BW_ON_MAIN_THREAD(device_->uploading); }
    UploadOutcome::Result getUploadOutcome() override {
        return BW_ON_MAIN_THREAD(device_->uploadOutcome.get());
    }
    bool isNew() override { return BW_ON_MAIN_THREAD(device_->isNew); }
    void clearNew() override { BW_ON_MAIN_THREAD(device_->isNew = false); }
    void setActive(bool active) override { BW_ON_MAIN_THREAD(device_->active = active); }
    bool isActive() override { return BW_ON_MAIN_THREAD(device_->active); }

protected:
    explicit PropHandle(std::shared_ptr<Device> device) : device_(std::move(device)) {}

    std::shared_ptr<Device> device_;
};

template <class Device>
class UsbPropHandle : public PropHandle<Device> {
public:
    int getProgress() override { return BW_ON_MAIN_THREAD(device_->progress); }
    void selectAndPing() override {
        BW_ASSERT_MAIN_THREAD();
        device_->selected = true;
        device_->ping();
    }
    bool isBusy() override {
        BW_ASSERT_MAIN_THREAD();
        const auto port = device_->getPort();
        return port && port->busy;
    }
    void stopWaiting() override { BW_ON_MAIN_THREAD(device_->waiting = false); }
    int getUploadBank() override { return BW_ON_MAIN_THREAD(device_->uploadBank); }
    // The pending error text, marked shown; it stays pending until deselect.
    std::string takeErrorMessage() override {
        BW_ASSERT_MAIN_THREAD();
        auto text = device_->getErrorText();
        if (!text.empty()) device_->errorShown = true;
        return text;
    }
    bool isServiceSelected() override { return BW_ON_MAIN_THREAD(device_->serviceMark); }
    void setServiceSelected() override { BW_ON_MAIN_THREAD(device_->serviceMark = true); }
    void ping() override { BW_ON_MAIN_THREAD(device_->ping()); }

protected:
    using PropHandle<Device>::PropHandle;
    using PropHandle<Device>::device_;
};

}  // namespace bw
