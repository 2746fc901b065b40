#pragma once
// Asking the user a question with buttons, for the project commands (discard unsaved changes, restore
// the autosave, a project from a newer version). The answer comes later, through a callback: the
// application installs the confirmation dialog as the answerer, and the callback runs on the main
// thread once the dialog has closed; nothing waits for it. Until an answerer is installed (and in
// tests that install none) a question is logged, its first line is posted to the status line, and
// no button is chosen, so nothing changes.
//
// Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace bw {

struct QuestionButton {
    std::string text;
    // Drawn in the dialog's background colour, so that it shows only under the pointer (the look of
    // "Cancel").
    bool quiet = false;
};

struct Question {
    std::string message;
    // Laid out from the bottom-right corner leftwards: the first button is the rightmost.
    std::vector<QuestionButton> buttons;
    // The button that Return chooses; -1 for none.
    int enterButton = -1;
};

// Called with the index of the chosen button. Not called at all when the user dismisses the question
// (Escape, a press outside the dialog).
using AnswerCallback = std::function<void(int button)>;
// Shows the question and calls the callback at most once, after the user has chosen.
using QuestionHandler = std::function<void(const Question& question, AnswerCallback onAnswer)>;

// Asks through the installed handler. An answer outside the buttons is ignored.
void askUser(const Question& question, AnswerCallback onAnswer);
// The usual confirmation: the message, the confirming button left of a quiet "Cancel", Return
// confirms. onConfirm runs only when the user confirms.
void confirmWithUser(const std::string& message, const std::string& confirmText,
                     std::function<void()> onConfirm);
// Installs a handler (an empty function restores the default) and returns the previous one.
QuestionHandler setQuestionHandler(QuestionHandler handler);

}  // namespace bw
