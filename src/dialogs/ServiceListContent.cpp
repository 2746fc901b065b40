/*
 * Builds one line per service handle, in the order the device list gives them. It sizes the
 * scrollable area to the lines and places four bank columns, 140 wide each, against the viewport's
 * right edge. draw shades the columns in alternating tones, then draws each line on top. The
 * dialog reads the column rects for its headers.
 */
#include "dialogs/ServiceListContent.h"

#include "comm/DeviceList.h"
#include "dialogs/ServiceListLine.h"
#include "ui/Draw.h"

#include <utility>

namespace bw {

ServiceListContent::ServiceListContent(kit::Rect* area, const kit::Rect* viewport,
                                       std::shared_ptr<DeviceList> devices, std::function<void()> refresh,
                                       std::function<double()> clock)
    : Content(area, viewport),
      devices(std::move(devices)),
      refresh(std::move(refresh)),
      clock(std::move(clock)) {
    backgroundColor = {0.2421f, 0.2421f, 0.2578f, 1};
}

void ServiceListContent::build() {
    components.clear();
    // A fresh copy of the handles is taken, and each line keeps a pointer to the device list and
    // to its own handle.
    const auto handles = devices->getServiceHandles();
    for (size_t i = 0; i < handles.size(); ++i) {
        components.push_back(std::make_shared<ServiceListLine>(
            areaRect, viewportRect, kit::vec2{0, LINE_HEIGHT * static_cast<float>(i)}, devices, handles[i],
            refresh, clock));
    }
    // Kept apart from the component count because layout sizes the content from it.
    lineCount = static_cast<int>(handles.size());
    layout();
}

void ServiceListContent::layout() {
    // With no viewport the columns collapse onto a zero rect.
    const kit::Rect view = viewportRect ? *viewportRect : kit::Rect{};
    size = {view.width(), LINE_HEIGHT * static_cast<float>(lineCount)};
    for (size_t k = 0; k < columns.size(); ++k) {
        // Column k ends 140 × (3 − k) from the right edge: with view.x2 = 1000, column 0 spans 440
        // to 580 and column 3 spans 860 to 1000.
        const float left = view.x2 - COLUMN_WIDTH * static_cast<float>(4 - k);
        columns[k] = {left, view.y1, left + COLUMN_WIDTH, view.y2};
    }
    // The base sizes the area from the content's size and resizes every line.
    Content::resize();
    dirty = true;
}

void ServiceListContent::draw() {
    if (!active) return;
    if (viewportRect) Draw::fillRect(*viewportRect, backgroundColor);
    for (size_t k = 0; k < columns.size(); ++k) {
        // Even columns are slightly lighter than odd ones.
        const kit::ColorA shade =
            k % 2 == 0 ? kit::ColorA{0.21f, 0.21f, 0.222f, 1} : kit::ColorA{0.187f, 0.187f, 0.199f, 1};
        Draw::fillRect(columns[k], shade);
    }
    for (const auto& line : components) line->draw();
}

std::shared_ptr<ServiceListLine> ServiceListContent::getLine(int index) const {
    // An index out of range gives null. The cast holds because build fills the components only
    // with lines.
    if (index < 0 || index >= static_cast<int>(components.size())) return nullptr;
    return std::static_pointer_cast<ServiceListLine>(components[static_cast<size_t>(index)]);
}

}  // namespace bw
