#include "support/SimLink.h"

#include <gtest/gtest.h>

#include <cctype>
#include <thread>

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

std::string SimLink::waitingBytes(const std::string& bytes, std::chrono::milliseconds pause) {
    write(bytes);
    std::this_thread::sleep_for(pause);
    return port_.read(port_.available());
}

std::string SimLink::answerTo(const std::string& bytes) {
    write(bytes);
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + WAIT_LIMIT;
    std::string answer;
    auto quietSince = Clock::now();
    while (Clock::now() < giveUp) {
        if (const std::size_t n = port_.available()) {
            answer += port_.read(n);
            quietSince = Clock::now();
        } else if (!answer.empty() && Clock::now() - quietSince >= std::chrono::milliseconds(50)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answer;
}

}  // namespace bw::test
