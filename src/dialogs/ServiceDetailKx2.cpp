/*
 * Runs the KX2 pane. rebuild makes Ping, Erase Chip, Factory Config and the update button for the
 * selected prop. update shows Factory Config only while the prop's main variables allow it, and
 * redraws when the configured buffer size changes. draw writes the user string and the firmware
 * line.
 */
#include "dialogs/ServiceDetailKx2.h"

#include "comm/DeviceHandle.h"
#include "comm/Kx2Device.h"
#include "comm/UsbFactorySettings.h"
#include "kit/ThreadCheck.h"

namespace bw {

void ServiceDetailKx2::rebuild() {
    BW_ASSERT_MAIN_THREAD();
    // Reset first, so a rebuild that finds no device leaves no stale button for update to toggle.
    factoryConfig.reset();
    if (takeHandle()) {
        addPingButton({7, 2});
        addCommandButton("Erase Chip", {7, 32}, true, &DeviceHandle::eraseAll);
        factoryConfig = addFactoryConfigButton();
        addUpdateButton(FIRMWARE_STEP);
    }
    resize();
}

void ServiceDetailKx2::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    const auto device = handle ? handle->getKx2Device() : nullptr;
    if (device) {
        const auto& settings = device->getFactorySettings();
        // With no factory settings, the last value is kept, so no redraw is triggered.
        const int bufferSize = settings ? settings->getBufferSize() : lastBufferSize;
        if (bufferSize != lastBufferSize) {
            lastBufferSize = bufferSize;
            dirty = true;
        }
        setShown(factoryConfig, device->getMainVariables().allowsFactoryConfig());
    }
    followFirmwareState();
    Content::update();
}

void ServiceDetailKx2::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    Content::draw();
    drawNotice();
    if (!handle) return;
    drawLine("Device: " + handle->getUserString(), 50);
    drawFirmwareLine({cursor.x, cursor.y + FIRMWARE_STEP});
}

}  // namespace bw
