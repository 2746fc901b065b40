/*
 * Draws and drives one bank row of the upload dialog: the left part uploads on a left click, and
 * the right ERASE_PART points hold an "Erase" button. Each update reads the bank's name from the
 * device list's active upload handle and keeps it in readName_; the fitted shownName_, hasName_
 * and the erase button's visibility all follow from that copy, and the mouse handlers and show
 * read it too. Every event and the redraw query go on to the erase button after the row's own
 * handling. resize must run before anything is drawn, since it lays out every rectangle the
 * drawing and hit tests use.
 */
#include "dialogs/UploadSelectBank.h"

#include "kit/ThreadCheck.h"

#include <utility>

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "core/Globals.h"
#include "dialogs/UploadBanks.h"
#include "show/UploadManager.h"
#include "ui/ButtonOptions.h"
#include "ui/Cursor.h"
#include "ui/Draw.h"
#include "utils/TextUtils.h"

namespace bw {

namespace {
const kit::ColorA BACKGROUND{0.22f, 0.22f, 0.22f, 1};
const kit::ColorA HOVERED{0.44f, 0.44f, 0.44f, 1};
const kit::ColorA PRESSED{0.66f, 0.66f, 0.66f, 1};
// The right part of the button: a 20-point gap and the "Erase" button.
constexpr float ERASE_PART = 80;
}  // namespace

UploadSelectBank::UploadSelectBank(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                                   int bank, const kit::Color& color,
                                   std::shared_ptr<UploadManager> uploadManager,
                                   std::shared_ptr<DeviceList> deviceList)
    : UiComponent(parentRect, clipRect, offset),
      bank_(bank),
      color_(color),
      uploadManager_(std::move(uploadManager)),
      deviceList_(std::move(deviceList)) {
    BW_ASSERT_MAIN_THREAD();
    ButtonOptions options;
    options.setText("Erase")
        .setTooltip("Erase bank")
        .setSize({60, 27})
        .setHorizontalAlign(ALIGN_RIGHT)
        .setVerticalAlign(ALIGN_MIDDLE)
        .setTextAlign(ALIGN_CENTER)
        .setBackgroundColor(BACKGROUND)
        .setHoverColor(HOVERED)
        .setPressedColor(PRESSED);
    // The callback captures the raw list pointer and a copy of the bank number instead of this;
    // the row's own deviceList_ keeps that list alive while the row holds the button.
    DeviceList* devices = deviceList_.get();
    const int erased = bank_;
    eraseButton_ = std::make_shared<Button>(
        &bounds, clipRect,
        [devices, erased] {
            if (devices) devices->eraseBank(erased);
        },
        kit::vec2{0, 0}, options);
    // resize runs while the button exists, so its position is set too; it then starts hidden until
    // update finds a name for the bank.
    resize();
    eraseButton_->hide();
}

void UploadSelectBank::resize() {
    BW_ASSERT_MAIN_THREAD();
    // The row is 60 points narrower than its parent. In a parent 345 wide it is 285 wide, its
    // button area 205 and nameWidth_ 285 - 27 - 8 - 80 = 170.
    const float width = parentRect ? parentRect->width() - 60 : 0;
    size = {0, 0, width, HEIGHT};
    updatePosition();
    // The upload area stops where the erase part starts, so a press on the erase button never
    // uploads.
    buttonArea_ = {bounds.x1, bounds.y1, bounds.x2 - ERASE_PART, bounds.y2};
    // A square inset 4 points in the row's left 27 by 27 cell, so 19 by 19.
    swatch_ = {bounds.x1 + 4, bounds.y1 + 4, bounds.x1 + HEIGHT - 4, bounds.y1 + HEIGHT - 4};
    nameWidth_ = static_cast<int>(width - HEIGHT - 8 - ERASE_PART);
    const float h = Draw::measureText("0", FONT_SIZE).y;
    // The text starts 6 points past the swatch cell; its baseline centres a digit's height in the
    // row, raised by 3 points.
    textPosition_ = {bounds.x1 + HEIGHT + 6, bounds.y1 + (HEIGHT - h) / 2 + h - 3};
    if (eraseButton_) eraseButton_->resize();
    dirty = true;
}

std::string UploadSelectBank::getBankName() {
    BW_ASSERT_MAIN_THREAD();
    const auto handle = deviceList_ ? deviceList_->getActiveUploadHandle() : nullptr;
    return handle ? handle->getBankName(bank_) : std::string();
}

bool UploadSelectBank::hasActiveDevice() {
    BW_ASSERT_MAIN_THREAD();
    return deviceList_ && deviceList_->getActiveUploadHandle() != nullptr;
}

bool UploadSelectBank::isEmptyBank() {
    BW_ASSERT_MAIN_THREAD();
    return !hasActiveDevice() || getBankName().empty();
}

void UploadSelectBank::update() {
    BW_ASSERT_MAIN_THREAD();
    const std::string name = getBankName();
    // Only a change of name refits the text and toggles the erase button, so the fitting is not
    // redone each frame.
    if (name != readName_) {
        readName_ = name;
        shownName_ = utils::fitTextToWidth(name, static_cast<float>(nameWidth_), FONT_SIZE, true);
        // An empty fitted name makes draw show "Empty" instead.
        hasName_ = !shownName_.empty();
        if (name.empty())
            eraseButton_->hide();
        else if (!hidden)
            eraseButton_->show();
        dirty = true;
    }
    eraseButton_->update();
}

void UploadSelectBank::hide() {
    BW_ASSERT_MAIN_THREAD();
    UiComponent::hide();
    eraseButton_->hide();
}

void UploadSelectBank::show() {
    BW_ASSERT_MAIN_THREAD();
    UiComponent::show();
    // The button comes back only for a bank that had a name at the last update.
    if (!readName_.empty()) eraseButton_->show();
}

void UploadSelectBank::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible()) return;
    // Pressed wins over hovered.
    Draw::fillRect(buttonArea_, pressed_ ? PRESSED : hovered_ ? HOVERED : BACKGROUND);
    // The swatch stays grey without an active device or a name, and takes the bank's colour,
    // opaque, otherwise.
    const bool grey = !hasActiveDevice() || readName_.empty();
    Draw::fillRect(swatch_, grey ? PRESSED : kit::ColorA{color_, 1});
    Draw::strokeRect(swatch_, {0, 0, 0, 1}, 1);
    Draw::drawText(hasName_ ? shownName_ : std::string("Empty"), textPosition_, {1, 1, 1, 1}, FONT_SIZE);
    eraseButton_->draw();
}

void UploadSelectBank::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (!event.handled() && isVisible()) {
        const bool over = inside(buttonArea_, kit::vec2(event.pos()));
        if (over != hovered_) {
            hovered_ = over;
            dirty = true;
        }
        // The tooltip gives the full name, which the drawn text may have shortened.
        if (over && !readName_.empty()) Cursor::getInstance().setTooltip(readName_, buttonArea_);
    }
    eraseButton_->mouseMove(event);
}

void UploadSelectBank::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // The upload starts on the press, not the release; the erase button still gets the event
    // afterwards.
    if (!event.handled() && isVisible() && event.isLeft() && inside(buttonArea_, kit::vec2(event.pos()))) {
        UploadBanks::uploadToBank(uploadManager_, bank_);
        globPlayBank = bank_;
        pressed_ = true;
        dirty = true;
    }
    eraseButton_->mouseDown(event);
}

void UploadSelectBank::mouseUp(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // Any release clears the pressed look, wherever the pointer is.
    if (pressed_) {
        pressed_ = false;
        dirty = true;
    }
    eraseButton_->mouseUp(event);
}

bool UploadSelectBank::needsRedraw() {
    BW_ASSERT_MAIN_THREAD();
    // Both flags are read before returning, so the button's needsRedraw is always called and this
    // row's dirty flag is cleared on every query.
    const bool button = eraseButton_->needsRedraw();
    const bool own = dirty;
    dirty = false;
    return button || own;
}

}  // namespace bw
