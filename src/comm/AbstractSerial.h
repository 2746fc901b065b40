#pragma once
// The program's text port to one USB serial device (a prop or a remote controller): commands go out
// as text ending in "\n", answers come back as lines ending in "\r\n".
//
// The device registry makes it when it opens a port; the device created for the port holds it for its
// whole life, and the port closes when the last holder lets it go. No operation throws: every port
// error is caught here, logged, and turned into 0, false or an empty text. A port that failed (the
// device went away) stays failed; later operations return the same neutral results without logging
// again.
//
// Threads: the object has no lock. One thread at a time may talk on it; device threads mark long
// operations with `busy`, which the transport itself never reads. `busy`, `getPortName` and the static
// helpers may be used from any thread. One overlap is allowed: `available` beside a `write` (the scan
// thread asks whether a QPOI prop's port is still there while a worker writes its restart command);
// neither changes what the other reads.
//
// Waits. The device protocols leave some reads without an end ("wait for the line"). Here every read
// has a deadline: a read that runs out logs an error, drops whatever has arrived so far and returns "",
// so that a late answer cannot be taken for the answer to a later command.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace kit::serial {
class Port;
}

namespace bw {

class AbstractSerial {
public:
    // Default wait of a blocking line read. The slowest legitimate device operation that ends in one
    // line is a QPOI prop's confirmation after it has erased a flash bank or stored the last piece of a
    // large show: erasing several megabytes of flash block by block takes tens of seconds. A prop that
    // is silent for a minute is taken for dead, its port is drained and the device reports an error.
    static constexpr std::chrono::milliseconds READLINE_DEADLINE{60'000};
    // sendCommandWaitOk: a pause after writing, then polls that look for the answer's end line, each
    // followed by the same pause, for COMMAND_POLLS pauses' worth of clock time (one second), which
    // every prop command fits.
    static constexpr std::chrono::milliseconds COMMAND_PAUSE{10};
    static constexpr int COMMAND_POLLS = 100;
    // sendCommand: the answer is what arrived within this pause after writing.
    static constexpr std::chrono::milliseconds QUICK_ANSWER_PAUSE{10};
    // The longest line: a longer one comes back in pieces of this size.
    static constexpr std::size_t MAX_LINE = 65536;
    // A write gives up when the device takes no byte for this long. A prop or remote reads its USB
    // input continuously; even while it writes flash it takes bytes within a few hundred milliseconds.
    static constexpr std::chrono::milliseconds WRITE_DEADLINE{5'000};
    static constexpr int BAUD_RATE = 115200;
    // Byte budgets of the read loops: an identification, an acknowledgement or a prop's short answer
    // fits SHORT_ANSWER; a bank list, a configuration dump or a remote's "glist" of every prop it can
    // pair fits LONG_ANSWER. A device that sends more is cut off there, whatever it sends.
    static constexpr std::size_t SHORT_ANSWER = 4096;
    static constexpr std::size_t LONG_ANSWER = std::size_t{1} << 20;

    // The limits of one "read while bytes are waiting" loop: the operation's deadline, the bytes it may
    // take in all and the lines it may take. Every such loop reads through readWaiting or
    // readWaitingLine with one budget, so that no device, however fast or long it sends, keeps a
    // thread reading past the deadline or makes an answer grow past the byte budget.
    struct ReadBudget {
        std::chrono::steady_clock::time_point deadline;
        std::size_t bytes = 0;  // bytes still allowed
        std::size_t lines = 0;  // lines still allowed (readWaitingLine)
        bool cut = false;       // the loop stopped on the budget while the device was still sending

        ReadBudget(std::chrono::milliseconds time, std::size_t maxBytes,
                   std::size_t maxLines = static_cast<std::size_t>(-1));
        // The deadline has passed or the bytes or lines are used up.
        bool spent() const;
        // Time left until the deadline (zero once it has passed).
        std::chrono::milliseconds left() const;
    };

    // Opens the port at 115200 baud, 8N1, without flow control. Logs "Opening port<name>" and
    // "<name> is open, baud rate:<baud>"; on failure logs "Failed opening port" and returns empty.
    static std::shared_ptr<AbstractSerial> makePort(const std::string& name);

    // Wraps a port opened elsewhere (tests; a firmware updater that re-opens a port). An empty pointer
    // gives an object whose every operation does nothing and returns 0, false or "".
    AbstractSerial(std::string name, std::shared_ptr<kit::serial::Port> port);
    ~AbstractSerial();
    AbstractSerial(const AbstractSerial&) = delete;
    AbstractSerial& operator=(const AbstractSerial&) = delete;

    // Set by a device thread before a long operation (upload, erase, blink, firmware update) and
    // cleared afterwards; operation starters look at it and start nothing on a busy port.
    std::atomic<bool> busy{false};

    // The port is open and has not failed.
    bool isOpen();
    // Bytes waiting to be read.
    std::size_t available();
    // Writes the whole text; returns the number of bytes written (0 on failure).
    std::size_t write(std::string_view text);
    // The same, but given up when `giveUp` says yes before the first byte has gone out (asked on the
    // calling thread, at least every kit::serial::GIVE_UP_SLICE while the device takes no bytes): then
    // 0, nothing written, nothing logged, and the port stays usable. A text whose first bytes are out is
    // finished, within one write deadline of the yes (see kit::serial::Port::write).
    std::size_t write(std::string_view text, const std::function<bool()>& giveUp);
    // Bytes written that the device has not taken yet (0 on failure, and where the system cannot tell).
    std::size_t queued();
    // The next waiting byte as a one-character text; "" when none is waiting.
    std::string read();
    // One line: bytes up to and including the first "\n", at most MAX_LINE bytes. Waits up to
    // `deadline` for it (kit::serial::NO_LIMIT waits for ever); when it runs out the partial line and
    // everything waiting are dropped, the time-out is logged and the result is "".
    std::string readline(std::chrono::milliseconds deadline = READLINE_DEADLINE);
    // Drops every waiting byte; returns how many there were.
    std::size_t clearBuffer();
    // The bytes waiting now, and those that keep arriving while they are read, until none waits or
    // the budget is spent. A cut (bytes still waiting when the budget ran out) is logged once and
    // marked in the budget; the bytes past it stay waiting for the next exchange to drop.
    std::string readWaiting(ReadBudget& budget);
    // One line when bytes are waiting and the budget is not spent, else "". A started line is waited
    // for until the budget's deadline (see readline for what happens when it does not complete).
    std::string readWaitingLine(ReadBudget& budget);

    // Writes the command and "\n"; the answer is what arrived within QUICK_ANSWER_PAUSE ("" when the
    // device had not begun to answer). Bytes left over from an earlier exchange are dropped first.
    std::string sendCommand(const std::string& command);
    // Writes the command and "\n" and collects answer lines until an end line ("OK\r\n" or an error
    // line, see isAnswerEnd) or about one second has passed; lines waiting after the end line are
    // included. Returns every line read, in order ("" when the device did not answer). Bytes left over
    // from an earlier exchange are dropped first, and when the answer did not end, whatever arrived is
    // dropped afterwards, so that a late answer cannot be taken for the answer to the next command.
    std::string sendCommandWaitOk(const std::string& command);
    // The pause between writing to the device and the first look for its answer; every window a
    // driver gives an answer (a command's, an acknowledgement's, a confirmation's, a boot loader's
    // greeting) starts after it. `written` is what just went out, byte for byte, or empty after the
    // port's opening; a zero pause returns at once.
    void pauseForAnswer(const std::string& written, std::chrono::milliseconds pause);
    // Takes the place of that pause, when set (before the port is used): called on the talking thread
    // with the port, the bytes just written and the pause, it returns once the answer may be read. Tests
    // wait there for a simulated device's answer, which a busy machine may hold up past the window.
    using AnswerPause = std::function<void(AbstractSerial& port, const std::string& written,
                                           std::chrono::milliseconds pause)>;
    void setAnswerPause(AnswerPause pause) { answerPause_ = std::move(pause); }

    // Ends the port's use for good: a read or wait in progress on another thread returns within
    // CANCEL_SLICE, and every later operation does nothing (as on a failed port), without logging.
    // The device that owns the port calls it before it joins its threads, so that quitting never waits
    // for a device's deadline. Any thread.
    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_.load(); }
    // The longest stretch a blocking read runs before it looks at the cancel mark again.
    static constexpr std::chrono::milliseconds CANCEL_SLICE{50};

    // True for exactly "OK\r\n" and for an error line (getErrorCode non-zero).
    static bool isAnswerEnd(std::string_view line);
    // n for exactly "E<n>\r\n" with n from 1 to 12 in decimal without leading zero; otherwise 0.
    static int getErrorCode(std::string_view line);

    std::string getPortName() const { return name_; }
    // The kit port, for firmware update loops that drive it directly; may be empty.
    std::shared_ptr<kit::serial::Port> getSerial() const { return port_; }

private:
    // Logs the failure once (the first one after the port went bad) and marks the port failed.
    void fail(const char* what, const std::exception& e);
    bool usable() const { return port_ && !failed_ && !cancelled_; }
    // readline with lines of at most `max` bytes (1 to MAX_LINE).
    std::string readLineUpTo(std::chrono::milliseconds deadline, std::size_t max);
    // Marks the budget cut and logs it, once per budget.
    void noteCut(ReadBudget& budget);

    const std::string name_;
    const std::shared_ptr<kit::serial::Port> port_;
    std::atomic<bool> failed_{false};  // atomic for the overlap of `available` and `write`
    std::atomic<bool> cancelled_{false};
    AnswerPause answerPause_;  // empty: the pause on the clock
};

}  // namespace bw
