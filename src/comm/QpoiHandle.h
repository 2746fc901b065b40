#pragma once
// The handle of a QPOI image prop on USB (see DeviceHandle). Main thread.

#include <memory>

#include "comm/PropHandle.h"
#include "comm/QpoiDevice.h"
#include "kit/ThreadCheck.h"

namespace bw {

class QpoiHandle : public UsbPropHandle<QpoiDevice> {
public:
    explicit QpoiHandle(std::shared_ptr<QpoiDevice> device);

    std::string getName() override;
    std::string getFirmware() override;
    std::string getResolutionText() override;
    // Also drops an error message that was handed out.
    void deselect() override;
    bool takeStatusChanged() override;
    DeviceType getDeviceType() override;
    void setWaiting() override;
    void uploadQpoiSequence(int bank, const std::string& name,
                            const std::shared_ptr<const std::string>& script, int32_t size) override;
    std::vector<std::string> getBankNames() override;
    int getStatusCode() override;
    void eraseAll() override;
    int getMemorySize() override;
    std::vector<int32_t> getBankSizes() override;
    bool isQpoi() override { return BW_ON_MAIN_THREAD(true); }
    // "N/A" while the memory is unknown (or reported as 0).
    std::string getMemoryUsageText() override;
    std::string getTypeCodeText() override;
    std::string getStatusText() override;
    std::shared_ptr<QpoiDevice> getQpoiDevice() override { return BW_ON_MAIN_THREAD(device_); }
};

}  // namespace bw
