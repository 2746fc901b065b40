#pragma once
// The wall clock of the preview's monitors: whole milliseconds since the program started. The
// monitors take it as a function so that tests can set the time. Main thread.

#include "kit/Clock.h"

#include <cstdint>
#include <functional>

namespace bw {

using PreviewClock = std::function<int64_t()>;

inline int64_t programMilliseconds() {
    return static_cast<int64_t>(kit::elapsedSeconds() * 1000.0);
}

}  // namespace bw
