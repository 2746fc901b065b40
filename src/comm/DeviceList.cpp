#include "comm/DeviceList.h"

#include <utility>

namespace bw {

void DeviceList::addDevice(std::shared_ptr<SerialDevice> device) {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
}

void DeviceList::forEachDevice(const std::function<void(SerialDevice&)>& f) {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_) f(*device);
}

}  // namespace bw
