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
    virtual bool isFirmwareOutdated() { return false; }
    virtual std::string getResolutionText() = 0;
    virtual int getProgress() { return -1; }
    virtual void selectAndPing() {}
    virtual void select() {}
    virtual void deselect() {}
    virtual bool isSelected() { return false; }
    virtual bool isBusy() { return false; }
    virtual bool takeChanged() { return false; }
    virtual bool takeStatusChanged() { return false; }
    virtual DeviceType getDeviceType() = 0;
    virtual void setWaiting() {}
    virtual bool isWaiting() { return false; }
    virtual bool isUploading() { return false; }
    // The script is shared, not copied: every prop of a many-prop upload reads the same string.
    virtual void uploadQpoiSequence(int /*bank*/, const std::string& /*name*/,
                                    const std::shared_ptr<const std::string>& /*script*/, int32_t /*size*/) {}
    virtual void uploadZeqSequence(int /*bank*/, const ZeqCommandList& /*list*/) {}
    // Ends the waiting without an upload. The upload manager uses it for every kind when it lets a
    // handle go unserved, so that the device can be chosen again.
    virtual void stopWaiting() {}
    virtual bool isOnline() { return true; }
    // The name in getBankNames at `bank`; "" for a bank it does not list.
    virtual std::string getBankName(int bank);
    virtual std::vector<std::string> getBankNames() { return {}; }
    virtual int getStatusCode() { return STATUS_READY; }
    virtual void setName(const std::string& /*name*/) {}
    virtual void eraseAll() {}
    virtual int getMemorySize() { return -1; }
    virtual std::vector<int32_t> getBankSizes() { return {}; }
    virtual int getUploadBank() { return 0; }
    virtual std::string takeErrorMessage() { return {}; }
    // How the last upload into the device ended; the device keeps it, so it outlives the handle and the
    // device's row.
    virtual UploadOutcome::Result getUploadOutcome() { return {}; }
    virtual bool isNew() { return false; }
    virtual void clearNew() {}
    virtual bool isQpoi() { return false; }
    virtual bool isKx2() { return false; }
    virtual bool isSlave() { return false; }
    virtual bool isMaster() { return false; }
    virtual void setActive(bool /*active*/) {}
    virtual bool isActive() { return false; }
    virtual bool isServiceSelected() { return false; }
    virtual void setServiceSelected() {}
    virtual float getBatteryLevel() { return -1.0f; }
    virtual std::string getMemoryUsageText() { return "N/A"; }
    virtual std::string getTypeCodeText() { return "N/A"; }
    virtual std::string getTemperatureText() { return {}; }
    virtual std::string getPid() { return {}; }
    virtual std::string getUserString() { return {}; }
    virtual std::shared_ptr<KxFactorySettings> getFactorySettings() { return nullptr; }
    virtual std::string getStatusText() { return {}; }
    virtual void ping() {}
    virtual void removeFromGroup() {}
    virtual std::shared_ptr<Kx2Device> getKx2Device() { return nullptr; }
    virtual std::shared_ptr<QpoiDevice> getQpoiDevice() { return nullptr; }
    virtual std::shared_ptr<SlaveDevice> getSlaveDevice() { return nullptr; }
    virtual std::shared_ptr<RemoteDevice> getRemoteDevice() { return nullptr; }

    // The upload relation holding the handle is done with it (set by a paired prop's stopWaiting).
    bool served = false;
    // Last handle of a group in the service list: a separator is drawn under it.
    bool groupEnd = false;

protected:
    // The bank sizes with the running upload's bank replaced by the part already sent.
    static void applyUploadProgress(std::vector<int32_t>& sizes, int bank, int32_t uploadSize, int progress);
};

}  // namespace bw
