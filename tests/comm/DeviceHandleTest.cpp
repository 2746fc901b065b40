/*
 * Checks how device handles turn their device's state into what a list shows: one status code
 * ranked from waiting, format, progress and pending error, a KX2 type taken from its configured
 * LED count, bank sizes during an upload, and a pairing entry that ignores selection. The devices
 * are built with null links and only an identification string. Tests set their public fields
 * directly, so no serial traffic takes place.
 */
#include "comm/DeviceHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/Kx2Device.h"
#include "comm/Kx2DeviceHandle.h"
#include "comm/PairingHandle.h"
#include "comm/QpoiDevice.h"
#include "comm/QpoiHandle.h"
#include "comm/UsbFactorySettings.h"

namespace bw {
namespace {

// Waiting outranks a pending error, and upload progress outranks it too. The error shows again
// once progress is back at -1.
TEST(DeviceHandleTest, QpoiStatusRanksFormatWaitingProgressAndPendingError) {
    auto device = std::make_shared<QpoiDevice>(nullptr, "QPOI_136_v0.45_A", nullptr);
    QpoiHandle handle(device);
    EXPECT_EQ(handle.getStatusCode(), DeviceHandle::STATUS_READY);

    device->setErrorText("Sequence \"x\" is too big for upload to bank 1");
    EXPECT_EQ(handle.getStatusCode(), DeviceHandle::STATUS_ERROR);
    handle.setWaiting();
    EXPECT_EQ(handle.getStatusCode(), DeviceHandle::STATUS_WAITING);
    handle.stopWaiting();
    device->progress = 40;
    EXPECT_EQ(handle.getStatusCode(), 40);
    // -1 means no upload is running, so the pending error shows again.
    device->progress = -1;

    // Taking the message alone leaves it pending; deselecting after that drops it.
    EXPECT_EQ(handle.takeErrorMessage(), "Sequence \"x\" is too big for upload to bank 1");
    EXPECT_EQ(handle.getStatusCode(), DeviceHandle::STATUS_ERROR);
    handle.deselect();
    EXPECT_EQ(handle.getStatusCode(), DeviceHandle::STATUS_READY);
    EXPECT_EQ(handle.takeErrorMessage(), "");

    // While a format has started, a waiting handle reports offline instead of waiting.
    device->formatStarted = true;
    handle.setWaiting();
    EXPECT_EQ(handle.getStatusCode(), DeviceHandle::STATUS_OFFLINE);
    EXPECT_EQ(handle.getMemoryUsageText(), "N/A");  // memory unknown
}

// A buffer size of 144 gives type 3 with that resolution. Zero or 600 give no type and the default
// resolution of 200, but the text still shows the raw value.
TEST(DeviceHandleTest, Kx2TypeComesFromItsLedCountAndAnImpossibleCountIsNoType) {
    auto device = std::make_shared<Kx2Device>(nullptr, "HW:KX2\r\n", nullptr);
    Kx2DeviceHandle handle(device);
    struct Case {
        const char* bufferSize;  // nullptr: the configuration was not read
        int type;
        int resolution;
        const char* text;
    };
    const Case cases[] = {
        {nullptr, -1, 200, "..."},
        {"144", 3, 144, "144"},
        {"0", -1, 200, "0"},
        {"600", -1, 200, "600"},
    };
    // The cases run in order on one handle, and a setting is never cleared, so the unread case has
    // to come first.
    for (const Case& c : cases) {
        if (c.bufferSize) device->getFactorySettings()->setValue("buf-sz", c.bufferSize);
        const DeviceType type = handle.getDeviceType();
        EXPECT_EQ(type.type, c.type) << (c.bufferSize ? c.bufferSize : "unread");
        EXPECT_EQ(type.resolution, c.resolution) << (c.bufferSize ? c.bufferSize : "unread");
        EXPECT_EQ(handle.getResolutionText(), c.text);
    }
}

// The uploading bank shows the share sent so far: 4000 bytes at 25% is 1000.
TEST(DeviceHandleTest, Kx2BankSizesShowTheUploadSoFar) {
    auto device = std::make_shared<Kx2Device>(nullptr, "HW:KX2\r\n", nullptr);
    Kx2DeviceHandle handle(device);
    device->uploadBank = 1;
    device->uploadSize = 4000;
    device->progress = 25;
    device->uploading = true;
    const auto sizes = handle.getBankSizes();
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes[1], 1000);
    EXPECT_EQ(handle.getStatusCode(), 25);
    handle.setWaiting();
    EXPECT_EQ(handle.getStatusCode(), DeviceHandle::STATUS_WAITING);
}

// A pairing entry takes neither selection nor waiting, and reports no firmware and no type.
TEST(DeviceHandleTest, PairingEntryOnlyShowsItsLabel) {
    PairingHandle handle("Device 2");
    EXPECT_EQ(handle.getName(), "Device 2");
    EXPECT_EQ(handle.getFirmware(), "NONE");
    handle.select();
    handle.setWaiting();
    EXPECT_FALSE(handle.isSelected());
    EXPECT_FALSE(handle.isWaiting());
    EXPECT_EQ(handle.getStatusCode(), DeviceHandle::STATUS_READY);
    EXPECT_EQ(handle.getDeviceType().type, -1);
}

}  // namespace
}  // namespace bw
