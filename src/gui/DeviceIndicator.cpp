/*
 * Drives a status widget that reads the device registry through a Source of three optional
 * functions and turns what it reads into a text, an icon and two colours. Each frame update()
 * calls updateStatus() to recompute these from the source and the hover flag. It then compares the
 * count, the outdated-firmware flag, the text and the hover flag with cached copies to decide
 * whether to mark the widget dirty or redo its layout. resize() measures the text and places the
 * warning icon, the text and the status icon from the resulting bounds, which draw() then paints.
 * In upload mode the tooltip, the click, the firmware warning and the hover tint are all switched
 * off.
 */
#include "gui/DeviceIndicator.h"

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "core/ActionQueue.h"
#include "kit/ThreadCheck.h"
#include "timeline/SharedTextures.h"
#include "ui/Draw.h"
#include "ui/TooltipRequest.h"
#include "utils/ExtendedMouseEvent.h"

#include <cmath>
#include <utility>

namespace bw {

namespace {

// Moves each channel, alpha included, halfway to 1: a channel of 0.2 becomes 0.6, and a full alpha
// stays 1.
kit::ColorA halfwayToWhite(const kit::ColorA& c) {
    return {(c.r + 1) * 0.5f, (c.g + 1) * 0.5f, (c.b + 1) * 0.5f, (c.a + 1) * 0.5f};
}

// Usb breaks out of the switch to the shared return below, so the USB handle is the result for it.
SharedTexture textureOf(DeviceIndicator::Icon icon) {
    switch (icon) {
        case DeviceIndicator::Icon::Remote:
            return SharedTexture::HandleRemote;
        case DeviceIndicator::Icon::NotInRange:
            return SharedTexture::HandleNotInRange;
        case DeviceIndicator::Icon::Usb:
            break;
    }
    return SharedTexture::HandleUsb;
}

}  // namespace

// Each lambda holds its own copy of the shared_ptr, so the registry lives as long as any of the
// Source's functions do. A null registry gives a Source with three empty functions, which
// readCount() and readOutdated() read as no device.
DeviceIndicator::Source DeviceIndicator::sourceOf(std::shared_ptr<DeviceList> deviceList) {
    BW_ASSERT_MAIN_THREAD();
    if (!deviceList) return {};
    Source s;
    s.deviceCount = [deviceList] { return deviceList->countConnectedDevices(); };
    s.outdatedFirmware = [deviceList] { return deviceList->hasOutdatedFirmware(); };
    s.activeUploadDevice = [deviceList]() -> std::optional<ActiveDevice> {
        const auto handle = deviceList->getActiveUploadHandle();
        if (!handle) return std::nullopt;
        // The slave and online flags are what updateStatus() uses to choose between the remote and
        // the not-in-range icon.
        return ActiveDevice{handle->getName(), handle->getFirmware(), handle->isSlave(), handle->isOnline()};
    };
    return s;
}

DeviceIndicator::DeviceIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 position,
                                 std::shared_ptr<DeviceList> deviceList,
                                 const DeviceIndicatorOptions& options)
    : DeviceIndicator(parentRect, clipRect, position, sourceOf(std::move(deviceList)), options) {
    BW_ASSERT_MAIN_THREAD();
}

DeviceIndicator::DeviceIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 position,
                                 Source source, const DeviceIndicatorOptions& options)
    : UiComponent(parentRect, clipRect, position, options.horizontalAlign, options.verticalAlign),
      source(std::move(source)),
      options(options),
      iconColor(options.noDeviceIconColor),
      textColor(options.noDeviceTextColor) {
    BW_ASSERT_MAIN_THREAD();
    // The status is computed first because resize() measures statusText to size the widget.
    updateStatus();
    resize();
}

int DeviceIndicator::readCount() const {
    BW_ASSERT_MAIN_THREAD();
    // An empty function reads as zero devices.
    return source.deviceCount ? source.deviceCount() : 0;
}

bool DeviceIndicator::readOutdated() const {
    BW_ASSERT_MAIN_THREAD();
    // An empty function short-circuits to false, so there is no outdated firmware.
    return source.outdatedFirmware && source.outdatedFirmware();
}

bool DeviceIndicator::isWarningShown() const {
    BW_ASSERT_MAIN_THREAD();
    // Uses the flag cached by update() rather than a fresh read, so the warning icon and the extra
    // layout width change in the same update.
    return cachedWarning && !options.uploadMode;
}

std::string DeviceIndicator::deviceLabel(const std::string& name, const std::string& firmware) {
    BW_ASSERT_MAIN_THREAD();
    // Example: name "A" with firmware "2.1" gives "A 2.1"; an empty firmware gives just "A".
    return firmware.empty() ? name : name + " " + firmware;
}

void DeviceIndicator::updateStatus() {
    BW_ASSERT_MAIN_THREAD();
    const int count = readCount();
    if (count == 0) {
        statusText = "No device connected";
        icon = Icon::Usb;
        iconColor = options.noDeviceIconColor;
        textColor = options.noDeviceTextColor;
    } else {
        std::optional<ActiveDevice> active;
        // The active device is queried only in upload mode; otherwise active stays empty and the
        // count text is used.
        if (options.uploadMode && source.activeUploadDevice) active = source.activeUploadDevice();
        iconColor = options.deviceIconColor;
        textColor = options.deviceTextColor;
        if (active) {
            statusText = deviceLabel(active->name, active->firmware);
            icon = Icon::Usb;
            // A paired prop shows the remote icon when it is in range; out of range, both its icon
            // and its label change.
            if (active->slave) {
                icon = active->online ? Icon::Remote : Icon::NotInRange;
                if (!active->online) statusText = "Not in range";
            }
        } else {
            icon = Icon::Usb;
            // The warning colours replace the device colours only in status-bar mode.
            if (!options.uploadMode && readOutdated()) {
                textColor = options.warningTextColor;
                iconColor = options.warningIconColor;
            }
            statusText = "Connected devices: " + std::to_string(count);
        }
    }
    // The hovered text colour is lightened and used for both the icon and the text. Example: grey
    // 0.442 becomes 0.721, while white stays white.
    if (!options.uploadMode && hovered) {
        iconColor = halfwayToWhite(textColor);
        textColor = iconColor;
    }
}

void DeviceIndicator::update() {
    BW_ASSERT_MAIN_THREAD();
    updateStatus();
    const int count = readCount();
    // cachedCount starts at -1, so the first update marks the widget dirty for any count of zero
    // or more.
    if (count != cachedCount) {
        cachedCount = count;
        dirty = true;
    }
    const bool outdated = readOutdated();
    if (outdated != cachedWarning) {
        cachedWarning = outdated;
        // The warning icon shifts the text by one icon width, so the layout must be redone.
        resize();
        dirty = true;
    }
    if (!options.uploadMode) tooltipText = outdated ? "Firmware is out of date" : "Open device list";
    // shownText is the text resize() last laid out. A new text, such as a count going from 2 to 3,
    // is measured again.
    if (statusText != shownText) {
        resize();
        dirty = true;
    }
    // Hover changes only the colours, so it marks the widget dirty without a new layout.
    if (hovered != cachedHovered) {
        cachedHovered = hovered;
        dirty = true;
    }
}

// Example: a text measuring 120 by 14 with no warning gives a size of 154 by 17. With the warning,
// the text and the status icon move right by 27 and the width becomes 181.
void DeviceIndicator::resize() {
    BW_ASSERT_MAIN_THREAD();
    shownText = statusText;
    const kit::vec2 text = Draw::measureText(statusText, FONT_SIZE);
    const float textOffset = isWarningShown() ? ICON_WIDTH : 0;
    const float height = std::round(text.y + 3);
    const float width = std::round(text.x + textOffset + 34);
    size = {0, 0, width, height};
    // The rectangles below read bounds, so they must come after updatePosition().
    updatePosition();
    warningIconRect = kit::Rect{0, 0, ICON_WIDTH, ICON_HEIGHT}.offset({bounds.x1, bounds.y1 - 1});
    textPosition = {bounds.x1 + textOffset, bounds.y2 - 4};
    // The status icon sits 7 points past the end of the text.
    statusIconRect =
        kit::Rect{0, 0, ICON_WIDTH, ICON_HEIGHT}.offset({bounds.x1 + textOffset + text.x + 7, bounds.y1});
}

void DeviceIndicator::draw() {
    BW_ASSERT_MAIN_THREAD();
    // Each icon is drawn only when its shared texture is present. The warning icon takes the
    // status icon's colour.
    if (isWarningShown()) {
        if (const auto& t = sharedTexture(SharedTexture::HandleWarning))
            Draw::drawTexture(t, warningIconRect, iconColor);
    }
    if (const auto& t = sharedTexture(textureOf(icon))) Draw::drawTexture(t, statusIconRect, iconColor);
    Draw::drawText(statusText, textPosition, textColor, FONT_SIZE);
}

void DeviceIndicator::mouseMove(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    // An event that is already handled leaves the hover flag as it was.
    if (event.handled()) return;
    const kit::vec2 p = utils::getMousePos(event);
    hovered = inside(bounds, p);
    if (hovered && !options.uploadMode) TooltipRequest::offer(tooltipText, bounds);
}

void DeviceIndicator::mouseDown(kit::MouseEvent& event) {
    BW_ASSERT_MAIN_THREAD();
    if (event.handled()) return;
    // Accepts a left click or a held left button. Marking the event handled lets later handlers
    // that check handled() skip it.
    if (hovered && (event.isLeft() || event.leftDown()) && !options.uploadMode) {
        pushAction(ACTION_OPEN_SERVICE_DIALOG);
        event.setHandled();
    }
}

}  // namespace bw
