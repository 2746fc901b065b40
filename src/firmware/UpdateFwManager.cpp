/*
 * Runs the firmware update wizard. A state and a device kind, kept with a result page and a run
 * counter in a mutex-guarded Shared block, move the user from the choice menus through waiting for
 * a device and updating to a failed, boot loader or finished end. Button handlers on the main
 * thread choose a kind, start, retry, abort or finish, and update() runs each frame to follow
 * devices that come and go. Device code answers through callbacks that hold only a weak pointer
 * and the run they were made in, so reports from an earlier run, or for a wizard already gone, are
 * dropped. buildPage() turns the state into the page the panel shows.
 */
#include "firmware/UpdateFwManager.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "comm/FirmwareConfig.h"
#include "firmware/DeviceListFwDevices.h"
#include "kit/Dialogs.h"
#include "kit/Errors.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "kit/ThreadCheck.h"
#include "utils/IntelHex.h"

namespace bw {

namespace {

namespace fs = std::filesystem;

constexpr float TITLE_GAP = 58;
// Name sent with the image for a QPOI V3 model, whose data come from getOtherQpoiFirmwareData()
// rather than from the package.
const std::string OTHER_QPOI_FILE = "qua-poi-0.38.hex";

// True when the page carries the failure picture, which report() treats as a failure even without
// the flag.
bool hasFailureMark(const FormatedText& page) {
    return std::any_of(page.images.begin(), page.images.end(),
                       [](const FormatedImage& image) { return image.imageId == PAGE_IMAGE_FAILED; });
}

FormatedText centred(const std::string& text) {
    FormatedText page;
    page.addText(text, PAGE_ALIGN_CENTRE);
    return page;
}

// The lines of a HEX text without blank lines: the updaters drop them before sending, so they are no
// fault of a chosen file.
std::string withoutBlankLines(const std::string& text) {
    // Splits at every CR or LF and keeps only the non-empty pieces, each ended by LF. For example,
    // "A\r\n\r\nB" gives A, three empty pieces and B, so the result is "A\nB\n"; an empty text
    // gives an empty result.
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.append(text, start, end - start).push_back('\n');
        start = end + 1;
    }
    return out;
}

}  // namespace

UpdateFwManager::UpdateFwManager(std::shared_ptr<DeviceList> deviceList)
    : UpdateFwManager(std::make_shared<DeviceListFwDevices>(std::move(deviceList))) {
    BW_ASSERT_MAIN_THREAD();
}

// The first constructor wraps a DeviceList in DeviceListFwDevices; this one takes any FwDevices.
// The default chooser opens kit's file dialog and hands the chosen path to the answer callback.
UpdateFwManager::UpdateFwManager(std::shared_ptr<FwDevices> devices)
    : devices_(std::move(devices)),
      fileChooser_([](const fs::path& start, const std::vector<std::string>& ext,
                      std::function<void(const fs::path&)> answer) {
          BW_ASSERT_MAIN_THREAD();
          kit::openFileDialog(start, ext, std::move(answer));
      }) {}

// ---------------------------------------------------------------- state

int UpdateFwManager::getWizardKind() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(shared_->mutex);
    return shared_->kind;
}

int UpdateFwManager::getState() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
}

// Reads both values under one lock, so the pair never mixes values from before and after a report
// made on another thread.
std::pair<int, int> UpdateFwManager::stateAndKind() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(shared_->mutex);
    return {shared_->state, shared_->kind};
}

FormatedText UpdateFwManager::resultPage() const {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(shared_->mutex);
    return shared_->resultPage;
}

void UpdateFwManager::setState(int state) {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(shared_->mutex);
    shared_->state = state;
}

void UpdateFwManager::setKindAndState(int kind, int state) {
    BW_ASSERT_MAIN_THREAD();
    {
        std::lock_guard lock(shared_->mutex);
        shared_->kind = kind;
        shared_->state = state;
    }
    // Every change of kind starts a new run, so callbacks made for the previous kind are ignored
    // from here on.
    beginRun();
}

void UpdateFwManager::beginRun() {
    BW_ASSERT_MAIN_THREAD();
    std::lock_guard lock(shared_->mutex);
    // Bumping run invalidates every callback made before it. It also clears updatingKey_, so
    // callers must set the key only after this call.
    ++shared_->run;
    updatingKey_ = nullptr;
}

FwPageCallback UpdateFwManager::pageCallback() {
    BW_ASSERT_MAIN_THREAD();
    // The callback holds only a weak pointer: it may fire on a device's I/O thread after the
    // manager is gone, and then it does nothing.
    std::weak_ptr<Shared> weak = shared_;
    unsigned run;
    {
        std::lock_guard lock(shared_->mutex);
        run = shared_->run;
    }
    return [weak, run](FormatedText page, bool failed) {
        if (const auto shared = weak.lock()) report(*shared, run, std::move(page), failed);
    };
}

FwBootloaderCallback UpdateFwManager::bootloaderCallback() {
    BW_ASSERT_MAIN_THREAD();
    std::weak_ptr<Shared> weak = shared_;
    unsigned run;
    {
        std::lock_guard lock(shared_->mutex);
        run = shared_->run;
    }
    return [weak, run] {
        if (const auto shared = weak.lock()) reportBootloader(*shared, run);
    };
}

void UpdateFwManager::report(Shared& shared, unsigned run, FormatedText page, bool failed) {
    // Some device code reports a refusal (a wrong device, a missing image) with its failure page but
    // without the flag; the page decides as well.
    const bool isFailure = failed || hasFailureMark(page);
    std::lock_guard lock(shared.mutex);
    const int s = shared.state;
    const bool pending = s == UPDATE_WAIT_DEVICE || s == UPDATE_DEVICE_PRESENT || s == UPDATE_FILE_REJECTED ||
                         s == UPDATE_UPDATING || s == UPDATE_BOOTLOADER_UPDATED;
    // A report counts only for the run its callback was made in, and only while an update is
    // pending. For example, a callback made in run 3 that fires after Retry moved run to 4 is
    // logged and dropped, so a late failure cannot overwrite the new attempt.
    if (run != shared.run || !pending) {
        KIT_LOG_INFO("Report of an ended update ignored (" << (isFailure ? "failed" : "finished") << ")");
        return;
    }
    // The page is kept as resultPage, which buildPage shows for the failed and finished states.
    shared.state = isFailure ? UPDATE_FAILED : UPDATE_FINISHED;
    shared.resultPage = std::move(page);
}

void UpdateFwManager::reportBootloader(Shared& shared, unsigned run) {
    std::lock_guard lock(shared.mutex);
    // Accepted only during UPDATE_UPDATING of the same run; the page comes from the kind, not from
    // the device.
    if (run != shared.run || shared.state != UPDATE_UPDATING) {
        KIT_LOG_INFO("Boot loader report of an ended update ignored");
        return;
    }
    shared.state = UPDATE_BOOTLOADER_UPDATED;
    shared.resultPage = bootloaderPage(shared.kind);
}

// Reports as if from a callback of the current run, so the report is accepted whenever the state
// is pending.
void UpdateFwManager::onPage(FormatedText page, bool failed) {
    unsigned run;
    {
        std::lock_guard lock(shared_->mutex);
        run = shared_->run;
    }
    report(*shared_, run, std::move(page), failed);
}

void UpdateFwManager::onBootloaderUploaded() {
    unsigned run;
    {
        std::lock_guard lock(shared_->mutex);
        run = shared_->run;
    }
    reportBootloader(*shared_, run);
}

// Ends a run that the device never reported: logs the title and files it as a failure of the
// current run.
void UpdateFwManager::failUnreported(const std::string& title) {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_ERROR(title);
    FormatedText page;
    page.addStatusFailed(title, "");
    onPage(std::move(page), true);
}

bool UpdateFwManager::refuseWithoutImage(const std::string& imageName) {
    BW_ASSERT_MAIN_THREAD();
    // Only the NOT_FOUND name refuses. The failed page is stored and the run bumped, so nothing
    // the refused attempt's devices still report can replace it.
    if (imageName != FirmwareConfig::NOT_FOUND) return false;
    KIT_LOG_INFO("The firmware package has no image for kind " << getWizardKind());
    FormatedText page;
    page.addStatusFailed(FirmwareConfig::NOT_FOUND,
                         "The firmware package has no image for this device.\n"
                         "Drop a package that has one on the main window.");
    std::lock_guard lock(shared_->mutex);
    ++shared_->run;
    shared_->resultPage = std::move(page);
    shared_->state = UPDATE_FAILED;
    return true;
}

// ---------------------------------------------------------------- per frame

void UpdateFwManager::update() {
    BW_ASSERT_MAIN_THREAD();
    // The three blocks run in order on one local state, and each setState(state = ...) updates it.
    // A state set by one block is therefore checked by the next in the same frame: a remote that
    // turns up moves UPDATE_WAIT_DEVICE to UPDATE_DEVICE_PRESENT, and the last block checks at
    // once that it stays.
    auto [state, kind] = stateAndKind();

    if (state == UPDATE_UPDATING) {
        // A paired prop whose remote is gone, or has lost its found UID, goes back to waiting
        // instead of failing.
        if (isPairedPropKind(kind)) {
            const auto remote = devices_->getRemoteForFwUpdate();
            if (!remote || remote->getFoundUid().empty()) setState(state = UPDATE_WAIT_DEVICE);
        } else if ((kind == UPDATE_REMOTE || kind == UPDATE_QPOI_CHIP) && updatingKey_ &&
                   !devices_->isConnected(updatingKey_)) {
            // The device reports its end before it leaves the device list; one that left without a
            // report would otherwise keep the wizard on the updating page for good.
            failUnreported(kind == UPDATE_REMOTE ? "Error, remote is disconnected"
                                                 : "Error, device is disconnected");
            return;
        }
    }

    if (state == UPDATE_WAIT_DEVICE) {
        if (kind == UPDATE_REMOTE) {
            if (devices_->getRemoteUpdatingFw()) setState(state = UPDATE_DEVICE_PRESENT);
        } else if (isPairedPropKind(kind)) {
            if (const auto remote = devices_->getRemoteForFwUpdate()) {
                // Starts the prop search only while the updater's step is -1 and the remote's own
                // UID is known.
                if (remote->getStep() == -1 && !remote->getRemoteUid().empty())
                    remote->prepareUpdateSlaveFw(pageCallback(), kind, false);
                // A refusal of the preparation may have ended the wait already.
                if (!remote->getFoundUid().empty() && getState() == UPDATE_WAIT_DEVICE)
                    setState(state = UPDATE_DEVICE_PRESENT);
            }
        } else if (kind == UPDATE_QPOI_CHIP) {
            if (devices_->getQpoiForFwUpdate()) setState(state = UPDATE_DEVICE_PRESENT);
        }
    }

    if (state == UPDATE_DEVICE_PRESENT) {
        bool gone = false;
        if (kind == UPDATE_REMOTE) {
            gone = !devices_->getRemoteUpdatingFw();
        } else if (isPairedPropKind(kind)) {
            const auto remote = devices_->getRemoteForFwUpdate();
            gone = !remote || remote->getFoundUid().empty();
        } else if (kind == UPDATE_QPOI_CHIP) {
            gone = !devices_->getQpoiForFwUpdate();
        }
        // A device that leaves before the update starts only sends the wizard back to waiting.
        if (gone) setState(UPDATE_WAIT_DEVICE);
    }
}

int UpdateFwManager::getProgress() {
    BW_ASSERT_MAIN_THREAD();
    const auto [state, kind] = stateAndKind();
    // Returns -1 outside UPDATE_UPDATING or when there is no device; otherwise returns the remote
    // updater's step or the QPOI device's own progress.
    if (state != UPDATE_UPDATING) return -1;
    if (kind == UPDATE_REMOTE) {
        const auto remote = devices_->getRemoteUpdatingFw();
        return remote ? remote->getStep() : -1;
    }
    if (isPairedPropKind(kind)) {
        const auto remote = devices_->getRemoteForFwUpdate();
        return remote ? remote->getStep() : -1;
    }
    if (kind == UPDATE_QPOI_CHIP) {
        const auto qpoi = devices_->getQpoiForFwUpdate();
        return qpoi ? qpoi->getProgress() : -1;
    }
    return -1;
}

void UpdateFwManager::dialogOpened() {
    BW_ASSERT_MAIN_THREAD();
    devices_->setOpenedDialog();
}

void UpdateFwManager::dialogClosed() {
    BW_ASSERT_MAIN_THREAD();
    devices_->setClosedDialog();
    const auto [state, kind] = stateAndKind();
    // Closing resets the first page and a finished update, and aborts a paired prop update, which
    // abort() acts on only while waiting or failed. Every other state is kept, so a remote or QPOI
    // chip update and the two menus continue when the window opens again.
    if (state == UPDATE_CHOOSE_FAMILY) {
        setKindAndState(UPDATE_NONE, UPDATE_CHOOSE_FAMILY);
    } else if (state == UPDATE_FINISHED) {
        setKindAndState(UPDATE_NONE, UPDATE_CHOOSE_FAMILY);
    } else if (isPairedPropKind(kind)) {
        abort();
    }
}

// ---------------------------------------------------------------- choices

void UpdateFwManager::selectRemote() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("KX remote selected");
    setKindAndState(UPDATE_REMOTE, UPDATE_WAIT_DEVICE);
}

void UpdateFwManager::selectKxMenu() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("KX menu selected");
    // Only the state changes: the menus run with no kind, and the run is not bumped.
    setState(UPDATE_KX_MENU);
}

void UpdateFwManager::selectKx1() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("KX device selected");
    setKindAndState(UPDATE_KX1, UPDATE_WAIT_DEVICE);
}

void UpdateFwManager::selectKx1Cube() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("KX Cube device selected");
    setKindAndState(UPDATE_KX1_CUBE, UPDATE_WAIT_DEVICE);
}

void UpdateFwManager::selectKx2() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("KX2 device selected");
    setKindAndState(UPDATE_KX2, UPDATE_WAIT_DEVICE);
}

void UpdateFwManager::selectQpoiMenu() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("QPOI menu selected");
    setState(UPDATE_QPOI_MENU);
}

void UpdateFwManager::selectQpoiChip() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("QPOI chip selected");
    setKindAndState(UPDATE_QPOI_CHIP, UPDATE_WAIT_DEVICE);
}

void UpdateFwManager::selectQpoiKxChip() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("QPOI KX chip selected");
    setKindAndState(UPDATE_QPOI_KX_CHIP, UPDATE_WAIT_DEVICE);
}

// ---------------------------------------------------------------- updates

void UpdateFwManager::startUpdate() {
    BW_ASSERT_MAIN_THREAD();
    const int kind = getWizardKind();
    // Each branch returns without change when its device is absent, so pressing Update before a
    // device is ready does nothing.
    if (kind == UPDATE_REMOTE) {
        const auto remote = devices_->getRemoteUpdatingFw();
        if (!remote) return;
        const std::string name = devices_->getFirmwareName(UPDATE_REMOTE);
        if (refuseWithoutImage(name)) return;
        // beginRun comes before the key is stored because it clears updatingKey_; the
        // pageCallback() made after it carries the new run.
        beginRun();
        setState(UPDATE_UPDATING);
        updatingKey_ = remote->key();
        remote->updateRemoteFw(devices_->getFirmwareData(UPDATE_REMOTE), name, pageCallback());
    } else if (isPairedPropKind(kind)) {
        const auto remote = devices_->getRemoteForFwUpdate();
        if (!remote) return;
        if (refuseWithoutImage(devices_->getAppFileName(kind))) {
            // The waiting step put the remote in its prop update mode; nothing more goes to the prop.
            remote->endOfUpdateSlaveFw();
            return;
        }
        // No new run here, so the callback given to prepareUpdateSlaveFw in the waiting step stays
        // valid. UPDATE_UPDATING must be set before startSlaveUpdate for its boot loader report to
        // be accepted.
        setState(UPDATE_UPDATING);
        remote->startSlaveUpdate(bootloaderCallback());
    } else if (kind == UPDATE_QPOI_CHIP) {
        const auto qpoi = devices_->getQpoiForFwUpdate();
        if (!qpoi) return;
        std::string data, name;
        // A V4 model takes the package's image for its kind, and a V3 model takes the other QPOI
        // image under OTHER_QPOI_FILE. Any other model leaves the state as it is.
        if (qpoi->isV4Model()) {
            name = devices_->getFirmwareName(UPDATE_QPOI_CHIP);
            if (refuseWithoutImage(name)) return;
            data = devices_->getFirmwareData(UPDATE_QPOI_CHIP);
        } else if (qpoi->isV3Model()) {
            data = devices_->getOtherQpoiFirmwareData();
            name = OTHER_QPOI_FILE;
        } else {
            return;
        }
        // The state goes first: a refusal reported at once must not be overwritten by it.
        beginRun();
        setState(UPDATE_UPDATING);
        updatingKey_ = qpoi->key();
        qpoi->setUpdateFw(data, name, pageCallback());
    } else {
        // A kind with no update path fails with a generic page.
        std::lock_guard lock(shared_->mutex);
        shared_->resultPage = centred("ERROR Firmware file");
        shared_->state = UPDATE_FAILED;
    }
}

void UpdateFwManager::selectFile() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("SelectFile");
    const int kind = getWizardKind();
    // With no chooser the path is empty, which fileChosen rejects.
    if (!fileChooser_) {
        fileChosen(kind, {});
        return;
    }
    // The manager lives as long as the program, which closes an open dialog before it goes.
    fileChooser_({}, {getFileExtension(kind)},
                 [this, kind](const fs::path& path) { fileChosen(kind, path); });
}

void UpdateFwManager::fileChosen(int kind, const fs::path& path) {
    BW_ASSERT_MAIN_THREAD();
    const std::string name = path.filename().string();
    // An empty path, such as the one selectFile passes when there is no chooser, rejects the
    // choice.
    if (path.empty() || name.empty()) {
        setState(UPDATE_FILE_REJECTED);
        return;
    }
    KIT_LOG_INFO("Selected firmware: " << name);
    // The name must contain one of the kind's name parts before the file is even opened.
    if (!isFileForKind(name, kind)) {
        KIT_LOG_INFO("Firmware file refused: the name does not fit the device");
        setState(UPDATE_FILE_REJECTED);
        return;
    }
    std::error_code error;
    const bool isFile = fs::is_regular_file(path, error);
    // file_size is asked only of a regular file. Any filesystem error, an absent file, or a size
    // above MAX_FILE_SIZE bytes rejects the file.
    const std::uintmax_t size = isFile ? fs::file_size(path, error) : 0;
    if (!isFile || error || size > MAX_FILE_SIZE) {
        KIT_LOG_INFO("Firmware file refused: missing, unreadable or larger than " << MAX_FILE_SIZE
                                                                                  << " bytes");
        setState(UPDATE_FILE_REJECTED);
        return;
    }
    std::string data;
    try {
        // The file may have been replaced since it was looked at: the read checks again what it opens.
        data = kit::readFile(path, MAX_FILE_SIZE);
    } catch (const kit::Error& e) {
        KIT_LOG_ERROR("Firmware file refused: " << e.what());
        setState(UPDATE_FILE_REJECTED);
        return;
    }
    // Nothing reaches a device that is not an image of the kind's format: a wrong file sent to a boot
    // loader leaves the device without a working firmware.
    if (const std::string fault = checkImageForKind(data, kind); !fault.empty()) {
        KIT_LOG_INFO("Firmware file refused: " << fault);
        setState(UPDATE_FILE_REJECTED);
        return;
    }

    // A file that passes every check is sent like a package image, except that a paired prop hands
    // the data to the updater without a new run or callback.
    if (kind == UPDATE_REMOTE) {
        const auto remote = devices_->getRemoteUpdatingFw();
        if (!remote) return;
        beginRun();
        setState(UPDATE_UPDATING);
        updatingKey_ = remote->key();
        remote->updateRemoteFw(data, name, pageCallback());
    } else if (isPairedPropKind(kind)) {
        const auto remote = devices_->getRemoteForFwUpdate();
        if (!remote) return;
        setState(UPDATE_UPDATING);
        remote->setSlaveFirmware(data, name);
    } else if (kind == UPDATE_QPOI_CHIP) {
        const auto qpoi = devices_->getQpoiForFwUpdate();
        if (!qpoi) return;
        beginRun();
        setState(UPDATE_UPDATING);
        updatingKey_ = qpoi->key();
        qpoi->setUpdateFw(data, name, pageCallback());
    } else {
        setState(UPDATE_FILE_REJECTED);
    }
}

void UpdateFwManager::updateBootloader() {
    BW_ASSERT_MAIN_THREAD();
    const auto remote = devices_->getRemoteForFwUpdate();
    if (!remote) return;
    // Reached from UPDATE_BOOTLOADER_UPDATED; setting UPDATE_UPDATING first keeps the state
    // pending while the new boot loader goes out.
    setState(UPDATE_UPDATING);
    remote->uploadBootloader();
}

void UpdateFwManager::retry() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Retry");
    const int kind = getWizardKind();
    // A remote or QPOI chip retry starts over at waiting with a new run, so the failed run's
    // reports are dropped.
    if (kind == UPDATE_REMOTE || kind == UPDATE_QPOI_CHIP) {
        beginRun();
        setState(UPDATE_WAIT_DEVICE);
        return;
    }
    if (!isPairedPropKind(kind)) return;
    const auto remote = devices_->getRemoteForFwUpdate();
    // With a chosen file, or with no remote, a paired prop also waits again, and the user chooses
    // the file anew.
    if (firmwareFromFile || !remote) {
        beginRun();
        setState(UPDATE_WAIT_DEVICE);
        return;
    }
    if (refuseWithoutImage(devices_->getAppFileName(kind))) return;
    setState(UPDATE_UPDATING);
    if (remote->getStep() == -1 && !remote->getRemoteUid().empty()) {
        // A fresh search: what the failed run may still report is no longer this update's.
        beginRun();
        setState(UPDATE_UPDATING);
        remote->prepareUpdateSlaveFw(pageCallback(), kind, true);
        // A preparation refused at once has ended the retry already.
        if (getState() != UPDATE_UPDATING) return;
    }
    // Without a fresh preparation, the existing search is reused and only the prop update is
    // started again.
    remote->startSlaveUpdate(bootloaderCallback());
}

bool UpdateFwManager::canCancel() {
    BW_ASSERT_MAIN_THREAD();
    const auto [state, kind] = stateAndKind();
    // Cancel is offered in the waiting states and after a failure. During an update it is offered
    // only for a QPOI chip that is still the one being updated (same key) and still waiting for
    // its boot loader.
    if (state == UPDATE_WAIT_DEVICE || state == UPDATE_DEVICE_PRESENT || state == UPDATE_FILE_REJECTED ||
        state == UPDATE_FAILED)
        return true;
    if (state != UPDATE_UPDATING || kind != UPDATE_QPOI_CHIP) return false;
    const auto qpoi = devices_->getQpoiForFwUpdate();
    return qpoi && qpoi->key() == updatingKey_ && qpoi->isWaitingForBootloader();
}

void UpdateFwManager::abort() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Abort");
    const auto [state, kind] = stateAndKind();
    if (kind == UPDATE_REMOTE || kind == UPDATE_QPOI_CHIP) {
        if (state == UPDATE_UPDATING && kind == UPDATE_QPOI_CHIP) {
            // Only the wait for the boot loader may be given up: a half-written chip must be finished.
            const auto qpoi = devices_->getQpoiForFwUpdate();
            if (!canCancel()) return;
            qpoi->cancelUpdate();
        }
        // Back to the first page with a new run, so the dropped update's reports are ignored.
        setKindAndState(UPDATE_NONE, UPDATE_CHOOSE_FAMILY);
        return;
    }
    // A paired prop can be left only while waiting or after a failure; while updating or at the
    // boot loader step, abort does nothing.
    if (!isPairedPropKind(kind)) return;
    const bool waiting =
        state == UPDATE_WAIT_DEVICE || state == UPDATE_DEVICE_PRESENT || state == UPDATE_FILE_REJECTED;
    if (waiting) {
        // While waiting, the remote is first taken out of its prop update mode.
        if (const auto remote = devices_->getRemoteForFwUpdate()) remote->endOfUpdateSlaveFw();
    }
    if (waiting || state == UPDATE_FAILED) setKindAndState(UPDATE_NONE, UPDATE_CHOOSE_FAMILY);
}

void UpdateFwManager::done() {
    BW_ASSERT_MAIN_THREAD();
    KIT_LOG_INFO("Done");
    const int kind = getWizardKind();
    const bool qpoi = kind == UPDATE_QPOI_CHIP || kind == UPDATE_QPOI_KX_CHIP;
    setKindAndState(UPDATE_NONE, qpoi ? UPDATE_QPOI_MENU : UPDATE_CHOOSE_FAMILY);
}

// ---------------------------------------------------------------- helpers

bool UpdateFwManager::isPairedPropKind(int kind) {
    // Kinds whose update goes through a remote's updater to a paired prop.
    return kind == UPDATE_KX1 || kind == UPDATE_KX1_CUBE || kind == UPDATE_KX2 || kind == UPDATE_QPOI_KX_CHIP;
}

// The default covers KX1 and any other kind.
std::string UpdateFwManager::getDeviceWord(int kind) {
    switch (kind) {
        case UPDATE_KX1_CUBE:
            return "Beacon cube";
        case UPDATE_KX2:
            return "KX2 device";
        case UPDATE_QPOI_KX_CHIP:
            return "QPOI device";
        default:
            return "KX device";
    }
}

std::string UpdateFwManager::getFileExtension(int kind) {
    // Extension offered by the file chooser; any kind without an update path gets "xyz".
    if (kind == UPDATE_REMOTE) return "bhex";
    if (isPairedPropKind(kind)) return "bwc";
    if (kind == UPDATE_QPOI_CHIP) return "hex";
    return "xyz";
}

bool UpdateFwManager::isFileForKind(const std::string& fileName, int kind) {
    // Each row lists name parts for the kind equal to its index. A name is accepted when any part
    // in its row appears anywhere in it, so "x-kx2-app-y.bwc" fits the row holding "kx2-app-". A
    // kind outside 0 to 5 fits nothing.
    static const std::array<std::vector<std::string>, 6> PARTS{{
        {"REMOTE", "ctrl-app", "remote-app-"},
        {"kx1_slave-", "kx1-app-", "kx1-bouper-"},
        {"kx1-twin_"},
        {"kx2_slave-", "kx2-app-"},
        {"qua-poi"},
        {"QPOI4", "kx1-qpoi_"},
    }};
    if (kind < 0 || kind >= static_cast<int>(PARTS.size())) return false;
    const auto& parts = PARTS[static_cast<std::size_t>(kind)];
    return std::any_of(parts.begin(), parts.end(),
                       [&](const std::string& part) { return fileName.find(part) != std::string::npos; });
}

std::string UpdateFwManager::checkImageForKind(const std::string& data, int kind) {
    if (data.empty()) return "the file is empty";
    if (data.size() > MAX_FILE_SIZE) return "the file is too large";
    if (kind == UPDATE_REMOTE || kind == UPDATE_QPOI_CHIP) {
        // Blank lines are dropped first, so only a fault the updaters would act on rejects the
        // file.
        const utils::IntelHexCheck check = utils::checkIntelHex(withoutBlankLines(data));
        if (!check.valid) return "not an Intel HEX image: " + check.error;
        return {};
    }
    if (isPairedPropKind(kind)) return {};  // a raw binary image: any bytes
    return "no firmware file fits this device";
}

// The page stored by reportBootloader: steps using the kind's device word, with the picture for a
// QPOI KX chip or for the other props.
FormatedText UpdateFwManager::bootloaderPage(int kind) {
    const std::string w = getDeviceWord(kind);
    FormatedText page;
    page.addText("The upload of the new bootloader has been finished!\nStatus: SUCCESS.\n",
                 PAGE_ALIGN_CENTRE);
    page.addSpace(10);
    page.addTextAt("\n1. Turn the " + w + " OFF and ON.\n" + "2. The " + w +
                       " will blink rapidly in blue color (updating the bootloader), and turn OFF.\n" +
                       "3. Turn the " + w + " ON again and click Update.\n",
                   PAGE_ALIGN_LEFT, 85);
    const int picture =
        kind == UPDATE_QPOI_KX_CHIP ? PAGE_IMAGE_QPOI_AFTER_BOUPER : PAGE_IMAGE_UNIT_AFTER_BOUPER;
    page.addImage(picture, {0, 250}, {518, 115}, PAGE_ALIGN_CENTRE);
    return page;
}

// ---------------------------------------------------------------- pages

bool UpdateFwManager::updatePage() {
    BW_ASSERT_MAIN_THREAD();
    page_ = buildPage();
    const int progress = getProgress();
    // The page is rebuilt on every call, but a change is reported only when the progress moved or
    // changed_ was set. For example, a step going from 40 to 41 gives true once, then false while
    // it stays at 41.
    if (progress != lastProgress_) changed_ = true;
    lastProgress_ = progress;
    const bool wasChanged = changed_;
    changed_ = false;
    return wasChanged;
}

FormatedText UpdateFwManager::buildPage() {
    BW_ASSERT_MAIN_THREAD();
    const auto [state, kind] = stateAndKind();
    FormatedText page;
    page.addTitle(buildTitle(state, kind));
    page.addSpace(TITLE_GAP);
    // The menus, a rejected file and the three end states have fixed or stored content; every
    // other state shows the page of the chosen kind.
    switch (state) {
        case UPDATE_QPOI_MENU:
            page.addText("Select QPOI or KX chip", PAGE_ALIGN_CENTRE);
            break;
        case UPDATE_KX_MENU:
            page.addText("Select KX device", PAGE_ALIGN_CENTRE);
            break;
        case UPDATE_FILE_REJECTED:
            page.addText("Error, incorrect file selected.", PAGE_ALIGN_CENTRE);
            break;
        case UPDATE_FAILED:
        case UPDATE_BOOTLOADER_UPDATED:
        case UPDATE_FINISHED:
            page.append(resultPage());
            break;
        default:
            if (kind == UPDATE_NONE)
                page.addText("Select device", PAGE_ALIGN_CENTRE);
            else if (kind == UPDATE_REMOTE)
                page.append(buildRemotePage(state));
            else if (isPairedPropKind(kind))
                page.append(buildPropPage(state, kind));
            else if (kind == UPDATE_QPOI_CHIP)
                page.append(buildQpoiPage(state));
            break;
    }
    return page;
}

std::string UpdateFwManager::buildTitle(int state, int kind) {
    BW_ASSERT_MAIN_THREAD();
    // The menu states are checked first because they run with no kind.
    if (state == UPDATE_QPOI_MENU) return "Update QPOI firmware";
    if (state == UPDATE_KX_MENU) return "KX device firmware update";
    switch (kind) {
        case UPDATE_REMOTE:
            return "KX remote firmware update";
        case UPDATE_KX1:
        case UPDATE_KX1_CUBE:
            return "KX device firmware update";
        case UPDATE_KX2:
            return "KX2 device firmware update";
        case UPDATE_QPOI_CHIP:
            return "QPOI device firmware update";
        case UPDATE_QPOI_KX_CHIP:
            return "QPOI device KX chip firmware update";
        default:
            return "Update Firmware";
    }
}

FormatedText UpdateFwManager::buildRemotePage(int state) {
    BW_ASSERT_MAIN_THREAD();
    FormatedText page;
    // Waiting shows the remote's start-up steps with its picture. Present names the next button
    // according to firmwareFromFile. Updating shows the updater's page, and nothing if the remote
    // is gone.
    if (state == UPDATE_WAIT_DEVICE) {
        page.addTextAt(
            std::string(
                "\nFirst, make sure the KX remote is turned OFF\nand not attached to the USB cable.\n\n") +
                "1. Press and hold the button 1 and 4 at the same time,\n    don't release them yet.\n\n" +
                "2. Click the red ON/OFF button.\n\n" +
                "3. Release all buttons, the blue indicator LED should start\n    blinking rapidly.\n\n" +
                "4. Now attach the KX remote to your computer with a USB cable\n\n",
            PAGE_ALIGN_LEFT, 268);
        page.addImage(PAGE_IMAGE_REMOTE, {35, -13}, {216, 356}, PAGE_ALIGN_LEFT);
    } else if (state == UPDATE_DEVICE_PRESENT) {
        page.addText(
            std::string("The KX remote is now ready to be updated.\n\n") +
                (firmwareFromFile ? "Select firmware file for KX remote." : "Press the Update button."),
            PAGE_ALIGN_CENTRE);
    } else if (state == UPDATE_UPDATING) {
        if (const auto remote = devices_->getRemoteUpdatingFw()) page = remote->getUpdateFilePage();
    }
    return page;
}

FormatedText UpdateFwManager::buildPropPage(int state, int kind) {
    BW_ASSERT_MAIN_THREAD();
    FormatedText page;
    if (state == UPDATE_WAIT_DEVICE) {
        // There are three waiting pages: the prop instructions once a remote is ready for a prop
        // update, a request to restart a remote that is connected but not ready, or a request to
        // connect one.
        if (devices_->getRemoteForFwUpdate()) {
            page = buildPropInstructions(kind);
        } else if (devices_->isRemoteConnected()) {
            page.addText("Turn the KX remote OFF / ON.", PAGE_ALIGN_CENTRE);
            page.addImage(PAGE_IMAGE_REMOTE_TURN_ON, {25, 136}, {212, 122}, PAGE_ALIGN_CENTRE);
        } else {
            page.addText("Connect KX remote to your computer\nwith a USB cable.", PAGE_ALIGN_CENTRE);
            page.addImage(PAGE_IMAGE_REMOTE_CONNECT, {0, 184}, {266, 136}, PAGE_ALIGN_CENTRE);
        }
    } else if (state == UPDATE_DEVICE_PRESENT) {
        page = buildPropInstructions(kind);
    } else if (state == UPDATE_UPDATING) {
        if (const auto remote = devices_->getRemoteForFwUpdate()) page = remote->getUpdateFilePage();
    }
    return page;
}

FormatedText UpdateFwManager::buildPropInstructions(int kind) {
    BW_ASSERT_MAIN_THREAD();
    const std::string w = getDeviceWord(kind);
    const bool cube = kind == UPDATE_KX1_CUBE;
    FormatedText page;
    const auto remote = devices_->getRemoteForFwUpdate();
    // A remote that lost the prop's UID gets a page asking to move closer and press Update again,
    // in place of the start steps.
    if (remote && remote->isUidLost()) {
        page.addText("The " + w + " not responding.\n\n" +
                         "Make sure the LEDs are blinking in green color and\n" +
                         (cube ? std::string("try moving the KX remote closer to the master tube.\n\n")
                               : "try moving the KX remote closer to the " + w + ".\n\n") +
                         "Then click the Update button again.",
                     PAGE_ALIGN_CENTRE);
        page.addImage(PAGE_IMAGE_UNIT_MOVE_CLOSER, {0, 220}, {454, 154}, PAGE_ALIGN_CENTRE);
        return page;
    }
    page.addText("First, make sure your " + w + " is turned OFF.", PAGE_ALIGN_CENTRE);
    page.addSpace(45);
    page.addTextAt(
        std::string("Now press its button 10 times quickly.\n\n") +
            "The LEDs should start blinking in green color\n" + "every second, indicating the " + w +
            " is ready\n" + "for the update.\n\n" +
            (cube ? std::string("Then place your KX remote close to the master\n") +
                        "tube and click the Update button."
                  : "Then place your KX remote close to the " + w + "\n" + "and click the Update button."),
        PAGE_ALIGN_LEFT, 340);
    if (cube)
        page.addImage(PAGE_IMAGE_CUBE_BOOTMODE, {0, 135}, {308, 178}, PAGE_ALIGN_LEFT);
    else if (kind == UPDATE_QPOI_KX_CHIP)
        page.addImage(PAGE_IMAGE_QPOI_BOOTMODE, {0, 135}, {308, 178}, PAGE_ALIGN_LEFT);
    else
        page.addImage(PAGE_IMAGE_UNIT_TURN_ON, {60, 120}, {230, 190}, PAGE_ALIGN_LEFT);
    return page;
}

FormatedText UpdateFwManager::buildQpoiPage(int state) {
    BW_ASSERT_MAIN_THREAD();
    FormatedText page;
    if (state == UPDATE_WAIT_DEVICE) {
        page.addText("Turn your QPOI device on and connect it to your computer.", PAGE_ALIGN_CENTRE);
        page.addImage(PAGE_IMAGE_QPOI_TURN_ON, {0, 136}, {294, 124}, PAGE_ALIGN_CENTRE);
    } else if (state == UPDATE_DEVICE_PRESENT) {
        page.addSpace(208);
        std::string text;
        // With no QPOI device the text is empty, so only the space is added.
        if (const auto qpoi = devices_->getQpoiForFwUpdate())
            text = "Selected: " + qpoi->getModelName() + " firmware " + qpoi->getFirmwareText() + "\n" +
                   (firmwareFromFile ? "Select firmware file for QPOI chip." : "Press the Update button.");
        page.addText(text, PAGE_ALIGN_CENTRE);
    } else if (state == UPDATE_UPDATING) {
        if (const auto qpoi = devices_->getQpoiForFwUpdate()) page = qpoi->getUpdateInfoPage();
    }
    return page;
}

}  // namespace bw
