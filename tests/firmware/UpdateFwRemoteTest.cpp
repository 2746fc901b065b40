// The firmware wizard end to end with a remote controller: the device list finds the simulated remote
// on its port, and the wizard updates the remote itself in its boot loader, or a prop paired with it
// through the remote's radio. The test checks what the simulated remote or prop now holds. Failures end
// on the failed page, and Retry leads to a second run that finishes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/DeviceList.h"
#include "comm/FirmwareConfig.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/RemoteDevice.h"
#include "comm/RemoteUpdater.h"
#include "core/Globals.h"
#include "devsim/RemoteSim.h"
#include "firmware/UpdateFwManager.h"
#include "firmware/WizardFrames.h"
#include "kit/Files.h"
#include "kit/Serial.h"
#include "support/DeviceScanSupport.h"
#include "support/Eventually.h"
#include "support/FirmwareFixture.h"
#include "support/TempDir.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using devsim::RemoteSim;
using test::eventually;

constexpr uint32_t KX1_CPU_ID = 0x41012345;
constexpr uint32_t KX2_CPU_ID = 0x43012345;

class UpdateFwRemoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<test::ZipEntry> images = test::standardImages();
        for (test::ZipEntry& e : images) {
            if (e.name.rfind("ctrl-app", 0) == 0) e.data = remoteImage;
            if (e.name.rfind("kx1_slave-app", 0) == 0) e.data = propImage;
        }
        const fs::path zip = dir.path() / "carried.zip";
        test::writeZip(zip, images);
        const std::string archive = kit::readFile(zip);
        FirmwareSources sources;
        sources.libraryDir = dir.path() / "library";
        sources.tmpDir = dir.path() / "tmp";
        fs::create_directories(sources.tmpDir);
        sources.carriedManifest = [] { return test::makeManifest("20210909"); };
        sources.carriedArchive = [archive] { return archive; };
        package = std::make_shared<FirmwareConfig>(sources);
        ASSERT_EQ(package->getFirmwareData(UPDATE_REMOTE), remoteImage);
        ASSERT_EQ(package->getAppFileData(UPDATE_KX1), propImage);
    }
    void TearDown() override { stop(); }

    // The device list finds the remote as the simulator stands now, and the wizard's window opens.
    void start() {
        stop();
        DeviceList::Timing timing = test::fastScanTiming();
        timing.dialogRescanSeconds = 0.02;  // the open window's rescans read the remote's state
        devices = std::make_shared<DeviceList>(package, timing);
        ASSERT_TRUE(eventually([&] { return devices->getRemoteDevices().size() == 1; }));
        remote = devices->getRemoteDevices().front();
        RemoteUpdater::Timing fast;
        fast.recordAck = 1000ms;  // generous: the machine may be busy
        fast.restartPause = fast.flashPause = fast.blockPause = 1ms;
        fast.searchPause = 5ms;
        remote->updater->setTiming(fast);
        wizard = std::make_unique<UpdateFwManager>(devices);
        wizard->dialogOpened();
    }
    // A fresh remote that has never been updated; the device list of the last one stops first.
    void newSim() {
        stop();
        sim = std::make_unique<RemoteSim>();
    }
    void stop() {
        wizard.reset();
        remote.reset();
        devices.reset();  // joins the device threads while the simulator still answers
    }

    bool reaches(int state) { return test::wizardReaches(*wizard, state); }
    std::string resultTitle() { return wizard->buildPage().lines.at(2).text; }

    // The prop holds `image`, apart from the zero fill of the last Base64 group of its last block.
    static void expectInstalled(const std::string& installed, const std::string& image) {
        ASSERT_GE(installed.size(), image.size());
        EXPECT_LT(installed.size() - image.size(), 3u);
        EXPECT_EQ(installed.substr(0, image.size()), image);
        EXPECT_EQ(installed.find_first_not_of('\0', image.size()), std::string::npos);
    }

    // The paired-prop update mode is over: the remote's queue takes ordinary commands again, and the
    // window's rescans reach the remote.
    bool remoteServesAgain() {
        if (!eventually([&] {
                return !sim->updateModeOn() && !remote->queue->blocked.load() &&
                       remote->updater->step.load() == -1;
            }))
            return false;
        const std::size_t before = sim->commands().size();
        return eventually([&] {
            const std::vector<std::string> sent = sim->commandsFrom(before);
            return std::find(sent.begin(), sent.end(), "minfo") != sent.end();
        });
    }

    static RemoteSim::UpdateTarget propOfKind(uint32_t cpuId) {
        RemoteSim::UpdateTarget target;
        target.cpuId = cpuId;
        target.bootloaderVersion = 0x2A6A;  // current: no boot loader round
        return target;
    }

    test::TempDir dir;
    const std::string remoteImage = test::makeHexImage(200, "\r\n", 5);
    // Three blocks, the last one of 116 bytes: its Base64 group is padded.
    const std::string propImage = test::makeBinaryImage(500, 41);
    std::shared_ptr<FirmwareConfig> package;
    // Replaced only while no device list runs (newSim).
    std::unique_ptr<RemoteSim> sim = std::make_unique<RemoteSim>();
    kit::serial::ScopedPortLister ports{[this] {
        return std::vector<kit::serial::PortInfo>{{sim->portPath(), "KX remote", test::FakePorts::REMOTE_ID}};
    }};
    std::shared_ptr<DeviceList> devices;
    std::shared_ptr<RemoteDevice> remote;
    std::unique_ptr<UpdateFwManager> wizard;
};

// ------------------------------------------------------------------------- the remote controller

TEST_F(UpdateFwRemoteTest, TheRemoteInItsBootLoaderFromTheFirstPageToTheFinishedPage) {
    sim->enterBootMode();
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(wizard->getState(), UPDATE_CHOOSE_FAMILY);
    wizard->selectRemote();
    EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));  // the remote answered from its boot loader
    wizard->startUpdate();
    EXPECT_EQ(wizard->getState(), UPDATE_UPDATING);
    ASSERT_TRUE(reaches(UPDATE_FINISHED));
    EXPECT_EQ(resultTitle(), "The update of the KX remote has been finished!\n Status: SUCCESS.");
    EXPECT_EQ(wizard->getProgress(), -1);

    // The remote flashed the package's image, byte for byte, and runs it.
    EXPECT_EQ(sim->bootImage(), remoteImage);
    EXPECT_TRUE(sim->waitFor([&] { return sim->restarted(); }));
    EXPECT_TRUE(eventually([&] { return !remote->updater->bootMode.load(); }));

    wizard->done();
    EXPECT_EQ(wizard->getState(), UPDATE_CHOOSE_FAMILY);
    EXPECT_EQ(wizard->getWizardKind(), UPDATE_NONE);
}

TEST_F(UpdateFwRemoteTest, ARefusedRecordEndsOnTheFailedPageAndRetryUpdatesTheRemote) {
    sim->enterBootMode();
    sim->refuseNextRecords(1);
    ASSERT_NO_FATAL_FAILURE(start());
    wizard->selectRemote();
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    ASSERT_TRUE(reaches(UPDATE_FAILED));
    EXPECT_EQ(resultTitle(), "Error, the KX remote refused the firmware\n Status: FAILED.");
    EXPECT_EQ(wizard->getProgress(), -1);
    EXPECT_TRUE(sim->bootImage().empty());
    EXPECT_FALSE(sim->restarted());

    // The remote stays in its boot loader: Retry finds it again, and the second run flashes the image.
    wizard->retry();
    EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    ASSERT_TRUE(reaches(UPDATE_FINISHED));
    EXPECT_EQ(sim->bootImage(), remoteImage);
    EXPECT_TRUE(sim->waitFor([&] { return sim->restarted(); }));
}

// A user who presses Retry the moment the failed page shows must find the updater idle, not be refused
// as "already running": the page is told from inside the run's thread, so a start made while it is
// being told shows whether the run had ended first.
TEST_F(UpdateFwRemoteTest, AStartMadeWhileTheFailedPageIsToldIsTaken) {
    sim->enterBootMode();
    sim->refuseNextRecords(1);
    ASSERT_NO_FATAL_FAILURE(start());
    wizard->selectRemote();
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    std::atomic<int> pages{0};
    std::atomic<bool> failedTold{false};
    std::atomic<bool> startedAgain{false};
    std::atomic<bool> secondFailed{true};
    const auto updater = remote->updater;
    // The failed page is told on the remote's I/O thread, which stays in the callback until the main
    // thread, where the wizard starts updates, has started again.
    updater->updateRemoteFw(remoteImage, "ctrl-app.bhex", [&](FormatedText, bool failed) {
        ++pages;
        if (!failed) return;
        failedTold = true;
        eventually([&] { return startedAgain.load(); });
    });
    ASSERT_TRUE(eventually([&] { return failedTold.load(); }));
    updater->updateRemoteFw(remoteImage, "ctrl-app.bhex", [&](FormatedText, bool second) {
        secondFailed = second;
        ++pages;
    });
    startedAgain = true;
    ASSERT_TRUE(eventually([&] { return pages.load() == 2; }));
    EXPECT_FALSE(secondFailed.load());
    EXPECT_EQ(sim->bootImage(), remoteImage);
}

TEST_F(UpdateFwRemoteTest, APackageForTwoKindsOnlyUpdatesTheRemoteAndSaysNotFoundForAKx2Prop) {
    // Images for the remote and the newer QPOI chip, none for any prop.
    const std::string newRemoteImage = test::makeHexImage(120, "\r\n", 7);
    const fs::path drop = dir.path() / "partial.bfw";
    test::writePackage(drop, test::makeManifest("20261201"),
                       {{"ctrl-app-v11r01_261201.bhex", newRemoteImage},
                        {"qua-poi4-0.46.hex", test::makeHexImage(80, "\n", 8)}});
    std::vector<std::string> messages;
    package->setMessageHandler([&](const std::string& text, bool) { messages.push_back(text); });
    package->importFirmware(drop);
    EXPECT_EQ(messages,
              std::vector<std::string>{"Firmware package has been updated.\n\nTimestamp: 20261201"});
    EXPECT_EQ(globFirmwarePackageText, "Firmware package: 20261201");  // the About dialog's line

    sim->setUpdateTarget(propOfKind(KX2_CPU_ID));
    ASSERT_NO_FATAL_FAILURE(start());
    wizard->selectKxMenu();
    wizard->selectKx2();
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    EXPECT_EQ(wizard->getState(), UPDATE_FAILED);
    EXPECT_EQ(resultTitle(), "firmware not found\n Status: FAILED.");
    // Nothing was sent to the prop, and the remote left its update mode.
    EXPECT_TRUE(remoteServesAgain());
    EXPECT_EQ(sim->updateImage(), "");
    EXPECT_EQ(sim->updateTests(), 0);

    newSim();
    sim->enterBootMode();
    ASSERT_NO_FATAL_FAILURE(start());
    wizard->selectRemote();
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    wizard->startUpdate();
    ASSERT_TRUE(reaches(UPDATE_FINISHED));
    EXPECT_EQ(sim->bootImage(), newRemoteImage);
}

// ------------------------------------------------------------------------------- a paired prop

TEST_F(UpdateFwRemoteTest, APairedPropFromTheFirstPageToTheFinishedPage) {
    sim->setUpdateTarget(propOfKind(KX1_CPU_ID));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(wizard->getState(), UPDATE_CHOOSE_FAMILY);
    wizard->selectKxMenu();
    EXPECT_EQ(wizard->getState(), UPDATE_KX_MENU);
    wizard->selectKx1();
    EXPECT_EQ(wizard->getState(), UPDATE_WAIT_DEVICE);
    // The wizard puts the remote into its update mode and waits for the prop to answer.
    ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
    EXPECT_TRUE(sim->updateModeOn());
    wizard->startUpdate();
    EXPECT_EQ(wizard->getState(), UPDATE_UPDATING);
    EXPECT_GE(wizard->getProgress(), 0);
    ASSERT_TRUE(reaches(UPDATE_FINISHED));
    EXPECT_EQ(resultTitle(), "The update of the application has been finished!\n Status: SUCCESS.");

    expectInstalled(sim->installedImage(), propImage);
    EXPECT_EQ(sim->bootloaderInstalls(), 0);
    EXPECT_TRUE(remoteServesAgain());

    wizard->done();
    EXPECT_EQ(wizard->getState(), UPDATE_CHOOSE_FAMILY);
    EXPECT_EQ(wizard->getWizardKind(), UPDATE_NONE);
}

TEST_F(UpdateFwRemoteTest, APairedPropUpdateThatFailsEndsOnTheFailedPageAndRetryFinishesIt) {
    struct Case {
        const char* what;
        std::function<void(RemoteSim&)> fault;
        std::string detail;                    // in the failed page's texts
        std::function<void(RemoteSim&)> mend;  // what the user puts right before Retry
    };
    const std::vector<Case> cases = {
        // The user put a KX2 prop into its update mode while the wizard updates a KX1 prop; it is
        // replaced by the right one.
        {"a prop of another kind", [](RemoteSim& s) { s.setUpdateTarget(propOfKind(KX2_CPU_ID)); },
         "Wrong selected device", [](RemoteSim& s) { s.setUpdateTarget(propOfKind(KX1_CPU_ID)); }},
        // A block refused on the first attempt and on all ten re-sends; the radio then recovers.
        {"a block refused every time",
         [](RemoteSim& s) {
             s.setUpdateTarget(propOfKind(KX1_CPU_ID));
             s.failNext("ufwcmd 8,", RemoteUpdater::MAX_RETRIES + 1, "Error 4");
         },
         "Error firmware write line", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newSim();
        c.fault(*sim);
        ASSERT_NO_FATAL_FAILURE(start());
        wizard->selectKxMenu();
        wizard->selectKx1();
        ASSERT_TRUE(reaches(UPDATE_DEVICE_PRESENT));
        wizard->startUpdate();
        ASSERT_TRUE(reaches(UPDATE_FAILED));
        std::string texts;
        for (const auto& line : wizard->buildPage().lines) texts += line.text + "|";
        EXPECT_NE(texts.find(c.detail), std::string::npos) << texts;
        EXPECT_NE(resultTitle().find("Status: FAILED."), std::string::npos) << resultTitle();
        EXPECT_EQ(wizard->getProgress(), -1);
        EXPECT_TRUE(sim->installedImage().empty());
        // The failure ended the remote's update mode and freed its queue.
        EXPECT_TRUE(remoteServesAgain());

        if (c.mend) c.mend(*sim);
        // Retry prepares the update mode again for the prop found before and starts at once.
        wizard->retry();
        EXPECT_EQ(wizard->getState(), UPDATE_UPDATING);
        ASSERT_TRUE(reaches(UPDATE_FINISHED));
        EXPECT_EQ(resultTitle(), "The update of the application has been finished!\n Status: SUCCESS.");
        expectInstalled(sim->installedImage(), propImage);
        EXPECT_TRUE(remoteServesAgain());
        stop();
    }
}

}  // namespace
}  // namespace bw
