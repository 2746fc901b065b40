/*
 * Draws a thin bar split into one segment per memory bank, each sized against the device's total
 * memory. Every frame, update asks the handle source for a device and reads its memory size and
 * bank sizes. Only when either reading differs from the cached pair does it recompute the segment
 * rectangles and mark the bar dirty; resize does the same after setting the width. Segments are
 * stored relative to the bar and are offset by its position only when drawn.
 */
#include "dialogs/MemoryIndicator.h"

#include "kit/ThreadCheck.h"

#include <algorithm>
#include <utility>

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "core/Colors.h"
#include "ui/Draw.h"

namespace bw {

namespace {
// Fewer sizes than banks means the bank list was not read: no segment can be placed.
constexpr std::size_t BANKS = 4;
}  // namespace

// Built on the first call. Index i colours segment i, so a fifth bank size gets the grey entry,
// and any sixth or later segment is not drawn.
const std::array<kit::Color, 5>& MemoryIndicator::segmentColors() {
    BW_ASSERT_MAIN_THREAD();
    static const std::array<kit::Color, 5> colors{COLOR_BANK_1, COLOR_BANK_2, COLOR_BANK_3, COLOR_BANK_4,
                                                  kit::Color{0.442f, 0.442f, 0.458f}};
    return colors;
}

MemoryIndicator::MemoryIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                                 std::shared_ptr<DeviceList> deviceList,
                                 const MemoryIndicatorOptions& options)
    : MemoryIndicator(parentRect, clipRect, offset, HandleSource{}, options) {
    BW_ASSERT_MAIN_THREAD();
    deviceList_ = std::move(deviceList);
    DeviceList* list = deviceList_.get();
    const bool service = options.service;
    // The lambda holds a raw pointer, which deviceList_ keeps valid for as long as this indicator
    // lives. The service flag is copied, so the choice of handle is fixed at construction.
    source_ = [list, service]() -> std::shared_ptr<DeviceHandle> {
        if (!list) return nullptr;
        return service ? list->getSelectedServiceHandle() : list->getActiveUploadHandle();
    };
}

MemoryIndicator::MemoryIndicator(const kit::Rect* parentRect, const kit::Rect* clipRect, kit::vec2 offset,
                                 HandleSource source, const MemoryIndicatorOptions& options)
    : UiComponent(parentRect, clipRect, offset, options.horizontalAlign, options.verticalAlign),
      source_(std::move(source)),
      options_(options) {
    BW_ASSERT_MAIN_THREAD();
    MemoryIndicator::resize();
}

void MemoryIndicator::resize() {
    BW_ASSERT_MAIN_THREAD();
    float width = options_.width;
    // Example: a clip rectangle 200 wide with a margin of 30 gives a bar 140 wide; a negative
    // result is clamped to 0 below.
    if (options_.fullWidth && clipRect) width = clipRect->width() - 2 * options_.margin;
    size = {0, 0, std::max(width, 0.0f), HEIGHT};
    updatePosition();
    computeSegments();
    dirty = true;
}

void MemoryIndicator::update() {
    BW_ASSERT_MAIN_THREAD();
    const std::shared_ptr<DeviceHandle> handle = source_ ? source_() : nullptr;
    int memory = -1;
    std::vector<int32_t> sizes;
    if (handle) {
        memory = handle->getMemorySize();
        sizes = handle->getBankSizes();
    }
    // A memory of 0 kB is as unknown as a missing one: nothing could be divided by it.
    if (memory <= 0) memory = -1;
    // An unchanged reading returns here, so a steady device costs no recomputation and no redraw.
    if (memory == memorySize_ && sizes == bankSizes_) return;
    memorySize_ = memory;
    bankSizes_ = std::move(sizes);
    computeSegments();
    dirty = true;
}

void MemoryIndicator::computeSegments() {
    BW_ASSERT_MAIN_THREAD();
    segments_.clear();
    if (memorySize_ <= 0 || bankSizes_.size() < BANKS) return;
    const float barWidth = getWidth();
    float x = 0;
    for (const int32_t bankSize : bankSizes_) {
        float width = 0;
        if (bankSize > MIN_SHOWN_SIZE)
            width = static_cast<float>(static_cast<double>(bankSize) * barWidth / memorySize_);
        // A device may report more than its memory (or the upload figure may run ahead of it): the
        // segments stop at the bar's right edge.
        const float x2 = std::min(x + width, barWidth);
        segments_.push_back({x, 0, x2, HEIGHT});
        x = x2;
    }
}

void MemoryIndicator::draw() {
    BW_ASSERT_MAIN_THREAD();
    if (!isVisible() || memorySize_ <= 0) return;
    Draw::fillRect(bounds, {options_.backgroundColor, 1});
    // With the memory size known but the banks not read, only the background is drawn.
    if (bankSizes_.size() < BANKS) return;
    const auto& colors = segmentColors();
    for (std::size_t i = 0; i < segments_.size() && i < colors.size(); ++i) {
        if (segments_[i].width() > 0) Draw::fillRect(segments_[i].offset(position), {colors[i], 1});
    }
}

}  // namespace bw
