#pragma once
// A short-lived view of one device target the user sees in the device dialogs: a KX2 prop, a QPOI prop,
// a remote controller, a prop paired with a remote, or an entry a remote found while pairing. The
// device list makes fresh handles on every query; the upload manager and the dialogs call them every
// frame. A handle keeps shared pointers to what it stands for and almost no state of its own: every mark
// it sets or reads lives in the device or paired prop and outlives the handle.
//
// Every operation has a harmless default here; each kind overrides what applies to it.
//
// Threads: made and used on the main thread. The device fields read here are atomics or copies taken
// under the device's own lock, so reading them while device threads write is safe.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/UploadOutcome.h"
#include "kit/ThreadCheck.h"
#include "model/DeviceType.h"

namespace bw {

class Kx2Device;
class KxFactorySettings;
class QpoiDevice;
class RemoteDevice;
class SlaveDevice;
class ZeqCommandList;

class DeviceHandle {
public:
    // Status codes of getStatusCode; 0..100 is the progress of a running upload.
    static constexpr int STATUS_READY = 200;
    static constexpr int STATUS_WAITING = 203;
    static constexpr int STATUS_OFFLINE = 204;
    static constexpr int STATUS_ERROR = 206;

    DeviceHandle() = default;
    virtual ~DeviceHandle() = default;
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    virtual std::string getName() = 0;
    virtual std::string getFirmware() = 0;
    virtual bool isFirmwareOutdated() { return BW_ON_MAIN_THREAD(false); }
    virtual std::string getResolutionText() = 0;
    virtual int getProgress() { return BW_ON_MAIN_THREAD(-1); }
    virtual void selectAndPing() { BW_ASSERT_MAIN_THREAD(); }
    virtual void select() { BW_ASSERT_MAIN_THREAD(); }
    virtual void deselect() { BW_ASSERT_MAIN_THREAD(); }
    virtual bool isSelected() { return BW_ON_MAIN_THREAD(false); }
    virtual bool isBusy() { return BW_ON_MAIN_THREAD(false); }
    virtual bool takeChanged() { return BW_ON_MAIN_THREAD(false); }
    virtual bool takeStatusChanged() { return BW_ON_MAIN_THREAD(false); }
    virtual DeviceType getDeviceType() = 0;
    virtual void setWaiting() { BW_ASSERT_MAIN_THREAD(); }
    virtual bool isWaiting() { return BW_ON_MAIN_THREAD(false); }
    virtual bool isUploading() { return BW_ON_MAIN_THREAD(false); }
    // The script is shared, not copied: every prop of a many-prop upload reads the same string.
    virtual void uploadQpoiSequence(int /*bank*/, const std::string& /*name*/,
                                    const std::shared_ptr<const std::string>& /*script*/, int32_t /*size*/) {
        BW_ASSERT_MAIN_THREAD();
    }
    virtual void uploadZeqSequence(int /*bank*/, const ZeqCommandList& /*list*/) { BW_ASSERT_MAIN_THREAD(); }
    // Ends the waiting without an upload. The upload manager uses it for every kind when it lets a
    // handle go unserved, so that the device can be chosen again.
    virtual void stopWaiting() { BW_ASSERT_MAIN_THREAD(); }
    virtual bool isOnline() { return BW_ON_MAIN_THREAD(true); }
    // The name in getBankNames at `bank`; "" for a bank it does not list.
    virtual std::string getBankName(int bank);
    virtual std::vector<std::string> getBankNames() {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }
    virtual int getStatusCode() { return BW_ON_MAIN_THREAD(STATUS_READY); }
    virtual void setName(const std::string& /*name*/) { BW_ASSERT_MAIN_THREAD(); }
    virtual void eraseAll() { BW_ASSERT_MAIN_THREAD(); }
    virtual int getMemorySize() { return BW_ON_MAIN_THREAD(-1); }
    virtual std::vector<int32_t> getBankSizes() {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }
    virtual int getUploadBank() { return BW_ON_MAIN_THREAD(0); }
    virtual std::string takeErrorMessage() {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }
    // How the last upload into the device ended; the device keeps it, so it outlives the handle and the
    // device's row.
    virtual UploadOutcome::Result getUploadOutcome() {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }
    virtual bool isNew() { return BW_ON_MAIN_THREAD(false); }
    virtual void clearNew() { BW_ASSERT_MAIN_THREAD(); }
    virtual bool isQpoi() { return BW_ON_MAIN_THREAD(false); }
    virtual bool isKx2() { return BW_ON_MAIN_THREAD(false); }
    virtual bool isSlave() { return BW_ON_MAIN_THREAD(false); }
    virtual bool isMaster() { return BW_ON_MAIN_THREAD(false); }
    virtual void setActive(bool /*active*/) { BW_ASSERT_MAIN_THREAD(); }
    virtual bool isActive() { return BW_ON_MAIN_THREAD(false); }
    virtual bool isServiceSelected() { return BW_ON_MAIN_THREAD(false); }
    virtual void setServiceSelected() { BW_ASSERT_MAIN_THREAD(); }
    virtual float getBatteryLevel() { return BW_ON_MAIN_THREAD(-1.0f); }
    virtual std::string getMemoryUsageText() { return BW_ON_MAIN_THREAD("N/A"); }
    virtual std::string getTypeCodeText() { return BW_ON_MAIN_THREAD("N/A"); }
    virtual std::string getTemperatureText() {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }
    virtual std::string getPid() {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }
    virtual std::string getUserString() {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }
    virtual std::shared_ptr<KxFactorySettings> getFactorySettings() { return BW_ON_MAIN_THREAD(nullptr); }
    virtual std::string getStatusText() {
        BW_ASSERT_MAIN_THREAD();
        return {};
    }
    virtual void ping() { BW_ASSERT_MAIN_THREAD(); }
    virtual void removeFromGroup() { BW_ASSERT_MAIN_THREAD(); }
    virtual std::shared_ptr<Kx2Device> getKx2Device() { return BW_ON_MAIN_THREAD(nullptr); }
    virtual std::shared_ptr<QpoiDevice> getQpoiDevice() { return BW_ON_MAIN_THREAD(nullptr); }
    virtual std::shared_ptr<SlaveDevice> getSlaveDevice() { return BW_ON_MAIN_THREAD(nullptr); }
    virtual std::shared_ptr<RemoteDevice> getRemoteDevice() { return BW_ON_MAIN_THREAD(nullptr); }

    // The upload relation holding the handle is done with it (set by a paired prop's stopWaiting).
    bool served = false;
    // Last handle of a group in the service list: a separator is drawn under it.
    bool groupEnd = false;

protected:
    // The bank sizes with the running upload's bank replaced by the part already sent.
    static void applyUploadProgress(std::vector<int32_t>& sizes, int bank, int32_t uploadSize, int progress);
};

}  // namespace bw
