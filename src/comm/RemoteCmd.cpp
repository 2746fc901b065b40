/*
 * Fills in a queued remote command: the first word of its text, and setters that store a callback
 * together with its arguments and flag it as present.
 */
#include "comm/RemoteCmd.h"

#include <utility>

#include "comm/CommUtils.h"

namespace bw {

std::string RemoteCmd::getFirstWord() const {
    // When the split yields no words, an empty string is returned.
    const auto words = utils::split(text, " ");
    return words.empty() ? std::string() : words.front();
}

void RemoteCmd::setAnswerCallback(AnswerCallback callback) {
    answerCallback = std::move(callback);
    hasAnswerCallback = true;
}

void RemoteCmd::setAnswerCallbackAlways(AnswerCallback callback) {
    answerCallback = std::move(callback);
    // Only `answerAlways` is set here, not `hasAnswerCallback`.
    answerAlways = true;
}

void RemoteCmd::setProgressCallback(ProgressCallback callback, int value) {
    progressCallback = std::move(callback);
    progressValue = value;
    hasProgressCallback = true;
}

void RemoteCmd::setDoneCallback(DoneCallback callback) {
    doneCallback = std::move(callback);
    hasDoneCallback = true;
}

void RemoteCmd::setIndexedTextCallback(IndexedTextCallback callback, int index, std::string indexTextValue) {
    indexedTextCallback = std::move(callback);
    indexValue = index;
    indexText = std::move(indexTextValue);
    // `indexValue` is shared with `setIndexedCallback`, so whichever setter runs last decides it.
    hasIndexedTextCallback = true;
}

void RemoteCmd::setIndexedCallback(IndexedCallback callback, int index) {
    indexedCallback = std::move(callback);
    indexValue = index;
    hasIndexedCallback = true;
}

}  // namespace bw
