#pragma once
// The device end of a simulated serial port: a pseudo-terminal whose master side this object owns and
// serves on a thread of its own, and whose slave path ("/dev/pts/N") a test opens as the port.
//
// The thread reads what the program writes and hands it to `onBytes`; answers go out through `send`,
// which applies the transport faults (silence, garbage, late answers). The callbacks run on the
// endpoint's thread and never while the endpoint's own lock is held, so they may call `send` and any
// switch. Every other member may be called from any thread. The destructor stops and joins the thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>

namespace bw::devsim {

class PtyEndpoint {
public:
    struct Callbacks {
        std::function<void(std::string_view)> onBytes;  // bytes the program wrote
        std::function<void()> onConnected;              // the program opened the slave side
        std::function<void()> onDisconnected;           // the program closed it again
        std::function<void()> onTick;                   // every turn of the thread (at most 5 ms apart)
    };

    // Opens the pseudo-terminal in raw mode and starts the thread. Throws std::runtime_error when the
    // system has no pseudo-terminal to give.
    explicit PtyEndpoint(Callbacks callbacks);
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    // The slave path to open as a port; it vanishes once the endpoint is unplugged.
    const std::string& path() const { return path_; }

    // Queues bytes for the program, subject to the fault switches below; `extraDelay` holds these bytes
    // (and, since answers leave in order, everything queued after them) back a while longer.
    void send(std::string_view bytes, std::chrono::milliseconds extraDelay = std::chrono::milliseconds(0));

    // Fault switches.
    // Silence: answers are dropped.
    void setSilent(bool silent);
    // Garbage: every answer is replaced by as many pseudo-random bytes (seeded, so runs repeat), none of
    // them an ASCII letter, so garbage can never read as a valid answer; line ends may occur.
    void setGarbage(bool garbage, uint32_t seed = 1);
    // Late answers: each answer leaves this much later than it was given.
    void setAnswerDelay(std::chrono::milliseconds delay);
    // Every answer still held back by its delay leaves now, in order.
    void sendDelayedNow();
    // Pacing: bytes move in both directions no faster than a serial line at this baud rate (10 bits a
    // byte); 0 (the default) moves them as fast as the pseudo-terminal does.
    void setBaudRate(int baud);
    // Unplug: closes the master side now; the slave path disappears and the program's port fails.
    void unplug();
    // Unplugs once this many further bytes have been received (the bytes up to that point are still
    // handed to `onBytes`).
    void unplugAfter(std::size_t bytes);

    // A device that stops reading: once this many further bytes have been received, no more are read
    // (the program's writes then fill the line's buffer and stall).
    void stopReadingAfter(std::size_t bytes);
    // A device that reads at its own pace: no byte past the `total`-th received since the start is read
    // until the limit is raised; 0 lifts it.
    void readUpTo(std::size_t total);

    bool isUnplugged() const;
    // The device has read all that stopReadingAfter let it read: it takes no further byte.
    bool stoppedReading() const;
    // The program has the slave side open.
    bool isConnected() const;
    // Bytes received from the program since the start.
    std::size_t bytesReceived() const;
    // Bytes written to the program since the start.
    std::size_t bytesSent() const;
    // Bytes given to `send` and not dropped by silence since the start: those written and those still
    // waiting to leave.
    std::size_t bytesGiven() const;
    // Bytes given to `send` that have not been written yet (late answers among them).
    std::size_t bytesQueued() const;
    // When the last bytes given to `send` are due to leave (a late answer, a paced line); a time in the
    // past when every byte has left.
    std::chrono::steady_clock::time_point lastDue() const;

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
    };

    void tRun();
    void closeMaster();  // with mutex_ held
    void flushDue();     // writes what is due; with mutex_ held

    Callbacks callbacks_;
    std::string path_;
    int master_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;

    mutable std::mutex mutex_;
    std::condition_variable unplugged_;
    bool unplugRequested_ = false;
    bool running_ = true;
    bool connected_ = false;
    bool silent_ = false;
    bool garbage_ = false;
    std::mt19937 random_;
    std::chrono::milliseconds delay_{0};
    int baud_ = 0;
    std::chrono::steady_clock::time_point readFreeAt_{};  // paced: no read before this
    std::chrono::steady_clock::time_point sendFreeAt_{};  // paced: the line is busy sending until this
    std::size_t sent_ = 0;
    std::size_t given_ = 0;
    std::deque<Pending> outbox_;
    std::size_t received_ = 0;
    std::size_t unplugAt_ = 0;   // 0: no pending unplug; else the received count that unplugs
    std::size_t readUntil_ = 0;  // 0: reads on; else the received count after which nothing is read
    std::thread thread_;
};

}  // namespace bw::devsim
