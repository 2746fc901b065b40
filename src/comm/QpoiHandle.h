#pragma once
// The handle of a QPOI image prop on USB (see DeviceHandle). Main thread.

#include <memory>

#include "comm/DeviceHandle.h"

namespace bw {

class QpoiDevice;

class QpoiHandle : public DeviceHandle {
public:
    explicit QpoiHandle(std::shared_ptr<QpoiDevice> device);

    std::string getName() override;
    std::string getFirmware() override;
    bool isFirmwareOutdated() override;
    std::string getResolutionText() override;
    int getProgress() override;
    void selectAndPing() override;
    void select() override;
    // Also drops an error message that was handed out.
    void deselect() override;
    bool isSelected() override;
    bool isBusy() override;
    bool takeChanged() override;
    bool takeStatusChanged() override;
    DeviceType getDeviceType() override;
    void setWaiting() override;
    bool isWaiting() override;
    bool isUploading() override;
    void uploadQpoiSequence(int bank, const std::string& name,
                            const std::shared_ptr<const std::string>& script, int32_t size) override;
    void stopWaiting() override;
    std::string getBankName(int bank) override;
    std::vector<std::string> getBankNames() override;
    int getStatusCode() override;
    void eraseAll() override;
    int getMemorySize() override;
    std::vector<int32_t> getBankSizes() override;
    int getUploadBank() override;
    // The pending message, marked shown; it stays pending until deselect.
    std::string takeErrorMessage() override;
    UploadOutcome::Result getUploadOutcome() override;
    bool isNew() override;
    void clearNew() override;
    bool isQpoi() override { return true; }
    void setActive(bool active) override;
    bool isActive() override;
    bool isServiceSelected() override;
    void setServiceSelected() override;
    // "N/A" while the memory is unknown (or reported as 0).
    std::string getMemoryUsageText() override;
    std::string getTypeCodeText() override;
    std::string getStatusText() override;
    void ping() override;
    std::shared_ptr<QpoiDevice> getQpoiDevice() override { return device_; }

private:
    std::shared_ptr<QpoiDevice> device_;
};

}  // namespace bw
