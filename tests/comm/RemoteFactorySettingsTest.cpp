// A paired prop's configuration through the remote, without a remote: the test takes every command off
// the queue, lets a simulated prop answer it as the remote would pass it on, and hands the answer back.

#include "comm/RemoteFactorySettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "comm/CommUtils.h"
#include "comm/KxFirmware.h"
#include "comm/RemoteCmdQueue.h"
#include "comm/SlaveDevice.h"
#include "devsim/KxProp.h"

namespace bw {
namespace {

using devsim::KxProp;
using Texts = std::vector<std::string>;

// Fixture that stands in for the remote: settings queue their commands on the shared queue, and
// pump() takes each one off, lets the simulated prop answer it, and delivers that answer to the
// command's callback. Only queue, firmware and the test hooks below persist across makeProp calls.
class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override { makeProp({}); }
    void makeProp(KxProp::Options options) {
        // The firmware object is the one the queue was built with, so the date set here is the
        // date the queue works with.
        firmware->date = 20210803;
        // Calling makeProp again replaces the prop, the slave and its settings, so a test can
        // begin again with other prop options. The hooks, the counters and the queue stay as they
        // are.
        kx = std::make_unique<KxProp>(options);
        // The group line gives the slave local address 1 and radio address 5A0001.
        slave = SlaveDevice::create(RemoteCmdLine("GRP>R:s;LA:1;DA:5A0001;BAT:80;FL:IG---+"), nullptr, queue);
        // The product id comes from the options, which lets ParameterCountsByProductId change
        // which parameter counts are accepted.
        slave->setProductId(options.pid);
        settings = slave->settings;
    }
    // Answers queued commands until none is left (or a bound is reached); returns the commands.
    Texts pump(std::size_t limit = 500) {
        // The limit counts popped commands, so a retry loop that never settles ends the test
        // instead of hanging it. Tests with many retries pass 2000.
        Texts sent;
        while (sent.size() < limit) {
            auto head = queue->pop();
            if (!head) break;
            sent.push_back(head->text);
            // Only prop commands wrapped as "dcmd <uid>," reach the prop. Any other command gets
            // an empty body and so counts as unanswered.
            const std::string prefix = "dcmd " + slave->getUid() + ",";
            std::string body;
            // The prop command without its wrapper, or empty for other commands. This is what lose
            // and beforeAnswer receive.
            const std::string inner =
                head->text.rfind(prefix, 0) == 0 ? head->text.substr(prefix.size()) : std::string();
            // Silencing is checked before lose and applies to any command, wrapped or not, so each
            // silenced command uses up one count.
            if (silent > 0) {
                --silent;
            } else if (lose && lose(inner)) {
            } else if (head->text.rfind(prefix, 0) == 0) {
                // Runs before the prop acts on the command, so a hook can see the settings' state
                // before, say, the save takes effect.
                if (beforeAnswer) beforeAnswer(head->text.substr(prefix.size()));
                const KxProp::Answer a = kx->execute(head->text.substr(prefix.size()));
                // Each answer line becomes "DCR>line", and a closing "CMD>OK" or "CMD>Error n"
                // follows. For example, an error 6 with no lines gives only "CMD>Error 6".
                for (const auto& l : a.lines) body += "DCR>" + l + "\r\n";
                body += a.error ? "CMD>Error " + std::to_string(a.error) + "\r\n" : "CMD>OK\r\n";
            }
            // An empty body gives an answer with empty text. Its callback then runs only if the
            // command asked for answers always, which is how a lost command reaches the settings'
            // retry logic.
            const RemoteCmdList answer(head->text, body.empty() ? "" : head->text + "\r\n" + body);
            if (head->answerCallback && (answer.answered || head->answerAlways)) head->answerCallback(answer);
        }
        return sent;
    }
    static int count(const Texts& texts, const std::string& text) {
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }
    Texts messages() const { return settings->getMessages()->all(); }
    // Expected command lists are built through the settings' own wrapping, so they compare with
    // the full queued texts.
    std::string cmd(const std::string& c) const { return settings->makeCommand(c); }

    std::shared_ptr<KxFirmware> firmware = std::make_shared<KxFirmware>();
    std::shared_ptr<RemoteCmdQueue> queue = std::make_shared<RemoteCmdQueue>(nullptr, nullptr, firmware);
    std::unique_ptr<KxProp> kx;
    std::shared_ptr<SlaveDevice> slave;
    std::shared_ptr<RemoteFactorySettings> settings;
    int silent = 0;                                // the next commands the remote leaves unanswered
    std::function<bool(const std::string&)> lose;  // which prop commands go unanswered
    // Called with each prop command just before the prop executes it.
    std::function<void(const std::string&)> beforeAnswer;
    int completions = 0;
    // Counts calls to the completion callback; the tests expect exactly one per load or apply that
    // was started.
    std::function<void()> done = [this] { ++completions; };
};

TEST_F(RemoteConfigTest, ALoadReadsTheListTwiceAndAcceptsItWhenBothAgree) {
    settings->load(done);
    const Texts sent = pump();
    // The list is read twice ("cp", "cp") and accepted because both reads agree.
    EXPECT_EQ(sent, (Texts{cmd("fc0"), cmd("clf"), cmd("cp"), cmd("cp")}));
    EXPECT_EQ(messages(), (Texts{"Loading configuration from device...", "Config loaded in device",
                                 "Loading parameters ", "Configuration loaded"}));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(settings->isLoaded());
    EXPECT_TRUE(settings->canEditLayout());
    EXPECT_EQ(settings->getParams(KxFactorySettings::DEVICE_VALUES).size(), 161u);
    EXPECT_EQ(settings->getParam("vmin", false), "3.5");
    EXPECT_FALSE(settings->isBusy());
}

TEST_F(RemoteConfigTest, ParameterCountsByProductId) {
    struct Case {
        const char* pid;
        std::size_t count;
        bool accepted;
        bool canEditLayout;
    };
    for (const Case& c :
         {Case{"F000", 55, true, false}, Case{"F000", 161, true, true}, Case{"F020", 55, false, true},
          Case{"L070", 55, true, false}, Case{"V001", 161, true, false}, Case{"Q001", 55, false, false}}) {
        // Each case gets a fresh prop and fresh settings. The counter is reset at the end of every
        // case.
        makeProp({.pid = c.pid, .paramCount = c.count});
        settings->load(done);
        const Texts sent = pump();
        EXPECT_EQ(settings->isLoaded(), c.accepted) << c.pid << " " << c.count;
        EXPECT_EQ(settings->canEditLayout(), c.canEditLayout) << c.pid << " " << c.count;
        // A refused count is read again until the tries are spent.
        EXPECT_EQ(count(sent, cmd("cp")), c.accepted ? 2 : 10) << c.pid;
        EXPECT_EQ(count(messages(), "Bad number of params"), c.accepted ? 0 : 10) << c.pid;
        EXPECT_EQ(completions, 1);
        completions = 0;
    }
}

TEST_F(RemoteConfigTest, DifferingReadsAndUnansweredReadsAreRetriedThenGivenUp) {
    // With an unstable list, no two reads agree.
    makeProp({.unstableParamList = true});
    settings->load(done);
    Texts sent = pump();
    // Every pair of reads differs: each comparison costs a try, ten tries end the load.
    EXPECT_EQ(count(messages(), "Parameters do not match"), 10);
    // Two reads per comparison, ten comparisons: 20 reads.
    EXPECT_EQ(count(sent, cmd("cp")), 20);
    EXPECT_EQ(messages().back(), "Loading configuration failed");
    EXPECT_FALSE(settings->isLoaded());
    EXPECT_FALSE(settings->isConfigOpen());
    EXPECT_EQ(completions, 1);

    // Unanswered reads: the load recovers while tries are left.
    makeProp({});
    // The load only queues commands, so setting lose afterwards still affects every answer in the
    // pump that follows.
    settings->load(done);
    int lostReads = 0;
    // "clf" is lost ("cld" opens), then nine reads.
    lose = [&](const std::string& c) { return c == "clf" || (c == "cp" && ++lostReads <= 9); };
    sent = pump();
    EXPECT_EQ(count(sent, cmd("cld")), 1) << ::testing::PrintToString(sent);
    EXPECT_TRUE(settings->isLoaded());
    // Two because the failed load above also ran done.
    EXPECT_EQ(completions, 2);
}

TEST_F(RemoteConfigTest, ALoadOrApplyIsRefusedWhileOneRuns) {
    settings->load(done);
    settings->load(done);
    settings->apply(done);
    EXPECT_TRUE(settings->isBusy());
    pump();
    // The refused second load and the refused apply never call done.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(count(messages(), "Loading configuration from device..."), 1);
    // Another may start once it has ended.
    settings->load(done);
    pump();
    EXPECT_EQ(completions, 2);
}

TEST_F(RemoteConfigTest, AnApplyWritesTheChangesStoresThemAndVerifies) {
    settings->load(done);
    pump();
    settings->getMessages()->pop();
    while (!settings->getMessages()->isEmpty()) settings->getMessages()->pop();
    // The line break is removed from the name when it is written, as the "cw ustr=NewfDe" command
    // below shows.
    settings->setParam("ustr", "New\r\nfDe");
    settings->setParam("vmax", "4.1");
    settings->setStripSize(0, 100);
    bool messagesAtCsf = false;
    beforeAnswer = [&](const std::string& c) {
        // Checks only at the first "csf", while the prop has not yet saved.
        if (c == "csf" && kx->configSaves() == 0) messagesAtCsf = messages() == Texts{"Applying 66 %"};
    };
    settings->apply(done);
    // "Applying 0 %", then the first running text, which replaces it.
    EXPECT_EQ(messages(), (Texts{"Applying 0 %"}));
    const Texts sent = pump();
    // The strip size is written first, then the parameters, then "csf" and "cu".
    EXPECT_EQ(Texts(sent.begin(), sent.begin() + 5), (Texts{cmd("cw ls0-sz=100"), cmd("cw ustr=NewfDe"),
                                                            cmd("cw vmax=4.1"), cmd("csf"), cmd("cu")}));
    EXPECT_TRUE(messagesAtCsf);
    EXPECT_EQ(kx->param("ls0-sz"), "100");
    EXPECT_EQ(kx->param("ustr"), "NewfDe");
    EXPECT_EQ(kx->configSaves(), 1);
    // The edited name became the one sent, so the verification finds what was written.
    EXPECT_EQ(settings->getParam("ustr"), "NewfDe");
    EXPECT_EQ(messages(), (Texts{"Applying 66 %", "Applying 100 %", "Loading configuration from device...",
                                 "Config loaded in device", "Loading parameters ", "Configuration loaded",
                                 "Config is correctly uploaded"}));
    // One completion from the load, one from the apply.
    EXPECT_EQ(completions, 2);
    EXPECT_FALSE(settings->isBusy());
}

TEST_F(RemoteConfigTest, AVerificationThatFailsAppliesAgainUpToFiveTimes) {
    settings->load(done);
    pump();
    // The second load reads the new prop, which drops its next two writes.
    makeProp({.droppedWrites = 2});
    settings->load(done);
    pump();
    completions = 0;
    settings->setParam("vmax", "4.1");
    settings->apply(done);
    Texts sent = pump();
    // Two writes were dropped by the prop: two verifications fail, the third round holds.
    EXPECT_EQ(count(sent, cmd("cw vmax=4.1")), 3);
    EXPECT_EQ(count(sent, cmd("cu")), 3);
    EXPECT_EQ(messages().back(), "Config is correctly uploaded");
    EXPECT_EQ(kx->param("vmax"), "4.1");
    EXPECT_EQ(completions, 1);

    // A prop that never keeps the value: five repeats, then the error.
    makeProp({.droppedWrites = -1});
    settings->load(done);
    pump();
    completions = 0;
    settings->setParam("vmax", "4.1");
    settings->apply(done);
    // The higher bound leaves room for six rounds of writing and verifying.
    sent = pump(2000);
    EXPECT_EQ(count(sent, cmd("cw vmax=4.1")), 6);
    EXPECT_EQ(messages().back(), "Error, upload failed");
    // After the failure, the settings hold the prop's unchanged value.
    EXPECT_EQ(settings->getParam("vmax"), "4.2");
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(settings->isBusy());
}

TEST_F(RemoteConfigTest, AWriteRetriedTenTimesEndsInAReload) {
    settings->load(done);
    pump();
    completions = 0;
    settings->setParam("vmax", "4.1");
    settings->apply(done);
    // Set after apply has queued its write, so the next ten commands go unanswered.
    silent = 10;
    const Texts sent = pump(2000);
    // Ten lost writes, then the prop's values are read back and the verification writes again.
    EXPECT_EQ(count(sent, cmd("cw vmax=4.1")), 11);
    EXPECT_EQ(kx->param("vmax"), "4.1");
    EXPECT_EQ(completions, 1);
}

TEST_F(RemoteConfigTest, NoChangesForApply) {
    settings->load(done);
    pump();
    completions = 0;
    settings->apply(done);
    EXPECT_EQ(messages().back(), "No changes for apply");
    EXPECT_TRUE(queue->isEmpty());
    EXPECT_FALSE(settings->isBusy());
    EXPECT_EQ(completions, 0);
}

TEST_F(RemoteConfigTest, OldRemoteRecordsGiveVoltagesAndName) {
    // A record is a 16-bit big-endian tag followed by its data.
    auto record = [](int tag, std::string data) {
        return std::string{static_cast<char>(tag >> 8), static_cast<char>(tag & 0xff)} + data;
    };
    // Packs a 32-bit word big-endian.
    auto word = [](uint32_t w) {
        return std::string{static_cast<char>(w >> 24), static_cast<char>(w >> 16), static_cast<char>(w >> 8),
                           static_cast<char>(w)};
    };
    auto answer = [](const std::string& bytes) {
        return RemoteCmdList("gskcfg 1,2,1,7,3",
                             "gskcfg 1,2,1,7,3\r\nCFG>" + utils::base64Encode(bytes) + "\r\n");
    };
    // Voltages are 16.16 fixed point: 3 * 65536 + 32768 = 229376 stands for 3.5.
    const uint32_t v35 = 3 * 65536 + 32768;
    // 4.2 * 65536 = 275251.2, stored as 275251.
    const uint32_t v42 = static_cast<uint32_t>(4.2 * 65536);  // rounded down
    // The two trailing bytes are shorter than a record, and the voltages are still read.
    settings->readOldConfig(answer(record(11, word(0)) + record(0, word(v35)) + record(0, word(v42)) + "xy"));
    EXPECT_EQ(settings->getValue("vmin"), "3.5");
    EXPECT_EQ(settings->getValue("vmax"), "4.2");

    // The name stops at its zero byte; a name without one is not stored.
    auto records = [&](std::string data) {
        // Pads or cuts the name to 32 bytes, four in each of eight records; the first record is
        // tagged 17.
        data.resize(32, '\0');
        std::string bytes;
        for (int r = 0; r < 8; ++r) bytes += record(r == 0 ? 17 : 0, data.substr(r * 4, 4));
        return bytes;
    };
    // The zero byte at index 8 ends the name, so the "xyz" after it is ignored.
    const std::string name = records(std::string("Prop one\0xyz", 12));
    const std::string full = records(std::string(32, 'a'));
    settings->readOldConfig(answer(full));
    EXPECT_EQ(settings->getValue("ustr"), "");
    settings->readOldConfig(answer(name));
    EXPECT_EQ(settings->getValue("ustr"), "Prop one");
    // Other record counts store nothing.
    settings->clearParams();
    // Only two records are given here, where three were given above.
    settings->readOldConfig(answer(record(11, word(0)) + record(0, word(v35))));
    EXPECT_EQ(settings->getValue("vmin"), "");
}

}  // namespace
}  // namespace bw
