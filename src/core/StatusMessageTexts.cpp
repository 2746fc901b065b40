/*
 * Builds the status texts. Heads whose reason follows are plain strings. Lines that name a file
 * are StatusMessage values with the head in text, the file in name and inFull set, so the status
 * line shortens the name instead of cutting the line. postWithReason is the only function here
 * that posts: it sends the head and the reason as two inFull messages.
 */
#include "core/StatusMessageTexts.h"

#include <utility>

#include "core/StatusMessageQueue.h"

namespace bw::statustext {

namespace {

// Head and file stay apart so the name alone can be shortened in its middle; whole() joins them
// again for a log.
StatusMessage fileLine(std::string head, std::string file) {
    StatusMessage message;
    message.text = std::move(head);
    message.name = std::move(file);
    message.inFull = true;
    return message;
}

}  // namespace

std::string logNotSaved() {
    return "The log was not saved.";
}

StatusMessage musicNotLoaded(const std::string& file) {
    return fileLine("Music not loaded: ", file);
}

StatusMessage musicNotInProject(const std::string& file) {
    return fileLine("Music not in the project: ", file);
}

std::string imageNotDeleted() {
    return "The image could not be deleted.";
}

std::string noFreeName(const std::string& file) {
    return "No free name for " + file;
}

StatusMessage notAPicture(const std::string& file) {
    return fileLine("Not a picture: ", file);
}

std::string notImported(const std::string& file) {
    return "Not imported: " + file;
}

StatusMessage pictureNotReadable(const std::string& file) {
    return fileLine("Picture not readable: ", file);
}

std::string morePicturesNotReadable(size_t count) {
    // A count of 1 gives "and 1 more picture not readable.", 3 gives "and 3 more pictures not
    // readable.", and 0 takes the plural.
    return "and " + std::to_string(count) + (count == 1 ? " more picture" : " more pictures") +
           " not readable.";
}

StatusMessage readWithChanges(size_t count, const std::string& file) {
    // A count of 2 gives the head "2 changes in ", with the file's name following it on the same
    // line.
    return fileLine(std::to_string(count) + (count == 1 ? " change in " : " changes in "), file);
}

std::string notProjectFile(const std::string& file) {
    return "Not a project file: " + file;
}

std::string projectNotSaved(const std::string& file) {
    return "Project not saved: " + file;
}

std::string exportFailed() {
    return "Error: export failed.";
}

std::string showNotMade(const std::string& group) {
    // The trailing colon leads into the reason posted on the lines after it.
    return "No show made for " + group + ":";
}

std::string kxExportFailed(const std::string& group) {
    return "KX export failed: " + group;
}

std::string kxExportPartly(size_t failed, size_t total) {
    // The wording does not depend on the counts: 2 and 5 give "KX Export: 2 of 5 not saved."
    return "KX Export: " + std::to_string(failed) + " of " + std::to_string(total) + " not saved.";
}

std::string fileNotSaved(const std::string& file) {
    return "Not saved: " + file;
}

std::string showNotComposed() {
    return "The show was not composed:";
}

std::string nothingUploaded(const std::string& device) {
    return "Nothing uploaded to " + device + ":";
}

std::string uploadFinishedOn(size_t devices) {
    return "Upload finished on " + std::to_string(devices) + (devices == 1 ? " device." : " devices.");
}

std::string uploadFailedOn(size_t failed, size_t devices) {
    // The plural follows the total, not the failed count: 1 of 3 gives "Upload failed on 1 of 3
    // devices:".
    return "Upload failed on " + std::to_string(failed) + " of " + std::to_string(devices) +
           (devices == 1 ? " device:" : " devices:");
}

std::string uploadFailedOnProp(const std::string& prop) {
    return "Upload failed on " + prop + ":";
}

std::string propError(const std::string& prop) {
    return "Error on " + prop + ":";
}

std::string propDisconnected(const std::string& prop) {
    return prop + " was disconnected.";
}

std::string noAnswerOnPort(const std::string& port) {
    return "No answer on " + port + ".";
}

std::string propBusy(const std::string& prop) {
    return prop + " is busy:";
}

std::string propNotAnswering(const std::string& prop) {
    return prop + " did not answer:";
}

std::string remoteRefused(const std::string& command) {
    return "The remote refused " + command + ".";
}

std::string remoteDisconnected() {
    return "The remote was disconnected.";
}

void postWithReason(const std::string& head, const std::string& reason, bool clearFirst) {
    postStatusInFull(head, clearFirst);
    // Only the head carries clearFirst, so the reason can never drop the head it follows. An empty
    // reason leaves the head standing alone.
    if (!reason.empty()) postStatusInFull(reason);
}

}  // namespace bw::statustext
