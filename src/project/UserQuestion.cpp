#include "project/UserQuestion.h"

#include <utility>

#include "core/StatusMessageQueue.h"
#include "kit/Log.h"

namespace bw {

namespace {

QuestionHandler& handler() {
    static QuestionHandler installed;
    return installed;
}

}  // namespace

int askUser(const std::string& message, const std::vector<std::string>& buttons) {
    const int last = static_cast<int>(buttons.size()) - 1;
    if (last < 0) return -1;
    if (!handler()) {
        KIT_LOG_WARNING("No dialog to ask the user; answering \"" << buttons.back() << "\" to: " << message);
        // The user still learns why nothing happened: the question's first line.
        postStatusMessage(message.substr(0, message.find('\n')));
        return last;
    }
    const int answer = handler()(message, buttons);
    return answer >= 0 && answer <= last ? answer : last;
}

QuestionHandler setQuestionHandler(QuestionHandler newHandler) {
    return std::exchange(handler(), std::move(newHandler));
}

}  // namespace bw
