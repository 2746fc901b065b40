#pragma once
// The status texts of a prop configuration's loads and applies ("Loading configuration from
// device...", "Applying 50 %", ...), oldest first, for the configurator's status line.
//
// Shared by a KxFactorySettings and the configurator. Any thread: the loads and applies post from their
// worker threads, the configurator reads on the main thread; every operation is atomic on its own.

#include <mutex>
#include <string>
#include <vector>

namespace bw {

class ConfigMessageQueue {
public:
    // With `clear`, the texts before are dropped first (a running percentage replaces the ones before).
    void addMessage(const std::string& text, bool clear = false);
    bool isEmpty() const;
    // The oldest text; "" when there is none.
    std::string front() const;
    // Whether the first text changed since the last call (a text arrived in an empty list, or one was
    // removed); clears the flag.
    bool takeNewFlag();
    void pop();
    // A copy of every text, oldest first.
    std::vector<std::string> all() const;

private:
    mutable std::mutex mutex_;
    bool newMessages_ = false;
    std::vector<std::string> texts_;
};

}  // namespace bw
