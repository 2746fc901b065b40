/*
 * Holds a mutex-guarded list of texts in arrival order plus one change flag. Each method holds the
 * lock for its whole body, so each call is atomic on its own, but a front followed by a pop is
 * not.
 */
#include "comm/ConfigMessageQueue.h"

namespace bw {

void ConfigMessageQueue::addMessage(const std::string& text, bool clear) {
    std::lock_guard lock(mutex_);
    if (clear) texts_.clear();
    // Only a text that lands in an empty list, after the optional clear, changes the front, so
    // only then is the flag raised.
    if (texts_.empty()) newMessages_ = true;
    texts_.push_back(text);
}

bool ConfigMessageQueue::isEmpty() const {
    std::lock_guard lock(mutex_);
    return texts_.empty();
}

std::string ConfigMessageQueue::front() const {
    std::lock_guard lock(mutex_);
    return texts_.empty() ? std::string() : texts_.front();
}

bool ConfigMessageQueue::takeNewFlag() {
    std::lock_guard lock(mutex_);
    const bool flag = newMessages_;
    newMessages_ = false;
    return flag;
}

void ConfigMessageQueue::pop() {
    std::lock_guard lock(mutex_);
    if (!texts_.empty()) texts_.erase(texts_.begin());
    newMessages_ = true;
}

std::vector<std::string> ConfigMessageQueue::all() const {
    std::lock_guard lock(mutex_);
    return texts_;
}

}  // namespace bw
