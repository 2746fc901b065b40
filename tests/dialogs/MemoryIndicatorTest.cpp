/*
 * Tests for the memory bar that shows how a device's memory is filled by its banks. A fake handle
 * supplies the memory size and bank sizes through the handle-source lambda the bar is built with.
 * Each test calls update() to read those figures and place one segment per bank, and then checks
 * the segment rectangles. Some tests also call draw() and render() and compare pixels against the
 * bank colours and the background. Each segment's width is its bank size divided by the memory
 * size, times the bar width: 5000 of 100000 in a 200-wide bar gives 10.
 */
#include "dialogs/MemoryIndicator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "comm/DeviceHandle.h"
#include "comm/DeviceList.h"
#include "comm/QpoiDevice.h"
#include "core/Colors.h"
#include "support/DeviceScanSupport.h"
#include "support/DrawTestSupport.h"

namespace bw::test {
namespace {

// A device whose memory figures the test sets.
class MemoryHandle : public DeviceHandle {
public:
    std::string getName() override { return "prop"; }
    std::string getFirmware() override { return "v1"; }
    std::string getResolutionText() override { return "136"; }
    DeviceType getDeviceType() override { return DeviceType(136); }
    // A memory of -1 is the "memory not read" case in the edge-case test, and it is also the
    // default until a test sets a figure.
    int getMemorySize() override { return memory; }
    std::vector<int32_t> getBankSizes() override { return sizes; }

    int memory = -1;
    std::vector<int32_t> sizes;
};

// Used as both the parent and the clip rectangle, so the bar is never clipped within 256 by 256.
const kit::Rect PARENT{0, 0, 256, 256};

// The background is pure blue, which sets it apart from the bank colours in the pixel checks.
MemoryIndicatorOptions barOptions(float width) {
    MemoryIndicatorOptions options;
    options.width = width;
    options.backgroundColor = {0, 0, 1};
    return options;
}

kit::Surface::Pixel pixelOf(const kit::Color& c) {
    // Maps a 0..1 channel to a rounded byte; for example, 0.5 becomes 128 (0.5 * 255 + 0.5 =
    // 128.0).
    auto byte = [](float v) { return static_cast<uint8_t>(v * 255 + 0.5f); };
    return {byte(c.r), byte(c.g), byte(c.b), 255};
}

// Only red, green and blue are compared, each with a tolerance of 2 to absorb rounding; alpha is
// ignored.
bool near(kit::Surface::Pixel a, kit::Surface::Pixel b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 2) return false;
    return true;
}

using MemoryIndicatorTest = DrawFixture;

TEST_F(MemoryIndicatorTest, SegmentsFollowTheBankSizesAndTheRestShowsTheBackground) {
    auto handle = std::make_shared<MemoryHandle>();
    handle->memory = 100000;
    handle->sizes = {0, 100, 5000, 20000};  // a QPOI: four banks, no free-memory figure
    MemoryIndicator bar(
        &PARENT, &PARENT, {0, 10}, [&] { return handle; }, barOptions(200));
    bar.update();
    ASSERT_EQ(bar.getSegments().size(), 4u);
    EXPECT_EQ(bar.getSegments()[0].width(), 0);
    EXPECT_EQ(bar.getSegments()[1].width(), 0);  // 256 kB or less is not drawn
    // The two zero-width segments before it take no room, so bank 3 starts at the left edge.
    EXPECT_FLOAT_EQ(bar.getSegments()[2].x1, 0);
    EXPECT_FLOAT_EQ(bar.getSegments()[2].x2, 10);  // 5 %
    // 20000 / 100000 * 200 = 40, added to the 10 where bank 3 ends.
    EXPECT_FLOAT_EQ(bar.getSegments()[3].x2, 50);  // the next 20 %
    bar.draw();
    const kit::Surface s = render();
    EXPECT_TRUE(near(s.pixel(5, 12), pixelOf(COLOR_BANK_3)));
    EXPECT_TRUE(near(s.pixel(30, 12), pixelOf(COLOR_BANK_4)));
    EXPECT_TRUE(near(s.pixel(120, 12), pixelOf({0, 0, 1})));
    // The lit area covers the whole 200-wide bar from y 10 to y 16, so the background fills what
    // the banks leave.
    EXPECT_EQ(litBounds(s), (kit::Area{0, 10, 200, 16}));
}

TEST_F(MemoryIndicatorTest, KxFreeMemoryIsTheFifthGreySegment) {
    auto handle = std::make_shared<MemoryHandle>();
    handle->memory = 1000;
    // With memory 1000 and a 100-wide bar, bank 1 takes 0..30, the empty banks 2 and 3 take
    // nothing, bank 4 takes 30..60 and the fifth figure takes 60..100.
    handle->sizes = {300, 0, 0, 300, 400};
    MemoryIndicator bar(
        &PARENT, &PARENT, {0, 0}, [&] { return handle; }, barOptions(100));
    bar.update();
    bar.draw();
    const kit::Surface s = render();
    EXPECT_TRUE(near(s.pixel(15, 3), pixelOf(COLOR_BANK_1)));
    EXPECT_TRUE(near(s.pixel(45, 3), pixelOf(COLOR_BANK_4)));
    EXPECT_TRUE(near(s.pixel(80, 3), pixelOf({0.442f, 0.442f, 0.458f})));
}

// What is drawn when the figures are missing, nonsensical or larger than the memory.
TEST_F(MemoryIndicatorTest, UnknownZeroAndOversizedFigures) {
    struct Case {
        const char* what;
        bool device;
        int memory;
        std::vector<int32_t> sizes;
        bool background;       // the bar is drawn at all
        std::size_t segments;  // how many segments are placed
    };
    // A single bank size counts as "banks not read", giving a background with no segments; four
    // banks of 600 overflow the 1000 memory, yet each segment must stay within 0..100.
    const Case cases[] = {
        {"no device", false, 5000, {}, false, 0},
        {"memory not read", true, -1, {1000, 1000, 1000, 1000}, false, 0},
        {"memory of 0 kB", true, 0, {1000, 1000, 1000, 1000}, false, 0},
        {"banks not read", true, 5000, {1000}, true, 0},
        {"banks larger than the memory", true, 1000, {600, 600, 600, 600}, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto handle = std::make_shared<MemoryHandle>();
        handle->memory = c.memory;
        handle->sizes = c.sizes;
        MemoryIndicator bar(
            &PARENT, &PARENT, {0, 0},
            [&]() -> std::shared_ptr<DeviceHandle> { return c.device ? handle : nullptr; }, barOptions(100));
        bar.update();
        EXPECT_EQ(bar.getSegments().size(), c.segments);
        for (const kit::Rect& segment : bar.getSegments()) {
            EXPECT_GE(segment.x1, 0);
            EXPECT_LE(segment.x2, 100);
        }
        // Clearing to black keeps pixels lit by an earlier case from counting for this one.
        Draw::clear({0, 0, 0});
        bar.draw();
        const kit::Surface s = render();
        // x 50 lies inside the 100-wide bar and x 101 lies just past its right end.
        EXPECT_EQ(lit(s, 50, 3), c.background);
        EXPECT_FALSE(lit(s, 101, 3));
    }
}

TEST_F(MemoryIndicatorTest, RecomputesOnlyWhenAFigureChangesAndGrowsWithAnUpload) {
    auto handle = std::make_shared<MemoryHandle>();
    handle->memory = 10000;
    handle->sizes = {0, 0, 0, 0};
    int asked = 0;
    MemoryIndicator bar(
        &PARENT, &PARENT, {0, 0},
        [&] {
            ++asked;
            return handle;
        },
        barOptions(100));
    bar.update();
    // This reads off the change raised by the first update, so the check below sees only the
    // second update.
    bar.needsRedraw();
    bar.update();
    EXPECT_FALSE(bar.needsRedraw());
    EXPECT_EQ(asked, 2);  // a fresh handle every frame all the same

    handle->sizes[1] = 2000;  // an upload into bank 2 reports what was sent so far
    bar.update();
    EXPECT_TRUE(bar.needsRedraw());
    // 2000 / 10000 * 100 = 20, and bank 2's segment starts at 0 because bank 1 is empty.
    EXPECT_FLOAT_EQ(bar.getSegments()[1].x2, 20);
    handle->sizes[1] = 5000;
    bar.update();
    EXPECT_FLOAT_EQ(bar.getSegments()[1].x2, 50);
}

TEST_F(MemoryIndicatorTest, FullWidthSpansTheClipLessTheMarginsAndIsSixHigh) {
    const kit::Rect clip{0, 0, 180, 100};
    MemoryIndicatorOptions options = barOptions(50);
    options.fullWidth = true;
    options.margin = 10;
    options.horizontalAlign = ALIGN_CENTER;
    MemoryIndicator bar(&clip, &clip, {0, 0}, MemoryIndicator::HandleSource{}, options);
    // With fullWidth set, the width of 50 is ignored: the clip's 180 less a 10 margin on each side
    // gives 160.
    EXPECT_FLOAT_EQ(bar.getWidth(), 160);
    EXPECT_FLOAT_EQ(bar.getHeight(), 6);
    EXPECT_FLOAT_EQ(bar.getBounds().x1, 10);
}

// The bar follows the active upload row, or with the service flag the service dialog's device.
TEST_F(MemoryIndicatorTest, ShowsTheActiveUploadDeviceOrTheServiceSelection) {
    FakePorts ports;
    auto list = std::make_shared<DeviceList>(nullptr, fastScanTiming());
    auto upload = std::make_shared<QpoiDevice>(nullptr, "QPOI_136_v0.45_A", nullptr);
    auto service = std::make_shared<QpoiDevice>(nullptr, "QPOI_136_v0.45_A", nullptr);
    upload->memorySize = 4000;
    service->memorySize = 8000;
    list->addDevice(upload);
    list->addDevice(service);

    MemoryIndicatorOptions options = barOptions(100);
    MemoryIndicator uploadBar(&PARENT, &PARENT, {0, 0}, list, options);
    options.service = true;
    MemoryIndicator serviceBar(&PARENT, &PARENT, {0, 0}, list, options);
    uploadBar.update();
    serviceBar.update();
    // Until one device is marked active or for service, neither bar has a device, and both report
    // -1.
    EXPECT_EQ(uploadBar.getMemorySize(), -1);
    EXPECT_EQ(serviceBar.getMemorySize(), -1);

    // The upload bar follows the active flag and the service bar follows the service mark, so each
    // bar picks a different device from the same list.
    upload->active = true;
    service->serviceMark = true;
    uploadBar.update();
    serviceBar.update();
    EXPECT_EQ(uploadBar.getMemorySize(), 4000);
    EXPECT_EQ(serviceBar.getMemorySize(), 8000);
}

}  // namespace
}  // namespace bw::test
