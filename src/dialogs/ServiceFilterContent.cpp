/*
 * Fills the filter column with new buttons on each build, stacked 30 apart: "All" at 0, "USB" at
 * 30, then one per remote from 60, so two remotes sit at 60 and 90. Every button shares the
 * column's rects, the device list and the dialog's refresh callback.
 */
#include "dialogs/ServiceFilterContent.h"

#include "comm/DeviceList.h"
#include "dialogs/ServiceFilterButton.h"
#include "kit/ThreadCheck.h"

#include <utility>

namespace bw {

ServiceFilterContent::ServiceFilterContent(kit::Rect* area, const kit::Rect* viewport,
                                           std::shared_ptr<DeviceList> devices, std::function<void()> refresh)
    : Content(area, viewport), devices(std::move(devices)), refresh(std::move(refresh)) {
    BW_ASSERT_MAIN_THREAD();
    backgroundColor = {0.159f, 0.159f, 0.159f, 1};
}

void ServiceFilterContent::build() {
    BW_ASSERT_MAIN_THREAD();
    // Old buttons are dropped so that removed remotes lose theirs.
    components.clear();
    components.push_back(
        std::make_shared<ServiceFilterButtonAll>(areaRect, viewportRect, kit::vec2{0, 0}, devices, refresh));
    components.push_back(
        std::make_shared<ServiceFilterButtonUsb>(areaRect, viewportRect, kit::vec2{0, 30}, devices, refresh));
    float y = 60;
    for (const auto& remote : devices->getRemoteDevices()) {
        components.push_back(std::make_shared<ServiceFilterButtonRemote>(
            areaRect, viewportRect, kit::vec2{0, y}, devices, refresh, remote));
        y += ServiceFilterButton::HEIGHT;
    }
    // The column is marked dirty so the new buttons are drawn.
    dirty = true;
}

}  // namespace bw
