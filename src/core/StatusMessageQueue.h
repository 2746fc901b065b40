#pragma once
// Texts for the user travel from any thread to the status line through this queue. Worker threads
// (saving, loading, generating, devices) post; the status line drains it once per frame on the main
// thread. The queue also carries the two progress hand-over slots, the progress label and the progress
// percentage, under the same mutex.
//
// Thread safety: every member may be called from any thread. The mutex is held only while copying, and
// no other lock is taken while it is held.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace bw {

struct StatusMessage {
    std::string text;
    // Set: the messages still waiting are dropped, and the status line shows this one at once.
    bool clearFirst = false;
    // Set: the text is told whole, over as many lines as it needs to fit the line, instead of being
    // cut at the line's end. For failures whose reason is the program's own wording, which the user
    // has nowhere else to read.
    bool inFull = false;
    // A file's name told after the text on the same line (the text is then its head, "Not a picture: "):
    // when the line is too short for both, the name is shortened in its middle, never split over
    // lines, so that its start and its extension stay readable. Such a line is told whole, as with
    // inFull.
    std::string name{};

    bool operator==(const StatusMessage&) const = default;
    // The text and the name, as a log would give them.
    std::string whole() const { return text + name; }
};

class StatusMessageQueue {
public:
    // Everything the status line takes in one frame.
    struct Drained {
        std::vector<StatusMessage> messages;  // in the order posted
        std::string progressText;             // empty: no new progress label
        int32_t progress = -1;                // -1: no new progress value
    };

    constexpr StatusMessageQueue() = default;

    // Appends the message; with clearFirst, drops every pending message first.
    void post(std::string text, bool clearFirst);
    void post(StatusMessage message);
    // Sets the label of a long job ("Composing...").
    void setProgressText(std::string text);
    // Sets the progress in percent; -1 means there is nothing to show.
    void setProgress(int32_t percent);

    // Takes the pending messages and both slots in one locked step: the message list ends empty, the
    // label empty and the progress back at -1.
    Drained drain();

    // A copy of the pending messages, leaving them queued.
    std::vector<StatusMessage> pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<StatusMessage> messages_;
    std::string progressText_;  // globProgressText
    int32_t progress_ = -1;     // globProgress
};

// The program's one status queue. Constant-initialised, so any static initialiser may post to it.
extern StatusMessageQueue globStatusMessageQueue;

// Any thread: posts to globStatusMessageQueue.
void postStatusMessage(std::string text, bool clearFirst = false);
// Any thread: posts a text that the status line shows whole, line after line when it is longer than
// the line (StatusMessage::inFull).
void postStatusInFull(std::string text, bool clearFirst = false);
// Any thread: posts the message as it stands to globStatusMessageQueue.
void postStatus(StatusMessage message);
// Any thread: the progress label (globProgressText) and percentage (globProgress) of
// globStatusMessageQueue.
void setGlobProgressText(std::string text);
void setGlobProgress(int32_t percent);

}  // namespace bw
