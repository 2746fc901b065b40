/*
 * Adapts one DeviceHandle to the selectable row: the base class draws and edits, and this class
 * answers from the handle while keeping copies of its name, status code, progress and failure
 * reason. update compares the handle's current values with those copies and, on any difference or
 * when the handle reports a change, refreshes them and asks for a redraw. The name field is
 * refilled only while no edit is open. The status code chooses the label: an icon while waiting or
 * in error, a percentage for 0..100, the resolution code otherwise.
 */
#include "dialogs/UploadSelectDevice.h"

#include "kit/ThreadCheck.h"

#include <utility>

#include "comm/DeviceHandle.h"
#include "timeline/SharedTextures.h"
#include "ui/Draw.h"

namespace bw {

namespace {
const kit::ColorA DIM_SELECTED{0.442f, 0.442f, 0.458f, 1};
const kit::ColorA DIM{0.159f, 0.159f, 0.159f, 1};
// The reason of the device's failed last upload; "" otherwise.
std::string failureOf(DeviceHandle& handle) {
    const UploadOutcome::Result outcome = handle.getUploadOutcome();
    return outcome.state == UploadOutcome::State::FAILED ? outcome.reason : std::string();
}

}  // namespace

UploadSelectDevice::UploadSelectDevice(const kit::Rect* parentRect, const kit::Rect* clipRect,
                                       kit::vec2 offset, std::shared_ptr<DeviceHandle> handle)
    : UploadSelectHandle(parentRect, clipRect, offset), handle_(std::move(handle)) {
    BW_ASSERT_MAIN_THREAD();
    // The copies start from the handle, so the first update redraws only on a real change.
    statusCode_ = handle_->getStatusCode();
    seenProgress_ = handle_->getProgress();
    shownName_ = handle_->getName();
    failure_ = failureOf(*handle_);
    // setup calls showFittedName, which reads the virtual getShownName, so shownName_ and failure_
    // must be set before it.
    setup({handle_->getResolutionText(), shownName_, "Set device name", MAX_NAME_LENGTH});
}

bool UploadSelectDevice::isCurrent() {
    BW_ASSERT_MAIN_THREAD();
    return handle_->isActive();
}
bool UploadSelectDevice::isSelected() {
    BW_ASSERT_MAIN_THREAD();
    return handle_->isSelected();
}
int UploadSelectDevice::getBank() {
    BW_ASSERT_MAIN_THREAD();
    return handle_->getUploadBank();
}
int UploadSelectDevice::getProgress() {
    BW_ASSERT_MAIN_THREAD();
    return handle_->getProgress();
}
std::string UploadSelectDevice::getFullName() {
    BW_ASSERT_MAIN_THREAD();
    // The name last taken from the device, so that an edit in progress is not overwritten.
    return shownName_;
}
std::string UploadSelectDevice::getShownName() {
    BW_ASSERT_MAIN_THREAD();
    // A name "Prop" with the reason "not acknowledged" gives "Prop: not acknowledged", which
    // showFittedName then shortens to fit.
    return failure_.empty() ? shownName_ : shownName_ + ": " + failure_;
}

std::string UploadSelectDevice::getShortCode() {
    BW_ASSERT_MAIN_THREAD();
    return handle_->getResolutionText();
}

bool UploadSelectDevice::canRename() {
    BW_ASSERT_MAIN_THREAD();
    // KX2 props may always be renamed; slave props only while online.
    return handle_->isKx2() || (handle_->isSlave() && handle_->isOnline());
}

void UploadSelectDevice::update() {
    BW_ASSERT_MAIN_THREAD();
    const std::string name = handle_->getName();
    const int status = handle_->getStatusCode();
    const int progress = handle_->getProgress();
    const std::string failure = failureOf(*handle_);
    // takeChanged is the first operand, so it is called on every update and its flag consumed even
    // when other values differ.
    const bool changed = handle_->takeChanged() || name != shownName_ || status != statusCode_ ||
                         progress != seenProgress_ || failure != failure_;
    if (changed) {
        // During an edit the copies still follow the device, but the field is left alone; ending
        // the edit shows the fitted name from the new copies.
        if (name != shownName_ || failure != failure_) {
            shownName_ = name;
            failure_ = failure;
            if (!isEditing()) showFittedName();
        }
        statusCode_ = status;
        seenProgress_ = progress;
        dirty = true;
    }
    if (nameField_) nameField_->update();
}

void UploadSelectDevice::drawLabel(const kit::ColorA& color) {
    BW_ASSERT_MAIN_THREAD();
    // The waiting icon is for STATUS_WAITING; the warning icon is used only for STATUS_ERROR.
    const SharedTexture icon = statusCode_ == DeviceHandle::STATUS_WAITING ? SharedTexture::HandleWaiting
                                                                           : SharedTexture::HandleWarning;
    if (statusCode_ == DeviceHandle::STATUS_WAITING || statusCode_ == DeviceHandle::STATUS_ERROR) {
        if (const auto& texture = sharedTexture(icon)) Draw::drawTexture(texture, labelBox_, color);
        return;
    }
    // A status of 42 shows "42%"; the label text is replaced just before the base class draws it.
    if (statusCode_ >= 0 && statusCode_ <= 100)
        setLabelText(std::to_string(statusCode_) + "%");
    else
        setLabelText(handle_->getResolutionText());
    UploadSelectHandle::drawLabel(color);
}

UploadSelectHandle::Colors UploadSelectDevice::getColors() {
    BW_ASSERT_MAIN_THREAD();
    Colors c = UploadSelectHandle::getColors();
    // An offline device's text is dimmed, less so when the device is selected.
    if (statusCode_ == DeviceHandle::STATUS_OFFLINE) c.text = handle_->isSelected() ? DIM_SELECTED : DIM;
    // While waiting, the label box takes the row's background, so the icon stands on the row
    // colour.
    if (statusCode_ == DeviceHandle::STATUS_WAITING) c.labelBox = c.background;
    return c;
}

void UploadSelectDevice::commitName() {
    BW_ASSERT_MAIN_THREAD();
    if (nameField_) {
        const std::string text = nameField_->getText();
        // Only a changed text goes to the device; shownName_ follows at once so the row shows the
        // new name.
        if (text != handle_->getName()) {
            handle_->setName(text);
            shownName_ = text;
        }
    }
    // The fitted name is shown again even when nothing was committed.
    showFittedName();
}

}  // namespace bw
