#pragma once
// The device list of the service dialog: one ServiceListLine per entry of the device list's service
// list (filter honoured), 30 points apart, over four shaded columns for the banks' shows.
//
// Owned by ServiceDialog, which rebuilds it when the set of devices changes or after a click. Main
// thread only; draw with the GL context current.

#include "kit/ThreadCheck.h"
#include "ui/Content.h"

#include <array>
#include <functional>
#include <memory>

namespace bw {

class DeviceList;
class ServiceListLine;

class ServiceListContent : public Content {
public:
    static constexpr float LINE_HEIGHT = 30;
    static constexpr float COLUMN_WIDTH = 140;

    ServiceListContent(kit::Rect* area, const kit::Rect* viewport, std::shared_ptr<DeviceList> devices,
                       std::function<void()> refresh, std::function<double()> clock = {});

    void resize() override { BW_ON_MAIN_THREAD(layout()); }
    void draw() override;

    // New lines for a fresh list of entries.
    void build();
    // Sizes the content to its lines and places the bank columns at the viewport's right edge.
    void layout();

    int getLineCount() const { return BW_ON_MAIN_THREAD(lineCount); }
    std::shared_ptr<ServiceListLine> getLine(int index) const;
    // The column of bank 0..3.
    const kit::Rect& getColumn(int bank) const {
        return BW_ON_MAIN_THREAD(columns[static_cast<size_t>(bank)]);
    }

private:
    std::shared_ptr<DeviceList> devices;
    std::function<void()> refresh;
    std::function<double()> clock;
    int lineCount = 0;
    std::array<kit::Rect, 4> columns{};
};

}  // namespace bw
