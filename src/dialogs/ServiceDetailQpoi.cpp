#include "dialogs/ServiceDetailQpoi.h"

#include "comm/DeviceHandle.h"

namespace bw {

void ServiceDetailQpoi::rebuild() {
    if (takeHandle()) {
        addCommandButton("Ping", {7, 2}, true, &DeviceHandle::ping);
        // The memory bar of the selected prop belongs at (7, 130) from the top-left corner.
        addUpdateButton(FIRMWARE_STEP);
    }
    resize();
}

void ServiceDetailQpoi::update() {
    if (!active) return;
    if (handle && handle->takeStatusChanged()) dirty = true;
    followFirmwareState();
    Content::update();
}

void ServiceDetailQpoi::draw() {
    if (!active) return;
    Content::draw();
    if (!handle) return;
    drawLine("No. of pixels: " + handle->getTypeCodeText(), 50);
    drawFirmwareLine({cursor.x, cursor.y + FIRMWARE_STEP});
    drawLine("Used memory: " + handle->getMemoryUsageText(), 110);
    drawLine(handle->getStatusText(), 200);
}

}  // namespace bw
