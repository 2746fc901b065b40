#pragma once
// The handle of an entry a remote controller found while pairing: only its label (see DeviceHandle).
// Main thread.

#include <string>
#include <utility>

#include "comm/DeviceHandle.h"
#include "kit/ThreadCheck.h"

namespace bw {

class PairingHandle : public DeviceHandle {
public:
    explicit PairingHandle(std::string label) : label_(std::move(label)) {}

    std::string getName() override { return BW_ON_MAIN_THREAD(label_); }
    std::string getFirmware() override { return BW_ON_MAIN_THREAD("NONE"); }
    std::string getResolutionText() override { return BW_ON_MAIN_THREAD("NONE"); }
    DeviceType getDeviceType() override { return BW_ON_MAIN_THREAD(DeviceType()); }

private:
    std::string label_;
};

}  // namespace bw
