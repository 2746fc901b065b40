#pragma once
// The firmware update wizard's view of a remote controller: its firmware updater, for the remote's own
// update and for the update of a prop paired with it. Every call forwards to the remote's updater; the
// view holds the remote, so the updater outlives any call made through it.
//
// Made by DeviceListFwDevices for each remote it hands to the wizard. Main thread; the updater reports
// the end of an update on the remote's I/O thread.

#include <memory>

#include "firmware/FwDevices.h"

namespace bw {

class RemoteDevice;

class RemoteFwView : public FwRemote {
public:
    explicit RemoteFwView(std::shared_ptr<RemoteDevice> remote);

    // The remote's SerialDevice address, as the device list knows it.
    const void* key() const override;
    int getStep() override;
    bool isBootMode() override;
    std::string getFoundUid() override;
    bool isUidLost() override;
    std::string getRemoteUid() override;
    FormatedText getUpdateFilePage() override;
    void updateRemoteFw(const std::string& image, const std::string& fileName,
                        FwPageCallback callback) override;
    void prepareUpdateSlaveFw(FwPageCallback callback, int kind, bool retry) override;
    void startSlaveUpdate(FwBootloaderCallback callback) override;
    void setSlaveFirmware(const std::string& image, const std::string& fileName) override;
    void uploadBootloader() override;
    void endOfUpdateSlaveFw() override;

private:
    std::shared_ptr<RemoteDevice> remote_;
};

}  // namespace bw
