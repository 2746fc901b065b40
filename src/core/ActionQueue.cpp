#include "core/ActionQueue.h"

#include <algorithm>

namespace bw {

constinit ActionQueue globActionQueue;

void ActionQueue::push(int32_t id) {
    ids_.push_back(id);
}

bool ActionQueue::take(int32_t id) {
    const auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) return false;
    ids_.erase(it);
    return true;
}

bool ActionQueue::contains(int32_t id) const {
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

void pushAction(int32_t id) {
    globActionQueue.push(id);
}

bool takeAction(int32_t id) {
    return globActionQueue.take(id);
}

}  // namespace bw
