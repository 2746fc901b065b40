#pragma once
// One bank button of the upload dialog's bank column: the bank's colour swatch and the name of the
// show the active device keeps in that bank ("Empty" when none). A click uploads the current track
// group into the bank of every device selected for upload and makes the bank the play bank; its
// "Erase" button, shown while the active device has a show in the bank, erases the bank on every
// selected device.
//
// The bank column owns it. Main thread only.

#include <memory>
#include <string>

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/Button.h"
#include "ui/UiComponent.h"

namespace bw {

class DeviceList;
class UploadManager;

class UploadSelectBank : public UiComponent {
public:
    static constexpr float HEIGHT = 27;
    static constexpr float FONT_SIZE = 13;

    UploadSelectBank(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset, int bank,
                     const kit::Color& color, std::shared_ptr<UploadManager> uploadManager,
                     std::shared_ptr<DeviceList> deviceList);

    void update() override;
    void draw() override;
    void resize() override;
    void mouseMove(kit::MouseEvent& event) override;
    void mouseDown(kit::MouseEvent& event) override;
    void mouseUp(kit::MouseEvent& event) override;
    bool needsRedraw() override;
    void hide() override;
    void show() override;

    // The active device's name of this bank; empty without an active device.
    std::string getBankName();
    bool hasActiveDevice();
    // No active device, or the bank's name is empty.
    bool isEmptyBank();

    int getBank() const { return BW_ON_MAIN_THREAD(bank_); }
    // The name as drawn ("" when the bank is shown as "Empty").
    const std::string& getShownName() const { return BW_ON_MAIN_THREAD(shownName_); }
    bool hasName() const { return BW_ON_MAIN_THREAD(hasName_); }
    const kit::Rect& getButtonArea() const { return BW_ON_MAIN_THREAD(buttonArea_); }
    const kit::Rect& getSwatch() const { return BW_ON_MAIN_THREAD(swatch_); }
    const std::shared_ptr<Button>& getEraseButton() const { return BW_ON_MAIN_THREAD(eraseButton_); }
    bool isPressed() const { return BW_ON_MAIN_THREAD(pressed_); }

private:
    const int bank_;
    const kit::Color color_;
    std::shared_ptr<UploadManager> uploadManager_;
    std::shared_ptr<DeviceList> deviceList_;
    std::string readName_;
    std::string shownName_;
    int nameWidth_ = 0;
    bool hasName_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    kit::Rect buttonArea_;
    kit::Rect swatch_;
    kit::vec2 textPosition_{0, 0};
    std::shared_ptr<Button> eraseButton_;  // lives in this button's own rectangle
};

}  // namespace bw
