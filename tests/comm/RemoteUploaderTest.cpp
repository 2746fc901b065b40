// Uploads through the remote controller: jobs stepped by hand against scripted answers with a clock the
// test moves, and end to end against the remote simulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/RemoteDevice.h"
#include "comm/RemoteUploader.h"
#include "comm/ShowCompiler.h"
#include "comm/SlaveDevice.h"
#include "comm/SlaveList.h"
#include "comm/ZeqCommandList.h"
#include "core/StatusMessageQueue.h"
#include "devsim/RemoteSim.h"
#include "show/iQPOI.h"
#include "support/AnswerWait.h"
#include "support/Eventually.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using devsim::PairedProp;
using devsim::RemoteSim;
using Lines = std::vector<std::string>;

using test::eventually;

ZeqCommandList zeqShow(int records) {
    std::string text = "Batch";
    for (int i = 0; i < records - 1; ++i)
        text += "\n" + std::to_string(i * 10) + "ms: setrgb A 0ms > 1, 2, 3";
    text += "\n" + std::to_string((records - 1) * 10) + "ms: end";
    auto parsed = ZeqCommandList::parse(text);
    EXPECT_TRUE(parsed) << parsed.error;
    return parsed ? *parsed.list : ZeqCommandList();
}

// A compiler that gives a show of `bytes` bytes whose identifier starts 29 0C 5A 7B.
struct FixedRemoteCompiler {
    explicit FixedRemoteCompiler(std::size_t bytes) {
        ShowCompiler::install(
            [bytes](const std::string&) {
                std::string data(bytes, '\x11');
                data.replace(0, 4, std::string("\x29\x0c\x5a\x7b", 4));
                return ShowCompiler::Result{data, ""};
            },
            [](uint32_t) { return std::string("00c0ffee"); });
    }
    ~FixedRemoteCompiler() { ShowCompiler::install(nullptr, nullptr); }
};

// The uploader without a remote: the test takes each command off the queue and answers it.
class UploadJobTest : public ::testing::Test {
protected:
    UploadJobTest() {
        firmware->date = 20210803;
        prop = SlaveDevice::create(RemoteCmdLine("GRP>R:s;LA:1;DA:5A0001;BAT:80;FL:IG---+"), nullptr, queue);
        prop->setProductId("F020");
        prop->banksLoaded = true;  // the refresh cycle read the bank list before the upload
        uploader = std::make_unique<RemoteUploader>(queue, slaves, [this] { return clock; });
    }
    // The remote answers the command at the head of the queue with the body lines and prompt given.
    void answer(const std::string& body) {
        auto head = queue->pop();
        ASSERT_TRUE(head) << "nothing queued";
        sent.push_back(head->text);
        uploader->onAnswer(RemoteCmdList(head->text, body.empty() ? "" : head->text + "\r\n" + body));
    }
    std::string head() const { return queue->texts().empty() ? std::string() : queue->texts().front(); }
    void startQpoi(std::size_t bytes, int date = 20210803) {
        firmware->date = date;
        FixedRemoteCompiler compiler(bytes);
        uploader->uploadQpoiSequence(prop, 1, "Show", "*E\n");
        ASSERT_TRUE(uploader->uploading);
    }

    std::shared_ptr<KxFirmware> firmware = std::make_shared<KxFirmware>();
    std::shared_ptr<RemoteCmdQueue> queue = std::make_shared<RemoteCmdQueue>(nullptr, nullptr, firmware);
    std::shared_ptr<SlaveList> slaves = std::make_shared<SlaveList>(nullptr, queue);
    std::shared_ptr<SlaveDevice> prop;
    std::unique_ptr<RemoteUploader> uploader;
    Lines sent;
    double clock = 100.0;
};

TEST_F(UploadJobTest, AShowGoesOutInBlocksAtTheOffsetsThePropAsksFor) {
    startQpoi(300, 20210720);  // 128-byte blocks before 2021-07-21
    EXPECT_EQ(head(), "hswr 2,7b5a0c29,e,b2,300,Show");
    EXPECT_TRUE(queue->blocked);
    clock = 100.5;
    answer("CMD>OK");
    EXPECT_EQ(head().size(), std::string("hswr 2,o0,").size() + 256);
    answer("HKX>R:128;S:300\r\nCMD>OK");
    EXPECT_EQ(prop->uploadProgress.load(), 42);
    EXPECT_EQ(head().substr(0, 12), "hswr 2,o128,");
    EXPECT_EQ(head().size(), std::string("hswr 2,o128,").size() + 256);
    answer("HKX>R:256;S:300\r\nCMD>OK");
    EXPECT_EQ(prop->uploadProgress.load(), 85);
    EXPECT_EQ(head().size(), std::string("hswr 2,o256,").size() + 88);
    answer("HKX>R:300;S:300\r\nCMD>OK");
    EXPECT_EQ(head(), "hswr 2,h");
    answer("CMD>OK");
    EXPECT_EQ(head(), "dcmd 2,sd");  // the bank held no show: nothing to delete
    answer("DCR>2:7b5a0c29 300 0[Show]\r\nCMD>OK");
    EXPECT_EQ(head(), "dcmd 2,fse");
    clock = 112.3456;
    answer("DCR>4096\r\nCMD>OK");
    EXPECT_FALSE(uploader->uploading);
    EXPECT_FALSE(queue->blocked);
    EXPECT_EQ(prop->uploadProgress.load(), -1);
    EXPECT_EQ(prop->getErrorMessage(), "");
    EXPECT_EQ(prop->getMainVariables().banks[1].name, "Show");
    EXPECT_EQ(prop->getMainVariables().reservedSize, 4096);
    EXPECT_NE(uploader->getJob()->log.str().find("Num. of blocks: 3"), std::string::npos);
    EXPECT_EQ(globStatusMessageQueue.drain().messages.back().text, "Upload finished 12.35 sec");
}

TEST_F(UploadJobTest, TheOldShowIsDeletedAndAMissingShowIsReported) {
    prop->parseBanks(RemoteCmdList("dcmd 2,sd", "dcmd 2,sd\r\nDCR>2:0badcafe 100 1[Old]\r\nCMD>OK\r\n"));
    startQpoi(10);
    answer("CMD>OK");
    answer("HKX>R:10;S:10\r\nCMD>OK");
    answer("CMD>OK");  // close
    EXPECT_EQ(head(), "dcmd 2,fd 0badcafe");
    answer("CMD>OK");
    answer("DCR>2:7b5a0c29 10 0[Show]\r\nCMD>OK");
    answer("DCR>1\r\nCMD>OK");
    EXPECT_EQ(prop->getErrorMessage(), "");

    startQpoi(10);
    answer("CMD>OK");
    answer("HKX>R:10;S:10\r\nCMD>OK");
    answer("CMD>OK");
    answer("CMD>OK");                         // delete
    answer("DCR>1:aa 1 1[Other]\r\nCMD>OK");  // bank 2 listed empty
    EXPECT_EQ(prop->getErrorMessage(), "Sequence \"Show\" not uploaded to bank: 2");
}

TEST_F(UploadJobTest, RetriesAndChecksAreBounded) {
    // The create command: ten sends, then the bank list reports why.
    startQpoi(300);
    for (int i = 0; i < 10; ++i) answer("CMD>Error 2");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "hswr 2,7b5a0c29,e,b2,300,Show"), 10);
    EXPECT_EQ(head(), "dcmd 2,sd");
    answer("CMD>OK");
    EXPECT_EQ(prop->getErrorMessage(), "ERROR: Can't write data");
    answer("DCR>1\r\nCMD>OK");
    EXPECT_FALSE(uploader->uploading);

    // OK answers without the offset wanted next ask for the file's state, ten times at most, then close.
    sent.clear();
    startQpoi(300);
    answer("CMD>OK");
    for (int i = 0; i < 11; ++i) answer("CMD>OK");
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "hswr 2,s"), 10);
    EXPECT_EQ(head(), "hswr 2,h");
    answer("CMD>OK");
    answer("CMD>OK");  // bank list
    EXPECT_EQ(prop->getErrorMessage(), "ERROR: Uploading show interrupted");

    // A prop that allocated less than the show needs.
    startQpoi(300);
    answer("CMD>OK");
    answer("CMD>Error 4");
    EXPECT_EQ(head(), "hswr 2,s");
    answer("HKX>R:0;S:100\r\nCMD>OK");
    EXPECT_EQ(head(), "hswr 2,h");
    answer("CMD>OK");
    answer("CMD>OK");
    EXPECT_EQ(prop->getErrorMessage(), "ERROR: Bad memory allocation");
}

TEST_F(UploadJobTest, AnUploadThatMakesNoProgressEndsWithAnErrorAndKeepsTheOldShow) {
    const auto oldShow = [this] {
        prop->parseBanks(RemoteCmdList("dcmd 2,sd", "dcmd 2,sd\r\nDCR>2:0badcafe 100 1[Old]\r\nCMD>OK\r\n"));
    };
    // Each block acknowledged with "next offset 0": a bounded number of sends, then the file is
    // closed, the old show left alone and the failure put on the prop's row.
    oldShow();
    startQpoi(1000);
    answer("CMD>OK");
    int sends = 0;
    while (head().starts_with("hswr 2,o0,") && sends < 100) {
        answer("HKX>R:0;S:1000\r\nCMD>OK");
        ++sends;
    }
    EXPECT_EQ(sends, RemoteUploadContainer::MAX_SAME_OFFSET + 1);
    EXPECT_EQ(head(), "hswr 2,h");
    answer("CMD>OK");
    EXPECT_EQ(head(), "dcmd 2,sd");  // no "fd" of the old show
    answer("DCR>2:0badcafe 100 1[Old]\r\nCMD>OK");
    answer("DCR>1\r\nCMD>OK");
    EXPECT_FALSE(uploader->uploading);
    EXPECT_EQ(prop->getErrorMessage(), RemoteUploadContainer::STALLED_ERROR);
    EXPECT_EQ(prop->getMainVariables().banks[1].uid, "0badcafe");

    // Offsets that go back and forth never repeat one in a row: the time without a step forward ends
    // the upload.
    prop->setErrorMessage("");
    startQpoi(1000);
    answer("CMD>OK");
    answer("HKX>R:512;S:1000\r\nCMD>OK");
    const double since = clock;
    for (int i = 0; i < 100 && head().starts_with("hswr 2,o"); ++i) {
        clock += 1.0;
        answer(i % 2 ? "HKX>R:512;S:1000\r\nCMD>OK" : "HKX>R:0;S:1000\r\nCMD>OK");
    }
    EXPECT_EQ(head(), "hswr 2,h");
    EXPECT_NEAR(clock - since, RemoteUploadContainer::NO_PROGRESS_TIME, 1.5);
    answer("CMD>OK");
    answer("DCR>1\r\nCMD>OK");
    EXPECT_EQ(prop->getErrorMessage(), RemoteUploadContainer::STALLED_ERROR);
}

TEST_F(UploadJobTest, TheWatchdogActsAfterTwoSecondsInEachPhase) {
    struct Case {
        int answersBefore;  // OK answers that bring the job into the phase
        std::string phase;
        std::string next;     // what the watchdog queues
        std::string message;  // the prop's message at the end
    };
    const std::vector<Case> cases = {
        {0, "Init Upload", "hswr 2,7b5a0c29,e,b2,10,Show", ""},
        {1, "Uploading Data", "hswr 2,h", "WATCHDOG: Uploading show interrupted"},
        {3, "Load Banks", "", "WATCHDOG: Interrupted! phase:  Upload phase: Load Banks"},
    };
    for (const Case& c : cases) {
        queue->clear();
        prop->setErrorMessage("");
        startQpoi(10);
        const char* bodies[] = {"CMD>OK", "HKX>R:10;S:10\r\nCMD>OK", "CMD>OK"};
        for (int i = 0; i < c.answersBefore; ++i) answer(bodies[i]);
        EXPECT_EQ(RemoteUploadContainer::phaseName(uploader->getJob()->phase), c.phase);
        queue->clear();  // the command in flight is lost
        clock += 1.9;
        uploader->update();
        EXPECT_TRUE(queue->isEmpty()) << c.phase;  // not yet
        clock += 0.6;
        uploader->update();
        EXPECT_EQ(head(), c.next) << c.phase;
        if (c.phase == "Load Banks") {
            EXPECT_FALSE(uploader->uploading);
            EXPECT_EQ(prop->getErrorMessage(), c.message);
        } else if (c.phase == "Uploading Data") {
            answer("CMD>OK");
            answer("CMD>OK");
            EXPECT_EQ(prop->getErrorMessage(), c.message);
            uploader->quitUploading();
        } else {
            uploader->quitUploading();
        }
        uploader->update();  // after the end: nothing more
    }
    // Older remotes have no watchdog.
    queue->clear();
    startQpoi(10, 20180813);
    queue->clear();
    clock += 10;
    uploader->update();
    EXPECT_TRUE(queue->isEmpty());
    EXPECT_TRUE(uploader->uploading);
}

TEST_F(UploadJobTest, PacketSizeAndPathFollowTheRemoteAndTheProp) {
    prop->setProductId("L020");  // a KX1 prop takes Zeq shows
    for (const auto& [date, size] :
         std::vector<std::pair<int, std::size_t>>{{20210721, 512}, {20210720, 128}}) {
        firmware->date = date;
        queue->clear();
        FixedRemoteCompiler uid(10);
        uploader->uploadZeqSequence(prop, 0, zeqShow(60));
        answer("CMD>OK");
        EXPECT_EQ(head().size(), std::string("hswr 2,o0,").size() + 2 * size) << date;
        uploader->quitUploading();
    }
    // A Qpoi show to a KX1 prop, and a Zeq show to a KX2 prop, start nothing.
    queue->clear();
    FixedRemoteCompiler compiler(10);
    uploader->uploadQpoiSequence(prop, 0, "Show", "*E\n");
    prop->setProductId("F020");
    uploader->uploadZeqSequence(prop, 0, zeqShow(20));
    EXPECT_FALSE(uploader->uploading);
    EXPECT_TRUE(queue->isEmpty());
}

TEST_F(UploadJobTest, OldRemotesGetARecordBatch) {
    firmware->date = 20180813;
    prop->setProductId("L020");
    uploader->uploadZeqSequence(prop, 1, zeqShow(20));
    const Lines texts = queue->texts();
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "ldson 2");
    EXPECT_EQ(texts[1], "ldsclear 2,1");
    EXPECT_EQ(texts[2].rfind("ldswrite 2,1,0,", 0), 0u);
    EXPECT_EQ(texts[3].rfind("ldswrite 2,1,18,", 0), 0u);
    EXPECT_EQ(texts[4], "ldsupdate 2,1,-1");
    EXPECT_EQ(texts[5], "ldsoff 2");
    EXPECT_EQ(texts[6], "slist 2");
    std::vector<int> progress;
    for (int i = 0; i < 7; ++i) {
        auto c = queue->pop();
        if (c->hasProgressCallback) progress.push_back(c->progressValue);
        if (i == 6) {
            EXPECT_TRUE(c->unblock);
            EXPECT_EQ(c->confirmCommand, "");
        } else if (i > 0) {
            EXPECT_EQ(c->confirmCommand, "loprc 2");
        }
    }
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
}

// ------------------------------------------------------------------------ end to end, simulator

// A remote simulator whose prop 5A0001 holds an old show in bank 3, and the remote that has read it.
class RemoteUploaderSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim.editProp("5A0001",
                     [](PairedProp& p) { p.prop().storeShow(2, "0badcafe", "Old", std::string(50, 'x')); });
        port = test::openWaitingForAnswers(sim.portPath());
        remote = std::make_shared<RemoteDevice>(port, nullptr);
        remote->refresh();
        ASSERT_TRUE(eventually([&] { return remote->initialized && remote->isIdle(); }));
        prop = remote->slaves->findByAddress("5A0001");
        ASSERT_TRUE(prop);
        ASSERT_TRUE(eventually([&] { return prop->getMainVariables().banks[2].uid == "0badcafe"; }));
    }
    // Uploads a show of 1000 bytes into bank 3 and waits for the upload's end, stepping the watchdog.
    void upload() {
        remote->uploader->uploadQpoiSequence(prop, 2, "New show", "*E\n");
        ASSERT_TRUE(eventually([&] {
            remote->update();
            return !remote->uploader->uploading;
        }));
    }

    FixedRemoteCompiler compiler{1000};
    RemoteSim sim;
    std::shared_ptr<AbstractSerial> port;
    std::shared_ptr<RemoteDevice> remote;
    std::shared_ptr<SlaveDevice> prop;
};

TEST_F(RemoteUploaderSimTest, AQpoiShowReachesTheBankAndTheOldShowIsGone) {
    upload();
    const auto simProp = sim.findProp("5A0001");
    ASSERT_TRUE(simProp);
    const auto stored = simProp->prop().bankShow(2);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name, "New show");
    EXPECT_EQ(stored->bytes.size(), 1000u);
    EXPECT_EQ(stored->bytes.substr(0, 4), std::string("\x29\x0c\x5a\x7b", 4));
    EXPECT_EQ(prop->getMainVariables().banks[2].name, "New show");
    EXPECT_EQ(prop->getErrorMessage(), "");
    bool deleted = false;
    for (const auto& c : sim.commands()) deleted |= c == "dcmd 2,fd 0badcafe";
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(port->busy);
}

TEST_F(RemoteUploaderSimTest, ARemoteThatAlwaysAsksForOffsetZeroEndsTheUpload) {
    sim.dropNextBlocks(1'000'000);  // every block answered "HKX>R:0;S:1000" and "CMD>OK"
    upload();
    int sends = 0;
    for (const auto& c : sim.commands()) sends += c.starts_with("hswr 2,o0,");
    EXPECT_EQ(sends, RemoteUploadContainer::MAX_SAME_OFFSET + 1);
    EXPECT_EQ(prop->getErrorMessage(), RemoteUploadContainer::STALLED_ERROR);
    auto simProp = sim.findProp("5A0001");
    ASSERT_TRUE(simProp);
    const auto stored = simProp->prop().bankShow(2);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name, "Old");
    EXPECT_FALSE(port->busy);
    EXPECT_LT(test::timeToRelease(remote), test::WAIT_LIMIT);
}

// The remote driver on a simulated remote's port, refreshed until it knows its paired props.
struct SimRemote {
    explicit SimRemote(RemoteSim& sim)
        : port(test::openWaitingForAnswers(sim.portPath())),
          remote(std::make_shared<RemoteDevice>(port, nullptr)) {
        remote->refresh();
        EXPECT_TRUE(eventually([&] { return remote->initialized && remote->isIdle(); }));
        prop = remote->slaves->findByAddress("5A0001");
        EXPECT_TRUE(prop);
    }
    // Steps the watchdog, as the frames do, until the upload ended.
    bool waitEnded() {
        return eventually([&] {
            remote->update();
            return !remote->uploader->uploading;
        });
    }

    std::shared_ptr<AbstractSerial> port;
    std::shared_ptr<RemoteDevice> remote;
    std::shared_ptr<SlaveDevice> prop;
};

// A bank list that came too late for the refresh cycle is read before the upload begins, so that the
// show the bank held is known and deleted: it must not keep its memory on the prop.
TEST(RemoteUploaderFailureTest, AnUploadReadsALateBankListFirstAndDeletesTheReplacedShow) {
    FixedRemoteCompiler compiler(1000);
    RemoteSim::Options options;
    options.props = 1;
    RemoteSim sim(options);
    sim.editProp("5A0001",
                 [](PairedProp& p) { p.prop().storeShow(2, "0badcafe", "Old", std::string(50, 'x')); });
    // The refresh cycle's bank list is held back past any wait and comes once the remote gave up on it.
    sim.delayNext("dcmd 2,sd", 1, 10 * test::WAIT_LIMIT);
    SimRemote rig(sim);
    const auto prop = rig.prop;
    ASSERT_TRUE(prop);
    ASSERT_FALSE(prop->banksLoaded);
    sim.sendDelayedNow();
    ASSERT_TRUE(eventually([&] { return rig.port->available() > 0; }));  // the late list, to be dropped

    const std::size_t mark = sim.commands().size();
    rig.remote->uploader->uploadQpoiSequence(prop, 2, "New show", "*E\n");
    ASSERT_TRUE(rig.waitEnded());
    const auto sent = sim.commandsFrom(mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), "dcmd 2,sd");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "dcmd 2,fd 0badcafe"), sent.end());
    const auto simProp = sim.findProp("5A0001");
    ASSERT_TRUE(simProp);
    ASSERT_NE(simProp->prop().bankShow(2), nullptr);
    EXPECT_EQ(simProp->prop().bankShow(2)->name, "New show");
    EXPECT_EQ(simProp->prop().usedMemory(), 1000);  // the old show's memory is free again
    EXPECT_EQ(prop->uploadOutcome.get().state, UploadOutcome::State::CONFIRMED);
}

// A remote that stops answering mid-upload ends the upload within a few unanswered commands, with the
// reason for the user and no "Upload finished"; the remote is marked as not responding.
TEST(RemoteUploaderFailureTest, ASilentRemoteFailsTheUploadAndIsNotResponding) {
    FixedRemoteCompiler compiler(3000);
    RemoteSim::Options options;
    options.props = 1;
    RemoteSim sim(options);
    SimRemote rig(sim);
    const auto prop = rig.prop;
    const auto remote = rig.remote;
    ASSERT_TRUE(prop);
    ASSERT_TRUE(eventually([&] { return prop->banksLoaded.load(); }));
    globStatusMessageQueue.drain();

    remote->uploader->uploadQpoiSequence(prop, 0, "Cut", "*E\n");
    ASSERT_TRUE(sim.waitFor([&] {
        for (const auto& c : sim.commands())
            if (c.starts_with("hswr 2,o")) return true;
        return false;
    }));
    sim.setSilent(true);
    // The unanswered commands end the upload, and the remote is marked right after. The watchdog is
    // left unstepped: the remote's window for each answer counts its polls, whose pauses stretch on a
    // busy machine past the watchdog's time.
    ASSERT_TRUE(eventually([&] { return !remote->uploader->uploading && remote->notResponding; }));
    EXPECT_EQ(prop->uploadOutcome.get().reason, "no answer");
    EXPECT_EQ(prop->getErrorMessage(), "ERROR: The remote controller does not answer");
    remote->update();
    EXPECT_EQ(remote->getStatusText(), "turned off");
    std::vector<std::string> texts;
    for (auto& m : globStatusMessageQueue.drain().messages) texts.push_back(m.text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Upload failed on Prop 1:");
    EXPECT_TRUE(texts[1].starts_with("no answer (")) << texts[1];
    const auto simProp = sim.findProp("5A0001");
    ASSERT_TRUE(simProp);
    EXPECT_EQ(simProp->prop().bankShow(0), nullptr);
    EXPECT_FALSE(rig.port->busy);
}

}  // namespace
}  // namespace bw
