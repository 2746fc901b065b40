// Input routing of the application object: which events reach the user interface in which start-up
// phase, the double-click rule, the follow-up steps around the user interface, and file drops.

#include "app/BwShowcraft3App.h"

#include "comm/DeviceList.h"
#include "core/Constants.h"
#include "core/StatusMessageQueue.h"
#include "gui/Gui.h"
#include "kit/Dialogs.h"
#include "kit/ThreadCheck.h"
#include "model/History.h"
#include "model/TrackList.h"
#include "project/ProjectManager.h"
#include "timeline/Waveform.h"
#include "utils/FileUtils.h"

#include <string>
#include <system_error>

namespace bw {
namespace {

constexpr int RUNNING = 4;

const char* const DROP_REFUSED = "Drop not taken: close the dialog first.";

// A file dialog is modal for the program, as its own dialogs are: what the window receives while one is
// open is dropped, not carried out once it closes.
bool blockedByDialog() {
    return kit::isDialogOpen();
}

// The tail of the file name from its last dot, the dot included; "." and ".." have none.
std::string extensionOf(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    if (name == "." || name == "..") return {};
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool isFolder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

}  // namespace

void BwShowcraft3App::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (blockedByDialog()) return;
    gui->mouseMove(event);
}

void BwShowcraft3App::mouseDrag(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (blockedByDialog()) return;
    if (startupPhase == RUNNING) gui->mouseDrag(event);
}

void BwShowcraft3App::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (blockedByDialog()) return;
    if (event.isLeft()) {
        const double now = host->now();
        if (now - lastLeftPressTime < static_cast<double>(DOUBLE_CLICK_SECONDS)) {
            // The window stays anchored at the single press, so a quick third press is a double
            // click too.
            mouseDoubleClick(event);
            return;
        }
        lastLeftPressTime = now;
    }
    gui->mouseDown(event);
}

void BwShowcraft3App::mouseDoubleClick(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (blockedByDialog()) return;
    if (startupPhase == RUNNING) gui->mouseDoubleClick(event);
}

void BwShowcraft3App::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (blockedByDialog()) return;
    if (startupPhase != RUNNING) return;
    gui->mouseUp(event);
    noteEdits();
}

void BwShowcraft3App::mouseWheel(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (blockedByDialog()) return;
    if (startupPhase != RUNNING) return;
    gui->mouseWheel(event);
    timeControl.noteUserScroll();
}

void BwShowcraft3App::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (blockedByDialog()) return;
    if (startupPhase != RUNNING) return;
    gui->keyDown(event);
    keyboard.onKeyDown(event);
}

void BwShowcraft3App::keyUp(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (blockedByDialog()) return;
    if (startupPhase != RUNNING) return;
    gui->keyUp(event);
    noteEdits();
}

void BwShowcraft3App::noteEdits() {
    BW_ASSERT_MAIN_THREAD();
    // The change check refreshes the track list's cached values, so it runs only when no step is
    // pending already, and only once no gesture holds elements (it would see them gone).
    if (history->isPending() || !trackList->heldElements().empty()) return;
    if (trackList->checkModified()) history->setPending();
}

void BwShowcraft3App::resize() {
    BW_ASSERT_MAIN_THREAD();
    if (startupPhase >= 3) gui->resize();
}

void BwShowcraft3App::fileDrop(kit::FileDrop& drop) {
    BW_ASSERT_MAIN_THREAD();
    // Until the start-up step has made the services and the timeline has set the track list up on
    // its rows there is nobody to hand the files to.
    if (!projectManager || !trackList || !trackList->isSetUp()) {
        KIT_LOG_WARNING("File drop ignored while the program starts: " << drop.paths.size() << " paths");
        return;
    }
    // Dialogs are modal. A drop taken behind one would open a project, switch the library or replace
    // the firmware package out of sight (under the firmware wizard, while it may be reading that
    // package); taken later, when the dialog closes, it would surprise. It is refused, and the user
    // told why.
    if (blockedByDialog() || gui->hasOpenDialog()) {
        KIT_LOG_INFO("File drop refused under an open dialog: " << drop.paths.size() << " paths");
        postStatusMessage(DROP_REFUSED);
        return;
    }

    for (const auto& path : drop.paths) {
        if (path.empty()) continue;
        if (isFolder(path)) {
            gui->fileDrop(path);
            return;
        }
    }

    int images = 0;
    int skipped = 0;
    for (const auto& path : drop.paths) {
        if (path.empty() || extensionOf(path).empty()) continue;
        if (utils::hasExtension(path, EXT_PROJECT) || utils::hasExtension(path, EXT_LEGACY_PROJECT)) {
            if (isProjectEmpty())
                projectManager->openProject(path);
            else
                projectManager->importProject(path);
        } else if (utils::isImageFile(path)) {
            // A file that only carries a picture's extension is refused by the library, which says so;
            // it is not counted as imported.
            if (gui->fileDropImage(path)) ++images;
        } else if (Waveform::isMusicFile(path) && !waveform->isLoading()) {
            waveform->loadMusic(path, true);
        } else if (utils::hasExtension(path, EXT_FIRMWARE)) {
            deviceList->getFirmwareConfig()->importFirmware(path);
        } else {
            ++skipped;
        }
    }
    if (images > 0) postStatusMessage(std::to_string(images) + " images imported");
    if (skipped > 0) postStatusMessage(std::to_string(skipped) + " files were skipped");
}

}  // namespace bw
