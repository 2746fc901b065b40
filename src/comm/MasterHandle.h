#pragma once
// The handle of a remote controller in the service list (see DeviceHandle). Main thread.

#include <memory>

#include "comm/DeviceHandle.h"
#include "kit/ThreadCheck.h"

namespace bw {

class MasterHandle : public DeviceHandle {
public:
    // `listIndex`: the remote's number in the service list, shown in its name.
    MasterHandle(std::shared_ptr<RemoteDevice> remote, int listIndex);

    std::string getName() override;
    std::string getFirmware() override;
    bool isFirmwareOutdated() override;
    std::string getResolutionText() override { return BW_ON_MAIN_THREAD("NONE"); }
    bool takeChanged() override;
    bool takeStatusChanged() override;
    DeviceType getDeviceType() override { return BW_ON_MAIN_THREAD(DeviceType()); }
    bool isOnline() override;
    bool isMaster() override { return BW_ON_MAIN_THREAD(true); }
    bool isServiceSelected() override;
    void setServiceSelected() override;
    std::string getStatusText() override;
    void ping() override;
    std::shared_ptr<RemoteDevice> getRemoteDevice() override { return BW_ON_MAIN_THREAD(remote_); }

private:
    std::shared_ptr<RemoteDevice> remote_;
    int listIndex_;
};

}  // namespace bw
