/*
 * Implements the test side of a simulated serial link. The constructor sets one wait for both
 * reads and lines. ask writes a command and gathers answer lines until a closing one, and
 * settledAnswer reads exactly the bytes a simulated device sent in reply.
 */
#include "support/SimLink.h"

#include <gtest/gtest.h>

#include <cctype>

namespace bw::test {

SimLink::SimLink(const std::string& path, std::chrono::milliseconds lineWait) : port_(path) {
    kit::serial::Timeouts timeouts;
    timeouts.read = lineWait;
    timeouts.line = lineWait;
    port_.setTimeouts(timeouts);
}

SimLink::Lines SimLink::ask(const std::string& command) {
    write(command + "\n");
    Lines lines;
    for (;;) {
        std::string l = line();
        // A line without a trailing "\r\n" means the wait ran out mid-answer, so the lines so far
        // are reported and returned.
        if (l.size() < 2 || l.substr(l.size() - 2) != "\r\n") {
            ADD_FAILURE() << "answer to \"" << command
                          << "\" ended early after: " << ::testing::PrintToString(lines);
            return lines;
        }
        l.resize(l.size() - 2);
        lines.push_back(l);
        const bool propEnd =
            l == "OK" || (l.size() >= 2 && l[0] == 'E' && std::isdigit(static_cast<unsigned char>(l[1])));
        if (propEnd || l.rfind("CMD>", 0) == 0 || l.rfind("CFG>", 0) == 0) return lines;
    }
}

std::string SimLink::settledAnswer(const devsim::DeviceSim& device, const std::string& bytes) {
    // Both counts are taken before writing, so a reply sent during the write still falls inside
    // the difference read at the end.
    const std::size_t taken = device.received().size() + bytes.size();
    const std::size_t sent = device.bytesSent();
    write(bytes);
    EXPECT_TRUE(device.waitFor([&] {
        return device.received().size() >= taken && device.bytesQueued() == 0;
    })) << "the device did not take "
        << ::testing::PrintToString(bytes);
    return port_.read(device.bytesSent() - sent);
}

}  // namespace bw::test
