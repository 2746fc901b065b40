#pragma once
// The status texts the program words itself, mostly failures, in one place: each is short enough to
// fit the status line whole with names of an ordinary length, and whatever cannot be bounded (a
// system's or a decoder's reason, a long name) is posted in full, so that the line shows it over as
// many lines as it takes instead of cutting it. A file the program could not use is told on one line
// of its own, its name shortened in the middle when it is long (StatusMessage::name); the reason,
// which names folders the user never chose, goes to the log only. A test measures every text here
// with sample names.
//
// The status line's fixed texts (confirmations such as "Image imported.") are not here; they are
// posted as they stand and cut at the line's end like any other.
//
// Any thread: the functions only build strings and post to the status queue.

#include <cstddef>
#include <string>

#include "core/StatusMessageQueue.h"

namespace bw::statustext {

// The log file could not be copied where the user asked.
std::string logNotSaved();
// The music file could not be decoded or played (a line of its own, see StatusMessage::name).
StatusMessage musicNotLoaded(const std::string& file);
// An opened project names music its archive does not hold; the project opens without music (a line
// of its own).
StatusMessage musicNotInProject(const std::string& file);
// A library picture the user asked to delete is still there.
std::string imageNotDeleted();
// The library has no free numbered name left for a picture of this name.
std::string noFreeName(const std::string& file);
// A file dropped or chosen for the library is not a picture (a line of its own).
StatusMessage notAPicture(const std::string& file);
// A picture could not be copied into the library for another reason, which follows.
std::string notImported(const std::string& file);
// A picture of an opened project is missing or damaged; its elements show the missing-picture mark
// (a line of its own).
StatusMessage pictureNotReadable(const std::string& file);
// More pictures of an opened project than get a line each: how many more, after those that did.
std::string morePicturesNotReadable(size_t count);
// A project was read with changes to fit the model, which a question lists (a line of its own).
StatusMessage readWithChanges(size_t count, const std::string& file);
// A file given to open as a project is none.
std::string notProjectFile(const std::string& file);
// A save did not reach its file.
std::string projectNotSaved(const std::string& file);
// The project's JSON export failed.
std::string exportFailed();
// A prop's show could not be made; the reason follows.
std::string showNotMade(const std::string& group);
// One Zeq export file could not be made; the reason follows.
std::string kxExportFailed(const std::string& group);
// The Zeq export ended with some files not written.
std::string kxExportPartly(size_t failed, size_t total);
// A file of an export was not written; the reason follows.
std::string fileNotSaved(const std::string& file);
// The show of an image prop could not be composed; the reason follows.
std::string showNotComposed();
// A device got nothing of an upload; the reason follows.
std::string nothingUploaded(const std::string& device);
// An upload ended without a failure on every chosen device.
std::string uploadFinishedOn(size_t devices);
// An upload failed on some of the chosen devices; their names and reasons follow.
std::string uploadFailedOn(size_t failed, size_t devices);
// An upload to a paired prop failed; the reason and the time taken follow.
std::string uploadFailedOnProp(const std::string& prop);
// A prop reported an error; the error follows.
std::string propError(const std::string& prop);
// A prop was unplugged or its port failed; the last error, when there is one, follows.
std::string propDisconnected(const std::string& prop);
// The prop on a port does not answer.
std::string noAnswerOnPort(const std::string& port);
// A command was refused because the prop is busy; what was not done follows.
std::string propBusy(const std::string& prop);
// A prop did not answer a command; what was not done follows.
std::string propNotAnswering(const std::string& prop);
// The remote controller refused a command several times and it was given up.
std::string remoteRefused(const std::string& command);
// The remote controller was unplugged or its port failed.
std::string remoteDisconnected();

// Posts the head, then the reason in full on the lines after it (nothing for an empty reason).
void postWithReason(const std::string& head, const std::string& reason, bool clearFirst = false);

}  // namespace bw::statustext
