#pragma once
// The service dialog's pane for a KX2 prop on USB: its user string and firmware, and "Ping", "Erase
// Chip" and, where the prop allows it, "Factory Config". Made and owned by the service dialog (see
// ServiceDetailContent). Main thread only.

#include "dialogs/ServiceDetailContent.h"
#include "kit/ThreadCheck.h"

namespace bw {

class ServiceDetailKx2 : public ServiceDetailContent {
public:
    static constexpr float FIRMWARE_STEP = 60;

    using ServiceDetailContent::ServiceDetailContent;

    void update() override;
    void draw() override;
    void rebuild() override;

    const std::shared_ptr<Button>& getFactoryConfigButton() const { return BW_ON_MAIN_THREAD(factoryConfig); }

private:
    std::shared_ptr<Button> factoryConfig;
    // The buffer size of the prop's configuration as last seen; a change redraws the pane.
    int lastBufferSize = 136;
};

}  // namespace bw
