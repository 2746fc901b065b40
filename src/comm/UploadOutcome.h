#pragma once
// How the last upload into one prop ended: still running, confirmed by the prop, or failed with a short
// reason in words ("not acknowledged", "not confirmed", "no answer", "disconnected", ...). The upload
// dialog shows the reason on the prop's row and the upload command's summary names it on the status
// line, so that a failure is never reported as success.
//
// Owned by the device (or paired prop) it describes, so the outcome outlives the device's row and any
// handle. Any thread: the device's worker writes it, the main thread reads it.

#include <mutex>
#include <string>

namespace bw {

class UploadOutcome {
public:
    enum class State { NONE, RUNNING, CONFIRMED, FAILED };
    struct Result {
        State state = State::NONE;
        std::string reason;  // "" unless FAILED

        bool isDone() const { return state == State::CONFIRMED || state == State::FAILED; }
    };

    // An upload was handed to the device; a former outcome is forgotten.
    void start() { set({State::RUNNING, {}}); }
    // The prop took the whole show. Does not overwrite a failure reported meanwhile.
    void confirm() {
        std::lock_guard lock(mutex_);
        if (result_.state != State::FAILED) result_ = {State::CONFIRMED, {}};
    }
    // The first reason stays: later consequences of the same failure do not replace it.
    void fail(const std::string& reason) {
        std::lock_guard lock(mutex_);
        if (result_.state != State::FAILED) result_ = {State::FAILED, reason};
    }
    // Fails a running upload only (an unplugged device that was idle has nothing to report).
    void failIfRunning(const std::string& reason) {
        std::lock_guard lock(mutex_);
        if (result_.state == State::RUNNING) result_ = {State::FAILED, reason};
    }
    void clear() { set({}); }
    Result get() const {
        std::lock_guard lock(mutex_);
        return result_;
    }

private:
    void set(Result result) {
        std::lock_guard lock(mutex_);
        result_ = std::move(result);
    }

    mutable std::mutex mutex_;
    Result result_;
};

}  // namespace bw
