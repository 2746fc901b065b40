#include "comm/DeviceList.h"

#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/RemoteDevice.h"
#include "comm/UsbIds.h"

namespace bw {

DeviceList::DeviceList(std::shared_ptr<FirmwareConfig> firmware)
    : firmware_(firmware ? std::move(firmware) : std::make_shared<FirmwareConfig>()) {}

void DeviceList::addDevice(std::shared_ptr<SerialDevice> device) {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
}

bool DeviceList::isRemotePort(const kit::serial::PortInfo& port) {
    const auto has = [&](const std::string& vid, const std::string& pid) {
        return port.hardwareId.find("USB\\VID_" + vid + "&PID_" + pid) != std::string::npos;
    };
    return has(REMOTE_VID_1, REMOTE_PID_1) || has(REMOTE_VID_2, REMOTE_PID_2) || has(REMOTE_VID_3, REMOTE_PID_3);
}

std::shared_ptr<RemoteDevice> DeviceList::connectRemote(const kit::serial::PortInfo& port) {
    if (!isRemotePort(port)) return nullptr;
    auto serial = AbstractSerial::makePort(port.name);
    if (!serial) return nullptr;
    serial->clearBuffer();
    auto remote = std::make_shared<RemoteDevice>(serial, firmware_);
    addDevice(remote);
    return remote;
}

void DeviceList::forEachDevice(const std::function<void(SerialDevice&)>& f) {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_) f(*device);
}

void DeviceList::update() {
    forEachDevice([](SerialDevice& device) { device.update(); });
}

}  // namespace bw
