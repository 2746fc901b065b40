#include "firmware/UpdateFwDialog.h"

#include "firmware/UpdateFwContent.h"
#include "firmware/UpdateFwManager.h"
#include "ui/Draw.h"
#include "ui/SimpleWindow.h"

namespace bw {

UpdateFwDialog::UpdateFwDialog(std::shared_ptr<UpdateFwManager> wizard, const DialogOptions& options)
    : Dialog(options), wizard_(std::move(wizard)) {
    updateRect();
    auto window = std::make_shared<SimpleWindow>(&rect);
    content_ = std::make_shared<UpdateFwContent>(window->getAreaRectPointer(), window->getViewRectPointer(),
                                                 wizard_);
    window->addContent(content_);
    windows.push_back(window);
}

void UpdateFwDialog::draw() {
    if (!open_) return;
    const kit::ivec2 window = appWindowSize();
    const kit::vec2 size{static_cast<float>(window.x), static_cast<float>(window.y)};
    Draw::pushViewport(size, {0, 0});
    Draw::fillRect({0, 0, size.x, size.y}, {0, 0, 0, 0.5f});
    Draw::fillRect(rect, {0.159f, 0.159f, 0.159f, 1});
    for (const auto& w : windows) w->draw();
    if (closeButtonShown) closeButton.draw();
    Draw::popViewport();
}

void UpdateFwDialog::onOpen() {
    for (const auto& w : windows) Content::invalidateActive(w->getContents());
    wizard_->dialogOpened();
}

void UpdateFwDialog::onClose() {
    wizard_->dialogClosed();
}

}  // namespace bw
