// The remote controller: its answer grammar, its command queue, the serving of commands on its I/O
// thread, and end to end against the remote simulator with paired props.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/DeviceList.h"
#include "comm/RemoteCmdList.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/RemoteDevice.h"
#include "comm/SlaveDevice.h"
#include "comm/SlaveList.h"
#include "core/Globals.h"
#include "devsim/RemoteSim.h"
#include "support/AnswerWait.h"
#include "support/Eventually.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using devsim::PairedProp;
using devsim::RemoteSim;
using Lines = std::vector<std::string>;

using test::eventually;

// ------------------------------------------------------------------------------- answer grammar

TEST(RemoteCmdListTest, AnswerGrammar) {
    struct Case {
        const char* what;
        std::string command;
        std::string text;
        bool answered, ok, noAnswer;
        std::string errorText;
        std::size_t lines;
    };
    const std::string info = "INF>HW:KXR2;DT:RC002_20210803_A;NS:2\r\n";
    const std::vector<Case> cases = {
        {"ok", "minfo", "minfo\r\n" + info + "CMD>OK\r\n", true, true, false, "", 1},
        {"error", "minfo", "minfo\r\n" + info + "CMD>Error 1\r\n", true, false, false, "Error 1", 1},
        {"nothing", "minfo", "", false, false, true, "", 0},
        {"echo only", "minfo", "minfo\r\n", false, false, true, "", 0},
        {"no prompt", "minfo", "minfo\r\n" + info, false, false, false, info.substr(0, info.size() - 2), 0},
        {"empty prompt", "minfo", "minfo\r\n" + info + "CMD>\r\n", false, false, false, "CMD>", 0},
        {"cfg", "gskcfg 2", "gskcfg 2\r\nCFG>AAsAAAAA\r\n", true, true, false, "CFG>AAsAAAAA", 1},
        {"hkx", "hswr 2,s", "hswr 2,s\r\nHKX>R:0;S:10\r\n", true, false, false, "HKX>R:0;S:10", 0},
        {"other echo", "minfo", "glist\r\nCMD>OK\r\n", false, false, false, "", 0},
    };
    for (const Case& c : cases) {
        const RemoteCmdList a(c.command, c.text);
        EXPECT_EQ(a.answered, c.answered) << c.what;
        EXPECT_EQ(a.ok, c.ok) << c.what;
        EXPECT_EQ(a.noAnswer, c.noAnswer) << c.what;
        EXPECT_EQ(a.errorText, c.errorText) << c.what;
        EXPECT_EQ(a.lines.size(), c.lines) << c.what;
    }
    const RemoteCmdList a("minfo", "minfo\r\n" + info + "INF>HW:second\r\nCMD>OK\r\n");
    EXPECT_EQ(a.getLine("INF").getValue("NS"), "2");
    EXPECT_EQ(a.getLine("INF").getValue("XX"), "");
    EXPECT_EQ(a.getLinesWithPrefix("INF").size(), 2u);
    EXPECT_TRUE(a.getLine("GRP").prefix.empty());
    EXPECT_TRUE(a.commandContains("info"));
    EXPECT_FALSE(a.commandContains("glist"));
    const RemoteCmdList cfg("gskcfg 2", "gskcfg 2\r\nCFG>AAsAAAAA\r\n");
    EXPECT_EQ(cfg.lines[0].cfgBody, "AAsAAAAA");
    EXPECT_TRUE(cfg.lines[0].items.empty());

    const RemoteCmdLine line("INF>ST:pair;noColon;SB:1F;A:b:c");
    EXPECT_EQ(line.getValue("ST"), "pair");
    EXPECT_EQ(line.items[1], (std::pair<std::string, std::string>{"", ""}));
    EXPECT_EQ(line.getHex("SB"), 31u);
    EXPECT_EQ(line.items[3], (std::pair<std::string, std::string>{"", ""}));
    EXPECT_TRUE(RemoteCmdLine("no prefix").prefix.empty());
    EXPECT_TRUE(RemoteCmdLine("INF>").prefix.empty());
}

// ----------------------------------------------------------------------------------------- queue

TEST(RemoteCmdQueueTest, DeduplicationAndBlocking) {
    RemoteCmdQueue queue(nullptr, nullptr, std::make_shared<KxFirmware>());
    queue.addUniqueCommand("glist", 1);
    queue.addUniqueCommand("glist", 1);
    queue.addUniqueCommand("minfo", 1);
    queue.addUniqueCommand("splay 0,1,o0,b5", 2);
    queue.addUniqueCommand("splay 0,2,o100,b5", 2);
    queue.addUniqueCommand("sstop 0", 2);
    EXPECT_EQ(queue.texts(), (Lines{"glist", "minfo", "splay 0,1,o0,b5", "sstop 0"}));

    queue.blocked = true;
    queue.addCommand("gping 0");
    queue.addCommandWithCallback("glist 2", [](RemoteCmdList) {});
    queue.enqueue(RemoteCmd("hswr 2,s"));
    queue.addCommands({RemoteCmd("a"), RemoteCmd("b")});
    queue.pushFront(RemoteCmd("first"));
    EXPECT_EQ(queue.texts(),
              (Lines{"first", "glist", "minfo", "splay 0,1,o0,b5", "sstop 0", "hswr 2,s", "a", "b"}));
    EXPECT_EQ(queue.pop()->text, "first");
    queue.clear();
    EXPECT_FALSE(queue.pop().has_value());
}

// ---------------------------------------------------------------------------- the remote, end to end

class RemoteDeviceTest : public ::testing::Test {
protected:
    void connect(RemoteSim::Options options = {}) {
        remote.reset();
        sim = std::make_unique<RemoteSim>(options);
        port = test::openWaitingForAnswers(sim->portPath());
        ASSERT_TRUE(port);
        remote = std::make_shared<RemoteDevice>(port, nullptr);
    }
    // Waits until everything queued has been served.
    bool settle() {
        return eventually([&] { return remote->isIdle(); });
    }
    void refreshed() {
        remote->refresh();
        ASSERT_TRUE(settle());
    }
    std::shared_ptr<SlaveDevice> slave(const std::string& address) {
        return remote->slaves->findByAddress(address);
    }
    void TearDown() override {
        remote.reset();
        globPlayhead = 0;
        globShowStart = 0;
        globPlayBank = 0;
        globBrightness = 5;
    }

    std::unique_ptr<RemoteSim> sim;
    std::shared_ptr<AbstractSerial> port;
    std::shared_ptr<RemoteDevice> remote;
};

TEST_F(RemoteDeviceTest, NewestRemoteRefreshFillsTheGroupAndItsProps) {
    connect();
    sim->editProp("5A0001", [](PairedProp& p) {
        p.prop().storeShow(1, "ab12cd34", "My show", std::string(4096, 'x'));
    });
    EXPECT_EQ(remote->getStatusText(), "initializing...");
    refreshed();
    EXPECT_EQ(sim->commands(), (Lines{"minfo", "glist", "ginfo 2", "ginfo 4", "dcmd 2,sd", "dcmd 4,sd"}));
    EXPECT_TRUE(remote->initialized);
    EXPECT_EQ(remote->firmware->date.load(), 20210803);
    EXPECT_EQ(remote->groupMask.load(), 6u);
    EXPECT_EQ(remote->getMasterAddress(), "00A1B2");
    EXPECT_EQ(remote->getStatusText(), "ready");

    const auto prop = slave("5A0001");
    ASSERT_TRUE(prop);
    EXPECT_EQ(prop->getUid(), "2");
    EXPECT_FLOAT_EQ(prop->getBatteryLevel(), 0.80f);
    EXPECT_FLOAT_EQ(prop->temperature.load(), 25.0f);
    const KxMainVariables v = prop->getMainVariables();
    EXPECT_EQ(v.name, "Prop 1");
    EXPECT_EQ(v.pid, "F020");
    EXPECT_EQ(v.banks[1].name, "My show");
    EXPECT_EQ(v.banks[1].uid, "ab12cd34");
    EXPECT_EQ(v.banks[1].size, 4096);
    EXPECT_EQ(prop->settings->getValue("ustr"), "prop1");
    EXPECT_GE(v.memorySize, 0);

    // Later cycles ask only for the remote and its group.
    const auto before = sim->commands().size();
    refreshed();
    EXPECT_EQ(sim->commandsFrom(before), (Lines{"minfo", "glist"}));
}

TEST_F(RemoteDeviceTest, OlderGenerationsAskEachPropForItsDetails) {
    connect(RemoteSim::Options{.firmwareDate = 20180814, .props = 1});
    refreshed();
    EXPECT_EQ(sim->commands(),
              (Lines{"minfo", "glist", "gname 2", "gid 2", "ginfo 2", "dcmd 2,fc0", "dcmd 2,clf"}));
    auto before = sim->commands().size();
    refreshed();
    EXPECT_EQ(sim->commandsFrom(before),
              (Lines{"minfo", "glist", "dcmd 2,sd", "dcmd 2,fsem", "dcmd 2,fse", "dcmd 2,cr vmin",
                     "dcmd 2,cr vmax", "dcmd 2,cr ustr", "dcmd 2,cr buf-sz"}));
    const auto prop = slave("5A0001");
    EXPECT_EQ(prop->getName(), "Prop 1");
    EXPECT_EQ(prop->settings->getValue("vmax"), "4.2");
    EXPECT_EQ(prop->getMainVariables().reservedSize, 4096);

    connect(RemoteSim::Options{.firmwareDate = 20180813, .props = 1});
    refreshed();
    EXPECT_EQ(sim->commands(), (Lines{"minfo", "glist", "gname 2", "gid 2", "ginfo 2",
                                      "gskcfg 2,00A1B2,1,7,3", "gskcfg 2,00A1B2,1,11,8"}));
    before = sim->commands().size();
    refreshed();
    EXPECT_EQ(sim->commandsFrom(before), (Lines{"minfo", "glist", "slist 2"}));
    EXPECT_FLOAT_EQ(slave("5A0001")->settings->getVmax(), 4.2f);
    EXPECT_EQ(slave("5A0001")->settings->getValue("ustr"), "prop1");
}

TEST_F(RemoteDeviceTest, BroadcastRemotesAddressPropsByRadioAddress) {
    connect(RemoteSim::Options{.broadcast = true, .props = 1});
    refreshed();
    EXPECT_EQ(sim->commands(), (Lines{"minfo", "glist", "glist 5A0001", "ginfo 5A0001", "dcmd 5A0001,sd"}));
    EXPECT_TRUE(slave("5A0001")->isOnline());
}

TEST_F(RemoteDeviceTest, GroupAndShowCommandsFollowTheGeneration) {
    globPlayhead = 12000;
    globShowStart = 2000;
    globPlayBank = 2;
    globBrightness = 5;
    connect(RemoteSim::Options{.broadcast = true});
    refreshed();
    auto before = sim->commands().size();
    // The I/O thread pauses after this one, so both starts meet the first still queued.
    remote->queue->addCommandWithDelay("gmute 1", 500);
    ASSERT_TRUE(eventually([&] { return remote->queue->isEmpty(); }));
    remote->playShow();
    remote->playShow();  // dropped while the first is still queued
    remote->stopShow();
    ASSERT_TRUE(settle());
    const Lines shows = sim->commandsFrom(before);
    ASSERT_EQ(shows.size(), 3u);
    EXPECT_EQ(shows[1], "splay 0,2,o10000,b5");
    EXPECT_EQ(shows.back(), "sstop 0");
    EXPECT_EQ(sim->showCommands().size(), 2u);

    connect(RemoteSim::Options{.firmwareDate = 20180814});
    refreshed();
    before = sim->commands().size();
    globPlayhead = 1500;  // 500 ms before the show start
    remote->pingAll();
    remote->blackout();
    remote->playShow();
    remote->turnOffDevices();
    // "goff" holds the queue for five seconds after its answer; the props are marked at once.
    ASSERT_TRUE(eventually([&] { return !sim->commands().empty() && sim->commands().back() == "goff 6"; }));
    EXPECT_EQ(sim->commandsFrom(before), (Lines{"gping 6", "gmute 1", "splay 6,2,o-500,b5", "goff 6"}));
    EXPECT_EQ(sim->pings(), Lines{"6"});
    EXPECT_FALSE(slave("5A0001")->isOnline());
    ASSERT_TRUE(eventually([&] { return !sim->props()[0].online(); }));
    for (const PairedProp& p : sim->props()) EXPECT_FALSE(p.online());

    connect(RemoteSim::Options{.firmwareDate = 20180813});
    refreshed();
    before = sim->commands().size();
    globPlayhead = 2000;
    remote->ping("6");
    remote->blackout();
    remote->playShow();
    remote->stopShow();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim->commandsFrom(before),
              (Lines{"lstop 6", "gping 6", "gmute 6,1", "sstart 6,2,0,0", "sstop 6"}));
    EXPECT_EQ(sim->showCommands().size(), 2u);
}

TEST_F(RemoteDeviceTest, PairingCollectsEachAnsweringPropOnce) {
    connect();
    refreshed();
    PairedProp::Options newcomer = RemoteSim::defaultProp(5);
    sim->addPairingCandidate(newcomer);
    sim->addPairingCandidate(newcomer);  // the prop answers the call twice
    remote->broadcastPairing = false;
    auto before = sim->commands().size();
    remote->groupAdd(false);
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim->commandsFrom(before), (Lines{"gadd g0", "minfo"}));  // no "glist" while pairing
    EXPECT_EQ(remote->getStatusText(), "pairing");
    EXPECT_EQ(remote->getPairingAddresses(), Lines{"5A0006"});

    remote->groupStop();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(remote->getPairingAddresses().empty());
    EXPECT_EQ(remote->getAllSlaves().size(), 3u);
    ASSERT_TRUE(slave("5A0006"));

    before = sim->commands().size();
    remote->groupRemove(slave("5A0006")->getUid());
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim->commandsFrom(before).front(), "grem 8");
    EXPECT_FALSE(slave("5A0006"));
}

TEST_F(RemoteDeviceTest, APairingFloodIsCutAndNeitherHoldsTheRemoteNorItsShutdown) {
    connect();
    refreshed();
    sim->floodPairing(true);  // a new address on every report, without a pause
    remote->groupAdd(false);
    // The reports come unasked once the remote pairs, and the program reads them with the answer to
    // its next command: the flood may begin only after the answer to the pairing command was read.
    ASSERT_TRUE(sim->waitFor([&] { return sim->pairingReportsSent() > SlaveList::MAX_PROPS; }));
    // Commands are still served while the flood goes on.
    const auto before = sim->commands().size();
    remote->pingAll();
    ASSERT_TRUE(eventually([&] { return remote->getPairingAddresses().size() == SlaveList::MAX_PROPS; }));
    EXPECT_TRUE(eventually([&] {
        for (const auto& c : sim->commandsFrom(before))
            if (c.starts_with("gping")) return true;
        return false;
    }));
    EXPECT_EQ(remote->getPairingAddresses().size(), SlaveList::MAX_PROPS);
    EXPECT_LT(test::timeToRelease(remote), test::WAIT_LIMIT);
}

TEST_F(RemoteDeviceTest, TenThousandPairedPropsAreCutWithoutHoldingTheMainThread) {
    connect(RemoteSim::Options{.props = 10'000});
    // The main thread reads the list every frame; it reads it here in the middle of the merge of the
    // remote's whole list. Were the merge to hold the list's lock, the read would wait for the merge,
    // which waits for the read: the merge goes on without it after a while, and the read counts as
    // waited for.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false, merging = false, read = false, readDuringMerge = false;
    remote->slaves->setMergeHook([&] {
        std::unique_lock lock(mutex);
        if (std::exchange(held, true)) return;  // the first merge only
        merging = true;
        changed.notify_all();
        readDuringMerge = changed.wait_for(lock, test::WAIT_LIMIT, [&] { return read; });
        merging = false;
    });
    ASSERT_TRUE(eventually(
        [&] {
            // On a busy machine the simulator may not list 10,000 props within the second the remote
            // is given for an answer: the refresh cycle asks again, as the device list would.
            if (remote->isIdle()) remote->refresh();
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, 100ms, [&] { return merging; });
        },
        60s));
    remote->slaves->getAllSlaves();
    {
        std::lock_guard lock(mutex);
        read = true;
    }
    changed.notify_all();
    ASSERT_TRUE(
        eventually([&] { return remote->slaves->getAllSlaves().size() == SlaveList::MAX_PROPS; }, 60s));
    remote->slaves->setMergeHook({});
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(readDuringMerge) << "the read waited for the merge";
    }
    EXPECT_EQ(remote->getAllSlaves().back()->getAddress(), "5A0400");  // the first 1024 in list order
    EXPECT_LT(test::timeToRelease(remote), test::WAIT_LIMIT);
}

TEST_F(RemoteDeviceTest, PropsThatShareACommandAddressAreNotUploadTargets) {
    connect(RemoteSim::Options{.props = 0});
    for (int n : {0, 1, 32}) sim->addProp(RemoteSim::defaultProp(n));  // positions 1, 2 and 33
    refreshed();
    ASSERT_EQ(remote->getAllSlaves().size(), 3u);
    // Position 33 is addressed as 2, like position 1: neither can be told apart from the other.
    const auto targets = remote->getUploadSlaves();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets.front()->getAddress(), "5A0002");

    connect(RemoteSim::Options{.broadcast = true, .props = 0});
    for (int n : {0, 1, 32}) sim->addProp(RemoteSim::defaultProp(n));
    refreshed();
    EXPECT_EQ(remote->getUploadSlaves().size(), 3u);  // radio addresses differ
}

TEST_F(RemoteDeviceTest, APairedPropCountOutOfRangeIsIgnored) {
    connect();
    refreshed();
    ASSERT_EQ(remote->slaveCount.load(), 2u);
    for (const char* count : {"4.4e29", "-1", "nan", "inf", "1e10", "-4.4e29"}) {
        sim->setReportedPropCount(count);
        refreshed();
        EXPECT_EQ(remote->slaveCount.load(), 2u) << count;
    }
    sim->setReportedPropCount("3");
    refreshed();
    EXPECT_EQ(remote->slaveCount.load(), 3u);
    EXPECT_LT(test::timeToRelease(remote), test::WAIT_LIMIT);
}

TEST_F(RemoteDeviceTest, ARefusedGroupListKeepsThePairedProps) {
    connect();
    refreshed();
    ASSERT_EQ(remote->getAllSlaves().size(), 2u);
    sim->failNext("glist", 1, "Error 3");
    refreshed();
    EXPECT_EQ(remote->getAllSlaves().size(), 2u);
    EXPECT_EQ(slave("5A0001")->getMainVariables().name, "Prop 1");
}

TEST_F(RemoteDeviceTest, EraseOfAPropAndItsBankCheck) {
    connect();
    sim->editProp("5A0002",
                  [](PairedProp& p) { p.prop().storeShow(0, "0badcafe", "Old", std::string(100, 'x')); });
    refreshed();
    auto prop = slave("5A0002");
    ASSERT_EQ(prop->getMainVariables().banks[0].name, "Old");
    auto before = sim->commands().size();
    remote->eraseSlave(prop);
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim->commandsFrom(before), (Lines{"dcmd 4,fDe", "dcmd 4,fse"}));  // the banks were read already
    EXPECT_EQ(sim->findProp("5A0002")->prop().bankShow(0), nullptr);

    // The erase check of a bank list that still names the show leaves a message.
    sim->editProp("5A0002",
                  [](PairedProp& p) { p.prop().storeShow(2, "12345678", "Stuck", std::string(10, 'x')); });
    remote->queue->addCommandWithCallback("dcmd 4,sd",
                                          [prop](RemoteCmdList a) { prop->onEraseChecked()(a, 2); });
    ASSERT_TRUE(settle());
    EXPECT_EQ(prop->getErrorMessage(), "Bank 3 not erased");

    sim->setPropOnline("5A0002", false);
    refreshed();
    before = sim->commands().size();
    remote->eraseSlave(prop);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(sim->commandsFrom(before).empty());  // an unreachable prop is left alone
}

TEST_F(RemoteDeviceTest, ServingRulesForWriteOnlyRetriesConfirmationsAndSilence) {
    connect(RemoteSim::Options{.firmwareDate = 20180813});
    // "Error 1" is retried, but not for ever: then the block is lifted and the giver-up told.
    int gaveUp = 0;
    RemoteCmd write("ldswrite 2,1,0,AAAAAAAAAAAAAAAA");
    write.retryOnError1 = true;
    write.giveUpCallback = [&] { ++gaveUp; };
    remote->queue->blocked = true;
    port->busy = true;
    sim->failNext("ldswrite", 100, "Error 1");
    remote->queue->enqueue(write);
    ASSERT_TRUE(settle());
    EXPECT_EQ(gaveUp, 1);
    EXPECT_FALSE(remote->queue->blocked);
    EXPECT_FALSE(port->busy);
    int sent = 0;
    for (const auto& c : sim->commands()) sent += c.rfind("ldswrite", 0) == 0;
    EXPECT_EQ(sent, RemoteCmd::MAX_ERROR1_RETRIES + 1);

    // A confirmation is asked until it is OK.
    auto before = sim->commands().size();
    sim->failNext("loprc", 2, "Error 5");
    remote->queue->addCommandWithConfirm("ldson 2", "loprc 2");
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim->commandsFrom(before), (Lines{"ldson 2", "loprc 2", "loprc 2", "loprc 2"}));

    // A write-only command is followed at once; its answer is dropped before the next echo.
    before = sim->commands().size();
    RemoteCmd quiet("lstop 6");
    quiet.writeOnly = true;
    // A pause after an answer, longer than the tests ever wait: a write-only command has no answer to
    // pause after, so the queue settles.
    quiet.delayMs = static_cast<uint32_t>((10 * test::WAIT_LIMIT).count());
    remote->queue->enqueue(quiet);
    bool answered = false;
    remote->queue->addCommandWithCallback(
        "gping 6", [&](RemoteCmdList a) { answered = a.ok && a.command == "gping 6"; });
    ASSERT_TRUE(settle());
    EXPECT_TRUE(answered);

    // Silence: about one second per command, "minfo" marks the remote turned off.
    sim->setSilent(true);
    bool noAnswer = false;
    remote->queue->addCommandWithCallbackAlways("gping 6", [&](RemoteCmdList a) { noAnswer = a.noAnswer; });
    remote->refresh();
    const auto silentStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(settle());
    EXPECT_GE(std::chrono::steady_clock::now() - silentStart, 1900ms);
    EXPECT_TRUE(noAnswer);
    EXPECT_TRUE(remote->notResponding);
    EXPECT_EQ(remote->getStatusText(), "turned off");
}

TEST_F(RemoteDeviceTest, ARemoteBackFromSilenceGetsTwoSecondsThenCarriesOn) {
    connect(RemoteSim::Options{.props = 0});
    remote->notResponding = true;
    const auto start = std::chrono::steady_clock::now();
    refreshed();
    EXPECT_GE(std::chrono::steady_clock::now() - start, RemoteDevice::RECOVERY_PAUSE);
    EXPECT_FALSE(remote->notResponding);
    EXPECT_TRUE(remote->initialized);
    EXPECT_EQ(remote->getStatusText(), "ready");
}

TEST_F(RemoteDeviceTest, OnlyTheRealEchoStartsAnAnswer) {
    connect(RemoteSim::Options{.props = 0});
    // Empty and two-byte lines, and a stale prompt, before the echo: none of them is taken for it.
    sim->setJunkBeforeEcho({"", "gp", "CMD>Error 1", "6"});
    RemoteCmdList seen;
    remote->queue->addCommandWithCallback("gping 6", [&](RemoteCmdList a) { seen = a; });
    ASSERT_TRUE(settle());
    EXPECT_TRUE(seen.ok);
    EXPECT_EQ(seen.command, "gping 6");

    // A shortened echo of at least three characters counts, and the answer belongs to it.
    sim->setJunkBeforeEcho({"gping"});
    remote->queue->addCommandWithCallback("gping 6", [&](RemoteCmdList a) { seen = a; });
    ASSERT_TRUE(settle());
    EXPECT_EQ(seen.command, "gping");
    EXPECT_TRUE(seen.ok);
}

TEST_F(RemoteDeviceTest, DestroyingARemoteDoesNotWaitForItsPause) {
    connect(RemoteSim::Options{.props = 0});
    // A pause far longer than any wait of the tests: a destructor that waited it out could not pass.
    const auto pause = 10 * test::WAIT_LIMIT;
    remote->queue->addCommandWithDelay("gmute 1", static_cast<uint32_t>(pause.count()));
    ASSERT_TRUE(eventually([&] { return sim->commands().size() == 1; }));
    EXPECT_LT(test::timeToRelease(remote), test::WAIT_LIMIT);
}

TEST(RemoteDeviceListTest, RemotePortsAreRecognisedByTheirUsbIds) {
    struct Case {
        std::string hardwareId;
        bool remote;
    };
    const std::vector<Case> cases = {
        {"USB\\VID_04D8&PID_00DF\\5&1", true}, {"USB\\VID_04B4&PID_0102", true},
        {"USB\\VID_1A86&PID_7523", true},      {"USB\\VID_7C2E&PID_1026", false},
        {"USB\\VID_04d8&PID_00df", false},     {"USB\\VID_04D8&PID_0102", false},
    };
    for (const Case& c : cases) EXPECT_EQ(DeviceList::isKxRemote(c.hardwareId), c.remote) << c.hardwareId;
}

TEST(SlaveListTest, ABroadcastLineThePropDoesNotReadMakesNoProp) {
    auto firmware = std::make_shared<KxFirmware>();
    firmware->setMode("B");
    auto queue = std::make_shared<RemoteCmdQueue>(nullptr, nullptr, firmware);
    SlaveList list(nullptr, queue);
    const RemoteCmdList answer("glist", "glist\r\nGRP>R:s;DA:1A2B\r\nGRP>R:slave;DA:1A2C\r\nCMD>OK\r\n");
    list.update(answer.getSlaveLines());
    const auto all = list.getAllSlaves();
    ASSERT_EQ(all.size(), 1u);  // no prop without an address for "R:slave"
    EXPECT_EQ(all.front()->getAddress(), "1A2B");
}

TEST(SlaveDeviceTest, BankLinesBatteryAndAddressRules) {
    auto firmware = std::make_shared<KxFirmware>();
    auto queue = std::make_shared<RemoteCmdQueue>(nullptr, nullptr, firmware);
    firmware->date = 20210803;
    const RemoteCmdLine line("GRP>R:s;LA:31;DA:1A2B;RSSm2s:1;RSSs2m:2;BAT:57;Temp:100;FL:IG---+;NMIS:0");
    auto prop = SlaveDevice::create(line, nullptr, queue);
    EXPECT_EQ(prop->getUid(), "-2147483648");
    EXPECT_FLOAT_EQ(prop->getBatteryLevel(), 0.57f);
    firmware->setMode("B");
    EXPECT_EQ(prop->getUid(), "1A2B");
    firmware->setMode("G");

    const RemoteCmdList sd(
        "dcmd 2,sd",
        "dcmd 2,sd\r\nDCR>2:ab12 4096 7[My show]\r\nDCR>3:cd34 10 1[]\r\nDCR>M:65536 1024\r\n"
        "CMD>OK\r\n");
    prop->parseBanks(sd);
    const KxMainVariables v = prop->getMainVariables();
    EXPECT_EQ(v.banks[1], (KxBank{"My show", "ab12", 4096, 7}));
    EXPECT_EQ(v.banks[2], KxBank{});  // nothing between the brackets: no bank line
    EXPECT_EQ(v.memorySize, 65536);
    EXPECT_EQ(v.reservedSize, 1024);

    // Older remotes report a voltage; the level is placed between the prop's limits, within 0..1.
    firmware->date = 20210802;
    prop->parseInfo(RemoteCmdLine("GRP>R:s;LA:1;DA:1A2B;VCC:262144;FL:IG---+"), false);
    prop->settings->insertParam("vmin", "3.0");
    prop->settings->insertParam("vmax", "4.2");
    EXPECT_NEAR(prop->getBatteryLevel(), 0.8333f, 1e-3f);
    prop->voltage = 2.0f;
    EXPECT_FLOAT_EQ(prop->getBatteryLevel(), 0.0f);
    prop->voltage = 5.0f;
    EXPECT_FLOAT_EQ(prop->getBatteryLevel(), 1.0f);
    prop->settings->setValue("vmin", "4.2");  // equal limits: no range
    EXPECT_FLOAT_EQ(prop->getBatteryLevel(), 0.0f);

    EXPECT_TRUE(prop->takeChanged());
    EXPECT_FALSE(prop->takeChanged());
    prop->setOffline();
    EXPECT_TRUE(prop->takeChanged());
    EXPECT_FALSE(prop->isOnline());
}

}  // namespace
}  // namespace bw
