/*
 * Keeps a list of worker threads, each paired with a shared done flag that the thread sets only
 * after its work and the planted pause. start joins and erases finished entries under the mutex
 * before adding, running counts the flags still unset, and joinAll takes the list out and joins
 * outside the lock.
 */
#include "comm/DeviceWorkers.h"

#include <algorithm>
#include <utility>

#include "kit/PlantedPause.h"

namespace bw {

void DeviceWorkers::start(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    reapFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), done] {
        work();
        kit::plantedPause();
        done->store(true);
    });
    workers_.push_back({std::move(thread), std::move(done)});
}

void DeviceWorkers::joinAll() {
    std::list<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock and joining after it leaves start usable meanwhile; threads
        // started after the swap go into the emptied list and are not waited for by this call.
        workers.swap(workers_);
    }
    for (Worker& w : workers) {
        if (w.thread.joinable()) w.thread.join();
    }
}

int DeviceWorkers::running() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(workers_.begin(), workers_.end(), [](const Worker& w) { return !w.done->load(); }));
}

void DeviceWorkers::reapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace bw
