#pragma once
// The command queue of one remote controller. Any thread appends commands; only the remote's I/O
// thread takes them out, one at a time. While `blocked` is set (an upload or a firmware update owns the
// remote) the convenience operations drop new commands; `enqueue`, `addCommands` and `pushFront` still
// queue, for the owner of the block.
//
// Also carries, for those that receive only the queue, the remote's identity record, its port and the
// firmware package.
//
// Every operation takes the queue's lock for its own duration only and never runs a callback, so
// callbacks (which run on the I/O thread) may queue further commands.

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comm/RemoteCmd.h"

namespace bw {

class AbstractSerial;
class FirmwareConfig;
class KxFirmware;

class RemoteCmdQueue {
public:
    RemoteCmdQueue(std::shared_ptr<AbstractSerial> port, std::shared_ptr<FirmwareConfig> firmwareConfig,
                   std::shared_ptr<KxFirmware> firmware);

    const std::shared_ptr<KxFirmware> firmware;
    const std::shared_ptr<AbstractSerial> port;
    const std::shared_ptr<FirmwareConfig> firmwareConfig;
    std::atomic<bool> blocked{false};

    std::size_t size() const;
    bool isEmpty() const;
    void clear();
    // The head, removed; nothing when the queue is empty (it may have been cleared meanwhile).
    std::optional<RemoteCmd> pop();
    void dropFirst();
    // Before the head; ignores `blocked` and the de-duplication.
    void pushFront(const RemoteCmd& command);
    // At the tail unless its de-duplication finds a match; ignores `blocked`.
    void enqueue(const RemoteCmd& command);
    // All at the tail, in order, under one lock; ignores `blocked` and de-duplication.
    void addCommands(const std::vector<RemoteCmd>& commands);
    // `enqueue` unless `blocked`, in which case the command is dropped silently.
    void push(const RemoteCmd& command);

    void addCommand(const std::string& text);
    void addCommandNoAnswer(const std::string& text);
    void addCommandWithDelay(const std::string& text, uint32_t delayMs);
    void addUniqueCommand(const std::string& text, int dedupeMode);
    void addCommandWithCallback(const std::string& text, RemoteCmd::AnswerCallback callback,
                                int dedupeMode = 0);
    void addCommandWithCallbackAlways(const std::string& text, RemoteCmd::AnswerCallback callback,
                                      int dedupeMode = 0);
    void addCommandWithConfirm(const std::string& text, const std::string& confirmCommand);

    // The queued texts in order (for the log and tests).
    std::vector<std::string> texts() const;

private:
    bool isDuplicate(const RemoteCmd& command) const;  // with mutex_ held

    mutable std::mutex mutex_;
    std::vector<RemoteCmd> commands_;
};

}  // namespace bw
