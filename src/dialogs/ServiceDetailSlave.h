#pragma once
// The service dialog's pane for a prop paired with a remote controller: its user string, firmware,
// temperature and battery, and "Unpair", "Erase Chip", "Ping" and, where the prop allows it, "Factory
// Config", all sent through the remote. Made and owned by the service dialog (see
// ServiceDetailContent). Main thread only.

#include "dialogs/ServiceDetailContent.h"
#include "kit/ThreadCheck.h"

#include <string>

namespace bw {

class ServiceDetailSlave : public ServiceDetailContent {
public:
    static constexpr float FIRMWARE_STEP = 90;

    using ServiceDetailContent::ServiceDetailContent;

    void update() override;
    void draw() override;
    void rebuild() override;

    const std::shared_ptr<Button>& getFactoryConfigButton() const { return BW_ON_MAIN_THREAD(factoryConfig); }
    // "Battery: " and the level in whole percent, cut (not rounded).
    static std::string batteryText(float level);

private:
    std::shared_ptr<Button> factoryConfig;
    std::string lastName;
};

}  // namespace bw
