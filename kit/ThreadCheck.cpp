#include "kit/ThreadCheck.h"

#include <thread>

namespace kit {
namespace {

// Initialised while the program loads, on the thread that will run main().
const std::thread::id loadingThread = std::this_thread::get_id();

#ifndef NDEBUG
// Its address tells the threads apart while they run.
thread_local const char threadMarker = 0;
#endif

}  // namespace

bool onMainThread() {
    return std::this_thread::get_id() == loadingThread;
}

#ifndef NDEBUG
HandOver::HandOver() noexcept : maker_(onMainThread() ? nullptr : &threadMarker) {}

bool HandOver::ownedHere() const noexcept {
    return takenByMain() || maker_.load(std::memory_order_relaxed) == &threadMarker;
}

bool HandOver::takenByMain() const noexcept {
    if (!onMainThread()) return false;
    if (maker_.load(std::memory_order_relaxed)) maker_.store(nullptr, std::memory_order_relaxed);
    return true;
}
#endif

}  // namespace kit
