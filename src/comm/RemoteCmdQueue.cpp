/*
 * Holds one remote's pending commands in a vector guarded by `mutex_`. Producers add through the
 * convenience methods, which build a `RemoteCmd` and go through `push`. `push` drops the command
 * while `blocked` is set and otherwise calls `enqueue`, which drops a de-duplicated match. The I/O
 * thread takes commands with `pop`, can requeue one with `pushFront`, and can remove one with
 * `dropFirst`. Each call holds the lock only for its own duration.
 */
#include "comm/RemoteCmdQueue.h"

#include <utility>

namespace bw {

RemoteCmdQueue::RemoteCmdQueue(std::shared_ptr<AbstractSerial> port_, std::shared_ptr<FirmwareConfig> config,
                               std::shared_ptr<KxFirmware> firmware_)
    : firmware(std::move(firmware_)), port(std::move(port_)), firmwareConfig(std::move(config)) {}

std::size_t RemoteCmdQueue::size() const {
    std::lock_guard lock(mutex_);
    return commands_.size();
}

bool RemoteCmdQueue::isEmpty() const {
    // Takes the lock through `size`, so it must not be called with `mutex_` held.
    return size() == 0;
}

void RemoteCmdQueue::clear() {
    std::vector<RemoteCmd> dropped;
    {
        std::lock_guard lock(mutex_);
        // The lock is held only for the swap; `dropped` is destroyed after the inner scope ends.
        dropped.swap(commands_);
    }
    // The callbacks' captures are released outside the lock.
}

std::optional<RemoteCmd> RemoteCmdQueue::pop() {
    std::lock_guard lock(mutex_);
    if (commands_.empty()) return std::nullopt;
    // The head is moved out before it is erased, so the callbacks are not copied.
    RemoteCmd head = std::move(commands_.front());
    commands_.erase(commands_.begin());
    return head;
}

void RemoteCmdQueue::dropFirst() {
    std::lock_guard lock(mutex_);
    // On an empty queue this does nothing.
    if (!commands_.empty()) commands_.erase(commands_.begin());
}

void RemoteCmdQueue::pushFront(const RemoteCmd& command) {
    std::lock_guard lock(mutex_);
    commands_.insert(commands_.begin(), command);
}

bool RemoteCmdQueue::isDuplicate(const RemoteCmd& command) const {
    // Mode 1 compares whole texts and mode 2 compares first words; any other mode is never a
    // duplicate. For example, "get 2" with mode 2 is dropped while "get 1" is queued.
    if (command.dedupeMode == 1) {
        for (const RemoteCmd& queued : commands_) {
            if (queued.text == command.text) return true;
        }
    } else if (command.dedupeMode == 2) {
        const std::string word = command.getFirstWord();
        for (const RemoteCmd& queued : commands_) {
            if (queued.getFirstWord() == word) return true;
        }
    }
    return false;
}

void RemoteCmdQueue::enqueue(const RemoteCmd& command) {
    std::lock_guard lock(mutex_);
    // The check and the append happen under the same lock, so no other caller can slip in a
    // matching command between them.
    if (!isDuplicate(command)) commands_.push_back(command);
}

void RemoteCmdQueue::addCommands(const std::vector<RemoteCmd>& commands) {
    std::lock_guard lock(mutex_);
    commands_.insert(commands_.end(), commands.begin(), commands.end());
}

void RemoteCmdQueue::push(const RemoteCmd& command) {
    // `blocked` is read without the lock; a command pushed while it is set is simply lost.
    if (!blocked) enqueue(command);
}

void RemoteCmdQueue::addCommand(const std::string& text) {
    push(RemoteCmd(text));
}

void RemoteCmdQueue::addCommandNoAnswer(const std::string& text) {
    RemoteCmd command(text);
    command.writeOnly = true;
    push(command);
}

void RemoteCmdQueue::addCommandWithDelay(const std::string& text, uint32_t delayMs) {
    RemoteCmd command(text);
    command.delayMs = delayMs;
    push(command);
}

void RemoteCmdQueue::addUniqueCommand(const std::string& text, int dedupeMode) {
    RemoteCmd command(text);
    command.dedupeMode = dedupeMode;
    push(command);
}

void RemoteCmdQueue::addCommandWithCallback(const std::string& text, RemoteCmd::AnswerCallback callback,
                                            int dedupeMode) {
    RemoteCmd command(text);
    // `setAnswerCallback` also sets `hasAnswerCallback`.
    command.setAnswerCallback(std::move(callback));
    command.dedupeMode = dedupeMode;
    push(command);
}

void RemoteCmdQueue::addCommandWithCallbackAlways(const std::string& text, RemoteCmd::AnswerCallback callback,
                                                  int dedupeMode) {
    RemoteCmd command(text);
    // This sets `answerAlways`, not `hasAnswerCallback`.
    command.setAnswerCallbackAlways(std::move(callback));
    command.dedupeMode = dedupeMode;
    push(command);
}

void RemoteCmdQueue::addCommandWithConfirm(const std::string& text, const std::string& confirmCommand) {
    RemoteCmd command(text);
    command.confirmCommand = confirmCommand;
    push(command);
}

std::vector<std::string> RemoteCmdQueue::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // The result is a snapshot taken under the lock; later changes to the queue do not affect it.
    for (const RemoteCmd& c : commands_) out.push_back(c.text);
    return out;
}

}  // namespace bw
