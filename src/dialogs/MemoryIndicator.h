#pragma once
// The thin bar that shows how a device's memory is used: one coloured segment per bank, in the bank
// colours, and for KX props a grey segment for the free memory, over a background that stands for
// the memory no segment covers. The service dialog's panes show it for the device selected there;
// the upload dialog's bank column shows it for the active upload row.
//
// The owner (a dialog pane or column) owns it and outlives nothing it points to but the device list,
// which it shares. A fresh handle is taken every frame, so a device that goes away simply leaves the
// bar empty. Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/ThreadCheck.h"
#include "kit/Types.h"
#include "ui/UiComponent.h"

namespace bw {

class DeviceHandle;
class DeviceList;

struct MemoryIndicatorOptions {
    int horizontalAlign = ALIGN_LEFT;
    int verticalAlign = ALIGN_TOP;
    // true: the device selected in the service dialog; false: the active row of the upload dialog.
    bool service = false;
    kit::Color backgroundColor{0.2f, 0.2f, 0.2f};
    float margin = 0;   // points, left and right, used with fullWidth
    float width = 100;  // points, used without fullWidth
    // Spans the clip rectangle's width less the margins.
    bool fullWidth = false;
};

class MemoryIndicator : public UiComponent {
public:
    static constexpr float HEIGHT = 6;
    // A bank of this many kB or fewer is drawn 0 wide (an empty bank still reports a little).
    static constexpr int32_t MIN_SHOWN_SIZE = 256;

    // The device whose memory is shown, asked every frame; nullptr when there is none.
    using HandleSource = std::function<std::shared_ptr<DeviceHandle>()>;

    MemoryIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                    std::shared_ptr<DeviceList> deviceList, const MemoryIndicatorOptions& options);
    // Shows whatever device `source` names (tests, and owners that pick the device themselves).
    MemoryIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                    HandleSource source, const MemoryIndicatorOptions& options);

    void update() override;
    void draw() override;
    void resize() override;

    // The segment colours: banks 1 to 4, then the free memory.
    static const std::array<kit::Color, 5>& segmentColors();

    // The last read memory size in kB; -1 while unknown (no device, not read, or not above 0).
    int getMemorySize() const { return BW_ON_MAIN_THREAD(memorySize_); }
    // One rectangle per bank size read, left to right, relative to the bar's top-left corner and each
    // within the bar; empty while the memory size is unknown or fewer than four sizes were read.
    const std::vector<kit::Rect>& getSegments() const { return BW_ON_MAIN_THREAD(segments_); }

private:
    void computeSegments();

    HandleSource source_;
    std::shared_ptr<DeviceList> deviceList_;  // kept alive for the source
    MemoryIndicatorOptions options_;
    int memorySize_ = -1;
    std::vector<int32_t> bankSizes_;
    std::vector<kit::Rect> segments_;
};

}  // namespace bw
