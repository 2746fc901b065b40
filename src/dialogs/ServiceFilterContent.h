#pragma once
// The narrow filter column of the service dialog: "All", "USB" and one button per connected remote
// controller (see ServiceFilterButton). Rebuilt by the dialog whenever it rebuilds its list.
//
// Owned by ServiceDialog. Main thread only.

#include "ui/Content.h"

#include <functional>
#include <memory>

namespace bw {

class DeviceList;

class ServiceFilterContent : public Content {
public:
    ServiceFilterContent(kit::Rect* area, const kit::Rect* viewport, std::shared_ptr<DeviceList> devices,
                         std::function<void()> refresh);

    // One button for all devices, one for USB, then one per remote controller in list order.
    void build();

private:
    std::shared_ptr<DeviceList> devices;
    std::function<void()> refresh;
};

}  // namespace bw
