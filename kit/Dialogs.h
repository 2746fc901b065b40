#pragma once
// The system's file dialogs: open a file, save a file, choose a folder. Each blocks until the user has
// chosen or cancelled; events that arrive meanwhile are handled afterwards. Main thread only.
//
// The dialogs are zenity's. It is started directly with an argument vector, never through a shell, so
// no folder or file name can change the command.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/Process.h"

namespace kit {

// `start` is a folder to begin in, a folder joined with a file name to propose, or empty (the
// dialog's own default). `extensions` are without dots ("bwp", "png"); a file matches one whatever its
// letter case; an empty list shows every file. The chosen path comes back exactly as the dialog gives
// it (no extension added); an empty path means the user cancelled or the dialog could not be shown
// (which is logged).
std::filesystem::path openFileDialog(const std::filesystem::path& start,
                                     const std::vector<std::string>& extensions);
// Asks before a chosen file that exists is overwritten.
std::filesystem::path saveFileDialog(const std::filesystem::path& start,
                                     const std::vector<std::string>& extensions);
std::filesystem::path folderDialog(const std::filesystem::path& start);

// Runs a dialog command and returns what it printed. process::run by default; tests install a stub
// that records the argument vector and answers as the dialog program would.
using DialogRunner = std::function<process::Output(const std::vector<std::string>& argv)>;
// Replaces the runner (an empty function restores the default); returns the previous one.
DialogRunner setDialogRunner(DialogRunner);

}  // namespace kit
