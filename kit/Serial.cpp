/*
 * Lists serial ports and drives one open port with non-blocking reads and writes. The list comes
 * from libserialport, or from a lister a caller installs, plus extra ports from a file named by an
 * environment variable. A Port opens its device non-blocking, locks it, sets it raw at the given
 * baud, and keeps bytes it has read but not yet handed out in pending_. fill() adds to that
 * buffer; read, readLine and available draw on it. Every wait is a poll bounded by a deadline from
 * deadlineAfter, and every failure is thrown as a SerialError naming the port and what failed.
 */
#include "kit/Serial.h"

#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "kit/Errors.h"
#include "kit/Log.h"

namespace kit::serial {

namespace {

using Clock = std::chrono::steady_clock;

std::string errnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Guards installedLister. listPorts copies the lister under this lock and calls the copy after
// releasing it, so a slow lister never blocks setPortLister.
std::mutex listerMutex;
PortLister installedLister;

struct BaudEntry {
    int baud;
    speed_t speed;
};

// Only exact rates in this table are accepted; configure refuses any other rate instead of
// rounding it to a neighbour.
constexpr BaudEntry BAUD_RATES[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Example: 115200 sets speed to B115200 and gives true; 100000 gives false and leaves speed
// untouched.
bool speedFor(int baud, speed_t& speed) {
    for (const BaudEntry& e : BAUD_RATES) {
        if (e.baud == baud) {
            speed = e.speed;
            return true;
        }
    }
    return false;
}

// NO_LIMIT gives a deadline that never passes. Any other wait is clamped to between zero and
// LONGEST_WAIT, so a negative wait means the deadline is now.
Clock::time_point deadlineAfter(std::chrono::milliseconds wait) {
    if (wait == NO_LIMIT) return Clock::time_point::max();
    wait = std::clamp(wait, std::chrono::milliseconds(0), LONGEST_WAIT);
    return Clock::now() + wait;
}

int pollTimeout(Clock::time_point deadline) {
    // Example: 10.4 ms left is cut to 10 by the cast and returned as 11. The 60 s cap keeps the
    // value within int; callers loop until the real deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Round up so that a wait never ends just before its deadline and spins.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left + 1, 60'000));
}

}  // namespace

// Example: vendor 0x1a86 and product 0x7523 give VID_1A86 and PID_7523, four upper-case hex digits
// each after masking to 16 bits. The serial part keeps only printable non-space ASCII other than
// backslash, and is added after a backslash only when something is left.
std::string usbHardwareId(int vendorId, int productId, std::string_view serialNumber) {
    char head[32];
    std::snprintf(head, sizeof head, "USB\\VID_%04X&PID_%04X", vendorId & 0xFFFF, productId & 0xFFFF);
    std::string id = head;
    std::string serial;
    for (char c : serialNumber) {
        if (c > ' ' && c < 0x7F && c != '\\') serial += c;
    }
    if (!serial.empty()) id += "\\" + serial;
    return id;
}

std::vector<PortInfo> systemPorts() {
    // Only the first failed listing in the process is logged; later failures return an empty list
    // silently.
    static std::atomic<bool> failureLogged{false};
    std::vector<PortInfo> ports;
    sp_port** list = nullptr;
    if (sp_list_ports(&list) != SP_OK) {
        if (!failureLogged.exchange(true)) {
            char* message = sp_last_error_message();
            KIT_LOG_ERROR("Cannot list serial ports: " << (message ? message : "unknown error"));
            sp_free_error_message(message);
        }
        return ports;
    }
    // The list ends at a null entry. Nameless ports are skipped, the description falls back to the
    // name, and hardwareId stays empty unless the port is USB and its ids can be read.
    for (sp_port** p = list; *p; ++p) {
        PortInfo info;
        const char* name = sp_get_port_name(*p);
        if (!name) continue;
        info.name = name;
        const char* description = sp_get_port_description(*p);
        info.description = description && *description ? description : info.name;
        int vid = 0, pid = 0;
        if (sp_get_port_transport(*p) == SP_TRANSPORT_USB &&
            sp_get_port_usb_vid_pid(*p, &vid, &pid) == SP_OK) {
            const char* serial = sp_get_port_usb_serial(*p);
            info.hardwareId = usbHardwareId(vid, pid, serial ? serial : "");
        }
        ports.push_back(std::move(info));
    }
    sp_free_port_list(list);
    return ports;
}

// Each line holds a name, then optionally a tab and a hardware id, then optionally a tab and a
// description. "/dev/ttyV0<tab>ID1<tab>Test" gives all three fields; "/dev/ttyV1" alone gives that
// name as the description too. A trailing carriage return is dropped, empty lines and empty names
// are skipped, and an unreadable file gives an empty list.
std::vector<PortInfo> readExtraPorts(const std::string& file) {
    std::vector<PortInfo> ports;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        PortInfo info;
        const size_t tab1 = line.find('\t');
        info.name = line.substr(0, tab1);
        if (tab1 != std::string::npos) {
            const size_t tab2 = line.find('\t', tab1 + 1);
            info.hardwareId =
                line.substr(tab1 + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab1 - 1);
            if (tab2 != std::string::npos) info.description = line.substr(tab2 + 1);
        }
        if (info.name.empty()) continue;
        if (info.description.empty()) info.description = info.name;
        ports.push_back(std::move(info));
    }
    return ports;
}

std::vector<PortInfo> listPorts() {
    PortLister lister;
    {
        std::lock_guard lock(listerMutex);
        lister = installedLister;
    }
    // An extra port is added only if no port of that name is in the list yet. Added extras count
    // as listed, so for a name repeated in the file the first line wins.
    std::vector<PortInfo> ports = lister ? lister() : systemPorts();
    const char* extra = std::getenv(EXTRA_PORTS_VARIABLE);
    if (extra && *extra) {
        for (PortInfo& port : readExtraPorts(extra)) {
            const bool listed = std::any_of(ports.begin(), ports.end(),
                                            [&](const PortInfo& p) { return p.name == port.name; });
            if (!listed) ports.push_back(std::move(port));
        }
    }
    return ports;
}

// Returns the lister it replaces, so a test can put it back; an empty lister means the system's
// ports are listed again.
PortLister setPortLister(PortLister lister) {
    std::lock_guard lock(listerMutex);
    return std::exchange(installedLister, std::move(lister));
}

// ---- Port ------------------------------------------------------------------------------------------

Port::Port(std::string name, int baud) : name_(std::move(name)) {
    // Non-blocking: every wait below is a poll with a deadline, never a read that may hang.
    fd_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // fail throws, so a failed open leaves nothing to close; from the try below on, the catch
    // closes the descriptor on any throw.
    if (fd_ < 0) fail("cannot open", errno);
    try {
        if (!::isatty(fd_)) throw SerialError(name_ + ": cannot open: not a serial port");
        // The advisory lock keeps out a second opener in this program and in others, also when running
        // as root, for whom the terminal's exclusive mode does not count.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            int e = errno;
            // With LOCK_NB, EWOULDBLOCK means another descriptor already holds the lock.
            if (e == EWOULDBLOCK) throw SerialError(name_ + ": cannot open: the port is in use");
            fail("cannot open", e);
        }
        // Exclusive terminal mode makes any later open of this device fail for users other than
        // root.
        if (::ioctl(fd_, TIOCEXCL) != 0) fail("cannot open", errno);
        configure(baud);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

Port::~Port() {
    close();
}

// Calling it again does nothing. Bytes still in pending_ are dropped with the descriptor.
void Port::close() {
    if (fd_ < 0) return;
    ::close(fd_);  // also releases the lock; an error here leaves nothing to do
    fd_ = -1;
    pending_.clear();
}

// An unsupported rate throws before the port is touched. baud_ changes only once tcsetattr has
// succeeded, so after any failure it still holds the rate last applied.
void Port::configure(int baud) {
    speed_t speed;
    if (!speedFor(baud, speed)) {
        throw SerialError(name_ + ": unsupported baud rate " + std::to_string(baud));
    }
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) fail("cannot read the port settings", errno);
    ::cfmakeraw(&tio);
    // 8 data bits, no parity, one stop bit and no hardware flow control; CLOCAL ignores the modem
    // control lines.
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With O_NONBLOCK, VMIN 1 makes a read with nothing there fail with EAGAIN, so that a read of 0
    // bytes can only mean the device hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)
        fail("cannot set the baud rate", errno);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) fail("cannot apply the port settings", errno);
    baud_ = baud;
}

void Port::setBaudRate(int baud) {
    requireOpen("cannot set the baud rate");
    configure(baud);
}

void Port::requireOpen(const char* what) const {
    if (fd_ < 0) throw SerialError(name_ + ": " + what + ": the port is not open");
}

void Port::fail(const char* what, int err) const {
    throw SerialError(name_ + ": " + what + ": " + errnoText(err));
}

// Does at most one read of 4096 bytes per call and returns how many bytes it added, 0 when nothing
// is waiting. The callers loop over it.
size_t Port::fill() {
    char buffer[4096];
    for (;;) {
        ssize_t r = ::read(fd_, buffer, sizeof buffer);
        if (r > 0) {
            pending_.append(buffer, static_cast<size_t>(r));
            return static_cast<size_t>(r);
        }
        if (r == 0) throw SerialError(name_ + ": read failed: the device hung up");
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        fail("read failed", errno);
    }
}

// Waits until bytes can be read or the deadline passes; false on the deadline. A hang-up counts as
// readable: the read that follows reports it.
bool Port::waitReadable(Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, pollTimeout(deadline));
        if (r > 0) {
            // POLLNVAL means the descriptor is not open; it is reported as EBADF.
            if (p.revents & POLLNVAL) fail("read failed", EBADF);
            return true;
        }
        if (r < 0 && errno != EINTR) fail("read failed", errno);
        // A poll that timed out or was interrupted loops until the deadline, so a wait longer than
        // pollTimeout's 60 s cap takes several rounds.
        if (Clock::now() >= deadline) return false;
    }
}

std::string Port::take(size_t n) {
    n = std::min(n, pending_.size());
    std::string out = pending_.substr(0, n);
    pending_.erase(0, n);
    return out;
}

// The kernel's count plus the buffered bytes; a negative count from the ioctl adds nothing.
size_t Port::available() {
    requireOpen("cannot query waiting bytes");
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) fail("cannot query waiting bytes", errno);
    if (waiting == 0 && pending_.empty()) {
        // A hung-up terminal may still answer FIONREAD with 0; only poll tells it apart from silence.
        pollfd p{fd_, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, 0);
        } while (r < 0 && errno == EINTR);
        if (r < 0) fail("cannot query waiting bytes", errno);
        if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            throw SerialError(name_ + ": cannot query waiting bytes: the device hung up");
        }
    }
    return pending_.size() + static_cast<size_t>(std::max(waiting, 0));
}

// Gives up to n bytes and fewer, possibly none, when the deadline passes. fill is tried before
// every wait, so with a deadline of now the bytes already waiting are still taken.
std::string Port::read(size_t n) {
    requireOpen("read failed");
    const auto deadline = deadlineAfter(timeouts_.read);
    while (pending_.size() < n) {
        if (fill() > 0) continue;
        if (Clock::now() >= deadline || !waitReadable(deadline)) break;
    }
    return take(n);
}

// searched keeps find from scanning bytes already scanned. Example with max 5: pending "ab\ncd"
// gives "ab\n" and leaves "cd"; pending "abcdefg" gives "abcde". An eol at index max-1 still ends
// the line, since end < max.
std::string Port::readLine(size_t max, char eol) {
    requireOpen("read failed");
    if (max == 0) return {};
    const auto deadline = deadlineAfter(timeouts_.line);
    size_t searched = 0;
    for (;;) {
        size_t end = pending_.find(eol, searched);
        if (end != std::string::npos && end < max) return take(end + 1);
        if (pending_.size() >= max) return take(max);
        searched = pending_.size();
        if (fill() > 0) continue;
        if (Clock::now() >= deadline || !waitReadable(deadline)) return take(pending_.size());
    }
}

size_t Port::write(std::string_view bytes) {
    return write(bytes, {});
}

// giveUp is asked before each write. A yes before any byte is sent returns 0 with nothing sent; a
// yes later only stops the deadline from being renewed. A normal return is always bytes.size().
size_t Port::write(std::string_view bytes, const std::function<bool()>& giveUp) {
    requireOpen("write failed");
    size_t done = 0;
    bool givenUp = false;  // once yes, the caller's condition is not asked again
    const auto askGiveUp = [&] {
        if (!givenUp && giveUp) givenUp = giveUp();
        return givenUp;
    };
    auto deadline = deadlineAfter(timeouts_.write);
    while (done < bytes.size()) {
        if (askGiveUp() && done == 0) return 0;
        ssize_t r = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (r > 0) {
            done += static_cast<size_t>(r);
            // A write given up after it began only finishes: a device that trickles must not keep the
            // caller, who waits for it to let go, past one time-out.
            if (!givenUp) deadline = deadlineAfter(timeouts_.write);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) fail("write failed", errno);
        if (Clock::now() >= deadline) {
            throw SerialError(name_ + ": write failed: the device took no bytes for " +
                              std::to_string(timeouts_.write.count()) + " ms (" + std::to_string(done) +
                              " of " + std::to_string(bytes.size()) + " written)");
        }
        pollfd p{fd_, POLLOUT, 0};
        int wait = pollTimeout(deadline);
        // Polling in slices of GIVE_UP_SLICE lets the caller's condition be asked again while the
        // device is not taking bytes.
        if (giveUp && !givenUp) wait = std::min(wait, static_cast<int>(GIVE_UP_SLICE.count()));
        int pr = ::poll(&p, 1, wait);
        if (pr < 0 && errno != EINTR) fail("write failed", errno);
        // Error bits with POLLOUT still set are left for the next write to report.
        if (pr > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLOUT)) {
            throw SerialError(name_ + ": write failed: the device hung up");
        }
    }
    return done;
}

// Bytes the kernel holds for sending that have not yet left the device.
size_t Port::queued() {
    requireOpen("cannot count queued bytes");
    int queued = 0;
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) fail("cannot count queued bytes", errno);
    return queued > 0 ? static_cast<size_t>(queued) : 0;
}

// The deadline restarts whenever the queued count changes, so drain throws only when the count
// stays the same for a whole write time-out. last starts at -1, so the first count always counts
// as a change.
void Port::drain() {
    requireOpen("drain failed");
    int last = -1;
    auto deadline = deadlineAfter(timeouts_.write);
    for (;;) {
        int queued = 0;
        if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) fail("drain failed", errno);
        if (queued <= 0) return;
        if (queued != last) {
            last = queued;
            deadline = deadlineAfter(timeouts_.write);
        } else if (Clock::now() >= deadline) {
            throw SerialError(name_ + ": drain failed: " + std::to_string(queued) + " bytes are not leaving");
        }
        // There is no event for "output queue shrank"; look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Drops both the bytes buffered here and those the kernel received but nobody has read; output is
// untouched.
void Port::discardInput() {
    requireOpen("cannot discard input");
    pending_.clear();
    if (::tcflush(fd_, TCIFLUSH) != 0) fail("cannot discard input", errno);
}

}  // namespace kit::serial
