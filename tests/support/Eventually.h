#pragma once
// Waiting in tests for what another thread (a device's, a simulator's) brings about.

#include <chrono>
#include <thread>

namespace bw::test {

// Polls the condition until it holds or the limit runs out; whether it held.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace bw::test
