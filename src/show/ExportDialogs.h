#pragma once
// The folder chooser and the save-file dialog that the exports ask. The application installs the kit's
// dialogs here at start-up; without an installed chooser (tests that install none) every question
// counts as cancelled and is answered at once with an empty path.
//
// A chooser answers later, on the main thread, once the user has chosen: an export does its work in the
// answer. Main thread only: the choosers are asked and replaced on the main thread.

#include <filesystem>
#include <functional>
#include <string>

namespace bw {

// Receives the chosen path, or an empty one when the user cancelled.
using ChosenPath = std::function<void(const std::filesystem::path& chosen)>;
// Asks for a folder, starting at `start`.
using FolderChooser = std::function<void(const std::filesystem::path& start, ChosenPath answer)>;
// Asks for a file to write, starting in the folder `start` and offering `extension` (without the dot).
using SaveFileChooser =
    std::function<void(const std::filesystem::path& start, const std::string& extension, ChosenPath answer)>;

// An empty function restores the default, which cancels.
void setFolderChooser(FolderChooser chooser);
void setSaveFileChooser(SaveFileChooser chooser);

void chooseFolder(const std::filesystem::path& start, ChosenPath answer);
void chooseSaveFile(const std::filesystem::path& start, const std::string& extension, ChosenPath answer);

}  // namespace bw
