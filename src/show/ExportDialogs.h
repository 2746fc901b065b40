#pragma once
// The folder chooser and the save-file dialog that the exports ask. The kit offers no native dialogs
// yet, so the application installs the real ones here once it has them; until then (and in tests that
// install none) every question counts as cancelled and answers with an empty path.
//
// Main thread only: the choosers are asked and replaced on the main thread.

#include <filesystem>
#include <functional>
#include <string>

namespace bw {

// Asks for a folder, starting at `start`; the chosen folder, or empty when cancelled.
using FolderChooser = std::function<std::filesystem::path(const std::filesystem::path& start)>;
// Asks for a file to write, starting in the folder `start` and offering `extension` (without the
// dot); the chosen path, or empty when cancelled.
using SaveFileChooser =
    std::function<std::filesystem::path(const std::filesystem::path& start, const std::string& extension)>;

// An empty function restores the default, which cancels.
void setFolderChooser(FolderChooser chooser);
void setSaveFileChooser(SaveFileChooser chooser);

std::filesystem::path chooseFolder(const std::filesystem::path& start);
std::filesystem::path chooseSaveFile(const std::filesystem::path& start, const std::string& extension);

}  // namespace bw
