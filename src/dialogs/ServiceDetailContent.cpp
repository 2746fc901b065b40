/*
 * Provides the shared machinery of the service dialog's detail panes, plus the pane shown when
 * nothing is selected. A pane's rebuild calls takeHandle to drop the old buttons, notice and
 * handle and to fetch the device selected now. It then adds buttons through the add helpers, which
 * place them and push them into components. Its update toggles them with setShown and
 * followFirmwareState, and its draw positions its text from cursor. Button callbacks capture this
 * and read handle at click time, so they act on whatever device the last rebuild took.
 */
#include "dialogs/ServiceDetailContent.h"

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "kit/Files.h"
#include "kit/ThreadCheck.h"
#include "ui/Draw.h"
#include "utils/TextUtils.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace bw {

namespace {

const char* const UPDATE_IMAGE = "../resources/bUpdate.png";

// The picture is read once; every rebuild makes a new button from the same bytes.
const std::vector<uint8_t>& updateImage() {
    static const std::vector<uint8_t> bytes = kit::loadResource(UPDATE_IMAGE);
    return bytes;
}

}  // namespace

ServiceDetailContent::ServiceDetailContent(kit::Rect* area, const kit::Rect* viewport,
                                           std::shared_ptr<DeviceList> devices, std::string* title,
                                           std::shared_ptr<const ServiceHooks> hooks)
    : Content(area, viewport), devices(std::move(devices)), title(title), hooks(std::move(hooks)) {
    BW_ASSERT_MAIN_THREAD();
    backgroundColor = {BACKGROUND.r, BACKGROUND.g, BACKGROUND.b, 1};
}

void ServiceDetailContent::resize() {
    BW_ASSERT_MAIN_THREAD();
    // Set before Content::resize, so anything that call runs sees a cursor for the current area.
    // It is set again afterwards because that call can change the area.
    if (areaRect) cursor = {areaRect->x1 + 7, areaRect->y1 + 20};
    Content::resize();
    if (areaRect) cursor = {areaRect->x1 + 7, areaRect->y1 + 20};
}

bool ServiceDetailContent::takeHandle() {
    BW_ASSERT_MAIN_THREAD();
    // These are cleared before the lookup, so with no device selected the pane is left with no
    // buttons, notice or handle. The title is written only when a handle is found. devices is
    // dereferenced unchecked, so every pane needs a list.
    components.clear();
    notice.clear();
    updateButton.reset();
    handle = devices->getSelectedServiceHandle();
    if (!handle) return false;
    if (areaRect) cursor = {areaRect->x1 + 7, areaRect->y1 + 20};
    *title = handle->getName();
    return true;
}

std::shared_ptr<Button> ServiceDetailContent::addButton(const std::string& text, kit::vec2 offset,
                                                        bool bottom, Button::Callback callback,
                                                        bool* disabled) {
    BW_ASSERT_MAIN_THREAD();
    ButtonOptions options;
    options.setText(text)
        .setSize({147, 25})
        .setBackgroundColor({0.22f, 0.22f, 0.22f, 1})
        .setHoverColor({0.44f, 0.44f, 0.44f, 1})
        .setPressedColor({0.159f, 0.159f, 0.159f, 1})
        .setTextAlign(ALIGN_CENTER)
        .setVerticalAlign(bottom ? ALIGN_BOTTOM : ALIGN_TOP);
    // When a flag pointer is given, the button is built with the overload that takes it, so the
    // pane greys it by writing the flag. Without one, no flag is bound.
    auto button =
        disabled
            ? std::make_shared<Button>(areaRect, viewportRect, std::move(callback), offset, disabled, options)
            : std::make_shared<Button>(areaRect, viewportRect, std::move(callback), offset, options);
    components.push_back(button);
    return button;
}

void ServiceDetailContent::addUpdateButton(float step) {
    BW_ASSERT_MAIN_THREAD();
    ButtonOptions options;
    options.setTooltip("Update Firmware")
        .setSize({18, 18})
        .setBackgroundColor({0.159f, 0.159f, 0.159f, 1})
        .setHoverColor({0.159f, 0.159f, 0.159f, 1})
        .setPressedColor({0.159f, 0.159f, 0.159f, 1})
        .setTextColor(OUTDATED_COLOR);
    // The callback holds its own copy of the hook pointer instead of this, so the hooks stay alive
    // as long as the button does.
    const std::shared_ptr<const ServiceHooks> shared = hooks;
    auto open = [shared] {
        if (shared && shared->openFirmwareUpdate) shared->openFirmwareUpdate();
    };
    // Example: for a step of 60, the firmware baseline sits 80 below the pane's top, and this
    // 18-high button spans 67 to 85 there, around that line.
    updateButton = std::make_shared<ImgButton>(areaRect, viewportRect, std::move(open),
                                               kit::vec2{134, step + 7}, updateImage(), options);
    components.push_back(updateButton);
}

std::shared_ptr<Button> ServiceDetailContent::addCommandButton(const std::string& text, kit::vec2 offset,
                                                               bool bottom, void (DeviceHandle::*command)()) {
    BW_ASSERT_MAIN_THREAD();
    // The member pointer is applied to handle at click time, so after a rebuild the button acts on
    // the newly taken device. With no handle, a click does nothing.
    return addButton(text, offset, bottom, [this, command] {
        if (handle) ((*handle).*command)();
    });
}

std::shared_ptr<Button> ServiceDetailContent::addPingButton(kit::vec2 offset, bool* disabled) {
    BW_ASSERT_MAIN_THREAD();
    return addButton(
        "Ping", offset, true,
        [this] {
            if (!handle) return;
            // The props skip a ping while their port is busy; the paired props and the remote queue
            // theirs.
            const bool skipped = (handle->isKx2() || handle->isQpoi()) && handle->isBusy();
            handle->ping();
            notice = skipped ? "Not pinged: " + handle->getName() + " is busy. Try again when it is free."
                             : std::string();
            dirty = true;
        },
        disabled);
}

std::shared_ptr<Button> ServiceDetailContent::addFactoryConfigButton() {
    BW_ASSERT_MAIN_THREAD();
    return addButton("Factory Config", {7, 62}, true, [this] {
        if (hooks && hooks->openConfigurator) hooks->openConfigurator();
    });
}

void ServiceDetailContent::setShown(const std::shared_ptr<UiComponent>& component, bool shown) {
    BW_ASSERT_MAIN_THREAD();
    // isHidden() != shown means the component is already in the requested state, so per-frame
    // calls do not mark the pane dirty every frame. A null component, such as a button the last
    // rebuild did not make, is ignored.
    if (!component || component->isHidden() != shown) return;
    component->setHidden(!shown);
    dirty = true;
}

void ServiceDetailContent::followFirmwareState() {
    BW_ASSERT_MAIN_THREAD();
    setShown(updateButton, handle && handle->isFirmwareOutdated());
}

void ServiceDetailContent::drawFirmwareLine(kit::vec2 position) {
    BW_ASSERT_MAIN_THREAD();
    if (!handle) return;
    const kit::ColorA color = handle->isFirmwareOutdated() ? OUTDATED_COLOR : kit::ColorA{1, 1, 1, 1};
    Draw::drawText("Firmware: " + handle->getFirmware(), position, color, FONT_SIZE);
}

void ServiceDetailContent::drawLine(const std::string& text, float baseline) const {
    BW_ASSERT_MAIN_THREAD();
    if (!areaRect) return;
    // The baseline is measured from the area's top, not from cursor; only the x position comes
    // from cursor.
    Draw::drawText(text, {cursor.x, areaRect->y1 + baseline}, {1, 1, 1, 1}, FONT_SIZE);
}

void ServiceDetailContent::setNotice(std::string text) {
    BW_ASSERT_MAIN_THREAD();
    notice = std::move(text);
    dirty = true;
}

void ServiceDetailContent::drawNotice() const {
    BW_ASSERT_MAIN_THREAD();
    if (!areaRect || notice.empty()) return;
    float baseline = areaRect->y1 + NOTICE_BASELINE;
    // Lines wrap at 186 points, the 200-wide column less 7 on each side, and stack 18 apart
    // starting 240 below the top.
    for (const std::string& line : utils::wrapTextToWidth(notice, COLUMN_WIDTH - 14, FONT_SIZE)) {
        Draw::drawText(line, {cursor.x, baseline}, OUTDATED_COLOR, FONT_SIZE);
        baseline += 18;
    }
}

std::shared_ptr<Button> ServiceDetailContent::findButton(const std::string& text) const {
    BW_ASSERT_MAIN_THREAD();
    for (const auto& component : components) {
        auto button = std::dynamic_pointer_cast<Button>(component);
        // The first match in components order wins. On the remote pane two buttons read "Finish
        // Pairing", and the one added first is returned. The update button is excluded even when
        // the cast matches it.
        if (button && button->getLabel().text == text && button != updateButton) return button;
    }
    return nullptr;
}

// ---------------------------------------------------------------- the empty pane

void ServiceDetailEmpty::rebuild() {
    // The empty pane skips takeHandle: it drops the handle and buttons itself and blanks the
    // dialog's title.
    BW_ASSERT_MAIN_THREAD();
    components.clear();
    updateButton.reset();
    handle.reset();
    title->clear();
    resize();
}

void ServiceDetailEmpty::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    Content::draw();
    if (!areaRect) return;
    const float width = Draw::measureText(TEXT, FONT_SIZE).x;
    // Centred in the column: text 120 wide starts 40 to the right of the area's left edge.
    Draw::drawText(TEXT, {areaRect->x1 + (COLUMN_WIDTH - width) / 2, areaRect->y1 + 250}, {1, 1, 1, 1},
                   FONT_SIZE);
}

}  // namespace bw
