#pragma once
// The handle of a KX2 prop on USB (see DeviceHandle). Main thread.

#include <memory>

#include "comm/Kx2Device.h"
#include "comm/PropHandle.h"
#include "kit/ThreadCheck.h"

namespace bw {

class Kx2DeviceHandle : public UsbPropHandle<Kx2Device> {
public:
    explicit Kx2DeviceHandle(std::shared_ptr<Kx2Device> device);

    std::string getName() override;
    std::string getFirmware() override;
    std::string getResolutionText() override;
    void deselect() override;
    // The club prop for pid "F020"; else the custom KX2 type with the prop's LED count. A prop that
    // reported no usable LED count (none, or above DeviceType::MAX_RESOLUTION) gives the no-device type,
    // so that nothing is generated for an impossible resolution.
    DeviceType getDeviceType() override;
    void setWaiting() override;
    void uploadQpoiSequence(int bank, const std::string& name,
                            const std::shared_ptr<const std::string>& script, int32_t size) override;
    // While the prop's bank list could not be read, the names known before carry UNKNOWN_MARK.
    std::vector<std::string> getBankNames() override;
    static constexpr const char* UNKNOWN_MARK = " (not read)";
    int getStatusCode() override;
    void setName(const std::string& name) override;
    void eraseAll() override;
    int getMemorySize() override;
    std::vector<int32_t> getBankSizes() override;
    bool isKx2() override { return BW_ON_MAIN_THREAD(true); }
    std::string getUserString() override;
    std::shared_ptr<KxFactorySettings> getFactorySettings() override;
    std::shared_ptr<Kx2Device> getKx2Device() override { return BW_ON_MAIN_THREAD(device_); }
};

}  // namespace bw
