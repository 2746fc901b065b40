#include "support/Kx2AnswerWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "support/Eventually.h"

namespace bw::test {

namespace {

// A pseudo-terminal holds at most this many unread bytes; the rest of a longer answer follows as the
// driver reads.
constexpr std::size_t TERMINAL_INPUT = 4095;

}  // namespace

Kx2AnswerWait::Watch::~Watch() {
    std::lock_guard lock(owner_->mutex_);
    owner_->props_.erase(path_);
}

Kx2AnswerWait::Watch Kx2AnswerWait::watch(const devsim::Kx2Sim& sim) {
    std::lock_guard lock(mutex_);
    props_[sim.portPath()] = Prop{&sim, {}};
    return Watch(*this, sim.portPath());
}

AbstractSerial::AnswerPause Kx2AnswerWait::pause() {
    return [this](AbstractSerial& port, const std::string& command, std::chrono::milliseconds pause) {
        await(port, command, pause);
    };
}

void Kx2AnswerWait::await(AbstractSerial& port, const std::string& command, std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex_);
    const auto prop = props_.find(port.getPortName());
    if (prop == props_.end()) {
        std::this_thread::sleep_for(pause);
        return;
    }
    const devsim::Kx2Sim& sim = *prop->second.sim;
    // The driver waits here, so the prop's last command is this one once it has been handled as often
    // as it was written.
    const int nth = ++prop->second.asked[command];
    std::size_t answerBytes = 0;
    bool answered = false;  // handled, and every byte of its answer has left for the port
    EXPECT_TRUE(sim.waitFor([&] {
        if (!port.isOpen() || sim.isUnplugged() || sim.streaming()) return true;
        const std::vector<std::string> handled = sim.commands();
        if (std::count(handled.begin(), handled.end(), command) < nth) return false;
        const devsim::DeviceSim::LastAnswer answer = sim.lastAnswer();
        answerBytes = answer.bytes;
        answered = answer.sent;
        // Bytes from before the command still wait to leave (the rest of a stream the driver gave up
        // on): the driver must read them before the answer can come, so it looks at once.
        const bool held = answer.due > std::chrono::steady_clock::now();
        return answer.sent || held || sim.bytesQueued() > answer.bytes;
    })) << command;
    if (!answered) return;
    EXPECT_TRUE(eventually([&] {
        return !port.isOpen() || port.available() >= std::min(answerBytes, TERMINAL_INPUT);
    })) << command;
}

}  // namespace bw::test
