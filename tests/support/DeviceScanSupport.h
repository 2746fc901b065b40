#pragma once
// Helpers of the tests that run the device scan against simulated devices.

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/DeviceList.h"
#include "kit/Serial.h"
#include "support/AnswerWait.h"

namespace bw::test {

// The scan's pauses, shortened so that a test sees new ports within milliseconds. The devices it finds
// look for each answer once the simulated device has given it whole (see AnswerWait).
inline DeviceList::Timing fastScanTiming() {
    DeviceList::Timing timing;
    timing.tick = std::chrono::milliseconds(5);
    timing.bootloaderWait = std::chrono::milliseconds(300);
    timing.answerPause = awaitSimulatedAnswer;
    return timing;
}

// The serial ports the program lists, as a test sets them: ports are plugged and unplugged while the
// device scan runs. Installs itself as the port provider for its lifetime. Any thread.
class FakePorts {
public:
    static constexpr const char* PROP_ID = "USB\\VID_7C2E&PID_1026\\0001";
    static constexpr const char* REMOTE_ID = "USB\\VID_04D8&PID_00DF\\0002";

    FakePorts() : lister_([this] { return list(); }) {}

    void plug(const std::string& path, const std::string& hardwareId) {
        std::lock_guard lock(mutex_);
        ports_.push_back({path, path, hardwareId});
    }
    void unplug(const std::string& path) {
        std::lock_guard lock(mutex_);
        std::erase_if(ports_, [&](const auto& port) { return port.name == path; });
    }

private:
    std::vector<kit::serial::PortInfo> list() {
        std::lock_guard lock(mutex_);
        return ports_;
    }

    std::mutex mutex_;
    std::vector<kit::serial::PortInfo> ports_;
    kit::serial::ScopedPortLister lister_;  // last: installed once the list exists
};

}  // namespace bw::test
