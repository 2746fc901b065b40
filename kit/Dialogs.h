#pragma once
// The system's file dialogs: open a file, save a file, choose a folder. A dialog runs as a program of
// its own while the window goes on drawing; its answer is handed over by pollDialog, which the frame
// loop calls once per frame. Only one dialog is open at a time. Main thread only.
//
// The dialogs are zenity's. It is started directly with an argument vector, never through a shell, so
// no folder or file name can change the command. When the kit knows its window the dialog is modal for
// it and stays above it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/Process.h"

namespace kit {

// Receives the chosen path exactly as the dialog gives it (no extension added); an empty path means the
// user cancelled or the dialog could not be shown (which is logged).
using DialogAnswer = std::function<void(const std::filesystem::path& chosen)>;

// `start` is a folder to begin in, or a folder joined with a file name to propose. An empty start, or
// one whose folder does not exist, begins in the user's home folder. `extensions` are without dots
// ("bwp", "png"); a file matches one whatever its letter case; an empty list shows every file.
// Each returns at once. A dialog asked while another is open is not shown: its answer is empty.
void openFileDialog(const std::filesystem::path& start, const std::vector<std::string>& extensions,
                    DialogAnswer answer);
// Asks before a chosen file that exists is overwritten.
void saveFileDialog(const std::filesystem::path& start, const std::vector<std::string>& extensions,
                    DialogAnswer answer);
void folderDialog(const std::filesystem::path& start, DialogAnswer answer);

// True from the moment a dialog is asked until its answer has been handed over.
bool isDialogOpen();
// Hands over the answers of dialogs that have ended, oldest first; does nothing while the dialog is
// still open. Never blocks.
void pollDialog();
// Ends an open dialog and drops its answer unheard: for an owner that goes before the answer comes.
void closeDialog();

// The native window the dialogs belong to (an X11 window id); 0 leaves them on their own.
void setDialogParent(unsigned long windowId);

// Starts a dialog program: process::spawn by default. Tests install a stand-in that records the argument
// vector and answers when they choose. An empty function restores the default. Replacing it closes an
// open dialog (see closeDialog). Returns the previous one.
using DialogStarter = std::function<std::unique_ptr<process::Child>(const std::vector<std::string>& argv)>;
DialogStarter setDialogStarter(DialogStarter);

// A starter whose dialog has ended as soon as it started, with what `runner` returns: for tests that
// answer at once. An empty function restores the default. Returns the previous runner.
using DialogRunner = std::function<process::Output(const std::vector<std::string>& argv)>;
DialogRunner setDialogRunner(DialogRunner);

}  // namespace kit
