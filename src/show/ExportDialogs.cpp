/*
 * Holds one installed folder chooser and one save-file chooser in function-local statics and
 * routes each question to them. When none is installed, the answer comes at once with an empty
 * path, which means cancelled.
 */
#include "show/ExportDialogs.h"

#include <utility>

#include "kit/ThreadCheck.h"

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
    BW_ASSERT_MAIN_THREAD();
    folderChooser() = std::move(chooser);
}

void setSaveFileChooser(SaveFileChooser chooser) {
    BW_ASSERT_MAIN_THREAD();
    saveFileChooser() = std::move(chooser);
}

// The answer is moved into the chooser, which then owns calling it. With no chooser and no answer
// callback, nothing runs at all.
void chooseFolder(const std::filesystem::path& start, ChosenPath answer) {
    BW_ASSERT_MAIN_THREAD();
    const FolderChooser& chooser = folderChooser();
    if (chooser)
        chooser(start, std::move(answer));
    else if (answer)
        answer({});
}

void chooseSaveFile(const std::filesystem::path& start, const std::string& extension, ChosenPath answer) {
    BW_ASSERT_MAIN_THREAD();
    const SaveFileChooser& chooser = saveFileChooser();
    if (chooser)
        chooser(start, extension, std::move(answer));
    else if (answer)
        answer({});
}

}  // namespace bw
