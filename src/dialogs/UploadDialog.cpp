/*
 * Builds the upload dialog from three side-by-side windows: scrolling lists of tracks and of
 * upload devices, and a fixed bank column. The three rects are members whose addresses are handed
 * to the windows, so computeRects updates them in place on each resize. Opening rebuilds the lists
 * and fixes the selection; closing drops an edit in progress and clears the upload failures. draw
 * adds the captions and a one-line summary of failed uploads.
 */
#include "dialogs/UploadDialog.h"

#include "kit/ThreadCheck.h"

#include <utility>

#include "comm/DeviceList.h"
#include "core/Colors.h"
#include "core/Globals.h"
#include "dialogs/UploadBanks.h"
#include "dialogs/UploadDevices.h"
#include "dialogs/UploadTracks.h"
#include "show/UploadManager.h"
#include "ui/Draw.h"
#include "ui/ScrollableWindow.h"
#include "ui/SimpleWindow.h"

namespace bw {

namespace {
const kit::ColorA DIALOG_WHITE{1, 1, 1, 1};
constexpr float DIALOG_FONT_SIZE = 13;

// The list windows scroll only vertically, by wheel and bar.
std::shared_ptr<ScrollableWindow> makeListWindow(const kit::Rect* rect) {
    auto window = std::make_shared<ScrollableWindow>(rect);
    window->setWheelVertical();
    window->horizontalBar.disabled = true;
    window->setScrollbarStyle(ScrollbarStyle::dialogList());
    return window;
}
}  // namespace

UploadDialog::UploadDialog(std::shared_ptr<TrackList> trackList, std::shared_ptr<DeviceList> deviceList,
                           std::shared_ptr<UploadManager> uploadManager, const DialogOptions& options)
    : Dialog(options), deviceList_(std::move(deviceList)), uploadManager_(uploadManager) {
    BW_ASSERT_MAIN_THREAD();
    // The dialog's own rect must be settled before computeRects derives the window rects from it.
    Dialog::resize();
    computeRects();
    tracksWindow_ = makeListWindow(&tracksRect_);
    tracks_ = std::make_shared<UploadTracks>(tracksWindow_->getAreaRectPointer(),
                                             tracksWindow_->getViewRectPointer(), std::move(trackList));
    tracksWindow_->addContent(tracks_);
    devicesWindow_ = makeListWindow(&devicesRect_);
    devices_ = std::make_shared<UploadDevices>(devicesWindow_->getAreaRectPointer(),
                                               devicesWindow_->getViewRectPointer(), deviceList_);
    devicesWindow_->addContent(devices_);
    banksWindow_ = std::make_shared<SimpleWindow>(&banksRect_);
    banks_ =
        std::make_shared<UploadBanks>(banksWindow_->getAreaRectPointer(), banksWindow_->getViewRectPointer(),
                                      std::move(uploadManager), deviceList_);
    banksWindow_->addContent(banks_);
    windows = {tracksWindow_, devicesWindow_, banksWindow_};
}

void UploadDialog::computeRects() {
    BW_ASSERT_MAIN_THREAD();
    const float x = rect.x1;
    const float y = rect.y1;
    const float h = rect.height();
    tracksRect_ = {x, y + CAPTION_SPACE, x + LIST_WIDTH, y + h - BOTTOM_SPACE};
    devicesRect_ = {x + LIST_WIDTH, y + CAPTION_SPACE, x + 2 * LIST_WIDTH, y + h - BOTTOM_SPACE};
    // The bank column spans the dialog's full height, unlike the two lists, which leave
    // CAPTION_SPACE above and BOTTOM_SPACE below.
    banksRect_ = {x + 526, y, x + 526 + BANKS_WIDTH, y + h};
}

void UploadDialog::resize() {
    BW_ASSERT_MAIN_THREAD();
    updateRect();
    computeRects();
    // Runs after the rects are recomputed, so the windows see the new sizes.
    Dialog::resize();
}

void UploadDialog::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    drawFrame(kit::ColorA(COLOR_PANEL));
    Draw::drawText("Select track:", {tracksRect_.x1 + 30, tracksRect_.y1 - 20}, DIALOG_WHITE,
                   DIALOG_FONT_SIZE);
    Draw::drawText("Select devices:", {devicesRect_.x1 + 30, devicesRect_.y1 - 20}, DIALOG_WHITE,
                   DIALOG_FONT_SIZE);
    // A device that failed keeps its failure here also when its row has gone with it (unplugged).
    if (const std::string failure = getFailureText(); !failure.empty())
        Draw::drawText(failure, {tracksRect_.x1 + 30, tracksRect_.y2 + 22}, kit::ColorA(COLOR_WARNING),
                       DIALOG_FONT_SIZE);
    Draw::popViewport();
}

std::string UploadDialog::getFailureText() const {
    BW_ASSERT_MAIN_THREAD();
    if (!uploadManager_) return {};
    const auto& failures = uploadManager_->getFailures();
    if (failures.empty()) return {};
    // As many names as fit under the two lists; the rest are counted.
    const float room = 2 * LIST_WIDTH - 40;
    std::string text = "Upload failed on ";
    // The first name is always kept. Each later name is added only if the text, with its "and N
    // more" tail, fits. With three failures, if adding the second would overflow, the result is
    // the first name plus " and 2 more".
    for (std::size_t i = 0; i < failures.size(); ++i) {
        std::string next = text + (i == 0 ? "" : ", ") + failures[i].device + " (" + failures[i].reason + ")";
        const std::size_t rest = failures.size() - i - 1;
        const std::string more = rest > 0 ? " and " + std::to_string(rest) + " more" : "";
        if (i > 0 && Draw::measureText(next + more, DIALOG_FONT_SIZE).x > room)
            return text + " and " + std::to_string(failures.size() - i) + " more";
        text = std::move(next);
    }
    return text;
}

void UploadDialog::onOpen() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& w : windows) Content::invalidateActive(w->getContents());
    // The tracks are rebuilt and a current group ensured before any upload can be chosen.
    tracks_->rebuild();
    tracks_->ensureCurrentGroup();
    // The rebuild selects a newly connected device first; ensureSelection then fills in only if
    // nothing ended up selected.
    devices_->rebuild();
    devices_->ensureSelection();
    if (deviceList_) deviceList_->setOpenedDialog();
}

void UploadDialog::onClose() {
    BW_ASSERT_MAIN_THREAD();
    // A name being edited is dropped, not committed: the rows are rebuilt at the next opening.
    globFocusedId = -1;
    // The failures were seen; the next opening starts without them.
    if (uploadManager_) uploadManager_->clearFailures();
    if (deviceList_) deviceList_->setClosedDialog();
}

}  // namespace bw
