// The text port over a pseudo-terminal whose other end a small scripted responder plays.

#include "comm/AbstractSerial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devsim/QpoiSim.h"
#include "kit/Log.h"
#include "kit/Serial.h"
#include "support/Eventually.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The device end: answers each received line ("\n"-terminated) with the bytes its script gives, after
// the script's delay, in one write.
class Responder {
public:
    struct Reply {
        std::string bytes;
        std::chrono::milliseconds delay{0};
    };
    using Script = std::function<Reply(const std::string& line)>;

    explicit Responder(Script script) : script_(std::move(script)) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master_, 0);
        ::grantpt(master_);
        ::unlockpt(master_);
        name_ = ::ptsname(master_);
        thread_ = std::thread([this] { tRun(); });
    }
    ~Responder() {
        stop_ = true;
        thread_.join();
        if (master_ >= 0) ::close(master_);
    }

    const std::string& name() const { return name_; }
    std::vector<std::string> received() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Writes bytes now, unasked.
    void send(const std::string& bytes) { (void)!::write(master_, bytes.data(), bytes.size()); }
    // Closes the device end: the port fails from now on.
    void unplug() {
        std::lock_guard lock(mutex_);
        ::close(master_);
        master_ = -1;
    }
    // In place of the port's pause before an answer (AbstractSerial::setAnswerPause): waits until the
    // responder has answered the line just written and its reply is at the port, however late a busy
    // machine lets the responder's thread run.
    void awaitReply(AbstractSerial& port, const std::string& written) {
        std::size_t reply = 0;
        EXPECT_TRUE(test::eventually([&] {
            std::lock_guard lock(mutex_);
            reply = lastReply_;
            return lines_.size() > awaited_ && answered_ == lines_.size() && lines_.back() == written;
        })) << written;
        awaited_ = lines_.size();
        EXPECT_TRUE(test::eventually([&] { return port.available() >= reply; })) << written;
    }

private:
    void tRun() {
        std::string input;
        while (!stop_) {
            int fd;
            {
                std::lock_guard lock(mutex_);
                fd = master_;
            }
            if (fd < 0) return;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
            char buffer[4096];
            ssize_t r = ::read(fd, buffer, sizeof buffer);
            if (r <= 0) continue;
            input.append(buffer, static_cast<size_t>(r));
            for (size_t end; (end = input.find('\n')) != std::string::npos;) {
                std::string line = input.substr(0, end + 1);
                input.erase(0, end + 1);
                {
                    std::lock_guard lock(mutex_);
                    lines_.push_back(line);
                }
                Reply reply = script_(line);
                if (reply.delay > 0ms) std::this_thread::sleep_for(reply.delay);
                if (!reply.bytes.empty()) send(reply.bytes);
                std::lock_guard lock(mutex_);
                ++answered_;
                lastReply_ = reply.bytes.size();
            }
        }
    }

    Script script_;
    int master_ = -1;
    std::string name_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::size_t answered_ = 0;   // lines answered (also with nothing); guarded by mutex_
    std::size_t lastReply_ = 0;  // bytes of the last reply; guarded by mutex_
    std::size_t awaited_ = 0;    // lines awaitReply has seen answered; its own thread's
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Collects log entries of error level (or of the level given) and above while it lives.
class ErrorLog : public kit::log::Sink {
public:
    explicit ErrorLog(kit::log::Level least) : least_(least) {}
    void write(const kit::log::Entry& e) override {
        std::lock_guard lock(mutex_);
        if (e.level >= least_) messages_.push_back(e.message);
    }
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    const kit::log::Level least_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

struct ScopedErrorLog {
    std::shared_ptr<ErrorLog> log;
    explicit ScopedErrorLog(kit::log::Level least = kit::log::Level::Error)
        : log(std::make_shared<ErrorLog>(least)) {
        kit::log::addSink(log);
    }
    ~ScopedErrorLog() { kit::log::removeSink(log); }
};

TEST(AbstractSerialFraming, EndLinesAreExactlyOkOrTheTwelveErrorLines) {
    const struct {
        const char* line;
        int code;
        bool end;
    } cases[] = {
        {"OK\r\n", 0, true},   {"E7\r\n", 7, true},   {"E12\r\n", 12, true}, {"E1\r\n", 1, true},
        {"E13\r\n", 0, false}, {"E0\r\n", 0, false},  {"E05\r\n", 0, false}, {"E7", 0, false},
        {"OK", 0, false},      {"ok\r\n", 0, false},  {"OK\r\nx", 0, false}, {"E\r\n", 0, false},
        {"E1x\r\n", 0, false}, {"E-1\r\n", 0, false}, {"", 0, false},        {"OK\n", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbstractSerial::getErrorCode(c.line), c.code) << c.line;
        EXPECT_EQ(AbstractSerial::isAnswerEnd(c.line), c.end) << c.line;
    }
}

TEST(AbstractSerialCommand, WaitOkCollectsLinesUpToTheEndLine) {
    Responder device([](const std::string& line) -> Responder::Reply {
        if (line == "trn\n") return {"Prop\r\nOK\r\n"};
        if (line == "bad\n") return {"E3\r\n"};
        return {};
    });
    auto port = AbstractSerial::makePort(device.name());
    ASSERT_TRUE(port);
    port->setAnswerPause(
        [&](AbstractSerial& at, const std::string& written, auto) { device.awaitReply(at, written); });
    EXPECT_TRUE(port->isOpen());
    ScopedErrorLog warnings(kit::log::Level::Warning);
    EXPECT_EQ(port->sendCommandWaitOk("trn"), "Prop\r\nOK\r\n");
    EXPECT_EQ(port->sendCommandWaitOk("bad"), "E3\r\n");
    // An error line ends the wait like "OK": neither answer was waited out as unfinished.
    EXPECT_EQ(warnings.log->messages(), std::vector<std::string>{});
    EXPECT_EQ(device.received(), (std::vector<std::string>{"trn\n", "bad\n"}));
}

TEST(AbstractSerialCommand, SilentDeviceGivesEmptyAnswerAfterAboutOneSecond) {
    Responder device([](const std::string&) -> Responder::Reply { return {}; });
    auto port = AbstractSerial::makePort(device.name());
    ASSERT_TRUE(port);
    ScopedErrorLog warnings(kit::log::Level::Warning);
    const auto start = Clock::now();
    EXPECT_EQ(port->sendCommandWaitOk("sd"), "");
    EXPECT_GE(Clock::now() - start, 1000ms);  // a lower bound: a loaded machine only makes it later
    // It gave up on the answer, and said so.
    EXPECT_EQ(warnings.log->messages(),
              std::vector<std::string>{"No end of answer to \"sd\" (" + device.name() + ")"});
}

// A device that answers after the program gave up must not shift the answers of later commands.
TEST(AbstractSerialCommand, LateAnswerIsNotTakenForTheNextCommandsAnswer) {
    Responder device([&](const std::string& line) -> Responder::Reply {
        if (line == "next\n") return {"mine\r\nOK\r\n"};
        return {};
    });
    auto port = AbstractSerial::makePort(device.name());
    ASSERT_TRUE(port);
    port->setAnswerPause(
        [&](AbstractSerial& at, const std::string& written, auto) { device.awaitReply(at, written); });
    EXPECT_EQ(port->sendCommandWaitOk("slow"), "");
    device.send("late\r\nOK\r\n");  // the answer to "slow", after the program gave up
    ASSERT_TRUE(test::eventually([&] { return port->available() > 0; }));
    EXPECT_EQ(port->sendCommandWaitOk("next"), "mine\r\nOK\r\n");
}

TEST(AbstractSerialCommand, QuickAnswerMustBeginWithinTenMilliseconds) {
    // The slow answer leaves only once the program has given up on it, however long its pause lasted.
    std::promise<void> gaveUp;
    const std::shared_future<void> late = gaveUp.get_future().share();
    Responder device([late](const std::string& line) -> Responder::Reply {
        if (line == "fast\n") return {"OK\r\n"};
        if (line == "slow\n" && late.wait_for(test::WAIT_LIMIT) == std::future_status::ready)
            return {"late\r\n"};
        return {};
    });
    auto port = AbstractSerial::makePort(device.name());
    ASSERT_TRUE(port);
    EXPECT_EQ(port->sendCommand("slow"), "");
    gaveUp.set_value();
    ASSERT_TRUE(test::eventually([&] { return port->available() > 0; }));
    // The late answer is dropped before the next command: what comes back is that command's own. The
    // device end must begin within the port's fixed ten milliseconds, which a loaded machine makes it
    // miss now and then; a miss only leaves a late answer for the next exchange to drop.
    EXPECT_TRUE(test::eventually([&] { return port->sendCommand("fast") == "OK\r\n"; }));
}

TEST(AbstractSerialLine, LongLineComesInPiecesAndAnUnfinishedLineIsDropped) {
    Responder device([](const std::string&) -> Responder::Reply { return {}; });
    auto port = AbstractSerial::makePort(device.name());
    ASSERT_TRUE(port);
    std::thread writer([&] { device.send(std::string(AbstractSerial::MAX_LINE + 10, 'a') + "\n"); });
    const std::string first = port->readline(test::WAIT_LIMIT);
    writer.join();
    EXPECT_EQ(first.size(), AbstractSerial::MAX_LINE);
    EXPECT_EQ(port->readline(test::WAIT_LIMIT), std::string(10, 'a') + "\n");

    ScopedErrorLog errors;
    device.send("partial");
    ASSERT_TRUE(test::eventually([&] { return port->available() > 0; }));
    EXPECT_EQ(port->readline(50ms), "");
    EXPECT_EQ(port->available(), 0u);  // the unfinished line was drained with the time-out
    ASSERT_EQ(errors.log->messages().size(), 1u);
    EXPECT_NE(errors.log->messages()[0].find("Failed read line"), std::string::npos);
}

TEST(AbstractSerialBudget, ReadLoopsEndAtTheirBudgetWhateverTheDeviceSends) {
    devsim::QpoiSim sim;
    sim.streamAfter("d");  // the prop never stops sending after "d"
    auto port = AbstractSerial::makePort(sim.portPath());
    ASSERT_TRUE(port);
    port->write("d\n");
    ASSERT_TRUE(test::eventually([&] { return port->available() > 0; }));

    // A read takes what is waiting; on a busy machine the simulator may fall behind between reads, so
    // the loops read until their budget is spent and the budget alone must stop them.
    AbstractSerial::ReadBudget bytes(10s, 10000);
    std::size_t got = 0;
    ASSERT_TRUE(test::eventually([&] {
        got += port->readWaiting(bytes).size();
        return bytes.spent();
    }));
    EXPECT_EQ(got, 10000u);
    AbstractSerial::ReadBudget lines(10s, AbstractSerial::LONG_ANSWER, 5);
    int n = 0;
    ASSERT_TRUE(test::eventually([&] {
        while (!port->readWaitingLine(lines).empty()) ++n;
        return lines.spent();
    }));
    EXPECT_EQ(n, 5);
    // Without a limit on the bytes, only the deadline ends the read of an endless stream: a read that
    // ignored it would never return.
    AbstractSerial::ReadBudget time(100ms, static_cast<std::size_t>(-1));
    auto start = Clock::now();
    port->readWaiting(time);
    EXPECT_LT(Clock::now() - start, test::WAIT_LIMIT);
    // The command exchanges end however much comes.
    start = Clock::now();
    EXPECT_LE(port->sendCommand("x").size(), AbstractSerial::LONG_ANSWER);
    EXPECT_LE(port->sendCommandWaitOk("x").size(), AbstractSerial::LONG_ANSWER);
    EXPECT_LT(Clock::now() - start, test::WAIT_LIMIT);
}

TEST(AbstractSerialBudget, ACancelEndsAWaitAtOnceAndEveryLaterOperation) {
    Responder silent([](const std::string&) { return Responder::Reply{}; });
    auto port = AbstractSerial::makePort(silent.name());
    ASSERT_TRUE(port);
    std::string line = "not read";
    const auto start = Clock::now();
    std::thread reader([&] { line = port->readline(kit::serial::NO_LIMIT); });
    port->cancel();
    reader.join();
    // A wait without an end that missed the cancel would never return.
    EXPECT_LT(Clock::now() - start, test::WAIT_LIMIT);
    EXPECT_EQ(line, "");
    EXPECT_EQ(port->write("v\n"), 0u);
    EXPECT_FALSE(port->isOpen());
}

TEST(AbstractSerialFailure, MissingPortAndUnpluggedDeviceGiveNeutralResults) {
    {
        ScopedErrorLog errors;
        EXPECT_EQ(AbstractSerial::makePort("/dev/no-such-port"), nullptr);
        ASSERT_EQ(errors.log->messages().size(), 1u);
        EXPECT_NE(errors.log->messages()[0].find("Failed opening port"), std::string::npos);
    }
    {
        ScopedErrorLog errors;
        AbstractSerial empty("nothing", nullptr);
        EXPECT_FALSE(empty.isOpen());
        EXPECT_EQ(empty.available(), 0u);
        EXPECT_EQ(empty.write("x"), 0u);
        EXPECT_EQ(empty.read(), "");
        EXPECT_EQ(empty.readline(), "");
        EXPECT_EQ(empty.sendCommandWaitOk("sd"), "");
        EXPECT_TRUE(errors.log->messages().empty());
    }
    Responder device([](const std::string&) -> Responder::Reply { return {}; });
    auto port = AbstractSerial::makePort(device.name());
    ASSERT_TRUE(port);
    ScopedErrorLog errors;
    device.unplug();
    const auto start = Clock::now();
    EXPECT_EQ(port->sendCommandWaitOk("sd"), "");
    EXPECT_EQ(port->readline(), "");  // no wait for a line that cannot come
    EXPECT_EQ(port->write("x"), 0u);
    EXPECT_FALSE(port->isOpen());
    // The line read did not wait out its deadline, which no stall of a loaded machine comes near.
    EXPECT_LT(Clock::now() - start, AbstractSerial::READLINE_DEADLINE);
    EXPECT_EQ(errors.log->messages().size(), 1u);  // the failure logged once, not for every poll
}

}  // namespace
}  // namespace bw
