#include "show/ExportDialogs.h"

#include <utility>

namespace bw {
namespace {

FolderChooser& folderChooser() {
    static FolderChooser chooser;
    return chooser;
}

SaveFileChooser& saveFileChooser() {
    static SaveFileChooser chooser;
    return chooser;
}

}  // namespace

void setFolderChooser(FolderChooser chooser) {
    folderChooser() = std::move(chooser);
}

void setSaveFileChooser(SaveFileChooser chooser) {
    saveFileChooser() = std::move(chooser);
}

std::filesystem::path chooseFolder(const std::filesystem::path& start) {
    const FolderChooser& chooser = folderChooser();
    return chooser ? chooser(start) : std::filesystem::path();
}

std::filesystem::path chooseSaveFile(const std::filesystem::path& start, const std::string& extension) {
    const SaveFileChooser& chooser = saveFileChooser();
    return chooser ? chooser(start, extension) : std::filesystem::path();
}

}  // namespace bw
