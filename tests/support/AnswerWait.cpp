#include "support/AnswerWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "devsim/DeviceSim.h"
#include "support/Eventually.h"

namespace bw::test {

namespace {

// A pseudo-terminal holds at most this many unread bytes; the rest of a longer answer follows as the
// driver reads.
constexpr std::size_t TERMINAL_INPUT = 4095;

// What a failure message shows of the bytes written (a show or a block may be long and binary).
std::string shown(const std::string& written) {
    std::string text;
    for (const char c : written.substr(0, 40)) text += c >= 0x20 && c < 0x7f ? c : '.';
    return written.size() > 40 ? text + "... (" + std::to_string(written.size()) + " bytes)" : text;
}

}  // namespace

void awaitSimulatedAnswer(AbstractSerial& port, const std::string& written, std::chrono::milliseconds pause) {
    const std::string path = port.getPortName();
    devsim::DeviceSim::Visit visit(path);
    const devsim::DeviceSim* device = visit.device();
    if (!device) {
        std::this_thread::sleep_for(pause);
        return;
    }
    const devsim::DeviceSim& sim = *device;
    EXPECT_TRUE(sim.waitFor([&] {
        if (visit.leaving() || !port.isOpen() || sim.isUnplugged() || sim.portPath() != path) return true;
        // The driver waits here, so the device has handled its bytes once they are the last it received.
        // Nothing written stands for the port's opening.
        const bool handled =
            written.empty() ? sim.openingAnswered() : sim.receivedLast(written, visit.seen());
        if (!handled) return sim.stoppedReading();
        if (sim.streaming()) return true;
        const devsim::DeviceSim::LastAnswer answer = sim.lastAnswer();
        // Bytes from before still wait to leave (the rest of a stream the driver gave up on, an answer
        // held back past every wait): the driver must read them, or give up, before this answer comes.
        if (sim.bytesQueued() > answer.bytes) return true;
        if (!answer.sent && answer.due - std::chrono::steady_clock::now() > WAIT_LIMIT) return true;
        return port.available() >= std::min(answer.bytes, TERMINAL_INPUT);
    })) << shown(written);
    if (!visit.leaving()) visit.seen() = sim.receivedSize();
}

std::shared_ptr<AbstractSerial> openWaitingForAnswers(const std::string& path) {
    auto port = AbstractSerial::makePort(path);
    if (port) port->setAnswerPause(awaitSimulatedAnswer);
    return port;
}

}  // namespace bw::test
