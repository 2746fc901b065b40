#include "comm/DeviceList.h"

#include <utility>

namespace bw {

DeviceList::DeviceList(std::shared_ptr<FirmwareConfig> firmware)
    : firmware_(firmware ? std::move(firmware) : std::make_shared<FirmwareConfig>()) {}

void DeviceList::addDevice(std::shared_ptr<SerialDevice> device) {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
}

void DeviceList::forEachDevice(const std::function<void(SerialDevice&)>& f) {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_) f(*device);
}

void DeviceList::update() {
    forEachDevice([](SerialDevice& device) { device.update(); });
}

}  // namespace bw
