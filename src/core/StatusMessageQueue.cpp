/*
 * Implements the status queue and the posting functions that forward to the single global
 * instance. Each member holds the one mutex for its whole body. drain swaps the pending list and
 * the label out rather than copying them, and resets the progress to -1, so a frame with no new
 * value reports none.
 */
#include "core/StatusMessageQueue.h"

#include <utility>

namespace bw {

// constinit makes the build fail unless the constexpr constructor initialises the queue
// statically, before any dynamic initialiser runs.
constinit StatusMessageQueue globStatusMessageQueue;

void StatusMessageQueue::post(std::string text, bool clearFirst) {
    post(StatusMessage{std::move(text), clearFirst});
}

void StatusMessageQueue::post(StatusMessage message) {
    std::lock_guard lock(mutex_);
    // A clearing message drops only what is still pending; whatever the status line has already
    // drained is beyond its reach.
    if (message.clearFirst) messages_.clear();
    messages_.push_back(std::move(message));
}

void StatusMessageQueue::setProgressText(std::string text) {
    std::lock_guard lock(mutex_);
    progressText_ = std::move(text);
}

void StatusMessageQueue::setProgress(int32_t percent) {
    std::lock_guard lock(mutex_);
    progress_ = percent;
}

StatusMessageQueue::Drained StatusMessageQueue::drain() {
    Drained out;
    std::lock_guard lock(mutex_);
    out.messages.swap(messages_);
    out.progressText.swap(progressText_);
    // exchange hands out the value set since the last drain and leaves -1, so a second drain in a
    // row gives -1.
    out.progress = std::exchange(progress_, -1);
    return out;
}

std::vector<StatusMessage> StatusMessageQueue::pending() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void postStatusMessage(std::string text, bool clearFirst) {
    globStatusMessageQueue.post(std::move(text), clearFirst);
}

void postStatusInFull(std::string text, bool clearFirst) {
    // The third member is inFull; name stays empty.
    globStatusMessageQueue.post(StatusMessage{std::move(text), clearFirst, true});
}

void postStatus(StatusMessage message) {
    globStatusMessageQueue.post(std::move(message));
}

void setGlobProgressText(std::string text) {
    globStatusMessageQueue.setProgressText(std::move(text));
}

void setGlobProgress(int32_t percent) {
    globStatusMessageQueue.setProgress(percent);
}

}  // namespace bw
