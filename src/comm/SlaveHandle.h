/*
 * Declares the handle the UI uses for one paired prop: it holds the prop through PropHandle's
 * device_ and the remote through remote_, and each override forwards to one or the other.
 */
#pragma once
// The handle of a prop paired with a remote controller (see DeviceHandle). Its calls only queue
// commands at the remote, whose I/O thread sends them. Main thread.

#include <memory>

#include "comm/PropHandle.h"
#include "comm/SlaveDevice.h"
#include "kit/ThreadCheck.h"

namespace bw {

class SlaveHandle : public PropHandle<SlaveDevice> {
public:
    SlaveHandle(std::shared_ptr<RemoteDevice> remote, std::shared_ptr<SlaveDevice> slave);

    std::string getName() override;
    std::string getFirmware() override;
    // Fixed text, so every paired prop shows the same resolution text.
    std::string getResolutionText() override { return BW_ON_MAIN_THREAD("KX"); }
    int getProgress() override;
    void selectAndPing() override;
    void deselect() override;
    bool isBusy() override;
    DeviceType getDeviceType() override;
    void setWaiting() override;
    void uploadQpoiSequence(int bank, const std::string& name,
                            const std::shared_ptr<const std::string>& script, int32_t size) override;
    void uploadZeqSequence(int bank, const ZeqCommandList& list) override;
    void stopWaiting() override;
    bool isOnline() override;
    std::vector<std::string> getBankNames() override;
    int getStatusCode() override;
    void setName(const std::string& name) override;
    void eraseAll() override;
    int getMemorySize() override;
    std::vector<int32_t> getBankSizes() override;
    int getUploadBank() override;
    std::string takeErrorMessage() override;
    // Always true here, which marks this handle as a paired prop.
    bool isSlave() override { return BW_ON_MAIN_THREAD(true); }
    bool isServiceSelected() override;
    void setServiceSelected() override;
    float getBatteryLevel() override;
    std::string getTemperatureText() override;
    std::string getPid() override;
    std::string getUserString() override;
    std::shared_ptr<KxFactorySettings> getFactorySettings() override;
    void ping() override;
    void removeFromGroup() override;
    // Hands out the shared prop itself, so a caller may keep it after the list drops it.
    std::shared_ptr<SlaveDevice> getSlaveDevice() override { return BW_ON_MAIN_THREAD(device_); }

private:
    // Held as a shared pointer, so the remote stays alive at least as long as this handle.
    std::shared_ptr<RemoteDevice> remote_;
};

}  // namespace bw
