#include "kit/ThreadCheck.h"

#include <thread>

namespace kit {
namespace {

// Initialised while the program loads, on the thread that will run main().
const std::thread::id loadingThread = std::this_thread::get_id();

}  // namespace

bool onMainThread() {
    return std::this_thread::get_id() == loadingThread;
}

}  // namespace kit
