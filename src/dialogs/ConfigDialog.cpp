#include "dialogs/ConfigDialog.h"

#include "core/ActionQueue.h"
#include "core/Colors.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "ui/ScrollableWindow.h"
#include "ui/Scrollbar.h"
#include "ui/SimpleWindow.h"

namespace bw {

namespace {

std::shared_ptr<ScrollableWindow> pageWindow(const kit::Rect* rect) {
    auto window = std::make_shared<ScrollableWindow>(rect);
    window->setWheelVertical();
    // The pages lay themselves out to the window's width; only their height may outgrow it. A
    // horizontal bar would otherwise come and go with the vertical one and cover the last row.
    window->horizontalBar.disabled = true;
    ScrollbarStyle style;
    style.thickness = 12;
    window->setScrollbarStyle(style);
    return window;
}

}  // namespace

ConfigDialog::ConfigDialog(std::shared_ptr<DeviceList> deviceList, const DialogOptions& options)
    : Dialog(options), deviceList(std::move(deviceList)) {
    BW_ASSERT_MAIN_THREAD();
}

void ConfigDialog::open(const std::shared_ptr<DeviceHandle>& handle) {
    BW_ASSERT_MAIN_THREAD();
    if (!handle) return;
    deviceList->clearServiceSelection();
    handle->setServiceSelected();
    Dialog::open();
}

void ConfigDialog::resize() {
    BW_ASSERT_MAIN_THREAD();
    updateRect();
    const float x1 = rect.x1;
    const float y1 = rect.y1;
    paramsRect = {x1, y1 + TITLE_HEIGHT, x1 + PARAMS_WIDTH, y1 + PAGES_BOTTOM};
    outputsRect = {x1 + PARAMS_WIDTH, y1 + TITLE_HEIGHT, rect.x2, y1 + PAGES_BOTTOM};
    buttonsRect = {x1, y1 + PAGES_BOTTOM, rect.x2, rect.y2};
    Dialog::resize();
}

void ConfigDialog::onOpen() {
    BW_ASSERT_MAIN_THREAD();
    const std::shared_ptr<DeviceHandle> handle = deviceList->getSelectedServiceHandle();
    if (!handle) return;  // the update that follows closes the dialog again
    const std::shared_ptr<KxFactorySettings> settings = handle->getFactorySettings();
    if (!settings) return;  // a prop without configuration: the dialog stays empty
    settings->setPropName(handle->getName());
    control = std::make_shared<ConfigParamControl>(settings);
    resize();

    auto params = pageWindow(&paramsRect);
    paramContent = std::make_shared<ConfigParamContent>(params->getAreaRectPointer(),
                                                        params->getViewRectPointer(), control);
    params->addContent(paramContent);
    auto outputs = pageWindow(&outputsRect);
    outputContent = std::make_shared<ConfigOutputContent>(outputs->getAreaRectPointer(),
                                                          outputs->getViewRectPointer(), control);
    outputs->addContent(outputContent);
    auto buttons = std::make_shared<SimpleWindow>(&buttonsRect);
    menuContent = std::make_shared<ConfigMenuContent>(buttons->getAreaRectPointer(),
                                                      buttons->getViewRectPointer(), control);
    buttons->addContent(menuContent);
    windows = {params, outputs, buttons};
    for (const auto& w : windows) w->resize();

    control->loadListOfParams();
    // The pages are built below. A load still running on another thread asks at its end for the reload
    // that shows what it read.
    control->takeReload();
    control->reloadFromSettings();
    outputContent->build();
    paramContent->build();
    menuContent->build();
    for (const auto& w : windows) Content::invalidateAll(w->getContents());
    built = true;
}

void ConfigDialog::onClose() {
    BW_ASSERT_MAIN_THREAD();
    windows.clear();
    control.reset();
    paramContent.reset();
    outputContent.reset();
    menuContent.reset();
    built = false;
}

void ConfigDialog::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    if (!deviceList->getSelectedServiceHandle() || takeAction(ACTION_ESCAPE)) {
        close();
        return;
    }
    if (built) {
        if (control->takeReload()) {
            control->reloadFromSettings();
            paramContent->build();
            outputContent->build();
        }
        control->update();
    }
    closeButton.update();
    for (const auto& w : windows) w->update();
}

void ConfigDialog::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!showing) return;
    const kit::ivec2 window = appWindowSize();
    const kit::vec2 size{static_cast<float>(window.x), static_cast<float>(window.y)};
    Draw::pushViewport(size, {0, 0});
    Draw::fillRect({0, 0, size.x, size.y}, {0, 0, 0, 0.5f});
    Draw::fillRect(rect, kit::ColorA(COLOR_PANEL));
    const float titleWidth = Draw::measureText(TITLE, 18).x;
    Draw::drawText(TITLE, {rect.x1 + (rect.width() - titleWidth) / 2, rect.y1 + 55}, {1, 1, 1, 1}, 18);
    for (const auto& w : windows) w->draw();
    // A refused save or apply says why where the user pressed, until the next one succeeds.
    if (control && !control->getNotice().empty())
        Draw::drawText(control->getNotice(), {buttonsRect.x1 + 40, buttonsRect.y1 + NOTICE_BASELINE},
                       kit::ColorA(COLOR_WARNING), 13);
    if (closeButtonShown) closeButton.draw();
    Draw::popViewport();
}

}  // namespace bw
