#pragma once
// The application clock and the OS thread id. Both may be called from any thread; neither locks.

#include <cstdint>

namespace kit {

// Seconds since the program started, or since the last resetClock(), from a monotonic clock.
double elapsedSeconds();
// Starts the clock again at 0 (the application object calls it when it is constructed).
void resetClock();

// The calling thread's id as the operating system numbers it (what system tools show), not
// std::thread::id.
uint32_t threadId();

}  // namespace kit
