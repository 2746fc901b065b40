#include "project/UserQuestion.h"

#include <memory>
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

void askUser(const Question& question, AnswerCallback onAnswer) {
    if (question.buttons.empty()) return;
    if (!handler()) {
        KIT_LOG_WARNING("No dialog to ask the user; nothing chosen for: " << question.message);
        // The user still learns why nothing happened: the question's first line.
        postStatusMessage(question.message.substr(0, question.message.find('\n')));
        return;
    }
    const int count = static_cast<int>(question.buttons.size());
    // A handler that answers twice, or out of range, must not run the follow-up twice or wrongly.
    auto answered = std::make_shared<bool>(false);
    handler()(question, [onAnswer = std::move(onAnswer), answered, count](int button) {
        if (*answered || button < 0 || button >= count) return;
        *answered = true;
        if (onAnswer) onAnswer(button);
    });
}

void confirmWithUser(const std::string& message, const std::string& confirmText,
                     std::function<void()> onConfirm) {
    constexpr int CONFIRM = 1;
    Question question{message, {{"Cancel", true}, {confirmText, false}}, CONFIRM};
    askUser(question, [onConfirm = std::move(onConfirm)](int button) {
        if (button == CONFIRM && onConfirm) onConfirm();
    });
}

QuestionHandler setQuestionHandler(QuestionHandler newHandler) {
    return std::exchange(handler(), std::move(newHandler));
}

}  // namespace bw
