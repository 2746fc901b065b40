/*
 * Wraps one kit::serial::Port so that no port error escapes: each operation first checks usable()
 * (a port exists, it has not failed and it has not been cancelled), then catches any exception and
 * passes it to fail(), which marks the port failed for good. Every read is bounded. readLineUpTo
 * waits in slices of at most CANCEL_SLICE, and the "while bytes wait" loops take a ReadBudget. The
 * command exchanges build on these: drop stale bytes, write, pause through pauseForAnswer or the
 * clock, then read within a budget, and drain again when the answer did not end.
 */
#include "comm/AbstractSerial.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "comm/CommUtils.h"
#include "kit/Log.h"
#include "kit/Serial.h"

namespace bw {

namespace {

// Pauses of the command exchanges, in whole milliseconds for utils::sleep.
unsigned ms(std::chrono::milliseconds d) {
    return static_cast<unsigned>(d.count());
}

}  // namespace

// utils::sleep takes milliseconds (see ms), so a failed open pauses 10 ms before it returns the
// empty pointer.
std::shared_ptr<AbstractSerial> AbstractSerial::makePort(const std::string& name) {
    KIT_LOG_INFO("Opening port" << name);
    try {
        auto port = std::make_shared<kit::serial::Port>(name, BAUD_RATE);
        KIT_LOG_INFO(name << " is open, baud rate:" << port->baudRate());
        return std::make_shared<AbstractSerial>(name, std::move(port));
    } catch (const std::exception& e) {
        KIT_LOG_ERROR("Failed opening port " << name << ": " << e.what());
        utils::sleep(10);
        return nullptr;
    }
}

// A null port skips the timeouts, and usable() then stays false, so every later call returns its
// neutral result.
AbstractSerial::AbstractSerial(std::string name, std::shared_ptr<kit::serial::Port> port)
    : name_(std::move(name)), port_(std::move(port)) {
    if (!port_) return;
    kit::serial::Timeouts timeouts;
    // The line time-out set here is only a start value: readLineUpTo overwrites it before each
    // readLine.
    timeouts.read = std::chrono::milliseconds(0);  // read(): what is there now
    timeouts.line = READLINE_DEADLINE;             // set per call by readline
    timeouts.write = WRITE_DEADLINE;
    port_->setTimeouts(timeouts);
}

AbstractSerial::~AbstractSerial() {
    if (!port_) return;
    // A destructor must not throw, so close errors are swallowed.
    try {
        port_->close();
    } catch (...) {
        // Closing a port that already failed has nothing left to do.
    }
}

void AbstractSerial::fail(const char* what, const std::exception& e) {
    // exchange returns the old mark, so only the first failure logs, even when two threads fail at
    // once.
    if (!failed_.exchange(true)) KIT_LOG_ERROR(what << " (" << name_ << "): " << e.what());
}

bool AbstractSerial::isOpen() {
    if (!port_) return false;
    // A cancelled port reports closed even while the system still holds it open.
    if (failed_ || cancelled_) return false;
    try {
        return port_->isOpen();
    } catch (const std::exception& e) {
        fail("Port is not open", e);
        return false;
    }
}

std::size_t AbstractSerial::available() {
    if (!usable()) return 0;
    try {
        return port_->available();
    } catch (const std::exception& e) {
        fail("Port is not available", e);
        return 0;
    }
}

std::size_t AbstractSerial::write(std::string_view text) {
    return write(text, {});
}

std::size_t AbstractSerial::write(std::string_view text, const std::function<bool()>& giveUp) {
    if (!usable()) return 0;
    try {
        return port_->write(text, giveUp);
    } catch (const std::exception& e) {
        fail("Failed write data", e);
        return 0;
    }
}

std::size_t AbstractSerial::queued() {
    if (!usable()) return 0;
    try {
        return port_->queued();
    } catch (const std::exception& e) {
        fail("Failed to count queued data", e);
        return 0;
    }
}

std::string AbstractSerial::read() {
    if (!usable()) return {};
    try {
        // With the zero read time-out from the constructor, this returns at once with one byte or
        // nothing.
        return port_->read(1);
    } catch (const std::exception& e) {
        fail("Failed read data", e);
        return {};
    }
}

std::string AbstractSerial::readline(std::chrono::milliseconds deadline) {
    return readLineUpTo(deadline, MAX_LINE);
}

std::string AbstractSerial::readLineUpTo(std::chrono::milliseconds deadline, std::size_t max) {
    if (!usable()) return {};
    std::string line;
    // The wait goes in slices, so that a cancel ends it soon, whatever the deadline.
    const bool endless = deadline == kit::serial::NO_LIMIT;
    // The end is fixed once. For example, with a 120 ms deadline and 50 ms slices, the rounds wait
    // 50, 50 and 20 ms.
    const auto end = std::chrono::steady_clock::now() + std::min(deadline, kit::serial::LONGEST_WAIT);
    const auto complete = [&line, max] {
        return line.size() >= max || (!line.empty() && line.back() == '\n');
    };
    try {
        kit::serial::Timeouts timeouts = port_->timeouts();
        while (!complete() && !cancelled_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            // After the deadline, a started line is given up without another read. An empty one
            // still gets one read with a zero time-out, and then the check after the read ends the
            // loop.
            if (!endless && left <= std::chrono::milliseconds(0) && !line.empty()) break;
            timeouts.line = std::clamp(left, std::chrono::milliseconds(0), CANCEL_SLICE);
            if (endless) timeouts.line = CANCEL_SLICE;
            port_->setTimeouts(timeouts);
            // Asks for at most the bytes still missing, so the line never grows past max.
            line += port_->readLine(max - line.size(), '\n');
            if (!endless && left <= std::chrono::milliseconds(0)) break;
        }
    } catch (const std::exception& e) {
        fail("Failed read line", e);
        return {};
    }
    // A cancel discards even a complete line.
    if (cancelled_) return {};
    // A line counts as complete at max bytes even without "\n", so a longer line comes back in
    // pieces.
    if (complete()) return line;
    // The wait ran out before the line was complete: a later rest of it must not start the next answer.
    const std::size_t dropped = clearBuffer();
    KIT_LOG_ERROR("Failed read line (" << name_ << "): no line within " << deadline.count() << " ms, "
                                       << line.size() + dropped << " bytes dropped");
    return {};
}

std::size_t AbstractSerial::clearBuffer() {
    std::size_t dropped = 0;
    // What arrives while draining goes too, but a device that never stops sending cannot keep the
    // caller here: a bounded number of rounds.
    for (int round = 0; round < 64; ++round) {
        const std::size_t n = available();
        if (n == 0) break;
        try {
            dropped += port_->read(n).size();
        } catch (const std::exception& e) {
            fail("Failed read data", e);
            break;
        }
    }
    return dropped;
}

AbstractSerial::ReadBudget::ReadBudget(std::chrono::milliseconds time, std::size_t maxBytes,
                                       std::size_t maxLines)
    : deadline(std::chrono::steady_clock::now() + time), bytes(maxBytes), lines(maxLines) {}

bool AbstractSerial::ReadBudget::spent() const {
    return bytes == 0 || lines == 0 || std::chrono::steady_clock::now() >= deadline;
}

std::chrono::milliseconds AbstractSerial::ReadBudget::left() const {
    const auto rest =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped to zero, so callers never see a negative wait.
    return std::max(rest, std::chrono::milliseconds(0));
}

void AbstractSerial::noteCut(ReadBudget& budget) {
    if (budget.cut) return;
    budget.cut = true;
    // The reason is picked in this order: the byte budget, then the line budget, and otherwise the
    // deadline.
    KIT_LOG_WARNING("Stopped reading " << name_ << ": the device sent more than its answer may hold"
                                       << (budget.bytes == 0   ? " (byte budget used up)"
                                           : budget.lines == 0 ? " (line budget used up)"
                                                               : " (deadline passed)"));
}

std::string AbstractSerial::readWaiting(ReadBudget& budget) {
    std::string bytes;
    while (usable()) {
        const std::size_t waiting = available();
        if (waiting == 0) break;
        // The budget is checked only while bytes are waiting, so a budget that runs out on a
        // silent device is not logged as a cut.
        if (budget.spent()) {
            noteCut(budget);
            break;
        }
        try {
            // Reading at most the remaining budget keeps budget.bytes from wrapping below zero.
            const std::string piece = port_->read(std::min(waiting, budget.bytes));
            // An empty read despite waiting bytes would spin, so it ends the loop.
            if (piece.empty()) break;
            budget.bytes -= piece.size();
            bytes += piece;
        } catch (const std::exception& e) {
            fail("Failed read data", e);
            break;
        }
    }
    return bytes;
}

std::string AbstractSerial::readWaitingLine(ReadBudget& budget) {
    if (available() == 0) return {};
    if (budget.spent()) {
        noteCut(budget);
        return {};
    }
    std::string line =
        readLineUpTo(std::max(budget.left(), std::chrono::milliseconds(1)), std::min(budget.bytes, MAX_LINE));
    // A timed-out line returns "" and does not use up a line.
    budget.bytes -= std::min(budget.bytes, line.size());
    if (!line.empty()) --budget.lines;
    return line;
}

std::string AbstractSerial::sendCommand(const std::string& command) {
    if (std::size_t stale = clearBuffer()) {
        KIT_LOG_WARNING("Dropped " << stale << " bytes nobody asked for before: " << command);
    }
    write(command + "\n");
    utils::sleep(ms(QUICK_ANSWER_PAUSE));
    // The budget allows 10 ms × 100 = 1000 ms and LONG_ANSWER bytes. readWaiting stops as soon as
    // nothing waits, so the answer is what arrived within the pause, plus whatever keeps arriving
    // while it is read.
    ReadBudget budget(COMMAND_PAUSE * COMMAND_POLLS, LONG_ANSWER);
    return readWaiting(budget);
}

std::string AbstractSerial::sendCommandWaitOk(const std::string& command) {
    if (std::size_t stale = clearBuffer()) {
        KIT_LOG_WARNING("Dropped " << stale << " bytes nobody asked for before: " << command);
    }
    std::string answer;
    const std::string line = command + "\n";
    // A write that put nothing out leaves nothing to wait for.
    if (write(line) == 0) return answer;
    pauseForAnswer(line, COMMAND_PAUSE);
    // The window is measured on the clock, not by counting polls, whose pauses stretch on a busy
    // machine: an answer later than the window must never be taken for this command's.
    ReadBudget budget(COMMAND_PAUSE * COMMAND_POLLS, LONG_ANSWER);
    bool ended = false;
    while (!ended && usable() && !budget.spent()) {
        // After an end line the inner loop still drains the lines already waiting, which the
        // answer keeps.
        for (;;) {
            // The device writes each answer whole, so a waiting line is complete or nearly so.
            std::string line = readWaitingLine(budget);
            if (line.empty()) break;
            if (isAnswerEnd(line)) ended = true;
            answer += line;
        }
        if (ended || budget.spent()) break;
        utils::sleep(ms(COMMAND_PAUSE));
    }
    if (!ended) {
        // Whatever arrives late is dropped here so that the next command does not read it.
        const std::size_t late = clearBuffer();
        KIT_LOG_WARNING("No end of answer to \"" << command << "\" (" << name_ << ")"
                                                 << (late ? ", dropped a partial answer" : ""));
    }
    return answer;
}

void AbstractSerial::pauseForAnswer(const std::string& written, std::chrono::milliseconds pause) {
    if (answerPause_)
        answerPause_(*this, written, pause);
    else if (pause.count() > 0)
        utils::sleep(ms(pause));
}

bool AbstractSerial::isAnswerEnd(std::string_view line) {
    return line == "OK\r\n" || getErrorCode(line) != 0;
}

int AbstractSerial::getErrorCode(std::string_view line) {
    // Lengths 4 and 5 allow one or two digits. For example, "E7\r\n" gives 7 and "E12\r\n" gives
    // 12, while "E13\r\n" and "E07\r\n" give 0.
    if (line.size() < 4 || line.size() > 5 || line[0] != 'E' || line.substr(line.size() - 2) != "\r\n")
        return 0;
    const std::string_view digits = line.substr(1, line.size() - 3);
    if (digits[0] == '0') return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 ? n : 0;
}

}  // namespace bw
