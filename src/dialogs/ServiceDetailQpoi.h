#pragma once
// The service dialog's pane for a QPOI image prop on USB: its pixel count, firmware, used memory and
// firmware-update status, the memory bar, and "Ping". Made and owned by the service dialog (see
// ServiceDetailContent). Main thread only.

#include "dialogs/ServiceDetailContent.h"

namespace bw {

class ServiceDetailQpoi : public ServiceDetailContent {
public:
    static constexpr float FIRMWARE_STEP = 60;

    using ServiceDetailContent::ServiceDetailContent;

    void update() override;
    void draw() override;
    void rebuild() override;
};

}  // namespace bw
