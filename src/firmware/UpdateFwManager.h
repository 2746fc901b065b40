#pragma once
// The firmware update wizard's state: which kind of device is being updated, the step it is at, and
// whether the firmware comes from a file the user picked. Advanced once per frame on the main thread.
//
// Stand-in until firmware update lands: no wizard can be started yet.

#include <cstdint>
#include <memory>

namespace bw {

class DeviceList;

class UpdateFwManager {
public:
    // Keeps the device list; no wizard (kind -1), state 0.
    explicit UpdateFwManager(std::shared_ptr<DeviceList> deviceList);
    virtual ~UpdateFwManager() = default;
    UpdateFwManager(const UpdateFwManager&) = delete;
    UpdateFwManager& operator=(const UpdateFwManager&) = delete;

    // Once per frame: follows the presence of the device being updated.
    virtual void update() {}

    int32_t getWizardKind() const { return wizardKind_; }
    int32_t getState() const { return state_; }
    // Set by the wizard's "Select firmware from file:" check box.
    bool fromFile = false;

private:
    std::shared_ptr<DeviceList> deviceList_;
    int32_t wizardKind_ = -1;
    int32_t state_ = 0;
};

}  // namespace bw
