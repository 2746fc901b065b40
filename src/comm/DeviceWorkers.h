#pragma once
// The threads a device starts for its long operations (uploads, erases, play and stop, blinking, a
// firmware update). Each operation runs on a thread of its own so that callers on the main thread or
// the scan thread never wait for device I/O; the device owns the threads and joins them when it goes.
//
// Owned by one device. Any thread may start work. The destructor joins every thread, so the device's
// members stay valid for as long as any of its threads runs; a thread must therefore never hold the
// last reference to its device. Work must end on its own: every device read has a deadline.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace bw {

class DeviceWorkers {
public:
    DeviceWorkers() = default;
    ~DeviceWorkers() { joinAll(); }
    DeviceWorkers(const DeviceWorkers&) = delete;
    DeviceWorkers& operator=(const DeviceWorkers&) = delete;

    // Runs the work on a new thread; threads that have ended are joined first.
    void start(std::function<void()> work);
    // Waits for every thread started so far. Not from one of these threads.
    void joinAll();
    // Threads that have not ended yet.
    int running() const;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void reapFinished();  // with mutex_ held

    mutable std::mutex mutex_;
    std::list<Worker> workers_;
};

}  // namespace bw
