#pragma once
// Waiting in tests for what another thread (a device's, a simulator's) brings about.

#include <chrono>
#include <thread>

namespace bw::test {

// How long a test waits at most for what another thread brings about. Passing tests never wait this
// long; the limit only ends a test that would otherwise hang, so it is set for a two-core machine
// loaded by a parallel build, where the sanitized program, its GL and the simulators' threads can
// stall for many seconds.
inline constexpr std::chrono::milliseconds WAIT_LIMIT = std::chrono::seconds(60);

// Polls the condition until it holds or the limit runs out; whether it held.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = WAIT_LIMIT) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// How long letting go of the object takes (the last reference of a shared or unique pointer): its
// destructor stops and joins the threads it started, however its device behaves.
template <class Pointer>
std::chrono::steady_clock::duration timeToRelease(Pointer& object) {
    const auto start = std::chrono::steady_clock::now();
    object.reset();
    return std::chrono::steady_clock::now() - start;
}

}  // namespace bw::test
