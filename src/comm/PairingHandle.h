#pragma once
// The handle of an entry a remote controller found while pairing: only its label (see DeviceHandle).
// Main thread.

#include <string>
#include <utility>

#include "comm/DeviceHandle.h"

namespace bw {

class PairingHandle : public DeviceHandle {
public:
    explicit PairingHandle(std::string label) : label_(std::move(label)) {}

    std::string getName() override { return label_; }
    std::string getFirmware() override { return "NONE"; }
    std::string getResolutionText() override { return "NONE"; }
    DeviceType getDeviceType() override { return DeviceType(); }

private:
    std::string label_;
};

}  // namespace bw
