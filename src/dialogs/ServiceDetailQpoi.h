#pragma once
// The service dialog's pane for a QPOI image prop on USB: its pixel count, firmware, used memory and
// firmware-update status, the memory bar, and "Ping". Made and owned by the service dialog (see
// ServiceDetailContent). Main thread only.

#include "dialogs/MemoryIndicator.h"
#include "dialogs/ServiceDetailContent.h"
#include "kit/ThreadCheck.h"

#include <memory>

namespace bw {

class ServiceDetailQpoi : public ServiceDetailContent {
public:
    static constexpr float FIRMWARE_STEP = 60;

    using ServiceDetailContent::ServiceDetailContent;

    void update() override;
    void draw() override;
    void rebuild() override;

    const std::shared_ptr<MemoryIndicator>& getMemoryIndicator() const { return BW_ON_MAIN_THREAD(memory); }

private:
    std::shared_ptr<MemoryIndicator> memory;
};

}  // namespace bw
