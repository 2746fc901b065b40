#include "kit/Clock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

namespace kit {

namespace {

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The start time, set on first use (static initialisation may read the clock before main).
std::atomic<int64_t>& startNs() {
    static std::atomic<int64_t> start{nowNs()};
    return start;
}

// Starts the clock while the program loads, so that "since start" means since the process began.
[[maybe_unused]] const bool clockStarted = (startNs(), true);

}  // namespace

double elapsedSeconds() {
    return static_cast<double>(nowNs() - startNs().load(std::memory_order_relaxed)) * 1e-9;
}

void resetClock() {
    startNs().store(nowNs(), std::memory_order_relaxed);
}

uint32_t threadId() {
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

}  // namespace kit
