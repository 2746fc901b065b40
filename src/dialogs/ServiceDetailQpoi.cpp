/*
 * Builds the QPOI pane. rebuild makes Ping, a memory bar and the update button. update redraws on
 * status changes and follows the firmware state. draw writes the pixel count, firmware, used
 * memory and status lines.
 */
#include "dialogs/ServiceDetailQpoi.h"

#include "comm/DeviceHandle.h"
#include "dialogs/MemoryIndicator.h"
#include "kit/ThreadCheck.h"

namespace bw {

void ServiceDetailQpoi::rebuild() {
    BW_ASSERT_MAIN_THREAD();
    memory.reset();
    if (takeHandle()) {
        addPingButton({7, 2});
        MemoryIndicatorOptions options;
        // service makes the bar read the selected service handle from the shared list every frame.
        // With fullWidth off, the margin is unused and the bar is 147 wide, matching the buttons.
        // It sits 130 below the top, between the used-memory and status lines.
        options.service = true;
        options.backgroundColor = {0.08f, 0.08f, 0.08f};
        options.margin = 30;
        options.width = 147;
        options.fullWidth = false;
        memory =
            std::make_shared<MemoryIndicator>(areaRect, viewportRect, kit::vec2{7, 130}, devices, options);
        components.push_back(memory);
        addUpdateButton(FIRMWARE_STEP);
    }
    resize();
}

void ServiceDetailQpoi::update() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    if (handle && handle->takeStatusChanged()) dirty = true;
    followFirmwareState();
    Content::update();
}

void ServiceDetailQpoi::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!active) return;
    Content::draw();
    drawNotice();
    if (!handle) return;
    drawLine("No. of pixels: " + handle->getTypeCodeText(), 50);
    drawFirmwareLine({cursor.x, cursor.y + FIRMWARE_STEP});
    drawLine("Used memory: " + handle->getMemoryUsageText(), 110);
    drawLine(handle->getStatusText(), 200);
}

}  // namespace bw
