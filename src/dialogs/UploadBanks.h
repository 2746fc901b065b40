#pragma once
// The upload dialog's bank column: the active upload device (its name and firmware), its four banks
// as buttons, its memory bar, its pending error message and "Erase all". The keys "1" to "4" and the
// bank buttons upload the current track group into that bank of every device selected for upload and
// make it the play bank.
//
// "Erase all" asks first ("Format" for a QPOI prop, "Erase" for a KX2 prop or a paired prop) and acts
// on the device that was active when the question was asked, and only if that device is still
// connected when the user confirms: a prop plugged in meanwhile is never erased in its place.
//
// The dialog's banks window owns the content. Main thread only.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kit/ThreadCheck.h"
#include "ui/Button.h"
#include "ui/Content.h"

namespace bw {

class DeviceHandle;
class DeviceList;
class MemoryIndicator;
class UploadManager;
class UploadSelectBank;

class UploadBanks : public Content {
public:
    static constexpr float FONT_SIZE = 13;
    inline static const std::string FORMAT_QUESTION =
        "Are you sure you want to format this device?\n\nIt may take up to one minute.";
    inline static const std::string ERASE_QUESTION = "\nAre you sure you want to erase all shows?";

    UploadBanks(kit::Rect* areaRect, const kit::Rect* viewportRect,
                std::shared_ptr<UploadManager> uploadManager, std::shared_ptr<DeviceList> deviceList);

    // What choosing a bank starts: the upload of the current group into that bank (0..3) of every
    // device selected for upload. When some of the elements it sends are pictures that were missing
    // or damaged, the user is told which track and how many elements first, and the upload starts
    // only on "Upload"; "Cancel" sends nothing.
    static void uploadToBank(const std::shared_ptr<UploadManager>& uploadManager, int bank);

    void update() override;
    void keyDown(kit::KeyEvent& event) override;
    void draw() override;
    // The click of "Erase all".
    void confirmEraseAll();

    // The text of the device line: the active device, or what stands in its place.
    std::string getIndicatorText() const;
    const std::string& getMessage() const { return BW_ON_MAIN_THREAD(message_); }
    // One line of the message as it is drawn: white at FONT_SIZE, its baseline's left end at `at`.
    struct MessageLine {
        std::string text;
        kit::vec2 at;
    };
    // The message drawn last, broken at spaces into lines that fit the column between its margins.
    // The last line stands 101 points above the column's bottom edge (over the memory bar) and the
    // others above it, 18 points apart. Lines that would reach the bank buttons are left out and
    // the last one shown ends in "..."; a device's message is far shorter than that room.
    std::vector<MessageLine> layoutMessage() const;
    const std::array<std::shared_ptr<UploadSelectBank>, 4>& getBankButtons() const {
        return BW_ON_MAIN_THREAD(banks_);
    }
    const std::shared_ptr<Button>& getEraseAllButton() const { return BW_ON_MAIN_THREAD(eraseAll_); }
    const std::shared_ptr<MemoryIndicator>& getMemoryIndicator() const { return BW_ON_MAIN_THREAD(memory_); }

private:
    // Whether "Erase all" is offered for the device.
    bool offersEraseAll(DeviceHandle& handle);
    // The remote controller whose firmware date decides "Erase all" for a paired prop.
    int remoteFirmwareDate(DeviceHandle& handle);

    std::shared_ptr<UploadManager> uploadManager_;
    std::shared_ptr<DeviceList> deviceList_;
    std::shared_ptr<DeviceHandle> activeHandle_;  // taken every frame; may be empty
    std::array<std::shared_ptr<UploadSelectBank>, 4> banks_;
    std::shared_ptr<Button> eraseAll_;
    std::shared_ptr<MemoryIndicator> memory_;
    std::string message_;
    std::string messageDrawn_;
    std::string indicatorText_;
    kit::ColorA indicatorColor_{1, 1, 1, 1};
    bool eraseAllShown_ = false;
};

}  // namespace bw
