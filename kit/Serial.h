#pragma once
// Serial ports: the list of ports with their USB ids, and one open port for byte and line I/O.
//
// The list comes from libserialport (or from a provider that a test installs). The port itself is
// opened with POSIX termios, because libserialport cannot open pseudo-terminals, on which the device
// simulators run.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::serial {

struct PortInfo {
    std::string name;         // what Port opens, e.g. "/dev/ttyACM0"
    std::string description;  // the system's friendly name; the port name when there is none
    std::string hardwareId;   // "USB\VID_04D8&PID_00DF\<serial number>" for USB ports, else empty
};

// The hardware id of a USB port in the form device recognition compares against: "USB\VID_" and
// "&PID_" with four upper-case hex digits each, then "\" and the serial number when there is one (its
// characters outside printable ASCII, and backslashes, are left out).
std::string usbHardwareId(int vendorId, int productId, std::string_view serialNumber = {});

using PortLister = std::function<std::vector<PortInfo>()>;

// The environment variable that names a file of extra ports, one "path<TAB>hardware id<TAB>description"
// per line, for trying the program with simulated devices.
inline constexpr const char* EXTRA_PORTS_VARIABLE = "SHOWCRAFT_EXTRA_PORTS";

// The ports there are now, from the installed provider (the system's list by default), followed by the
// extra ports of the file that EXTRA_PORTS_VARIABLE names (read again at every call; a port already
// listed is not repeated). Any thread.
std::vector<PortInfo> listPorts();
// The ports of an extra-ports file. Empty lines are skipped; the description defaults to the path, the
// hardware id to empty. A missing or unreadable file gives no port.
std::vector<PortInfo> readExtraPorts(const std::string& file);
// The system's ports through libserialport; a listing failure is logged once and gives an empty list.
std::vector<PortInfo> systemPorts();
// Replaces the provider; an empty function restores the system's list. Returns the previous provider.
PortLister setPortLister(PortLister);

// Installs a provider for the lifetime of the object (for tests).
class ScopedPortLister {
public:
    explicit ScopedPortLister(PortLister lister) : previous_(setPortLister(std::move(lister))) {}
    ~ScopedPortLister() { setPortLister(std::move(previous_)); }
    ScopedPortLister(const ScopedPortLister&) = delete;
    ScopedPortLister& operator=(const ScopedPortLister&) = delete;

private:
    PortLister previous_;
};

// A wait without an end. Only a caller that names it gets it: every other value is a finite wait,
// negative values count as zero and values above LONGEST_WAIT are cut to it, so that no deadline
// computation can overflow into a wait that ends at once or never.
inline constexpr std::chrono::milliseconds NO_LIMIT = std::chrono::milliseconds::max();
inline constexpr std::chrono::milliseconds LONGEST_WAIT = std::chrono::hours(24);
// The longest a write that may be given up waits for room in the line before it asks again.
inline constexpr std::chrono::milliseconds GIVE_UP_SLICE{20};

// How long the port's operations wait (each value may be NO_LIMIT). A zero read time-out makes read()
// return what has already arrived. A line, though, is waited for up to `line`, so that a line whose
// bytes arrive in several pieces comes back whole. A write that cannot go on waits up to `write` for
// room each time.
struct Timeouts {
    std::chrono::milliseconds read{0};
    std::chrono::milliseconds line{1000};
    std::chrono::milliseconds write{2000};
};

// One open serial port: raw bytes, 8 data bits, no parity, 1 stop bit, no flow control, opened for
// this program alone (a second open of the same port fails, also within this program).
// Failures raise SerialError with the port name and the system's reason. A device that went away
// (unplugged, the other end of a pseudo-terminal closed) makes every later operation raise; it is
// never taken for "no data".
// A port is used by one thread at a time; it holds no lock.
class Port {
public:
    static constexpr int DEFAULT_BAUD = 115200;

    // Opens the port; SerialError when it does not exist, is not a terminal, is in use, or refuses the
    // settings (including a baud rate the system does not know).
    explicit Port(std::string name, int baud = DEFAULT_BAUD);
    // Closes the port, ignoring errors.
    ~Port();
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    const std::string& name() const { return name_; }
    bool isOpen() const { return fd_ >= 0; }
    int baudRate() const { return baud_; }
    void setBaudRate(int baud);
    const Timeouts& timeouts() const { return timeouts_; }
    void setTimeouts(const Timeouts& t) { timeouts_ = t; }

    // Bytes that can be read without waiting.
    size_t available();
    // Up to n bytes: returns as soon as n bytes are there, otherwise what has arrived when the read
    // time-out runs out (with the default zero time-out, what is there now; possibly nothing).
    std::string read(size_t n);
    // Bytes up to and including the first `eol`, at most `max` bytes (a longer line comes in pieces of
    // `max` bytes). When the line time-out runs out first, the bytes that came so far (no `eol`).
    std::string readLine(size_t max = 65536, char eol = '\n');
    // Writes all bytes and returns their number; SerialError when the device stops taking bytes for
    // longer than the write time-out or fails.
    size_t write(std::string_view bytes);
    // The same, but the caller may give the write up: `giveUp` is asked on the calling thread before
    // each attempt and, while the line has no room, at least every GIVE_UP_SLICE. Once it says yes
    // while no byte has gone out, the write returns 0 and has written nothing. A write that has begun
    // is finished instead, since the rest of a torn command would run into the next one; its time-out
    // is then no longer renewed by progress, so it ends within one write time-out of the yes. An empty
    // function never gives up.
    size_t write(std::string_view bytes, const std::function<bool()>& giveUp);
    // Bytes written that the device has not taken yet (the output queue); 0 where the system keeps no
    // such queue (a pseudo-terminal hands them straight to the other side's input).
    size_t queued();
    // Waits until the written bytes have left the output queue (at most the write time-out each time
    // the queue does not shrink); SerialError when it times out.
    void drain();
    // Drops every received byte that has not been read.
    void discardInput();
    // Closes the port; later operations raise SerialError. Closing twice is harmless.
    void close();

private:
    void configure(int baud);
    void requireOpen(const char* what) const;
    [[noreturn]] void fail(const char* what, int err) const;
    size_t fill();
    bool waitReadable(std::chrono::steady_clock::time_point deadline);
    std::string take(size_t n);

    std::string name_;
    int fd_ = -1;
    int baud_ = DEFAULT_BAUD;
    Timeouts timeouts_;
    std::string pending_;  // bytes read from the system but not yet handed out
};

}  // namespace kit::serial
