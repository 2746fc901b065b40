/*
 * Builds and runs the upload dialog's bank column: four bank buttons, an "Erase all" button and a
 * memory bar, all created once and shown or hidden as the active upload device changes. Each
 * frame, update reads the device list's active upload handle into activeHandle_ and derives from
 * it the device line, the pending error message and whether banks and "Erase all" are visible. It
 * sets dirty only when one of these changed. Choosing a bank, by key or by button, goes through
 * the static uploadToBank, which may ask the user first. "Erase all" captures the device's
 * identity at question time and erases only if it is still among the upload devices when the user
 * confirms.
 */
#include "dialogs/UploadBanks.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <utility>

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "comm/KxFirmware.h"
#include "comm/RemoteDevice.h"
#include "comm/SlaveDevice.h"
#include "core/Colors.h"
#include "core/Globals.h"
#include "dialogs/MemoryIndicator.h"
#include "dialogs/UploadDevices.h"
#include "dialogs/UploadSelectBank.h"
#include "project/UserQuestion.h"
#include "show/UploadManager.h"
#include "ui/ButtonOptions.h"
#include "ui/Draw.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {
// The default device line colour, also used for every text the column draws; GREEN marks an online
// device.
const kit::ColorA BANK_WHITE{1, 1, 1, 1};
const kit::ColorA GREEN{0, 1, 0, 1};
constexpr float LEFT = 30;
constexpr float BANK_TOP = 60;
constexpr float BANK_STEP = 37;
constexpr float BANK_HEIGHT = 27;
// The bank layout constants drive layoutMessage: the last bank's bottom is BANK_TOP + 3 *
// BANK_STEP + BANK_HEIGHT = 60 + 111 + 27 = 198 below the top edge.
constexpr float MESSAGE_BOTTOM = 101;  // from the column's bottom edge to the message's last baseline
constexpr float MESSAGE_LINE_STEP = 18;
}  // namespace

UploadBanks::UploadBanks(kit::Rect* areaRect, const kit::Rect* viewportRect,
                         std::shared_ptr<UploadManager> uploadManager, std::shared_ptr<DeviceList> deviceList)
    : Content(areaRect, viewportRect),
      uploadManager_(std::move(uploadManager)),
      deviceList_(std::move(deviceList)) {
    BW_ASSERT_MAIN_THREAD();
    backgroundColor = {0.22f, 0.22f, 0.22f, 1};
    const std::array<kit::Color, 4> colors{COLOR_BANK_1, COLOR_BANK_2, COLOR_BANK_3, COLOR_BANK_4};
    // Bank k sits at y offset 60 + 37k, so at 60, 97, 134 and 171, which leaves 10 points between
    // 27-point buttons.
    for (int bank = 0; bank < 4; ++bank) {
        banks_[static_cast<std::size_t>(bank)] = std::make_shared<UploadSelectBank>(
            areaRect, viewportRect, kit::vec2{LEFT, BANK_TOP + BANK_STEP * static_cast<float>(bank)}, bank,
            colors[static_cast<std::size_t>(bank)], uploadManager_, deviceList_);
        components.push_back(banks_[static_cast<std::size_t>(bank)]);
    }
    ButtonOptions eraseOptions;
    eraseOptions.setText("Erase all")
        .setSize({60, 27})
        .setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_BOTTOM)
        .setBackgroundColor({0.22f, 0.22f, 0.22f, 1})
        .setHoverColor({0.44f, 0.44f, 0.44f, 1})
        .setPressedColor({0.159f, 0.159f, 0.159f, 1});
    eraseAll_ = std::make_shared<Button>(
        areaRect, viewportRect, [this] { confirmEraseAll(); }, kit::vec2{LEFT, 29}, eraseOptions);
    components.push_back(eraseAll_);
    MemoryIndicatorOptions memoryOptions;
    memoryOptions.horizontalAlign = ALIGN_CENTER;
    memoryOptions.verticalAlign = ALIGN_BOTTOM;
    memoryOptions.service = false;
    memoryOptions.backgroundColor = {0.159f, 0.159f, 0.159f};
    memoryOptions.margin = 30;
    memoryOptions.width = 100;
    memoryOptions.fullWidth = true;
    memory_ = std::make_shared<MemoryIndicator>(areaRect, viewportRect, kit::vec2{0, 65}, deviceList_,
                                                memoryOptions);
    components.push_back(memory_);
    // Every child is laid out once before being hidden, so update only has to toggle visibility
    // later.
    for (const auto& c : components) c->resize();
    // Hidden until the first update finds an active device that offers it (eraseAllShown_ starts
    // false to match).
    eraseAll_->hide();
    for (const auto& bank : banks_) bank->hide();
}

// Returns -1 when the handle is not a paired prop, when there is no device list, or when no remote
// lists this prop among its slaves. Otherwise it returns the first matching remote's firmware
// date.
int UploadBanks::remoteFirmwareDate(DeviceHandle& handle) {
    BW_ASSERT_MAIN_THREAD();
    const auto slave = handle.getSlaveDevice();
    if (!slave || !deviceList_) return -1;
    for (const auto& remote : deviceList_->getRemoteDevices()) {
        const auto slaves = remote->getSlaves();
        if (std::find(slaves.begin(), slaves.end(), slave) != slaves.end())
            return remote->firmware->date.load();
    }
    return -1;
}

bool UploadBanks::offersEraseAll(DeviceHandle& handle) {
    BW_ASSERT_MAIN_THREAD();
    if (handle.isQpoi() || handle.isKx2()) return true;
    // A paired prop qualifies only when its remote's firmware is newer than
    // KxFirmware::LAST_OLD_DATE. A prop whose remote is not found gets -1 and is compared like any
    // other date.
    return handle.getSlaveDevice() && remoteFirmwareDate(handle) > KxFirmware::LAST_OLD_DATE;
}

std::string UploadBanks::getIndicatorText() const {
    BW_ASSERT_MAIN_THREAD();
    return indicatorText_;
}

void UploadBanks::update() {
    BW_ASSERT_MAIN_THREAD();
    // Re-read every frame rather than cached: the active device can change from the device list at
    // any time, and confirmEraseAll relies on this value being current.
    activeHandle_ = deviceList_ ? deviceList_->getActiveUploadHandle() : nullptr;
    // Cleared first so a frame without an active handle, or one whose handle returns no message,
    // ends with an empty message.
    message_.clear();
    bool wantEraseAll = false;
    std::string indicator;
    kit::ColorA indicatorColor = BANK_WHITE;
    if (!activeHandle_) {
        for (const auto& bank : banks_)
            if (!bank->isHidden()) bank->hide();
        // The status bar's count: two different numbers under one caption at the same moment would
        // leave the user guessing which one is right.
        const int count = deviceList_ ? deviceList_->countConnectedDevices() : 0;
        indicator = count > 0 ? "Connected devices: " + std::to_string(count) : "No device connected";
    } else {
        wantEraseAll = offersEraseAll(*activeHandle_);
        message_ = activeHandle_->takeErrorMessage();
        bool showBanks = true;
        if (activeHandle_->isSlave()) {
            const auto slave = activeHandle_->getSlaveDevice();
            // A paired prop's bank buttons stay hidden until its banks have been loaded.
            showBanks = slave && slave->banksLoaded.load();
        }
        for (const auto& bank : banks_) {
            if (showBanks && bank->isHidden()) bank->show();
            if (!showBanks && !bank->isHidden()) bank->hide();
        }
        // An offline paired prop is shown as "Not in range" in the default colour instead of its
        // name.
        if (activeHandle_->isSlave() && !activeHandle_->isOnline()) {
            indicator = "Not in range";
        } else {
            const std::string firmware = activeHandle_->getFirmware();
            indicator =
                firmware.empty() ? activeHandle_->getName() : activeHandle_->getName() + " " + firmware;
            indicatorColor = GREEN;
        }
    }
    // Only a change of the message or the device line marks the content dirty, so an unchanged
    // frame costs no redraw.
    if (message_ != messageDrawn_) {
        messageDrawn_ = message_;
        dirty = true;
    }
    if (indicator != indicatorText_ || indicatorColor != indicatorColor_) {
        indicatorText_ = indicator;
        indicatorColor_ = indicatorColor;
        dirty = true;
    }
    if (wantEraseAll != eraseAllShown_) {
        eraseAllShown_ = wantEraseAll;
        if (wantEraseAll)
            eraseAll_->show();
        else
            eraseAll_->hide();
        dirty = true;
    }
    Content::update();
}

void UploadBanks::keyDown(kit::KeyEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!event.handled()) {
        const int code = event.code();
        // Keys '1' to '4' map to banks 0 to 3; '3' gives bank 2. Other keys fall through
        // unchanged.
        if (code >= '1' && code <= '4') {
            const int bank = code - '1';
            uploadToBank(uploadManager_, bank);
            globPlayBank = bank;
        }
    }
    // The base handler runs in every case, also after a bank key, since the event is not marked
    // handled here.
    Content::keyDown(event);
}

void UploadBanks::draw() {
    BW_ASSERT_MAIN_THREAD();
    // The children are drawn first, so the captions and texts lie over them.
    Content::draw();
    if (!active || !areaRect) return;
    const kit::Rect& area = *areaRect;
    Draw::drawText("Select bank:", {area.x1 + LEFT, area.y1 + 40}, BANK_WHITE, FONT_SIZE);
    for (const MessageLine& line : layoutMessage()) Draw::drawText(line.text, line.at, BANK_WHITE, FONT_SIZE);
    // The device line stands 35 points above the bottom edge.
    Draw::drawText(indicatorText_, {area.x1 + LEFT, area.y2 - 35 - 4}, indicatorColor_, FONT_SIZE);
}

void UploadBanks::uploadToBank(const std::shared_ptr<UploadManager>& uploadManager, int bank) {
    BW_ASSERT_MAIN_THREAD();
    if (!uploadManager) return;
    const UploadManager::MissingPictures missing = uploadManager->findMissingPictures();
    // With no missing pictures the upload starts at once, without a question.
    if (missing.elements == 0) {
        uploadManager->uploadTrackToBank(bank);
        return;
    }
    // One missing element gives "1 element whose picture is … in its place"; three give "3
    // elements whose pictures are … in their place".
    const bool one = missing.elements == 1;
    const std::string question = "\"" + missing.track + "\" has " + std::to_string(missing.elements) +
                                 (one ? " element whose picture is" : " elements whose pictures are") +
                                 " missing or damaged: the prop will show nothing in " +
                                 (one ? "its" : "their") + " place.\n\nUpload anyway?";
    // The lambda holds its own reference to the manager, so the upload can start after this call
    // returns.
    confirmWithUser(question, "Upload", [uploadManager, bank] { uploadManager->uploadTrackToBank(bank); });
}

std::vector<UploadBanks::MessageLine> UploadBanks::layoutMessage() const {
    BW_ASSERT_MAIN_THREAD();
    // Empty when nothing is to be shown, or when there is no area to lay out in.
    if (messageDrawn_.empty() || !areaRect) return {};
    const kit::Rect& area = *areaRect;
    const float width = area.width() - 2 * LEFT;
    std::vector<std::string> lines = utils::wrapTextToWidth(messageDrawn_, width, FONT_SIZE);
    // The first line's text must clear the last bank button by a line's height.
    const float bottom = area.y2 - MESSAGE_BOTTOM;
    const float lowestTop = area.y1 + BANK_TOP + 3 * BANK_STEP + BANK_HEIGHT + MESSAGE_LINE_STEP;
    // The number of lines whose baselines fit between lowestTop and bottom, 18 points apart, and
    // never less than one. For an area 500 high: bottom - lowestTop = 399 - 216 = 183, 183 / 18 =
    // 10.2, plus 1 gives 11 lines.
    const auto room = static_cast<std::size_t>(std::max(0.0f, (bottom - lowestTop) / MESSAGE_LINE_STEP) + 1);
    if (lines.size() > room) {
        std::string rest;
        for (std::size_t i = room - 1; i < lines.size(); ++i) rest += (rest.empty() ? "" : " ") + lines[i];
        lines.resize(room);
        lines.back() = utils::fitTextToWidth(rest, width, FONT_SIZE);
    }
    std::vector<MessageLine> laidOut;
    // The block grows upward from the fixed bottom: with 3 lines the first baseline is at bottom -
    // 36, the last at bottom.
    float baseline = bottom - MESSAGE_LINE_STEP * static_cast<float>(lines.size() - 1);
    for (std::string& line : lines) {
        laidOut.push_back({std::move(line), {area.x1 + LEFT, baseline}});
        baseline += MESSAGE_LINE_STEP;
    }
    return laidOut;
}

void UploadBanks::confirmEraseAll() {
    BW_ASSERT_MAIN_THREAD();
    // Copied so that the question is about the device active at the click, even if activeHandle_
    // changes before the answer.
    const std::shared_ptr<DeviceHandle> handle = activeHandle_;
    if (!handle) return;
    std::string question;
    std::string confirmText;
    if (handle->isQpoi()) {
        question = FORMAT_QUESTION;
        confirmText = "Format";
    } else if (handle->isKx2() || handle->isSlave()) {
        question = ERASE_QUESTION;
        confirmText = "Erase";
    } else {
        // A device that is neither QPOI, KX2 nor a paired prop gets no question and nothing is
        // erased.
        return;
    }
    // The device is captured now: the one the user was asked about is the only one that may be erased,
    // and only while it is still connected.
    const std::shared_ptr<DeviceList> devices = deviceList_;
    const void* identity = UploadDevices::identityOf(*handle);
    confirmWithUser(question, confirmText, [devices, handle, identity] {
        // A handle of no known kind has a null identity and is never erased.
        if (!devices || !identity) return;
        const auto connected = UploadDevices::uploadIdentities(*devices);
        // The identity is compared against the current upload handles at confirmation time. A
        // device unplugged in the meantime, or replaced by another one, is not in the list, so
        // nothing happens.
        if (std::find(connected.begin(), connected.end(), identity) == connected.end()) return;
        handle->eraseAll();
    });
}

}  // namespace bw
