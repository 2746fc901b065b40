#pragma once
// One command queued for a remote controller: its text and how the I/O thread serves it (wait for an
// answer or not, pause after it, retry on "Error 1", confirm it, lift the queue's block when done) with
// up to five callbacks that receive the answer. The uploader and the firmware updater set the fields
// directly; everyone else uses the queue's convenience operations.
//
// A plain value, copied into and out of the queue. Its callbacks run on the remote's I/O thread.

#include <cstdint>
#include <functional>
#include <string>

#include "comm/RemoteCmdList.h"

namespace bw {

struct RemoteCmd {
    using AnswerCallback = std::function<void(RemoteCmdList)>;
    using ProgressCallback = std::function<void(int)>;
    using DoneCallback = std::function<void()>;
    using IndexedTextCallback = std::function<void(RemoteCmdList, int, std::string)>;
    using IndexedCallback = std::function<void(RemoteCmdList, int)>;

    // How many times a command answered "Error 1" is sent again before it is given up.
    static constexpr int MAX_ERROR1_RETRIES = 10;

    uint32_t delayMs = 0;        // pause after an answered command
    bool writeOnly = false;      // write it and read no answer (no callbacks, no pause)
    bool unblock = false;        // after serving: clear the port's, the uploader's and the queue's block
    std::string confirmCommand;  // written after an answered command until its answer is OK (20 tries)
    std::string text;            // the command without line end
    bool hasAnswerCallback = false;
    AnswerCallback answerCallback;
    int progressValue = -1;
    bool hasProgressCallback = false;
    ProgressCallback progressCallback;
    bool hasDoneCallback = false;
    DoneCallback doneCallback;
    int indexValue = 0;
    std::string indexText;
    bool hasIndexedTextCallback = false;
    IndexedTextCallback indexedTextCallback;
    IndexedCallback indexedCallback;
    bool hasIndexedCallback = false;
    bool retryOnError1 = false;  // back to the head of the queue when answered "Error 1"
    int dedupeMode =
        0;  // 0 always queue; 1 not when the same text is queued; 2 not when the same first word is
    bool answerAlways = false;  // answerCallback also when the remote did not answer
    // With answerAlways: answerCallback also for an answer that ended without a prompt (neither
    // answered nor missing), so that its owner can count it as a failed attempt instead of waiting.
    bool answerIncomplete = false;
    int error1Retries = 0;  // times already sent again after "Error 1"
    // Runs when a command that retries on "Error 1" is given up (on the I/O thread).
    DoneCallback giveUpCallback;

    RemoteCmd() = default;
    explicit RemoteCmd(std::string commandText) : text(std::move(commandText)) {}

    // The first blank-separated word of the text; "" for an empty text.
    std::string getFirstWord() const;
    void setAnswerCallback(AnswerCallback callback);
    void setAnswerCallbackAlways(AnswerCallback callback);
    void setProgressCallback(ProgressCallback callback, int value);
    void setDoneCallback(DoneCallback callback);
    void setIndexedTextCallback(IndexedTextCallback callback, int index, std::string indexTextValue);
    void setIndexedCallback(IndexedCallback callback, int index);
    void setDedupeMode(int mode) { dedupeMode = mode; }
};

}  // namespace bw
