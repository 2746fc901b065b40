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
#include "support/Eventually.h"

namespace bw::test {

// The scan's pauses, shortened so that a test sees new ports within milliseconds. A QPOI prop reads its
// short answers once they have begun to arrive rather than after its pause, which a simulator on a
// loaded machine may miss; the simulators write each answer whole. A prop that has left the bus ends
// the wait at once, one silent to a request after SILENT_ANSWER.
inline constexpr std::chrono::milliseconds SILENT_ANSWER{2000};
inline DeviceList::Timing fastScanTiming() {
    DeviceList::Timing timing;
    timing.tick = std::chrono::milliseconds(5);
    timing.bootloaderWait = std::chrono::milliseconds(300);
    timing.qpoiAnswerPause = [](AbstractSerial& port, const std::string&, std::chrono::milliseconds) {
        eventually([&] { return port.available() > 0 || !port.isOpen(); }, SILENT_ANSWER);
    };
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
