/*
 * Defines the program's single queue and its main-thread helpers. take searches from the oldest id
 * and erases only the first match, so duplicate ids leave one per call in push order.
 */
#include "core/ActionQueue.h"

#include <algorithm>

#include "kit/ThreadCheck.h"

namespace bw {

constinit ActionQueue globActionQueue;

void ActionQueue::push(int32_t id) {
    BW_ASSERT_MAIN_THREAD();
    ids_.push_back(id);
}

bool ActionQueue::take(int32_t id) {
    BW_ASSERT_MAIN_THREAD();
    // A linear search: the cost grows with the number of waiting ids.
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) return false;
    ids_.erase(it);
    return true;
}

bool ActionQueue::contains(int32_t id) const {
    BW_ASSERT_MAIN_THREAD();
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

void pushAction(int32_t id) {
    BW_ASSERT_MAIN_THREAD();
    globActionQueue.push(id);
}

bool takeAction(int32_t id) {
    BW_ASSERT_MAIN_THREAD();
    return globActionQueue.take(id);
}

}  // namespace bw
