/*
 * Builds one SimpleWindow over the dialog's rectangle holding the wizard's panel, and forwards the
 * dialog's opening and closing to the wizard, which adjusts the device scan and resets or aborts
 * its state.
 */
#include "firmware/UpdateFwDialog.h"

#include "core/Colors.h"
#include "firmware/UpdateFwContent.h"
#include "firmware/UpdateFwManager.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/SimpleWindow.h"

namespace bw {

UpdateFwDialog::UpdateFwDialog(std::shared_ptr<UpdateFwManager> wizard, const DialogOptions& options)
    : Dialog(options), wizard_(std::move(wizard)) {
    BW_ASSERT_MAIN_THREAD();
    // The window keeps a pointer to rect, so rect is computed before the window is made.
    updateRect();
    auto window = std::make_shared<SimpleWindow>(&rect);
    content_ = std::make_shared<UpdateFwContent>(window->getAreaRectPointer(), window->getViewRectPointer(),
                                                 wizard_);
    window->addContent(content_);
    windows.push_back(window);
}

void UpdateFwDialog::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    drawFrame(kit::ColorA(COLOR_PANEL));
    Draw::popViewport();
}

void UpdateFwDialog::onOpen() {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& w : windows) Content::invalidateActive(w->getContents());
    wizard_->dialogOpened();
}

void UpdateFwDialog::onClose() {
    BW_ASSERT_MAIN_THREAD();
    wizard_->dialogClosed();
}

}  // namespace bw
