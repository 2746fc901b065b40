// The remote controller's firmware updater: the remote's own update in its boot loader, record by
// record, and the update of a paired prop through the remote, against the remote simulator; the
// protocol's finer points against a queue served by the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/CommUtils.h"
#include "comm/DeviceList.h"
#include "comm/FirmwareConfig.h"
#include "comm/KxFirmware.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/RemoteDevice.h"
#include "comm/RemoteUpdater.h"
#include "devsim/RemoteSim.h"
#include "kit/Files.h"
#include "kit/Log.h"
#include "support/AnswerWait.h"
#include "support/DeviceScanSupport.h"
#include "support/Eventually.h"
#include "support/FirmwareFixture.h"
#include "support/TempDir.h"

namespace bw::test {
namespace {

using namespace std::chrono_literals;
using devsim::RemoteSim;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

// What the page callback received.
struct Pages {
    std::mutex mutex;
    std::vector<std::pair<FormatedText, bool>> received;

    RemoteUpdater::PageCallback callback() {
        return [this](FormatedText page, bool failed) {
            std::lock_guard lock(mutex);
            received.emplace_back(std::move(page), failed);
        };
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return received.size();
    }
    // The first line of the first page and whether it reported a failure.
    std::pair<std::string, bool> first() {
        std::lock_guard lock(mutex);
        if (received.empty()) return {"(no page)", false};
        const auto& [page, failed] = received.front();
        return {page.lines.empty() ? "" : page.lines.front().text, failed};
    }
    // Every text of the first page, joined.
    std::string text() {
        std::lock_guard lock(mutex);
        std::string all;
        if (!received.empty())
            for (const auto& line : received.front().first.lines) all += line.text + "|";
        return all;
    }
};

// The images of the package the tests update from: props' applications of several blocks.
std::vector<ZipEntry> packageImages(const std::string& without = {}) {
    std::vector<ZipEntry> images = standardImages();
    for (ZipEntry& e : images) {
        if (e.name.find("slave-app") != std::string::npos)
            e.data = makeBinaryImage(500, e.data.size() & 0xFF);
    }
    if (!without.empty())
        std::erase_if(images, [&](const ZipEntry& e) { return e.name.rfind(without, 0) == 0; });
    return images;
}

RemoteUpdater::Timing fastTiming() {
    RemoteUpdater::Timing t;
    t.recordAck = 1000ms;  // generous: the machine may be busy
    t.restartPause = 1ms;
    t.searchPause = 5ms;
    t.flashPause = 1ms;
    t.blockPause = 1ms;
    return t;
}

class RemoteUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override { usePackage(packageImages()); }
    void TearDown() override { remote.reset(); }

    void usePackage(std::vector<ZipEntry> images) {
        remote.reset();
        const std::string manifest = makeManifest("20210909");
        const fs::path zip = dir / ("carried" + std::to_string(++packages) + ".zip");
        writeZip(zip, images);
        const std::string archive = kit::readFile(zip);
        FirmwareSources s;
        s.libraryDir = dir / ("library" + std::to_string(packages));
        s.tmpDir = dir / "tmp";
        fs::create_directories(s.tmpDir);
        s.carriedManifest = [manifest] { return manifest; };
        s.carriedArchive = [archive] { return archive; };
        package = std::make_shared<FirmwareConfig>(s);
    }

    void connect(RemoteUpdater::Timing timing = fastTiming()) {
        remote.reset();
        sim = std::make_unique<RemoteSim>();
        port = test::openWaitingForAnswers(sim->portPath());
        ASSERT_TRUE(port);
        remote = std::make_shared<RemoteDevice>(port, package);
        remote->updater->setTiming(timing);
    }
    RemoteUpdater& updater() { return *remote->updater; }

    // The refresh cycle has read the remote's own identifier.
    void knowTheRemote() {
        remote->refresh();
        ASSERT_TRUE(eventually([&] { return !remote->getMasterAddress().empty(); }));
    }

    // The remote takes ordinary commands again: a "minfo" queued now is answered.
    void expectRemoteServesAgain() {
        EXPECT_FALSE(remote->queue->blocked.load());
        EXPECT_EQ(updater().step.load(), -1);
        const std::size_t before = sim->commands().size();
        remote->refresh();
        EXPECT_TRUE(eventually([&] {
            const Lines sent = sim->commandsFrom(before);
            return std::find(sent.begin(), sent.end(), "minfo") != sent.end();
        }));
    }

    std::size_t countSent(const std::string& prefix) {
        const Lines all = sim->commands();
        return std::count_if(all.begin(), all.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    // The image the prop holds now equals `image`, apart from the zero fill of the last Base64 group.
    static void expectFlashed(const std::string& flashed, const std::string& image) {
        ASSERT_GE(flashed.size(), image.size());
        EXPECT_LT(flashed.size() - image.size(), 3u);
        EXPECT_EQ(flashed.substr(0, image.size()), image);
        EXPECT_EQ(flashed.find_first_not_of('\0', image.size()), std::string::npos);
    }

    // A paired-prop update with the package's images, the user's part played by the test: the update
    // mode, the prop found, the start, and the boot loader round when one comes. Waits for the page.
    void updateProp(int kind) {
        knowTheRemote();
        updater().prepareUpdateSlaveFw(pages.callback(), kind, false);
        ASSERT_TRUE(eventually([&] { return !updater().getFoundUid().empty() || pages.count() > 0; }));
        updater().startSlaveUpdate([this] { ++bootloaderRounds; });
        ASSERT_TRUE(eventually([&] {
            if (bootloaderRounds > handledRounds) {
                ++handledRounds;
                updater().uploadBootloader();  // the user has restarted the prop
            }
            return pages.count() > 0;
        }));
        ASSERT_TRUE(eventually([&] { return remote->isIdle(); }));
    }

    TempDir dir;
    int packages = 0;
    std::shared_ptr<FirmwareConfig> package;
    std::unique_ptr<RemoteSim> sim;
    std::shared_ptr<AbstractSerial> port;
    std::shared_ptr<RemoteDevice> remote;
    Pages pages;
    std::atomic<int> bootloaderRounds{0};
    int handledRounds = 0;
};

// ------------------------------------------------------------------------------------ boot mode

TEST(RemoteUpdaterBootTest, OnlyTheBootLoadersShortAnswerToMinfoCounts) {
    struct Case {
        std::string command, line;
        bool before, after;
    };
    const std::vector<Case> cases = {
        {"minfo", "BO\r\n", false, true},          {"minfo", "E1\r\n", false, true},
        {"minfo", "E4\r\n", false, true},          {"minfo", "BO", false, false},
        {"minfo", "INF>HW:KXR2\r\n", true, false}, {"glist", "BO\r\n", false, false},
        {"glist", "GRP>R:m\r\n", true, true},
    };
    for (const Case& c : cases) {
        RemoteUpdater updater(RemoteUpdater::Links{});
        updater.bootMode = c.before;
        updater.testBootResponse(c.command, c.line);
        EXPECT_EQ(updater.bootMode.load(), c.after) << c.command << " " << c.line;
    }
}

TEST(RemoteUpdaterBootTest, AnAcknowledgementReadInTheLastPassCounts) {
    using Clock = RemoteUpdater::Clock;
    const Clock::time_point start{};
    struct Case {
        const char* what;
        Lines reads;                                   // what each pass finds waiting
        std::vector<std::chrono::milliseconds> clock;  // what the clock says at each time check
        bool acknowledged;
        int otherLines;
    };
    const std::vector<Case> cases = {
        // The "OK" arrives in the pass that ends past the limit: it is taken, not refused.
        {"late in the last pass", {"", "OK\r\n"}, {50ms, 150ms}, true, 0},
        {"none in time", {"", "", ""}, {50ms, 99ms, 101ms}, false, 0},
        {"in pieces", {"O", "K\r", "\n"}, {10ms, 20ms, 300ms}, true, 0},
        {"after another line", {"ER\r\nOK\r\n"}, {500ms}, true, 1},
        {"only other lines", {"ER\r\n", "xx\r\n"}, {10ms, 200ms}, false, 2},
    };
    for (const Case& c : cases) {
        std::size_t read = 0, tick = 0;
        std::string pending;
        const auto result = RemoteUpdater::awaitAcknowledgement(
            [&] { return read < c.reads.size() ? c.reads[read++] : std::string(); },
            [&] { return start + (tick < c.clock.size() ? c.clock[tick++] : 1h); }, start, 100ms, pending);
        EXPECT_EQ(result.acknowledged, c.acknowledged) << c.what;
        EXPECT_EQ(result.otherLines, c.otherLines) << c.what;
    }
}

TEST_F(RemoteUpdaterTest, TheRemoteInItsBootLoaderIsUpdatedRecordByRecord) {
    const std::string image = package->getFirmwareData(0);
    ASSERT_FALSE(image.empty());
    struct Case {
        const char* what;
        std::string image;
        std::function<void(RemoteSim&)> fault;
    };
    std::string lfAndBlanks;  // the same records with LF only and blank lines between them
    for (const std::string& record : utils::split(image, "\r\n")) lfAndBlanks += record + "\n\n";
    const std::vector<Case> cases = {
        {"clean", image, [](RemoteSim&) {}},
        {"LF and blank lines", lfAndBlanks, [](RemoteSim&) {}},
        {"chatter before each OK", image, [](RemoteSim& s) { s.setBootChatter("??"); }},
        {"acknowledgements late", image, [](RemoteSim& s) { s.delayNext(":", 3, 200ms); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        sim->enterBootMode("E2");
        c.fault(*sim);
        if (&c == &cases.front()) {
            // The remote's answer to "minfo" tells that it runs its boot loader.
            remote->refresh();
            ASSERT_TRUE(eventually([&] { return updater().bootMode.load(); }));
            EXPECT_EQ(remote->getStatusText(), "boot mode");
        } else {
            updater().bootMode = true;  // as the first case showed
        }

        Pages result;
        std::atomic<int> stepAtEnd{-2};
        // The remote's queue is blocked while its boot loader takes the records.
        const auto records = std::make_shared<std::atomic<int>>(0);
        const auto unblocked = std::make_shared<std::atomic<int>>(0);
        sim->watchLines(
            [this, records, unblocked](const std::string& line) {
                if (!line.starts_with(":")) return;
                ++*records;
                if (!remote->queue->blocked.load()) ++*unblocked;
            },
            '\r');
        updater().updateRemoteFw(c.image, "ctrl-app.bhex", [&](FormatedText page, bool failed) {
            stepAtEnd = updater().step.load();
            result.callback()(std::move(page), failed);
        });
        ASSERT_TRUE(eventually([&] { return result.count() > 0 && updater().step.load() == -1; }));
        sim->watchArrivals({});
        EXPECT_GT(records->load(), 0);
        EXPECT_EQ(unblocked->load(), 0);
        EXPECT_EQ(result.first(),
                  std::make_pair(std::string("The update of the KX remote has been finished!\n "
                                             "Status: SUCCESS."),
                                 false));
        EXPECT_EQ(stepAtEnd.load(), 100);
        // What the remote flashed is the package's image, byte for byte.
        EXPECT_EQ(sim->bootImage(), image);
        EXPECT_TRUE(sim->waitFor([&] { return sim->restarted(); }));
        EXPECT_FALSE(updater().bootMode.load());
        expectRemoteServesAgain();
    }
}

TEST_F(RemoteUpdaterTest, TheRemotesUpdateFailsWithAPageAndFreesTheQueue) {
    const std::string image = package->getFirmwareData(0);
    std::string damaged = image;
    damaged[damaged.find(":10") + 12] ^= 1;  // a data digit: the check byte no longer fits
    struct Case {
        const char* what;
        std::string image;
        std::function<void(RemoteSim&)> fault;
        std::string page;
        bool sent;  // records reached the remote
        // The update ends only once a record's window has passed (silence, or a refusal, which the
        // boot loader's wait for "OK" goes on past): fastTiming's generous window. The other cases end
        // on what the remote sends or on its port; their window is one no stall comes near, so that a
        // late simulator is not taken for a silent one.
        bool waitsOutTheWindow = false;
    };
    const std::vector<Case> cases = {
        {"only line ends", "\r\n\n\r\n", nullptr, "Error, firmware file is empty", false},
        {"bad check byte", damaged, nullptr, "Error, firmware file is damaged", false},
        {"no end record", image.substr(0, image.rfind(":00000001FF")), nullptr,
         "Error, firmware file is damaged", false},
        {"too large", std::string(RemoteUpdater::MAX_REMOTE_IMAGE + 1, ':'), nullptr,
         "Error, firmware file is too large", false},
        {"boot loader silent after record 5", image, [](RemoteSim& s) { s.hangAfterRecords(5); },
         "Error, cannot read data", true, true},
        {"record refused", image, [](RemoteSim& s) { s.refuseNextRecords(1); },
         "Error, the KX remote refused the firmware", true, true},
        // "OK" lines nobody asked for acknowledge nothing: the remote is not flashed.
        {"OK lines streamed after record 5", image, [](RemoteSim& s) { s.streamAcknowledgementsAfter(5); },
         "Error, the KX remote sends answers nobody asked for", true},
        {"unplugged during the update", image, [](RemoteSim& s) { s.unplugAfter(300); },
         "Error, remote is disconnected", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteUpdater::Timing timing = fastTiming();
        if (!c.waitsOutTheWindow) timing.recordAck = test::WAIT_LIMIT;
        connect(timing);
        sim->enterBootMode();
        if (c.fault) c.fault(*sim);
        updater().bootMode = true;
        Pages result;
        updater().updateRemoteFw(c.image, "ctrl-app.bhex", result.callback());
        ASSERT_TRUE(eventually([&] { return result.count() > 0 && updater().step.load() == -1; }));
        EXPECT_EQ(result.first(), std::make_pair(c.page + "\n Status: FAILED.", true));
        if (c.sent) {
            EXPECT_TRUE(sim->waitFor([&] { return !sim->commands().empty(); }));
        } else {
            EXPECT_TRUE(sim->commands().empty());
        }
        EXPECT_TRUE(sim->bootImage().empty());
        EXPECT_FALSE(remote->queue->blocked.load());
        // The remote stays in its boot loader and the user may start again.
        EXPECT_TRUE(updater().bootMode.load());
        EXPECT_FALSE(sim->restarted());
        EXPECT_EQ(result.count(), 1u);
    }
}

TEST_F(RemoteUpdaterTest, UnpluggingOrCancellingMidUpdateEndsItOnce) {
    RemoteUpdater::Timing timing = fastTiming();
    // Far longer than any wait of the test: the unplug or the cancel, not the clock, must end the wait.
    timing.recordAck = 600s;
    for (const bool unplug : {true, false}) {
        SCOPED_TRACE(unplug ? "unplug" : "cancel");
        connect(timing);
        sim->enterBootMode();
        sim->hangAfterRecords(4);
        updater().bootMode = true;
        updater().updateRemoteFw(package->getFirmwareData(0), "ctrl-app.bhex", pages.callback());
        ASSERT_TRUE(
            eventually([&] { return sim->commands().size() >= 5; }));  // the fifth record is unanswered
        EXPECT_GE(updater().step.load(), 1);
        if (unplug) {
            remote->onDisconnected();  // the scan thread saw the port go
            sim->unplug();
        } else {
            updater().cancel();
        }
        ASSERT_TRUE(eventually([&] { return updater().step.load() == -1; }));
        EXPECT_FALSE(remote->queue->blocked.load());
        if (unplug) {
            EXPECT_EQ(pages.count(), 1u);
            EXPECT_EQ(pages.first(),
                      std::make_pair(std::string("Error, remote is disconnected\n Status: FAILED."), true));
        } else {
            EXPECT_EQ(pages.count(), 1u);  // still only the unplug's page: a cancel reports nothing
            EXPECT_LE(sim->bootRecords().size(), 5u);
        }
    }
}

TEST(RemoteUpdaterListTest, TheDeviceListFindsTheRemoteInItsBootLoader) {
    FakePorts ports;
    RemoteSim running, booting;
    booting.enterBootMode();
    DeviceList devices(nullptr, fastScanTiming());
    ports.plug(running.portPath(), FakePorts::REMOTE_ID);
    ports.plug(booting.portPath(), FakePorts::REMOTE_ID);
    ASSERT_TRUE(eventually([&] { return devices.getRemoteUpdatingFw() != nullptr; }));
    EXPECT_EQ(devices.getRemoteUpdatingFw()->getPortName(), booting.portPath());
}

// ------------------------------------------------------------------------------------ paired props

TEST_F(RemoteUpdaterTest, APairedPropOfEachKindReceivesItsApplication) {
    struct Case {
        int kind;
        std::string appPrefix;
        uint32_t cpuId;
    };
    const std::vector<Case> cases = {
        {UPDATE_KX1, "kx1_slave-app", 0x41012345},
        {UPDATE_KX1_CUBE, "kx1-twin_slave-app", 0x44012345},
        {UPDATE_KX2, "kx2_slave-app", 0x43012345},
        {UPDATE_QPOI_KX_CHIP, "kx1-qpoi_slave-app", 0x42012345},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        pages.received.clear();
        RemoteSim::UpdateTarget target;
        target.cpuId = c.cpuId;
        target.bootloaderVersion = 0x12A6A;  // the low 16 bits are the package's version
        sim->setUpdateTarget(target);
        updateProp(c.kind);
        EXPECT_EQ(
            pages.first(),
            std::make_pair(std::string("The update of the application has been finished!\n Status: SUCCESS."),
                           false));
        const std::string app = package->getAppFileData(c.kind);
        ASSERT_EQ(app.size(), 500u);  // three blocks, the last one short
        expectFlashed(sim->installedImage(), app);
        EXPECT_EQ(sim->bootloaderInstalls(), 0);
        EXPECT_FALSE(sim->updateModeOn());
        expectRemoteServesAgain();
    }
    EXPECT_EQ(countSent("ufwcmd 8,"), 4u * 3u);
}

TEST_F(RemoteUpdaterTest, AnOldBootLoaderIsReplacedFirstThenTheApplicationFollows) {
    connect();
    RemoteSim::UpdateTarget target;  // reports the old boot loader's processor id
    target.cpuId = FirmwareConfig::OLD_BOOTLOADER_CPU_ID;
    target.bootloaderVersion = 0x2A6A;  // current, yet the old boot loader must go first
    target.bootloaderUpdaters = {{package->getBouperOldFileData(UPDATE_KX1), 0x41012345, 0x2A6A}};
    sim->setUpdateTarget(target);
    updateProp(UPDATE_KX1);
    EXPECT_EQ(bootloaderRounds.load(), 1);
    EXPECT_EQ(sim->bootloaderInstalls(), 1);
    EXPECT_EQ(pages.first(),
              std::make_pair(
                  std::string("The update of the application has been finished!\n Status: SUCCESS."), false));
    expectFlashed(sim->installedImage(), package->getAppFileData(UPDATE_KX1));
    EXPECT_EQ(countSent("ufwcmd 1,"), 2u);  // connected again after the restart
    EXPECT_EQ(countSent("ufwoff"), 1u);
}

// One paired-prop update of a KX1 prop with a fault; every outcome ends the update mode with one page
// and leaves the remote serving ordinary commands.
struct PropFault {
    const char* what;
    uint32_t cpuId;
    std::function<void(RemoteSim&)> fault;
    std::string detail;  // part of the page's texts
    bool succeeds;
    bool blocksSent;
};

class PropFaultTest : public RemoteUpdaterTest {
protected:
    void run(const std::vector<PropFault>& cases) {
        for (const PropFault& c : cases) {
            SCOPED_TRACE(c.what);
            connect();
            pages.received.clear();
            RemoteSim::UpdateTarget target;
            target.cpuId = c.cpuId;
            target.bootloaderVersion = 0x2A6A;
            sim->setUpdateTarget(target);
            if (c.fault) c.fault(*sim);
            updateProp(UPDATE_KX1);
            EXPECT_EQ(pages.first().second, !c.succeeds);
            EXPECT_NE(pages.text().find(c.detail), std::string::npos) << pages.text();
            // A failure is never headed as a finished update.
            if (!c.succeeds) {
                EXPECT_EQ(pages.first().first.find("finished"), std::string::npos) << pages.text();
            }
            EXPECT_EQ(pages.count(), 1u);
            EXPECT_FALSE(sim->updateModeOn());
            EXPECT_EQ(countSent("ufwcmd 8,") > 0, c.blocksSent);
            if (c.succeeds) {
                expectFlashed(sim->installedImage(), package->getAppFileData(UPDATE_KX1));
            } else {
                EXPECT_TRUE(sim->installedImage().empty());
            }
            // Only silence marks the remote as not responding.
            EXPECT_EQ(remote->notResponding.load(), c.detail.find("not responding") != std::string::npos);
            expectRemoteServesAgain();
        }
    }
};

TEST_F(PropFaultTest, RefusedStepsAreSentAgainUntilTheyFail) {
    run({
        {"another kind of prop", 0x43012345, nullptr, "Wrong selected device", false, false},
        {"block refused twice, then written", 0x41012345,
         [](RemoteSim& s) { s.failNext("ufwcmd 8,", 2, "Error 4"); }, "finished", true, true},
        {"block refused every time", 0x41012345,
         [](RemoteSim& s) { s.failNext("ufwcmd 8,", 100, "Error 4"); }, "Error firmware write line", false,
         true},
        {"connect refused every time", 0x41012345,
         [](RemoteSim& s) { s.failNext("ufwcmd 1,", 100, "Error 2"); }, "Can't connect to: 1A2B3C unit ",
         false, false},
    });
}

TEST_F(PropFaultTest, BrokenAnswersAndFailedTestsEndWithAPage) {
    run({
        // An answer that stops before its prompt is one failed attempt, not the end of the update.
        {"processor id answered without a prompt", 0x41012345,
         [](RemoteSim& s) { s.dropPromptNext("ufwcmd 9,", 1); }, "finished", true, true},
        {"test without its pass mark", 0x41012345,
         [](RemoteSim& s) {
             RemoteSim::UpdateTarget t;
             t.cpuId = 0x41012345;
             t.bootloaderVersion = 0x2A6A;
             t.testResult = "0x9";
             s.setUpdateTarget(t);
         },
         "Upload exited with code: 0x9", false, true},
        {"the remote does not answer", 0x41012345, [](RemoteSim& s) { s.ignoreNext("ufwcmd 9,", 1); },
         "Error, the KX remote is not responding", false, false},
    });
}

// Block addresses are the application's start plus the block's offset: a start so near the end of the
// address space that the image would wrap onto the prop's first addresses is refused, block-less.
TEST_F(PropFaultTest, AnApplicationAddressWithoutRoomForTheImageIsRefused) {
    auto startingAt = [](uint32_t address) {
        return [address](RemoteSim& s) {
            RemoteSim::UpdateTarget t;
            t.cpuId = 0x41012345;
            t.bootloaderVersion = 0x2A6A;
            t.appAddress = address;
            s.setUpdateTarget(t);
        };
    };
    run({
        {"start near 2^32", 0x41012345, startingAt(0xFFFFFF00u), "no room for the firmware", false, false},
        {"start at the last address", 0x41012345, startingAt(0xFFFFFFFFu), "no room for the firmware", false,
         false},
    });
}

TEST_F(RemoteUpdaterTest, AGarbledIdentifierIsLoggedWithItsControlBytesEscaped) {
    struct Log : kit::log::Sink {
        std::mutex mutex;
        std::vector<std::string> messages;
        void write(const kit::log::Entry& e) override {
            std::lock_guard lock(mutex);
            messages.push_back(e.message);
        }
        std::string find(const std::string& prefix) {
            std::lock_guard lock(mutex);
            for (const auto& m : messages)
                if (m.rfind(prefix, 0) == 0) return m;
            return {};
        }
    };
    const auto log = std::make_shared<Log>();
    kit::log::ScopedSink scoped(log);
    connect();
    RemoteSim::UpdateTarget target;
    target.searchAnswer = "1A\x07\x1b[2J";
    sim->setUpdateTarget(target);
    knowTheRemote();
    updater().prepareUpdateSlaveFw(pages.callback(), UPDATE_KX1, false);
    ASSERT_TRUE(eventually([&] { return !log->find("Wrong uid: ").empty(); }));
    EXPECT_EQ(log->find("Wrong uid: "), "Wrong uid: 1A\\x07\\x1B[2J");
    EXPECT_TRUE(updater().getFoundUid().empty());
    updater().cancel();
}

TEST_F(RemoteUpdaterTest, APackageWithoutTheImageIsAFailure) {
    usePackage(packageImages("kx2_slave-app"));
    connect();
    RemoteSim::UpdateTarget target;
    target.cpuId = 0x43012345;
    target.bootloaderVersion = 0x2A6A;
    sim->setUpdateTarget(target);
    updateProp(UPDATE_KX2);
    EXPECT_EQ(pages.first().second, true);
    EXPECT_NE(pages.text().find("ERROR Can't load firmware"), std::string::npos);
    EXPECT_EQ(countSent("ufwcmd 4,"), 0u);
    EXPECT_FALSE(sim->updateModeOn());
    expectRemoteServesAgain();
}

TEST_F(RemoteUpdaterTest, AChosenImageIsSentUnchangedAndAnEmptyOneIsRefused) {
    connect();
    RemoteSim::UpdateTarget target;
    target.cpuId = 0x43012345;
    sim->setUpdateTarget(target);
    knowTheRemote();

    updater().prepareUpdateSlaveFw(pages.callback(), UPDATE_KX2, false);
    ASSERT_TRUE(eventually([&] { return !updater().getFoundUid().empty(); }));
    updater().setSlaveFirmware("", "empty.bwc");
    EXPECT_EQ(pages.first(),
              std::make_pair(std::string("Error, firmware file is empty\n Status: FAILED."), true));
    EXPECT_EQ(updater().step.load(), -1);
    ASSERT_TRUE(eventually([&] { return remote->isIdle(); }));
    EXPECT_FALSE(sim->updateModeOn());
    EXPECT_EQ(countSent("ufwcmd 1,"), 0u);
    expectRemoteServesAgain();

    pages.received.clear();
    const std::string image = makeBinaryImage(193, 77);  // two blocks: 192 bytes and one
    updater().prepareUpdateSlaveFw(pages.callback(), UPDATE_KX2, false);
    ASSERT_TRUE(eventually([&] { return !updater().getFoundUid().empty(); }));
    EXPECT_EQ(updater().getUpdateFilePage().lines.size(), 1u);  // no file chosen yet
    updater().setSlaveFirmware(image, "mine.bwc");
    ASSERT_TRUE(eventually([&] { return pages.count() > 0; }));
    EXPECT_EQ(pages.first(),
              std::make_pair(std::string("The update of the firmware has been finished!\n Status: SUCCESS."),
                             false));
    expectFlashed(sim->installedImage(), image);
    EXPECT_EQ(countSent("ufwcmd 10,"), 0u);  // a chosen image skips the boot loader check
    const Lines all = sim->commands();
    EXPECT_NE(std::find(all.begin(), all.end(),
                        "ufwcmd 8,1A2B3C,0x80040c0," + utils::base64Encode(image.substr(192))),
              all.end());
}

TEST_F(RemoteUpdaterTest, ALostPropWaitsForTheUserAndTheSearchStopsAtTheEnd) {
    connect();
    sim->setUpdateTarget(RemoteSim::UpdateTarget{});
    knowTheRemote();
    updater().prepareUpdateSlaveFw(pages.callback(), UPDATE_KX1, false);
    ASSERT_TRUE(eventually([&] { return !updater().getFoundUid().empty(); }));
    // The prop goes away before the user starts: the start finds nothing and searches on.
    sim->setUpdateTarget(std::nullopt);
    updater().startSlaveUpdate([] {});
    ASSERT_TRUE(eventually([&] { return updater().uidLost.load(); }));
    EXPECT_TRUE(updater().getFoundUid().empty());
    // Back again, it is found but not connected until the user starts again.
    sim->setUpdateTarget(RemoteSim::UpdateTarget{});
    ASSERT_TRUE(eventually([&] { return !updater().getFoundUid().empty(); }));
    EXPECT_EQ(countSent("ufwcmd 1,"), 0u);

    // A search under way when the update is abandoned is not repeated afterwards.
    sim->setUpdateTarget(std::nullopt);
    updater().startSlaveUpdate([] {});
    ASSERT_TRUE(eventually([&] { return countSent("ufwcmd 0,0") >= 6; }));
    updater().cancel();
    ASSERT_TRUE(eventually([&] { return remote->isIdle() && countSent("ufwoff") == 1; }));
    const std::size_t searches = countSent("ufwcmd 0,0");
    // A command queued now is served in turn: a search still under way would have been sent before it.
    expectRemoteServesAgain();
    EXPECT_EQ(countSent("ufwcmd 0,0"), searches);
    EXPECT_EQ(pages.count(), 0u);
    EXPECT_FALSE(sim->updateModeOn());
}

// --------------------------------------------------------------------- protocol, queue served by hand

// The updater with a queue and no remote: the test plays the remote's I/O thread.
class RemoteUpdaterProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoteUpdater::Timing timing;
        timing.searchPause = timing.flashPause = timing.blockPause = 0ms;
        timing.watchdog = 1000ms;
        timing.now = [this] { return RemoteUpdater::Clock::time_point{} + clock; };
        updater = std::make_unique<RemoteUpdater>(
            RemoteUpdater::Links{nullptr, queue, nullptr, [] { return std::string("00A1B2"); }, nullptr,
                                 [this] { ++notResponding; }},
            timing);
    }
    // Answers the queue's head with the echo, the data lines and the prompt; returns its text.
    std::string serve(const Lines& lines, const std::string& prompt = "CMD>OK") {
        auto command = queue->pop();
        if (!command) return "(empty)";
        std::string text = command->text + "\r\n";
        for (const auto& l : lines) text += l + "\r\n";
        text += prompt + "\r\n";
        if (command->answerCallback) command->answerCallback(RemoteCmdList(command->text, text));
        return command->text;
    }

    std::shared_ptr<RemoteCmdQueue> queue =
        std::make_shared<RemoteCmdQueue>(nullptr, nullptr, std::make_shared<KxFirmware>());
    std::chrono::milliseconds clock{0};
    int notResponding = 0;
    Pages pages;
    std::unique_ptr<RemoteUpdater> updater;
};

TEST_F(RemoteUpdaterProtocolTest, SearchAnswersAndNumbersAreReadStrictly) {
    struct Case {
        std::string value;
        bool found, lost;
    };
    const std::vector<Case> cases = {
        {"1A2B3C", true, false},   {"FFFFFEFF", true, false}, {"0", false, true},
        {"FFFFFFF0", false, true}, {"zz12", false, true},
    };
    for (const Case& c : cases) {
        queue->clear();
        SetUp();
        updater->prepareUpdateSlaveFw(pages.callback(), UPDATE_KX1, false);
        EXPECT_EQ(serve({}), "ufwon 00A1B2");
        EXPECT_EQ(serve({"UFW>" + c.value}), "ufwcmd 0,0");
        EXPECT_EQ(updater->getFoundUid(), c.found ? c.value : "") << c.value;
        EXPECT_EQ(updater->uidLost.load(), c.lost) << c.value;
        // Found: nothing more until the user starts; not found: the search goes on.
        EXPECT_EQ(queue->texts(), c.found ? Lines{} : Lines{"ufwcmd 0,0"}) << c.value;
        updater->cancel();
    }
    queue->clear();

    // The boot loader version keeps its low 16 bits; 0 there counts as unreadable and is asked again.
    updater->prepareUpdateSlaveFw(pages.callback(), UPDATE_KX1, false);
    serve({});
    serve({"UFW>1A2B3C"});
    updater->startSlaveUpdate([] {});
    serve({"UFW>1A2B3C"});
    EXPECT_EQ(serve({}), "ufwcmd 1,1A2B3C");
    EXPECT_EQ(serve({"UFW>41012345"}), "ufwcmd 9,1A2B3C");
    EXPECT_EQ(serve({"UFW>10000"}), "ufwcmd 10,1A2B3C");
    EXPECT_EQ(queue->texts(), Lines{"ufwcmd 10,1A2B3C"});  // asked again
    // Without a package no image is found: a failed page, not a finished one.
    EXPECT_EQ(serve({"UFW>12A6A"}), "ufwcmd 10,1A2B3C");
    EXPECT_EQ(pages.first().second, true);
    EXPECT_NE(pages.text().find("ERROR Can't load firmware"), std::string::npos);
    EXPECT_EQ(queue->texts(), Lines{"ufwoff"});
    EXPECT_FALSE(queue->blocked.load());
}

TEST_F(RemoteUpdaterProtocolTest, AnUpdateThatLostItsCommandEndsByTheWatchdog) {
    updater->prepareUpdateSlaveFw(pages.callback(), UPDATE_KX1, false);
    EXPECT_TRUE(queue->blocked.load());
    queue->clear();  // the command is gone: no answer will ever come
    clock = 999ms;
    updater->updateFwLoop();
    EXPECT_EQ(pages.count(), 0u);
    clock = 1001ms;
    updater->updateFwLoop();
    EXPECT_EQ(pages.first().second, true);
    EXPECT_NE(pages.text().find("no answer from the KX remote"), std::string::npos);
    EXPECT_EQ(queue->texts(), Lines{"ufwoff"});
    EXPECT_FALSE(queue->blocked.load());
    EXPECT_EQ(updater->step.load(), -1);

    // A prop found and waiting for the user is no lost update.
    pages.received.clear();
    queue->clear();
    updater->prepareUpdateSlaveFw(pages.callback(), UPDATE_KX1, false);
    serve({});
    serve({"UFW>1A2B3C"});
    clock += 1h;
    updater->updateFwLoop();
    EXPECT_EQ(pages.count(), 0u);
    EXPECT_EQ(updater->step.load(), 0);
}

TEST_F(RemoteUpdaterProtocolTest, AStartDuringASearchLetsThatSearchConnect) {
    updater->prepareUpdateSlaveFw(pages.callback(), UPDATE_KX1, false);
    serve({});
    updater->startSlaveUpdate([] {});
    updater->startSlaveUpdate([] {});  // a second click
    EXPECT_EQ(queue->texts(), Lines{"ufwcmd 0,0"});
    serve({"UFW>1A2B3C"});
    EXPECT_EQ(queue->texts(), Lines{"ufwcmd 1,1A2B3C"});
}

TEST_F(RemoteUpdaterProtocolTest, RefusedStartsLeaveTheQueueAlone) {
    RemoteUpdater noUid(
        RemoteUpdater::Links{nullptr, queue, nullptr, [] { return std::string(); }, nullptr, nullptr});
    noUid.prepareUpdateSlaveFw(pages.callback(), UPDATE_KX1, false);
    EXPECT_EQ(pages.first(),
              std::make_pair(std::string("Error, remote uid is empty\n Status: FAILED."), true));
    EXPECT_TRUE(queue->texts().empty());
    EXPECT_FALSE(queue->blocked.load());
    EXPECT_EQ(noUid.step.load(), -1);

    // A second start while one runs: the running update keeps its callback and its queue.
    updater->prepareUpdateSlaveFw(pages.callback(), UPDATE_KX1, false);
    Pages second;
    updater->updateRemoteFw(makeHexImage(32), "x.bhex", second.callback());
    EXPECT_EQ(second.first(),
              std::make_pair(std::string("Error, an update is already running\n Status: FAILED."), true));
    EXPECT_EQ(queue->texts(), Lines{"ufwon 00A1B2"});
    EXPECT_TRUE(queue->blocked.load());
}

}  // namespace
}  // namespace bw::test
