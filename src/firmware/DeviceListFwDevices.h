#pragma once
// The firmware update wizard's devices, found in the program's device list: the QPOI props it lists
// (seen through a small view of each QpoiDevice) and its remote controllers, seen through views that
// forward to each remote's firmware updater (RemoteFwView; tests install their own with setRemoteView).
//
// Made with the wizard at start-up and owned by it. Main thread; the views it hands out forward to the
// devices, whose own threads report the end of an update.

#include <functional>
#include <memory>

#include "firmware/FwDevices.h"
#include "kit/ThreadCheck.h"

namespace bw {

class DeviceList;
class RemoteDevice;

class DeviceListFwDevices : public FwDevices {
public:
    // Makes the wizard's view of a remote controller; its key() must be the remote's SerialDevice
    // address, so that presence checks find it in the device list.
    using RemoteView = std::function<std::shared_ptr<FwRemote>(const std::shared_ptr<RemoteDevice>& remote)>;

    explicit DeviceListFwDevices(std::shared_ptr<DeviceList> deviceList);

    void setRemoteView(RemoteView view) { BW_ON_MAIN_THREAD(remoteView_ = std::move(view)); }

    std::shared_ptr<FwRemote> getRemoteUpdatingFw() override;
    std::shared_ptr<FwRemote> getRemoteForFwUpdate() override;
    bool isRemoteConnected() override;
    std::shared_ptr<FwQpoi> getQpoiForFwUpdate() override;
    std::vector<std::shared_ptr<FwQpoi>> getQpoiDevices() override;
    bool isConnected(const void* key) override;
    void setOpenedDialog() override;
    void setClosedDialog() override;
    std::string getFirmwareData(int kind) override;
    std::string getFirmwareName(int kind) override;
    std::string getAppFileName(int kind) override;
    std::string getOtherQpoiFirmwareData() override;

private:
    std::shared_ptr<FwRemote> viewOf(const std::shared_ptr<RemoteDevice>& remote) const;

    std::shared_ptr<DeviceList> deviceList_;
    RemoteView remoteView_;
};

}  // namespace bw
