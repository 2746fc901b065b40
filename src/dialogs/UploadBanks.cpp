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

namespace bw {

namespace {
const kit::ColorA BANK_WHITE{1, 1, 1, 1};
const kit::ColorA GREEN{0, 1, 0, 1};
constexpr float LEFT = 30;
}  // namespace

UploadBanks::UploadBanks(kit::Rect* areaRect, const kit::Rect* viewportRect,
                         std::shared_ptr<UploadManager> uploadManager, std::shared_ptr<DeviceList> deviceList)
    : Content(areaRect, viewportRect),
      uploadManager_(std::move(uploadManager)),
      deviceList_(std::move(deviceList)) {
    BW_ASSERT_MAIN_THREAD();
    backgroundColor = {0.22f, 0.22f, 0.22f, 1};
    const std::array<kit::Color, 4> colors{COLOR_BANK_1, COLOR_BANK_2, COLOR_BANK_3, COLOR_BANK_4};
    for (int bank = 0; bank < 4; ++bank) {
        banks_[static_cast<std::size_t>(bank)] = std::make_shared<UploadSelectBank>(
            areaRect, viewportRect, kit::vec2{LEFT, 60 + 37 * static_cast<float>(bank)}, bank,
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
    for (const auto& c : components) c->resize();
    eraseAll_->hide();
    for (const auto& bank : banks_) bank->hide();
}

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
    return handle.getSlaveDevice() && remoteFirmwareDate(handle) > KxFirmware::LAST_OLD_DATE;
}

std::string UploadBanks::getIndicatorText() const {
    BW_ASSERT_MAIN_THREAD();
    return indicatorText_;
}

void UploadBanks::update() {
    BW_ASSERT_MAIN_THREAD();
    activeHandle_ = deviceList_ ? deviceList_->getActiveUploadHandle() : nullptr;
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
            showBanks = slave && slave->banksLoaded.load();
        }
        for (const auto& bank : banks_) {
            if (showBanks && bank->isHidden()) bank->show();
            if (!showBanks && !bank->isHidden()) bank->hide();
        }
        if (activeHandle_->isSlave() && !activeHandle_->isOnline()) {
            indicator = "Not in range";
        } else {
            const std::string firmware = activeHandle_->getFirmware();
            indicator =
                firmware.empty() ? activeHandle_->getName() : activeHandle_->getName() + " " + firmware;
            indicatorColor = GREEN;
        }
    }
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
        if (code >= '1' && code <= '4') {
            const int bank = code - '1';
            if (uploadManager_) uploadManager_->uploadTrackToBank(bank);
            globPlayBank = bank;
        }
    }
    Content::keyDown(event);
}

void UploadBanks::draw() {
    BW_ASSERT_MAIN_THREAD();
    Content::draw();
    if (!active || !areaRect) return;
    const kit::Rect& area = *areaRect;
    Draw::drawText("Select bank:", {area.x1 + LEFT, area.y1 + 40}, BANK_WHITE, FONT_SIZE);
    if (!messageDrawn_.empty())
        Draw::drawText(messageDrawn_, {area.x1 + LEFT, area.y2 - 101}, BANK_WHITE, FONT_SIZE);
    // The device line stands 35 points above the bottom edge.
    Draw::drawText(indicatorText_, {area.x1 + LEFT, area.y2 - 35 - 4}, indicatorColor_, FONT_SIZE);
}

void UploadBanks::confirmEraseAll() {
    BW_ASSERT_MAIN_THREAD();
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
        return;
    }
    // The device is captured now: the one the user was asked about is the only one that may be erased,
    // and only while it is still connected.
    const std::shared_ptr<DeviceList> devices = deviceList_;
    const void* identity = UploadDevices::identityOf(*handle);
    confirmWithUser(question, confirmText, [devices, handle, identity] {
        if (!devices || !identity) return;
        const auto connected = UploadDevices::uploadIdentities(*devices);
        if (std::find(connected.begin(), connected.end(), identity) == connected.end()) return;
        handle->eraseAll();
    });
}

}  // namespace bw
