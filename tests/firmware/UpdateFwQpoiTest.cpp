// The firmware wizard end to end with a QPOI prop: the device list finds the simulated prop on its
// port, the wizard writes the package's image through the prop's boot loader, and the test checks what
// the simulated prop now holds. Failures end on the failed page, and Retry leads back to the waiting
// and ready steps.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "comm/DeviceList.h"
#include "comm/FirmwareConfig.h"
#include "support/FirmwareFixture.h"
#include "comm/QpoiDevice.h"
#include "devsim/QpoiSim.h"
#include "firmware/UpdateFwManager.h"
#include "firmware/WizardFrames.h"
#include "kit/Serial.h"
#include "support/DeviceScanSupport.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using test::eventually;

class UpdateFwQpoiTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(library());
        std::ofstream(library() / "firmware.cfg") << R"({"timestamp": "20240101"})";
        writeImage(image);
        FirmwareSources sources;
        sources.libraryDir = library();
        sources.carriedManifest = [] { return std::string(R"({"timestamp": "0"})"); };
        package = std::make_shared<FirmwareConfig>(sources);
        DeviceList::Timing timing = test::fastScanTiming();
        // The prop restarts on another port without the number of ports changing; the open window's
        // rescans find it.
        timing.dialogRescanSeconds = 0.02;
        devices = std::make_shared<DeviceList>(package, timing);
        wizard = std::make_unique<UpdateFwManager>(devices);
        wizard->dialogOpened();
    }
    void TearDown() override {
        wizard.reset();
        devices.reset();  // joins the device threads while the simulator still answers
    }

    fs::path library() const { return dir.path() / "firmware"; }
    void writeImage(const std::string& text) {
        std::ofstream(library() / "qua-poi4-0.47.hex", std::ios::binary) << text;
    }

    bool reaches(int state) { return test::wizardReaches(*wizard, state); }
    std::string resultTitle() { return wizard->buildPage().lines.at(2).text; }

    // The data records of the image, as the boot loader stores them.
    static std::vector<std::string> records(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            out.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return out;
    }

    test::TempDir dir;
    const std::string image = test::makeHexImage(256, "\r\n", 3);
    devsim::QpoiSim sim{[] {
        devsim::QpoiSim::Options o;
        o.versionAfterUpdate = "0.47";
        return o;
    }()};
    kit::serial::ScopedPortLister ports{[this] {
        return std::vector<kit::serial::PortInfo>{{sim.portPath(), "QPOI", test::FakePorts::PROP_ID}};
    }};
    std::shared_ptr<FirmwareConfig> package;
    std::shared_ptr<DeviceList> devices;
    std::unique_ptr<UpdateFwManager> wizard;
};

TEST_F(UpdateFwQpoiTest, FromTheFirstPageToTheFinishedPage) {
    EXPECT_EQ(wizard->getState(), UPDATE_CHOOSE_FAMILY);
    wizard->selectQpoiMenu();
    wizard->selectQpoiChip();
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    EXPECT_EQ(wizard->getPage().lines.back().text,
              "Selected: " + devices->getQpoiDevices()[0]->getModelName() +
                  " firmware v0.45\nPress the Update button.");
    wizard->startUpdate();
    EXPECT_EQ(wizard->getState(), UPDATE_UPDATING);
    EXPECT_GE(wizard->getProgress(), 0);
    ASSERT_TRUE(reaches(UPDATE_FINISHED));
    EXPECT_EQ(resultTitle(), "The update of the firmware has been finished!\n Status: SUCCESS.");

    // The prop holds the image and runs it.
    ASSERT_TRUE(sim.waitFor([&] { return sim.bootFinished(); }));
    EXPECT_EQ(sim.bootRecords(), records(image));
    EXPECT_EQ(sim.bootRecordsRefused(), 0);
    EXPECT_TRUE(eventually([&] {
        const auto props = devices->getQpoiDevices();
        return props.size() == 1 && props[0]->getFirmwareText() == "v0.47";
    }));

    wizard->done();
    EXPECT_EQ(wizard->getState(), UPDATE_QPOI_MENU);
    EXPECT_EQ(wizard->getWizardKind(), UPDATE_NONE);
}

TEST_F(UpdateFwQpoiTest, ADamagedImageFailsBeforeThePropRestartsAndRetryThenUpdatesIt) {
    std::string damaged = image;
    damaged[12] = damaged[12] == '0' ? '1' : '0';  // a data digit: the record's check byte fails
    writeImage(damaged);
    wizard->selectQpoiChip();
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    ASSERT_EQ(wizard->getState(), UPDATE_FAILED);
    EXPECT_EQ(resultTitle(), "Error, firmware file is empty\n Status: FAILED.");
    EXPECT_FALSE(sim.inBootLoader());

    writeImage(image);
    wizard->retry();
    EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    ASSERT_TRUE(reaches(UPDATE_FINISHED));
    ASSERT_TRUE(sim.waitFor([&] { return sim.bootFinished(); }));
    EXPECT_EQ(sim.bootRecords(), records(image));
}

TEST_F(UpdateFwQpoiTest, ABootLoaderThatRefusesTheImageEndsOnTheFailedPage) {
    sim.refuseNextRecords(1000);
    wizard->selectQpoiChip();
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    ASSERT_TRUE(reaches(UPDATE_FAILED));
    EXPECT_EQ(resultTitle(), "Error, the bootloader refused the firmware\n Status: FAILED.");
    EXPECT_EQ(wizard->getProgress(), -1);
    EXPECT_TRUE(sim.bootRecords().empty());

    wizard->retry();
    EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
    EXPECT_TRUE(reaches(UPDATE_DEVICE_PRESENT));  // the prop, still in its boot loader, is there
}

}  // namespace
}  // namespace bw
