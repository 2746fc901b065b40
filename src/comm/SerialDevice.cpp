/*
 * Holds the shared part of every serial device: its port, its kind, its firmware package and the
 * end-of-upload sequence used by prop kinds. The port can be swapped and read from several
 * threads, so every access goes through portMutex_.
 */
#include "comm/SerialDevice.h"

#include <utility>

#include "comm/AbstractSerial.h"
#include "comm/UploadOutcome.h"
#include "kit/PlantedPause.h"

namespace bw {

SerialDevice::SerialDevice(std::shared_ptr<AbstractSerial> port, int kind,
                           std::shared_ptr<FirmwareConfig> firmwareConfig)
    : port_(std::move(port)), kind_(kind), firmwareConfig_(std::move(firmwareConfig)) {}

SerialDevice::~SerialDevice() = default;

std::shared_ptr<AbstractSerial> SerialDevice::getPort() const {
    // Returns a copy of the shared pointer under the lock, so the caller keeps the port alive even
    // if setPort replaces it at the same moment.
    std::lock_guard lock(portMutex_);
    return port_;
}

std::string SerialDevice::getPortName() const {
    auto port = getPort();
    return port ? port->getPortName() : std::string();
}

void SerialDevice::setPort(std::shared_ptr<AbstractSerial> port) {
    std::lock_guard lock(portMutex_);
    port_ = std::move(port);
}

void SerialDevice::endUpload(AbstractSerial& port, std::atomic<bool>& uploading, UploadOutcome& outcome,
                             const std::string& failure) {
    port.busy = false;
    kit::plantedPause();
    uploading = false;
    changed = true;
    kit::plantedPause();
    if (failure.empty()) {
        outcome.confirm();
    } else {
        outcome.fail(failure);
    }
}

}  // namespace bw
