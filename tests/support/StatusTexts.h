#pragma once
// The texts posted to the status line since the last call, oldest first; the queue is left empty.

#include <string>
#include <vector>

#include "core/StatusMessageQueue.h"

namespace bw::test {

inline std::vector<std::string> takeStatusTexts() {
    std::vector<std::string> texts;
    for (const StatusMessage& m : globStatusMessageQueue.drain().messages) texts.push_back(m.whole());
    return texts;
}

}  // namespace bw::test
