/*
 * Fills the detail pane for a prop paired with a remote controller. rebuild adds the command,
 * ping, factory-config and update buttons only when takeHandle succeeds, and always lays the pane
 * out again. update keeps the shared title and a dirty mark in step with the device's name, and
 * shows the factory-config button only while the slave's main variables allow it. draw writes the
 * information lines under the notice. rebuild must run before update and draw so that lastName and
 * factoryConfig belong to the current handle.
 */
#include "dialogs/ServiceDetailSlave.h"

#include "comm/DeviceHandle.h"
#include "comm/SlaveDevice.h"
#include "kit/ThreadCheck.h"

#include <cmath>

namespace bw {

std::string ServiceDetailSlave::batteryText(float level) {
    BW_ASSERT_MAIN_THREAD();
    // The level is a float fraction; a tiny epsilon keeps 0.29 from reading 28.
    const int percent = static_cast<int>(std::trunc(level * 100.0f + 1e-4f));
    // The level is cut, not rounded: 0.5 gives 50.0001, shown as 50, and 0.999 gives 99.9001,
    // shown as 99.
    return "Battery: " + std::to_string(percent) + " %";
}

void ServiceDetailSlave::rebuild() {
    BW_ASSERT_MAIN_THREAD();
    // Cleared first so that a rebuild which takes no handle keeps no button left over from the
    // previous device.
    factoryConfig.reset();
    if (takeHandle()) {
        // Seeded here so the first update does not see a change and mark the pane dirty for a name
        // that is already shown.
        lastName = handle->getName();
        addCommandButton("Unpair", {7, 32}, false, &DeviceHandle::removeFromGroup);
        addCommandButton("Erase Chip", {7, 2}, true, &DeviceHandle::eraseAll);
        addPingButton({7, 32});
        factoryConfig = addFactoryConfigButton();
        addUpdateButton(FIRMWARE_STEP);
    }
    // Runs whether or not a handle was taken, so an empty pane is laid out too.
    resize();
}

void ServiceDetailSlave::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    followFirmwareState();
    Content::update();
    if (!handle) return;
    const std::string name = handle->getName();
    *title = name;
    // The title is written on every frame, but the pane is marked dirty only once per rename.
    if (name != lastName) {
        lastName = name;
        dirty = true;
    }
    // Without a slave device the button keeps whatever visibility it last had.
    if (const auto slave = handle->getSlaveDevice())
        setShown(factoryConfig, slave->getMainVariables().allowsFactoryConfig());
}

void ServiceDetailSlave::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    Content::draw();
    drawNotice();
    if (!handle) return;
    drawLine("Device: " + handle->getUserString(), 80);
    // The firmware line sits FIRMWARE_STEP (90) below the cursor, the same step given to
    // addUpdateButton in rebuild.
    drawFirmwareLine({cursor.x, cursor.y + FIRMWARE_STEP});
    drawLine("Temperature: " + handle->getTemperatureText(), 140);
    drawLine(batteryText(handle->getBatteryLevel()), 170);
}

}  // namespace bw
