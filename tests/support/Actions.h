#pragma once
// The program-wide action queue as the tests see it: emptied, so that a case starts and ends with
// no action left over, and counted.

#include <algorithm>
#include <cstdint>

#include "core/ActionQueue.h"

namespace bw::test {

inline void clearActions() {
    while (!globActionQueue.empty()) takeAction(globActionQueue.ids().front());
}

// How many times `id` is queued now.
inline int countAction(int32_t id) {
    const auto& ids = globActionQueue.ids();
    return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

}  // namespace bw::test
