#pragma once
// The firmware update window: the dialog through which the user walks the firmware update wizard. It
// holds one window over its whole rectangle showing the wizard's panel (UpdateFwContent). Opening it
// tells the wizard (the device list then rescans more often); closing it lets the wizard reset or
// abort what a closed window should not keep.
//
// The main window builds it once, with the application's wizard, keeps it on the dialog stack for the
// whole run and opens it on the "Update Firmware" action. Main thread; GL context current.

#include <memory>

#include "kit/ThreadCheck.h"
#include "ui/Dialog.h"

namespace bw {

class UpdateFwContent;
class UpdateFwManager;

class UpdateFwDialog : public Dialog {
public:
    UpdateFwDialog(std::shared_ptr<UpdateFwManager> wizard, const DialogOptions& options);

    // Darkens the application window, fills the dialog in the panel grey, draws the window and the
    // close button.
    void draw() override;
    void onOpen() override;
    void onClose() override;

    const std::shared_ptr<UpdateFwContent>& getContent() const { return BW_ON_MAIN_THREAD(content_); }

private:
    std::shared_ptr<UpdateFwManager> wizard_;
    std::shared_ptr<UpdateFwContent> content_;
};

}  // namespace bw
