// The KX2 driver against the simulated prop over a pseudo-terminal: what the prop stores afterwards is
// what the driver meant it to store.

#include "comm/Kx2Device.h"
#include "comm/ShowCompiler.h"
#include "kit/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/FirmwareConfig.h"
#include "comm/Kx2DeviceHandle.h"
#include "comm/UsbFactorySettings.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "devsim/Kx2Sim.h"
#include "show/iQPOI.h"
#include "support/AnswerWait.h"
#include "support/Eventually.h"
#include "support/StatusTexts.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using devsim::Kx2Sim;
using devsim::KxProp;
using Clock = std::chrono::steady_clock;
using Commands = std::vector<std::string>;

const std::string RAW_FIRMWARE = "202005201200";  // date 20200520: raw-byte uploads
const std::string HEX_FIRMWARE = "202005191200";  // one day earlier: hexadecimal uploads

// Show data as the compiler makes it: the identifier's first word 0x7b5a0c29 stored little-endian.
std::string showData(std::size_t n, unsigned seed = 1) {
    std::string data = std::string("\x29\x0c\x5a\x7b", 4);
    for (std::size_t i = data.size(); i < n; ++i) data += static_cast<char>((i * 37 + seed) & 0xff);
    return data;
}

// Installs a compiler that gives fixed data (empty: a failed compilation) for the test's duration.
class FixedCompiler {
public:
    explicit FixedCompiler(std::string data, std::string error = {}) {
        ShowCompiler::install([data, error](const std::string&) {
            return ShowCompiler::Result{data, error};
        });
    }
    ~FixedCompiler() { ShowCompiler::install(nullptr, nullptr); }
};

// A simulated prop and the driver on its port. The driver looks for each answer once the prop has
// given it whole (see AnswerWait).
struct Rig {
    explicit Rig(Kx2Sim::Options options = {}) : sim(withDefaults(std::move(options))) {
        port = test::openWaitingForAnswers(sim.portPath());
        EXPECT_TRUE(port);
        device = std::make_shared<Kx2Device>(port, sim.identification() + "\r\n", firmware);
    }
    static Kx2Sim::Options withDefaults(Kx2Sim::Options options) {
        if (options.firmware == Kx2Sim::Options{}.firmware) options.firmware = RAW_FIRMWARE;
        return options;
    }
    void upload(int bank, const std::string& name, const std::string& script = "*J7\n*E\n") {
        device->importQpoiSequence(bank, name, script, 100);
        device->waitIdle();
    }

    Kx2Sim sim;
    std::shared_ptr<FirmwareConfig> firmware = std::make_shared<FirmwareConfig>();
    std::shared_ptr<AbstractSerial> port;
    std::shared_ptr<Kx2Device> device;
};

std::vector<std::string> drainStatus() {
    return test::takeStatusTexts();
}

TEST(Kx2DeviceIdentity, HardwareFirmwareAndDateComeFromTheIdentification) {
    const struct {
        const char* answer;
        const char* hardware;
        const char* firmware;
        int date;
        bool raw;
    } cases[] = {
        {"HW:KX2;SN:00A1;FW:202105201200\r\n", "KX2", "20210520", 20210520, true},
        {"HW:KX2;SN:00A1;FW:20200519x\r\n", "KX2", "20200519", 20200519, false},
        {"HW:KX2;SN:00A1;FW:20210520\r\n", "KX2", "20210520", -1, false},  // eight characters: no date
        {"HW:KX2;SN:00A1;FW\r\n", "KX2", "", -1, false},                   // five pieces: hardware only
        {"HW:KX2;SN\r\n", "", "", -1, false},
    };
    auto firmware = std::make_shared<FirmwareConfig>();
    (void)firmware->loadFirmwareData(kit::Json::parse(R"({"kx2firmware": 20220101})"));
    for (const auto& c : cases) {
        Kx2Device device(nullptr, c.answer, firmware);
        EXPECT_EQ(device.getHardware(), c.hardware) << c.answer;
        EXPECT_EQ(device.getFirmware(), c.firmware) << c.answer;
        EXPECT_EQ(device.getMainVariables().firmwareDate, c.date) << c.answer;
        EXPECT_EQ(device.takesRawUpload(), c.raw) << c.answer;
        EXPECT_EQ(device.isFirmwareOutdated(), c.date > 0) << c.answer;  // all dates are before 2022
        EXPECT_EQ(device.getName(), "Not init");
        EXPECT_TRUE(device.takeChanged());
    }
}

TEST(Kx2DeviceRefresh, ReadsNameConfigurationBanksAndMemoryInOrder) {
    Kx2Sim::Options options;
    options.prop.name = "Caf\xc3\xa9";
    Rig rig(options);
    rig.sim.editProp([](KxProp& prop) {
        prop.storeShow(0, "7b5a0c29", "Intro", std::string(512, 'a'));
        prop.storeShow(2, "11223344", "Finale", std::string(100, 'b'));
    });
    rig.device->refresh();
    rig.device->waitIdle();

    EXPECT_EQ(rig.sim.commands(),
              (Commands{"trn", "clf", "cr buf-sz", "cr ustr", "cr pid", "sd", "fsem", "fse"}));
    EXPECT_TRUE(rig.device->isInitialized());
    const KxMainVariables state = rig.device->getMainVariables();
    EXPECT_EQ(rig.device->getName(), "Caf??");
    EXPECT_EQ(state.pid, "F020");
    EXPECT_TRUE(state.isVexa());
    EXPECT_EQ(state.banks[0], (KxBank{"Intro", "7b5a0c29", 512, 0}));
    EXPECT_EQ(state.banks[1], KxBank{});
    EXPECT_EQ(state.banks[2], (KxBank{"Finale", "11223344", 100, 0}));
    EXPECT_EQ(state.banks[3], KxBank{});
    EXPECT_EQ(state.memorySize, 1048576);
    EXPECT_EQ(state.reservedSize, 4096);
    // The two unlisted banks enter the sum with their -1.
    EXPECT_EQ(state.freeMemory, 1048576 - 4096 - 512 - 100 + 2);
    EXPECT_EQ(rig.device->getFactorySettings()->getBufferSize(), 144);
    EXPECT_EQ(rig.device->getFactorySettings()->getUserString(), "sim");
}

TEST(Kx2DeviceRefresh, RefusedAnswersLeaveValuesAsTheyWere) {
    Rig rig;
    rig.sim.failNext("clf", 1, "E6");  // the configuration opens with "cld" then
    rig.sim.failNext("fsem", 1, "E1");
    rig.device->refresh();
    rig.device->waitIdle();
    EXPECT_EQ(rig.sim.commands(),
              (Commands{"trn", "clf", "cld", "cr buf-sz", "cr ustr", "cr pid", "sd", "fsem"}));
    const KxMainVariables state = rig.device->getMainVariables();
    EXPECT_EQ(state.memorySize, -1);  // and no "fse" without a memory size
    EXPECT_EQ(state.reservedSize, -1);
    EXPECT_EQ(rig.device->getFactorySettings()->getBufferSize(), 144);
}

TEST(Kx2DeviceCommands, RenameEraseAndPlayChangeTheProp) {
    Rig rig;
    rig.sim.editProp([](KxProp& prop) {
        prop.storeShow(0, "aaaaaaaa", "One", "1");
        prop.storeShow(1, "bbbbbbbb", "Two", "22");
    });
    rig.device->refresh();
    rig.device->waitIdle();

    // A line end in a name cannot start a second command.
    std::size_t mark = rig.sim.commands().size();
    EXPECT_TRUE(rig.device->setName("Stage\nfDe"));
    rig.device->waitIdle();
    EXPECT_EQ(rig.sim.commandsFrom(mark), (Commands{"tsn StagefDe", "trn"}));
    EXPECT_EQ(rig.sim.prop().name(), "StagefDe");
    EXPECT_EQ(rig.device->getName(), "StagefDe");
    EXPECT_EQ(rig.sim.prop().bankShow(0)->name, "One");

    mark = rig.sim.commands().size();
    EXPECT_TRUE(rig.device->eraseBank(2));  // empty: nothing is sent
    rig.device->waitIdle();
    EXPECT_TRUE(rig.device->eraseBank(1));
    rig.device->waitIdle();
    EXPECT_EQ(rig.sim.commandsFrom(mark), (Commands{"sm 2 0", "fd bbbbbbbb", "sd", "fsem", "fse"}));
    EXPECT_EQ(rig.sim.prop().bankShow(1), nullptr);
    EXPECT_NE(rig.sim.prop().bankShow(0), nullptr);
    EXPECT_EQ(rig.device->getMainVariables().banks[1].uid, "");

    EXPECT_TRUE(rig.device->eraseAll());
    rig.device->waitIdle();
    EXPECT_EQ(rig.sim.prop().bankShow(0), nullptr);
    EXPECT_EQ(rig.device->getMainVariables().banks[0].uid, "");

    globPlayhead = 12000;
    globShowStart = 2000;
    globShowEnd = 62000;
    globPlayBank = 2;
    globBrightness = 5;
    rig.device->playShow();
    rig.device->waitIdle();
    EXPECT_EQ(rig.sim.commands().back(), "s3 o10000 d50000 b5");
    EXPECT_EQ(rig.sim.prop().play().bank, 3);
    EXPECT_EQ(rig.sim.prop().play().offsetMs, 10000);
    EXPECT_EQ(rig.sim.prop().play().durationMs, 50000);

    globPlayhead = 1000;  // before the show start: a negative offset
    rig.device->playShow();
    rig.device->stopShow();
    rig.device->ping();
    rig.device->waitIdle();
    const Commands last = rig.sim.commandsFrom(rig.sim.commands().size() - 3);
    EXPECT_EQ(last, (Commands{"s3 o-1000 d61000 b5", "s0", "p"}));
    EXPECT_EQ(rig.sim.prop().play().bank, 0);
    EXPECT_EQ(rig.sim.prop().pings(), 1);
    globPlayhead = 0;
    globShowStart = 0;
    globShowEnd = 0;
    globPlayBank = 0;
}

// An answer that comes after the driver gave up must not be taken for the answer to a later command.
TEST(Kx2DeviceCommands, LateAnswerDoesNotShiftLaterAnswers) {
    Rig rig;
    rig.sim.setSilent(true);
    EXPECT_TRUE(rig.device->sendCommandDebug("trn"));
    rig.device->waitIdle();
    rig.sim.setSilent(false);
    rig.sim.sendUnasked("Sim prop\r\nOK\r\n");  // the answer to "trn", after the driver gave up
    ASSERT_TRUE(test::eventually([&] { return rig.port->available() > 0; }));
    EXPECT_TRUE(rig.device->setName("Renamed"));
    rig.device->waitIdle();
    EXPECT_EQ(rig.device->getName(), "Renamed");
}

TEST(Kx2DeviceUpload, RawBlocksCarryCheckBytesAndTheBankHoldsTheShow) {
    const std::string data = showData(2049);
    FixedCompiler compiler(data);
    Rig rig;
    rig.sim.editProp([](KxProp& prop) { prop.storeShow(1, "0a0b0c0d", "Old", "old"); });
    rig.device->refresh();
    rig.device->waitIdle();
    const std::size_t mark = rig.sim.commands().size();
    const std::size_t receivedBefore = rig.sim.received().size();
    rig.upload(1, "Show");

    // The old show goes first, then the header; the blocks are not commands.
    EXPECT_EQ(rig.sim.commandsFrom(mark), (Commands{"sm 2 0", "fd 0a0b0c0d", "sd", "fsem", "fse",
                                                    "fW e 7b5a0c29 b2 2049 Show", "sd", "fsem", "fse"}));
    const std::string wire = rig.sim.received().substr(receivedBefore);
    const std::string header = "fW e 7b5a0c29 b2 2049 Show\n";
    const std::size_t at = wire.find(header);
    ASSERT_NE(at, std::string::npos);
    const std::string blocks = Kx2Sim::frameBlock(data.substr(0, 1024)) +
                               Kx2Sim::frameBlock(data.substr(1024, 1024)) +
                               Kx2Sim::frameBlock(data.substr(2048));
    EXPECT_EQ(wire.substr(at + header.size(), blocks.size()), blocks);
    // The last block: length 1, and both check sums equal to its one byte.
    EXPECT_EQ(blocks.substr(blocks.size() - 10),
              std::string("fW \x7f\x00\x01", 6) + data.substr(2048) + std::string(2, data[2048]) + "\n");

    const KxProp prop = rig.sim.prop();
    ASSERT_NE(prop.bankShow(1), nullptr);
    EXPECT_EQ(prop.bankShow(1)->bytes, data);
    EXPECT_EQ(prop.bankShow(1)->name, "Show");
    EXPECT_EQ(rig.device->getMainVariables().banks[1], (KxBank{"Show", "7b5a0c29", 2049, 0}));
    EXPECT_EQ(rig.device->getErrorText(), "");
    EXPECT_EQ(rig.device->progress, -1);
    EXPECT_FALSE(rig.port->busy);
    EXPECT_FALSE(rig.device->uploading);
}

TEST(Kx2DeviceUpload, HexTextIsAssignedToTheBankAfterTheLastPiece) {
    const std::string data = showData(600);
    FixedCompiler compiler(data);
    Kx2Sim::Options options;
    options.firmware = HEX_FIRMWARE;
    Rig rig(options);
    rig.upload(2, "");  // an empty name goes out as "no_name"

    const Commands sent = rig.sim.commands();
    const std::string hex = sent.at(1).substr(3) + sent.at(2).substr(3);
    EXPECT_EQ(sent.at(0), "fw e 7b5a0c29 1200 no_name");
    EXPECT_EQ(sent.at(1).size(), 3u + 1024);
    EXPECT_EQ(sent.at(2).size(), 3u + 176);
    EXPECT_EQ(sent.at(3), "sm 3 7b5a0c29");
    ASSERT_NE(rig.sim.prop().bankShow(2), nullptr);
    EXPECT_EQ(rig.sim.prop().bankShow(2)->bytes, data);
    EXPECT_EQ(rig.device->getMainVariables().banks[2].name, "no_name");
    EXPECT_EQ(rig.device->getErrorText(), "");
}

// Each generation takes only its own format, so a wrong choice would leave the bank empty.
TEST(Kx2DeviceUpload, FirmwareDateChoosesTheFormat) {
    ShowCompiler::install([](const std::string& script) {
        QpoiCompileResult result = iQPOI::compileScript(script);
        return ShowCompiler::Result{result.data, result.error};
    });
    for (const std::string& firmware : {HEX_FIRMWARE, RAW_FIRMWARE, std::string("20200520")}) {
        Kx2Sim::Options options;
        options.firmware = firmware;
        Rig rig(options);
        rig.upload(0, "Compiled");
        const KxProp prop = rig.sim.prop();
        const KxProp::Show* show = prop.bankShow(0);
        ASSERT_NE(show, nullptr) << firmware;
        EXPECT_EQ(show->bytes.size(), 136u) << firmware;
        EXPECT_EQ(rig.sim.commands().front().substr(0, 2), firmware == RAW_FIRMWARE ? "fW" : "fw")
            << firmware;
    }
    ShowCompiler::install(nullptr, nullptr);
}

TEST(Kx2DeviceUpload, ProgressRisesPerBlockAndEndsAtMinusOne) {
    FixedCompiler compiler(showData(4 * 1024));
    Rig rig;
    // The progress as the prop finds it whenever bytes arrive: the program shows a block's value while
    // the prop receives the block, before any acknowledgement lets it go on.
    std::mutex mutex;
    std::vector<int> order;
    rig.sim.watchArrivals([&](std::string_view) {
        const int p = rig.device->progress;
        std::lock_guard lock(mutex);
        if (order.empty() || order.back() != p) order.push_back(p);
    });
    rig.upload(3, "Four");
    rig.sim.watchArrivals({});
    std::lock_guard lock(mutex);
    order.push_back(rig.device->progress);
    EXPECT_EQ(order, (std::vector<int>{0, 25, 50, 75, 100, -1}));
    EXPECT_NE(rig.sim.prop().bankShow(3), nullptr);
}

TEST(Kx2DeviceUpload, HeaderAnsweredLateStillUploads) {
    FixedCompiler compiler(showData(1500));
    Rig rig;
    rig.sim.delayNext("fW e", 1, 60ms);
    rig.upload(0, "Late");
    EXPECT_EQ(rig.device->getErrorText(), "");
    ASSERT_NE(rig.sim.prop().bankShow(0), nullptr);
    EXPECT_EQ(rig.sim.prop().bankShow(0)->bytes, showData(1500));
}

struct FailureCase {
    const char* what;
    std::function<void(Rig&)> arrange;
    const char* error;
    int blocks;          // blocks the prop received
    const char* reason;  // the short reason the upload dialog and the status line show
    // Runs once the upload has failed and the banks were read again (a prop's late answer).
    std::function<void(Rig&)> afterwards = nullptr;
};

// A failed upload leaves an error for the user, the old show erased, the port free and in step.
void expectFailedUpload(const FailureCase& c) {
    FixedCompiler compiler(showData(2100));
    Rig rig;
    rig.sim.editProp([](KxProp& prop) { prop.storeShow(0, "0a0b0c0d", "Old", "old"); });
    rig.device->refresh();
    rig.device->waitIdle();
    c.arrange(rig);
    rig.upload(0, "Broken");
    EXPECT_NE(rig.device->getErrorText().find(c.error), std::string::npos)
        << c.what << ": " << rig.device->getErrorText();
    EXPECT_FALSE(rig.device->errorShown) << c.what;
    EXPECT_EQ(rig.device->uploadOutcome.get().state, UploadOutcome::State::FAILED) << c.what;
    EXPECT_EQ(rig.device->uploadOutcome.get().reason, c.reason) << c.what;
    EXPECT_EQ(rig.sim.blocksReceived(), c.blocks) << c.what;
    EXPECT_EQ(rig.sim.prop().bankShow(0), nullptr) << c.what;  // the old show was erased first
    EXPECT_EQ(rig.device->progress, -1) << c.what;
    EXPECT_FALSE(rig.port->busy) << c.what;
    // The banks were read again and the port answers in step afterwards.
    EXPECT_EQ(rig.sim.commands().back(), "fse") << c.what;
    if (c.afterwards) c.afterwards(rig);
    EXPECT_TRUE(rig.device->setName("After")) << c.what;
    rig.device->waitIdle();
    EXPECT_EQ(rig.device->getName(), "After") << c.what;
    EXPECT_LT(test::timeToRelease(rig.device), test::WAIT_LIMIT) << c.what;
}

TEST(Kx2DeviceUpload, HeaderFailuresLeaveAnErrorForTheUser) {
    expectFailedUpload({"header refused", [](Rig& r) { r.sim.failNext("fW e", 1, "E7"); },
                        "not accepted by the prop (E7)", 0, "refused"});
    // The header's "OK" comes only after the driver has given up and read the banks again: it waits in
    // the port when the next command goes out, and must not be taken for that command's answer.
    expectFailedUpload({"header unanswered", [](Rig& r) { r.sim.loseNext("fW e"); },
                        "not accepted by the prop (no answer)", 0, "no answer",
                        [](Rig& r) {
                            const std::size_t sent = r.sim.bytesSent();
                            r.sim.sendUnasked("OK\r\n");
                            ASSERT_TRUE(r.sim.waitFor([&] { return r.sim.bytesSent() > sent; }));
                        }});
    // "\r\n\r\n": line ends and nothing else.
    expectFailedUpload({"header answered with bare line ends",
                        [](Rig& r) { r.sim.failNext("fW e", 1, "\r\n"); },
                        "not accepted by the prop (an empty answer)", 0, "refused"});
}

TEST(Kx2DeviceUpload, BlockFailuresLeaveAnErrorForTheUser) {
    expectFailedUpload(
        {"block refused", [](Rig& r) { r.sim.refuseNextBlocks(1); }, "block 1 of 3", 1, "not acknowledged"});
    expectFailedUpload({"acknowledgement missing", [](Rig& r) { r.sim.withholdAck(2); }, "block 2 of 3", 2,
                        "not acknowledged"});
}

TEST(Kx2DeviceUpload, HexBankIsNotAssignedWhenAPieceFailed) {
    FixedCompiler compiler(showData(1200));
    Kx2Sim::Options options;
    options.firmware = HEX_FIRMWARE;
    Rig rig(options);
    rig.sim.failNext("fw 2", 1, "E4");  // the first piece, which begins with the identifier's "29"
    rig.upload(1, "Half");
    for (const std::string& c : rig.sim.commands()) EXPECT_NE(c.substr(0, 3), "sm ") << c;
    EXPECT_EQ(rig.sim.prop().bankShow(1), nullptr);
    EXPECT_NE(rig.device->getErrorText().find("block 1 of 3"), std::string::npos)
        << rig.device->getErrorText();
}

TEST(Kx2DeviceUpload, CompileFailureSendsNothing) {
    FixedCompiler compiler("", "the script ends without *E");
    Rig rig;
    rig.upload(0, "Bad");
    EXPECT_TRUE(rig.sim.commands().empty());
    EXPECT_NE(rig.device->getErrorText().find("could not be compiled: the script ends without *E"),
              std::string::npos);
    EXPECT_EQ(rig.device->progress, -1);
}

TEST(Kx2DeviceUpload, UnplugMidUploadEndsWithAnErrorNotAHang) {
    FixedCompiler compiler(showData(3000));
    Rig rig;
    rig.device->refresh();
    rig.device->waitIdle();
    rig.sim.unplugAfter(1500);  // during the second block
    rig.upload(0, "Gone");
    EXPECT_NE(rig.device->getErrorText().find("the prop is gone"), std::string::npos)
        << rig.device->getErrorText();
    EXPECT_FALSE(rig.port->busy);
    EXPECT_FALSE(rig.device->uploading);
    EXPECT_FALSE(rig.port->isOpen());
    EXPECT_EQ(rig.sim.prop().bankShow(0), nullptr);
    EXPECT_EQ(rig.device->uploadOutcome.get().reason, "disconnected");
    // Later commands return at once with nothing.
    EXPECT_TRUE(rig.device->setName("x"));
    rig.device->waitIdle();
}

TEST(Kx2DeviceUpload, BusyPortRefusesOtherCommandsWithoutWaiting) {
    FixedCompiler compiler(showData(16 * 1024));
    Rig rig;
    rig.device->refresh();
    rig.device->waitIdle();
    rig.sim.setBaudRate(115200);  // the upload takes about 1.5 s on the line
    drainStatus();
    rig.device->importQpoiSequence(0, "Long", "script", 100);
    ASSERT_TRUE(rig.sim.waitFor([&] { return rig.sim.blocksReceived() >= 1; }));
    ASSERT_TRUE(rig.port->busy);

    const std::size_t mark = rig.sim.commands().size();
    // None of these waits for the port: each is refused as busy while the upload still holds it.
    EXPECT_FALSE(rig.device->setName("x"));
    EXPECT_FALSE(rig.device->eraseAll());
    EXPECT_FALSE(rig.device->eraseBank(0));
    EXPECT_FALSE(rig.device->sendCommandDebug("p"));
    rig.device->importQpoiSequence(2, "Other", "script", 7);  // dropped: only the request figures change
    rig.device->playShow();
    rig.device->ping();
    EXPECT_EQ(rig.device->uploadBank, 2);
    EXPECT_EQ(rig.device->uploadSize, 7);
    EXPECT_EQ(drainStatus().size(), 8u);  // four refusals, each followed by what was not done

    rig.device->waitIdle();
    EXPECT_EQ(rig.sim.commandsFrom(mark), (Commands{"sd", "fsem", "fse"}));  // only the upload's own
    ASSERT_NE(rig.sim.prop().bankShow(0), nullptr);
    EXPECT_EQ(rig.sim.prop().bankShow(2), nullptr);
}

// A bank list the prop did not give never shows the banks empty: the known ones stay, marked unknown,
// and an erase reads the list first instead of being skipped.
TEST(Kx2DeviceBanks, AFailedBankReadKeepsTheKnownBanksAndTheEraseStillGoesOut) {
    const struct {
        const char* what;
        std::function<void(Kx2Sim&)> fault;
        bool late;  // the list comes after the driver gave up on it
    } cases[] = {
        {"refused", [](Kx2Sim& s) { s.failNext("sd", 1, "E2"); }, false},
        // Held back past any wait, and let go once the driver gave up on it.
        {"unanswered", [](Kx2Sim& s) { s.delayNext("sd", 1, 10 * test::WAIT_LIMIT); }, true},
    };
    for (const auto& c : cases) {
        FixedCompiler compiler(showData(2100));
        Rig rig;
        rig.sim.editProp([](KxProp& prop) { prop.storeShow(0, "aaaaaaaa", "One", "1"); });
        rig.device->refresh();
        rig.device->waitIdle();
        // An upload the prop refuses, after which the bank list does not come either.
        rig.sim.failNext("fW e", 1, "E7");
        c.fault(rig.sim);
        rig.upload(2, "Broken");
        EXPECT_TRUE(rig.device->banksUnknown) << c.what;
        EXPECT_EQ(rig.device->getMainVariables().banks[0].uid, "aaaaaaaa") << c.what;
        const auto names = Kx2DeviceHandle(rig.device).getBankNames();
        EXPECT_EQ(names[0], "One (not read)") << c.what;
        EXPECT_EQ(names[1], "(not read)") << c.what;
        if (c.late) {
            rig.sim.sendDelayedNow();
            ASSERT_TRUE(rig.sim.waitFor([&] { return rig.port->available() > 0; })) << c.what;
        }

        const std::size_t mark = rig.sim.commands().size();
        EXPECT_TRUE(rig.device->eraseBank(0)) << c.what;
        rig.device->waitIdle();
        EXPECT_EQ(rig.sim.commandsFrom(mark),
                  (Commands{"sd", "fsem", "fse", "sm 1 0", "fd aaaaaaaa", "sd", "fsem", "fse"}))
            << c.what;
        EXPECT_EQ(rig.sim.prop().bankShow(0), nullptr) << c.what;
        EXPECT_FALSE(rig.device->banksUnknown) << c.what;
        EXPECT_EQ(Kx2DeviceHandle(rig.device).getBankNames()[0], "") << c.what;
    }
}

// A command to a silent prop returns at once; the next one is refused as busy at once, and the first
// is reported as not done when the prop left it unanswered.
TEST(Kx2DeviceCommands, ASilentPropAnswersBusyAtOnceAndReportsTheCommandNotDone) {
    Rig rig;
    rig.device->refresh();
    rig.device->waitIdle();
    const std::string name = rig.device->getName();
    drainStatus();
    rig.sim.setSilent(true);
    // The rename returns while its command is still unanswered: the erase after it finds the prop busy.
    EXPECT_TRUE(rig.device->setName("Quiet"));
    EXPECT_FALSE(rig.device->eraseAll());
    EXPECT_EQ(drainStatus(), (std::vector<std::string>{name + " is busy:",
                                                       "erasing was not done. Try again when it is free."}));
    rig.device->waitIdle();
    EXPECT_EQ(drainStatus(), (std::vector<std::string>{name + " did not answer:", "renaming was not done."}));
    EXPECT_EQ(rig.device->getName(), name);  // nothing the prop did not confirm is shown
}

// A successful upload is confirmed only once the prop lists the show in its bank.
TEST(Kx2DeviceUpload, AnUploadIsConfirmedByTheBankList) {
    FixedCompiler compiler(showData(1500));
    Rig rig;
    rig.upload(3, "Fine");
    EXPECT_EQ(rig.device->uploadOutcome.get().state, UploadOutcome::State::CONFIRMED);
    ASSERT_NE(rig.sim.prop().bankShow(3), nullptr);
    EXPECT_EQ(Kx2DeviceHandle(rig.device).getStatusCode(), DeviceHandle::STATUS_READY);
}

}  // namespace
}  // namespace bw
