// The firmware wizard end to end with a QPOI prop: the device list finds the simulated prop on its
// port, the wizard writes the package's image through the prop's boot loader, and the test checks what
// the simulated prop now holds. Failures end on the failed page, and Retry leads back to the waiting
// and ready steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/DeviceDeadlines.h"
#include "comm/DeviceList.h"
#include "comm/FirmwareConfig.h"
#include "comm/QpoiDevice.h"
#include "devsim/QpoiSim.h"
#include "firmware/UpdateFwManager.h"
#include "firmware/WizardFrames.h"
#include "kit/Serial.h"
#include "support/DeviceScanSupport.h"
#include "support/Eventually.h"
#include "support/FirmwareFixture.h"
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
        openWizard(deadlines::QPOI_BOOTLOADER_START);
    }
    void TearDown() override { closeWizard(); }

    // The device list with the wait for a boot loader given, and the wizard's window.
    void openWizard(std::chrono::milliseconds bootloaderStart) {
        closeWizard();
        DeviceList::Timing timing = test::fastScanTiming();
        // The prop restarts on another port without the number of ports changing; the open window's
        // rescans find it.
        timing.dialogRescanSeconds = 0.02;
        timing.qpoiBootloaderStart = bootloaderStart;
        devices = std::make_shared<DeviceList>(package, timing);
        wizard = std::make_unique<UpdateFwManager>(devices);
        wizard->dialogOpened();
    }
    void closeWizard() {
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

    // Shortened from the program's wait, which allows for a slow USB enumeration, where the wait is
    // meant to end at its deadline. A boot loader that comes, or a user who acts meanwhile, has the
    // program's fifteen seconds: the two seconds were missed when a busy machine held the simulator or
    // the test.
    static constexpr std::chrono::milliseconds BOOTLOADER_START{2000};

    // Replaces the prop by one that behaves as the options say, and waits until it is the one found.
    void useSim(const devsim::QpoiSim::Options& o) {
        auto fresh = std::make_shared<devsim::QpoiSim>(o);
        {
            std::lock_guard lock(simMutex);
            sim.swap(fresh);
        }
        fresh.reset();  // the old prop leaves the bus
        ASSERT_TRUE(eventually([&] {
            const auto props = devices->getQpoiDevices();
            return props.size() == 1 && props[0]->getPortName() == sim->portPath();
        }));
    }
    bool received(const std::string& command) {
        const auto commands = sim->commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    // Selects the QPOI chip, waits for the prop and starts the update.
    void startUpdate() {
        wizard->selectQpoiMenu();
        wizard->selectQpoiChip();
        ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
        wizard->startUpdate();
        ASSERT_EQ(wizard->getState(), UPDATE_UPDATING);
    }

    test::TempDir dir;
    const std::string image = test::makeHexImage(256, "\r\n", 3);
    static devsim::QpoiSim::Options simOptions() {
        devsim::QpoiSim::Options o;
        o.versionAfterUpdate = "0.47";
        return o;
    }
    std::shared_ptr<devsim::QpoiSim> sim = std::make_shared<devsim::QpoiSim>(simOptions());
    std::mutex simMutex;  // the scan thread lists the simulator's port while a test may replace it
    // A prop whose port has vanished is not listed.
    kit::serial::ScopedPortLister ports{[this] {
        std::shared_ptr<devsim::QpoiSim> listed;
        {
            std::lock_guard lock(simMutex);
            listed = sim;
        }
        std::vector<kit::serial::PortInfo> out;
        if (listed && !listed->isUnplugged())
            out.push_back({listed->portPath(), "QPOI", test::FakePorts::PROP_ID});
        return out;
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
    ASSERT_TRUE(sim->waitFor([&] { return sim->bootFinished(); }));
    EXPECT_EQ(sim->bootRecords(), records(image));
    EXPECT_EQ(sim->bootRecordsRefused(), 0);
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
    EXPECT_FALSE(sim->inBootLoader());

    writeImage(image);
    wizard->retry();
    EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    ASSERT_TRUE(reaches(UPDATE_FINISHED));
    ASSERT_TRUE(sim->waitFor([&] { return sim->bootFinished(); }));
    EXPECT_EQ(sim->bootRecords(), records(image));
}

TEST_F(UpdateFwQpoiTest, ABootLoaderThatRefusesTheImageEndsOnTheFailedPage) {
    sim->refuseNextRecords(1000);
    wizard->selectQpoiChip();
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    ASSERT_TRUE(reaches(UPDATE_FAILED));
    EXPECT_EQ(resultTitle(), "Error, the bootloader refused the firmware\n Status: FAILED.");
    EXPECT_EQ(wizard->getProgress(), -1);
    EXPECT_TRUE(sim->bootRecords().empty());

    wizard->retry();
    EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
    EXPECT_TRUE(reaches(UPDATE_DEVICE_PRESENT));  // the prop, still in its boot loader, is there
}

TEST_F(UpdateFwQpoiTest, ABootLoaderThatNeverComesEndsAtItsDeadlineWithItsCause) {
    struct Case {
        const char* what;
        std::function<void(devsim::QpoiSim::Options&)> fault;
        std::string title;
        bool propStays;  // the prop still runs its application, on its port
    };
    const std::vector<Case> cases = {
        {"the prop ignores the restart", [](auto& o) { o.ignoreRestart = true; },
         "Error, the QPOI device did not restart into its bootloader", true},
        {"the boot loader's port never appears", [](auto& o) { o.bootPortAppears = false; },
         "Error, the bootloader of the QPOI device did not appear", false},
        {"the boot loader never greets", [](auto& o) { o.bootGreeting.clear(); },
         "Error, no answer from the bootloader", false},
        {"a boot loader of another generation", [](auto& o) { o.bootGreeting = "BOOT02\r\n"; },
         "Error, the bootloader is not one this program knows\n(it greets with \"BOOT02\")", false},
    };
    openWizard(BOOTLOADER_START);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devsim::QpoiSim::Options o = simOptions();
        c.fault(o);
        useSim(o);
        wizard->abort();
        startUpdate();
        // While nothing is written the user may give up; the wait itself ends at its deadline.
        if (c.propStays) {
            EXPECT_TRUE(wizard->canCancel());
        }
        ASSERT_TRUE(reaches(UPDATE_FAILED));
        EXPECT_EQ(resultTitle(), c.title + "\n Status: FAILED.");
        EXPECT_FALSE(sim->bootFinished());
        // The device that waited is dropped once its port has gone; a prop that ignored the restart
        // is free again.
        ASSERT_TRUE(eventually([&] { return devices->getQpoiDevices().size() == (c.propStays ? 1u : 0u); }));
        if (c.propStays) {
            EXPECT_FALSE(devices->getQpoiDevices()[0]->getPort()->busy);
            EXPECT_FALSE(devices->getQpoiDevices()[0]->isWaitingForBootloader());
        }
        wizard->retry();
        EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
        if (c.propStays) {
            EXPECT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
        }
    }
}

TEST_F(UpdateFwQpoiTest, CancelWhileWaitingForTheBootLoaderFreesTheProp) {
    sim->setIgnoreRestart(true);
    startUpdate();
    ASSERT_TRUE(sim->waitFor([&] { return received("R55"); }));
    // Closing and reopening the window keeps the update's step, Cancel included.
    wizard->dialogClosed();
    wizard->dialogOpened();
    EXPECT_EQ(wizard->getState(), UPDATE_UPDATING);
    ASSERT_TRUE(wizard->canCancel());
    wizard->abort();
    EXPECT_EQ(wizard->getState(), UPDATE_CHOOSE_FAMILY);
    EXPECT_EQ(wizard->getWizardKind(), UPDATE_NONE);
    const auto prop = devices->getQpoiDevices().at(0);
    EXPECT_FALSE(prop->isWaitingForBootloader());
    // The prop answers again: it blinks when asked.
    prop->ping();
    EXPECT_TRUE(sim->waitFor([&] { return !sim->ledColours().empty(); }));
}

TEST_F(UpdateFwQpoiTest, APowerCycledPropEndsTheWaitAndIsUpdatedOnRetry) {
    sim->setIgnoreRestart(true);
    startUpdate();
    ASSERT_TRUE(sim->waitFor([&] { return received("R55"); }));
    sim->setIgnoreRestart(false);
    sim->powerCycle();
    ASSERT_TRUE(reaches(UPDATE_FAILED));
    EXPECT_EQ(resultTitle(), "Error, the QPOI device restarted without its bootloader\n Status: FAILED.");
    // The device that waited has gone; the prop is there once, on its new port.
    ASSERT_TRUE(eventually([&] {
        const auto props = devices->getQpoiDevices();
        return props.size() == 1 && props[0]->getPortName() == sim->portPath();
    }));
    wizard->retry();
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    ASSERT_TRUE(reaches(UPDATE_FINISHED));
    EXPECT_TRUE(sim->waitFor([&] { return sim->bootFinished(); }));
}

}  // namespace
}  // namespace bw
