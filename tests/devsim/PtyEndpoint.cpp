#include "devsim/PtyEndpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace bw::devsim {

namespace {

std::runtime_error systemError(const char* what) {
    return std::runtime_error(std::string("pseudo-terminal: ") + what + ": " + std::strerror(errno));
}

}  // namespace

PtyEndpoint::PtyEndpoint(Callbacks callbacks) : callbacks_(std::move(callbacks)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throw systemError("cannot open");
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        throw systemError("cannot unlock");
    }
    path_ = name;
    // Raw on the pair: without it the line discipline would echo our answers back to us and turn
    // line ends around.
    termios tio{};
    ::tcgetattr(master_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(master_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // A master whose slave was never opened does not report a hang-up; opening and closing the slave
    // once makes "hang-up" mean "nobody has the port open" from now on.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) ::close(slave);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(master_);
        throw systemError("cannot make the wake pipe");
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    thread_ = std::thread(&PtyEndpoint::tRun, this);
}

PtyEndpoint::~PtyEndpoint() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    char c = 1;
    [[maybe_unused]] auto ignored = ::write(wakeWrite_, &c, 1);
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    closeMaster();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

namespace {

using Clock = std::chrono::steady_clock;

// How long `bytes` take on a serial line at `baud` (a start bit, eight data bits and a stop bit each).
Clock::duration lineTime(std::size_t bytes, int baud) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(bytes * 10'000'000'000ULL / baud));
}

}  // namespace

void PtyEndpoint::send(std::string_view bytes, std::chrono::milliseconds extraDelay) {
    if (bytes.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (silent_ || master_ < 0) return;
        std::string out(bytes);
        if (garbage_) {
            std::uniform_int_distribution<int> byte(0, 255);
            for (char& ch : out) {
                int v;
                do v = byte(random_);
                while ((v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z'));
                ch = static_cast<char>(v);
            }
        }
        auto due = Clock::now() + delay_ + extraDelay;
        if (baud_ > 0) {
            due = std::max(due, sendFreeAt_) + lineTime(out.size(), baud_);
            sendFreeAt_ = due;
        }
        given_ += out.size();
        outbox_.push_back({due, std::move(out)});
    }
    char c = 1;
    [[maybe_unused]] auto ignored = ::write(wakeWrite_, &c, 1);
}

void PtyEndpoint::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void PtyEndpoint::setGarbage(bool garbage, uint32_t seed) {
    std::lock_guard lock(mutex_);
    garbage_ = garbage;
    random_.seed(seed);
}

void PtyEndpoint::setAnswerDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void PtyEndpoint::sendDelayedNow() {
    {
        std::lock_guard lock(mutex_);
        const auto now = Clock::now();
        for (Pending& pending : outbox_) pending.due = std::min(pending.due, now);
    }
    char c = 1;
    [[maybe_unused]] auto ignored = ::write(wakeWrite_, &c, 1);
}

void PtyEndpoint::setBaudRate(int baud) {
    std::lock_guard lock(mutex_);
    baud_ = baud > 0 ? baud : 0;
}

std::size_t PtyEndpoint::bytesSent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

std::size_t PtyEndpoint::bytesGiven() const {
    std::lock_guard lock(mutex_);
    return given_;
}

void PtyEndpoint::unplug() {
    std::unique_lock lock(mutex_);
    // Only the endpoint's thread closes the master: it may be polling that descriptor right now, and a
    // number closed under its feet could be reused by the next file that anybody opens.
    if (std::this_thread::get_id() == thread_.get_id() || !running_) {
        closeMaster();
        return;
    }
    unplugRequested_ = true;
    lock.unlock();
    char c = 1;
    [[maybe_unused]] auto ignored = ::write(wakeWrite_, &c, 1);
    lock.lock();
    unplugged_.wait(lock, [this] { return master_ < 0 || !running_; });
}

void PtyEndpoint::stopReadingAfter(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    readUntil_ = received_ + bytes;
}

bool PtyEndpoint::stoppedReading() const {
    std::lock_guard lock(mutex_);
    return readUntil_ != 0 && received_ >= readUntil_;
}

void PtyEndpoint::readUpTo(std::size_t total) {
    {
        std::lock_guard lock(mutex_);
        readUntil_ = total;
    }
    // The thread may be waiting without looking at the port: a raised limit is read at once.
    char c = 1;
    [[maybe_unused]] auto ignored = ::write(wakeWrite_, &c, 1);
}

void PtyEndpoint::unplugAfter(std::size_t bytes) {
    if (bytes == 0) {
        unplug();
        return;
    }
    std::lock_guard lock(mutex_);
    unplugAt_ = received_ + bytes;
}

std::size_t PtyEndpoint::bytesQueued() const {
    std::lock_guard lock(mutex_);
    std::size_t queued = 0;
    for (const Pending& pending : outbox_) queued += pending.bytes.size();
    return queued;
}

std::chrono::steady_clock::time_point PtyEndpoint::lastDue() const {
    std::lock_guard lock(mutex_);
    return outbox_.empty() ? Clock::time_point{} : outbox_.back().due;
}

bool PtyEndpoint::isUnplugged() const {
    std::lock_guard lock(mutex_);
    return master_ < 0;
}

bool PtyEndpoint::isConnected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

std::size_t PtyEndpoint::bytesReceived() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void PtyEndpoint::closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    connected_ = false;
    unplugRequested_ = false;
    outbox_.clear();
    unplugged_.notify_all();
}

void PtyEndpoint::flushDue() {
    const auto now = std::chrono::steady_clock::now();
    while (master_ >= 0 && !outbox_.empty() && outbox_.front().due <= now) {
        std::string& bytes = outbox_.front().bytes;
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // full (EAGAIN) or gone: try again at the next turn
        }
        bytes.erase(0, static_cast<std::size_t>(n));
        sent_ += static_cast<std::size_t>(n);
        if (!bytes.empty()) return;
        outbox_.pop_front();
    }
}

void PtyEndpoint::tRun() {
    char buffer[8192];
    for (;;) {
        int master;
        bool wantWrite;
        bool mayRead = true;
        std::size_t readLimit = sizeof buffer;
        int timeoutMs = 5;
        {
            std::lock_guard lock(mutex_);
            if (!running_) {
                unplugged_.notify_all();
                return;
            }
            if (unplugRequested_) closeMaster();
            flushDue();
            master = master_;
            wantWrite = !outbox_.empty() && outbox_.front().due <= std::chrono::steady_clock::now();
            if (!outbox_.empty() && !wantWrite) {
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    outbox_.front().due - std::chrono::steady_clock::now());
                timeoutMs =
                    static_cast<int>(std::max<long long>(0, std::min<long long>(5, wait.count() + 1)));
            }
            if (readUntil_ != 0) {
                readLimit = std::min(readLimit, readUntil_ - std::min(readUntil_, received_));
                if (readLimit == 0) mayRead = false;
            }
            if (baud_ > 0) {
                // Read in small pieces, each only once the line would have carried the one before.
                readLimit = std::min<std::size_t>(readLimit, 64);
                const auto now = Clock::now();
                mayRead = mayRead && now >= readFreeAt_;
                if (!mayRead) {
                    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(readFreeAt_ - now);
                    timeoutMs = std::min(timeoutMs, static_cast<int>(wait.count()));
                }
            }
        }
        pollfd fds[2] = {{wakeRead_, POLLIN, 0},
                         {master, static_cast<short>((mayRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)), 0}};
        int nfds = master >= 0 ? 2 : 1;
        int r = ::poll(fds, static_cast<nfds_t>(nfds), timeoutMs);
        if (r < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }

        bool nowConnected = false;
        std::string received;
        if (master >= 0) {
            nowConnected = !(fds[1].revents & POLLHUP);
            if (mayRead && (fds[1].revents & POLLIN)) {
                ssize_t n = ::read(master, buffer, readLimit);
                if (n > 0) received.assign(buffer, static_cast<std::size_t>(n));
            }
        }

        bool connectedChanged = false;
        bool unplugNow = false;
        {
            std::lock_guard lock(mutex_);
            if (master_ >= 0 && master_ == master) {
                connectedChanged = nowConnected != connected_;
                connected_ = nowConnected;
            }
            if (!received.empty() && baud_ > 0) {
                // A line carries bytes at its pace also while this thread is held up; a short delay of
                // the thread is made up for, a pause of the sender is not.
                readFreeAt_ = std::max(readFreeAt_, Clock::now() - std::chrono::milliseconds(20)) +
                              lineTime(received.size(), baud_);
            }
            if (!received.empty()) {
                if (unplugAt_ != 0 && received_ + received.size() >= unplugAt_) {
                    received.resize(unplugAt_ - received_);
                    unplugNow = true;
                    unplugAt_ = 0;
                }
                received_ += received.size();
            }
        }
        if (connectedChanged) {
            if (nowConnected && callbacks_.onConnected) callbacks_.onConnected();
            if (!nowConnected && callbacks_.onDisconnected) callbacks_.onDisconnected();
        }
        if (!received.empty() && callbacks_.onBytes) callbacks_.onBytes(received);
        if (unplugNow) unplug();
        if (callbacks_.onTick) callbacks_.onTick();
        // With nobody on the slave side the master reports a hang-up at once; the short poll time-out
        // above keeps this loop from spinning then.
        if (master >= 0 && !nowConnected && !(fds[0].revents & POLLIN)) {
            pollfd wake{wakeRead_, POLLIN, 0};
            ::poll(&wake, 1, 2);
        }
    }
}

}  // namespace bw::devsim
