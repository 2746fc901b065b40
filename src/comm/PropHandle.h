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

namespace bw {

template <class Device>
class PropHandle : public DeviceHandle {
public:
    bool isFirmwareOutdated() override { return device_->isFirmwareOutdated(); }
    void select() override { device_->selected = true; }
    bool isSelected() override { return device_->selected; }
    bool takeChanged() override { return device_->takeChanged(); }
    bool isWaiting() override { return device_->waiting; }
    bool isUploading() override { return device_->uploading; }
    UploadOutcome::Result getUploadOutcome() override { return device_->uploadOutcome.get(); }
    bool isNew() override { return device_->isNew; }
    void clearNew() override { device_->isNew = false; }
    void setActive(bool active) override { device_->active = active; }
    bool isActive() override { return device_->active; }

protected:
    explicit PropHandle(std::shared_ptr<Device> device) : device_(std::move(device)) {}

    std::shared_ptr<Device> device_;
};

template <class Device>
class UsbPropHandle : public PropHandle<Device> {
public:
    int getProgress() override { return device_->progress; }
    void selectAndPing() override {
        device_->selected = true;
        device_->ping();
    }
    bool isBusy() override {
        const auto port = device_->getPort();
        return port && port->busy;
    }
    void stopWaiting() override { device_->waiting = false; }
    int getUploadBank() override { return device_->uploadBank; }
    // The pending error text, marked shown; it stays pending until deselect.
    std::string takeErrorMessage() override {
        auto text = device_->getErrorText();
        if (!text.empty()) device_->errorShown = true;
        return text;
    }
    bool isServiceSelected() override { return device_->serviceMark; }
    void setServiceSelected() override { device_->serviceMark = true; }
    void ping() override { device_->ping(); }

protected:
    using PropHandle<Device>::PropHandle;
    using PropHandle<Device>::device_;
};

}  // namespace bw
