#pragma once
// Asking the user to choose between buttons, for the project commands (discard unsaved changes,
// restore the autosave, a project from a newer version). The confirmation dialog installs itself as
// the handler; until one is installed, and in tests that install none, every question gets the safe
// answer: the last button, which by convention changes nothing ("Cancel", "Ok").
//
// Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace bw {

// Shows the message with the buttons from left to right and returns the index of the chosen one;
// cancelling (Escape, a press outside) answers the last index.
using QuestionHandler =
    std::function<int(const std::string& message, const std::vector<std::string>& buttons)>;

// Asks through the installed handler; an index outside the buttons counts as the last one.
int askUser(const std::string& message, const std::vector<std::string>& buttons);
// Installs a handler (an empty function restores the safe default) and returns the previous one.
QuestionHandler setQuestionHandler(QuestionHandler handler);

}  // namespace bw
