// The QPOI driver end to end against the strict QPOI simulator over a pseudo-terminal. The tests look
// at what the simulated prop now stores, not only at what it was sent.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/FirmwareConfig.h"
#include "comm/QpoiDevice.h"
#include "core/Globals.h"
#include "devsim/HexRecord.h"
#include "devsim/QpoiSim.h"
#include "kit/Errors.h"
#include "kit/Serial.h"
#include "support/AnswerWait.h"
#include "support/Eventually.h"

namespace bw {
namespace {

using namespace std::chrono_literals;
using devsim::QpoiSim;
using Lines = std::vector<std::string>;

QpoiSim::Options model(int typeCode, std::string version, int memoryKb = 8192) {
    QpoiSim::Options options;
    options.typeCode = typeCode;
    options.version = std::move(version);
    options.memoryKb = memoryKb;
    return options;
}

// A show script of exactly `size` bytes that ends with its "*E" line, as the generator writes them.
std::string script(std::size_t size) {
    return QpoiSim::makeScript(size);
}

using test::eventually;

// The commands the prop has received, known to be all that was written to it so far: they are the ones
// before a marker ("v") written now, since the line keeps their order. The marker's answer is read, so
// that the next exchange starts on a quiet line.
Lines receivedSoFar(AbstractSerial& port, QpoiSim& sim) {
    const auto markers = [&sim] {
        const Lines all = sim.commands();
        return std::count(all.begin(), all.end(), "v");
    };
    const auto before = markers();
    port.write("v\n");
    EXPECT_EQ(port.readline(test::WAIT_LIMIT), sim.identification() + "\r\n");
    EXPECT_GT(markers(), before);
    Lines all = sim.commands();
    // A prop that left its application (it restarted) never got the marker: then everything counts.
    if (const auto marker = std::find(all.rbegin(), all.rend(), "v"); marker != all.rend())
        all.erase(marker.base() - 1, all.end());
    return all;
}

class QpoiDeviceTest : public ::testing::Test {
protected:
    // `identification`: what the device is made from, when not the prop's own.
    void connect(QpoiSim::Options options = {}, std::shared_ptr<FirmwareConfig> config = nullptr,
                 std::string identification = {}) {
        device.reset();
        port.reset();
        sim = std::make_unique<QpoiSim>(options);
        {
            std::lock_guard lock(answersMutex);
            pauses.clear();
        }
        port = AbstractSerial::makePort(sim->portPath());
        ASSERT_TRUE(port);
        // Each pause before an answer is noted, then waits until the prop's whole answer is at the port
        // (see AnswerWait), however late a busy machine lets the simulator answer.
        port->setAnswerPause(
            [this](AbstractSerial& at, const std::string& written, std::chrono::milliseconds pause) {
                {
                    std::lock_guard lock(answersMutex);
                    pauses.emplace_back(written.size() > 64 ? std::to_string(written.size()) + " bytes"
                                                            : written.substr(0, written.find('\n')),
                                        pause);
                }
                test::awaitSimulatedAnswer(at, written, pause);
            });
        if (identification.empty()) identification = sim->identification() + "\r\n";
        device = std::make_shared<QpoiDevice>(port, identification, config);
        timing = {};
        // The limits on an answer are met at once by a simulator that answers, and only the silent cases
        // wait them out.
        timing.answerLine = 3s;
        timing.bootAnswer = 3s;
        device->setTiming(timing);
    }

    // The driver's pauses before an answer, in order: what it wrote (a command without its line end, or
    // the size of a show) and the pause.
    using Pauses = std::vector<std::pair<std::string, std::chrono::milliseconds>>;
    Pauses takePauses() {
        std::lock_guard lock(answersMutex);
        return std::exchange(pauses, {});
    }

    // Runs `read` on a thread of its own with the limit on a short answer far beyond the test's wait,
    // and waits until it has returned and `done` holds: a read that ended with the prop's answer returns
    // at once, one that waited for its limit does not return in time (its port is then cancelled, so
    // that the thread ends).
    bool endsWithTheAnswers(const std::function<void()>& read, const std::function<bool()>& done) {
        timing.shortAnswer = kit::serial::LONGEST_WAIT;
        device->setTiming(timing);
        std::atomic<bool> returned{false};
        std::thread reader([&] {
            read();
            returned = true;
        });
        const bool ended = sim->waitFor([&] { return returned && done(); });
        if (!ended) port->cancel();
        reader.join();
        return ended;
    }

    bool idle() { return !port->busy && !device->uploading; }
    // The upload is over and everything it tells is there: its outcome is told last, once the port is
    // free (SerialDevice::endUpload), so a port that is free again says nothing about the outcome yet.
    bool uploadEnded() { return device->uploadOutcome.get().isDone() && idle(); }
    int count(const std::string& command) {
        int n = 0;
        for (const auto& c : sim->commands()) n += c == command;
        return n;
    }

    void TearDown() override {
        device.reset();  // joins the device's threads while the simulator still answers
        globPlayhead = 0;
        globShowStart = 0;
        globPlayBank = 0;
        globBrightness = 5;
    }

    std::unique_ptr<QpoiSim> sim;
    std::shared_ptr<AbstractSerial> port;
    std::shared_ptr<QpoiDevice> device;
    QpoiDevice::Timing timing;
    std::mutex answersMutex;
    Pauses pauses;
};

TEST(QpoiDeviceIdentification, ReadsModelAndVersionFromExactlyFourPieces) {
    struct Case {
        std::string answer;
        int typeCode;
        float version;
        std::string model;
        bool v4;
    };
    const std::vector<Case> cases = {
        {"QPOI_136_v0.45_A\r\n", 136, 0.45f, "Qpoi V4 CLASSIC", true},
        {"QPOI_72_v0.44_0001\r\n", 72, 0.44f, "Qpoi V4 MINI", true},
        {"QPOI_200_v0.5_x\r\n", 200, 0.5f, "Qpoi V4 MAXI", true},
        {"QPOI_48_v0.40_x\r\n", 48, 0.40f, "Qpoi V3 MINI", false},
        {"QPOI_80_v0.40_x\r\n", 80, 0.40f, "Qpoi V3", false},
        {"QPOI_99_v1.0_x\r\n", 99, 1.0f, "not init", false},
        {"QPOI_136_v0.45\r\n", -1, 0.0f, "not init", false},      // three pieces
        {"QPOI_136_v0.45_A_B\r\n", -1, 0.0f, "not init", false},  // five pieces
        {"QPOI_abc_vx_A\r\n", -1, 0.0f, "not init", false},       // four pieces, no numbers
        // A late identification arrived with the one asked for: the first counts.
        {"QPOI_136_v0.45_A\r\nQPOI_136_v0.45_A\r\n", 136, 0.45f, "Qpoi V4 CLASSIC", true},
        {"\r\n\r\nQPOI_72_v0.44_0001\r\nQPOI_x\r\n", 72, 0.44f, "Qpoi V4 MINI", true},
    };
    for (const Case& c : cases) {
        QpoiDevice device(nullptr, c.answer, nullptr);
        EXPECT_EQ(device.typeCode.load(), c.typeCode) << c.answer;
        EXPECT_FLOAT_EQ(device.firmwareVersion.load(), c.version) << c.answer;
        EXPECT_EQ(device.getModelName(), c.model) << c.answer;
        EXPECT_EQ(device.isV4Model(), c.v4) << c.answer;
    }
    EXPECT_EQ(QpoiDevice(nullptr, "QPOI_136_v0.45_A", nullptr).getFirmwareText(), "v0.45");
}

TEST_F(QpoiDeviceTest, RefreshReadsBanksAndMemoryFromFirmware036On) {
    for (const std::string version : {"0.35", "0.36"}) {
        connect(model(136, version));
        sim->setBank(1, {"Show", script(3000), 3});
        device->refresh();
        EXPECT_TRUE(device->isInitialized());
        EXPECT_EQ(device->getBanks()[1].name, "Show") << version;
        EXPECT_EQ(device->getBanks()[0].name, "") << version;
        if (version == "0.35") {
            EXPECT_EQ(sim->commands(), Lines{"d"});
            EXPECT_EQ(device->memorySize.load(), -1);
        } else {
            EXPECT_EQ(sim->commands(), (Lines{"d", "n"}));
            EXPECT_EQ(device->memorySize.load(), 8192);
            EXPECT_EQ(device->getBanks()[1].size, 3);
            EXPECT_EQ(device->getBanks()[2].size, 0);
        }
    }
}

// A prop may list fewer banks than four, or none: the list is what it sent once its pause was over,
// the banks it left out are empty, and the memory request follows at once.
TEST_F(QpoiDeviceTest, TheBankListEndsWithThePropsAnswerHoweverManyBanksItLists) {
    // A V3 model gets a longer pause for its list.
    const struct {
        int typeCode;
        bool showInBank3;
        std::chrono::milliseconds bankListPause;
    } cases[] = {
        {136, true, 10ms},
        {136, false, 10ms},
        {80, true, 50ms},
    };
    for (const auto& c : cases) {
        QpoiSim::Options options = model(c.typeCode, "0.45");
        options.listsEmptyBanks = false;
        connect(options);
        if (c.showInBank3) sim->setBank(2, {"Show", script(3000), 3});
        ASSERT_TRUE(
            endsWithTheAnswers([&] { device->refresh(); }, [&] { return device->memorySize.load() == 8192; }))
            << c.typeCode << " " << c.showInBank3;
        EXPECT_EQ(sim->commands(), (Lines{"d", "n"}));
        EXPECT_EQ(takePauses(), (Pauses{{"d", c.bankListPause}, {"n", 10ms}}));
        const auto banks = device->getBanks();
        for (int b = 0; b < 4; ++b) {
            const bool shown = c.showInBank3 && b == 2;
            EXPECT_EQ(banks[b].name, shown ? "Show" : "") << b;
            EXPECT_EQ(banks[b].size, shown ? 3 : 0) << b;
        }
    }

    // A prop whose model is unknown is not asked for its banks.
    auto sim2 = std::make_unique<QpoiSim>();
    auto port2 = AbstractSerial::makePort(sim2->portPath());
    QpoiDevice unread(port2, "QPOI_136_v0.45\r\n", nullptr);
    unread.refresh();
    unread.playShow();
    EXPECT_EQ(unread.runningOperations(), 0);
    EXPECT_TRUE(receivedSoFar(*port2, *sim2).empty());
}

TEST_F(QpoiDeviceTest, AMissingOrMalformedMemoryAnswerIsAskedForThreeTimesMore) {
    connect();
    sim->failNext("n", 2, "E1");
    device->loadBanks();
    EXPECT_EQ(count("n"), 3);
    EXPECT_EQ(device->memorySize.load(), 8192);

    sim->failNext("n", 10, "E1");
    device->memorySize = -1;
    device->loadBanks();
    EXPECT_EQ(count("n"), 3 + 4);
    EXPECT_EQ(device->memorySize.load(), -1);

    // A prop silent to the request (firmware older than it claims) is asked four times in all, each
    // read ending with the silence after its pause.
    connect(model(136, "0.35"), nullptr, "QPOI_136_v0.36_A\r\n");
    ASSERT_TRUE(endsWithTheAnswers([&] { device->loadBanks(); }, [] { return true; }));
    EXPECT_EQ(sim->commands(), (Lines{"d", "n", "n", "n", "n"}));
    EXPECT_EQ(device->memorySize.load(), -1);
}

TEST_F(QpoiDeviceTest, AShowThatDoesNotFitIsRefusedBeforeAnythingIsSent) {
    connect(model(136, "0.45", 100));
    sim->setBank(0, {"A", script(100), 60});
    device->refresh();
    const auto sent = sim->commands().size();
    device->uploadSequence(1, "Big", script(1000), 41);
    EXPECT_EQ(device->getErrorText(), "Sequence \"Big\" is too big for upload to bank 2");
    EXPECT_EQ(sim->commands().size(), sent);
    // Replacing bank 1's own show counts its old size as free.
    EXPECT_TRUE(device->hasSpaceFor(100, 0));
    device->memorySize = -1;
    EXPECT_TRUE(device->hasSpaceFor(1'000'000, 1));  // capacity unknown: anything goes
}

TEST_F(QpoiDeviceTest, UploadStoresTheScriptAndReportsProgressToTheEnd) {
    connect();
    // The prop is held between pieces for as long as the test looks; the program waits for it as long.
    // The fixture's wait for short answers stays: the bank list read after the upload is then the
    // prop's whole answer, however late a loaded machine delivers it past the driver's pause.
    timing.answerLine = test::WAIT_LIMIT;
    device->setTiming(timing);
    kit::serial::Timeouts timeouts = port->getSerial()->timeouts();
    timeouts.write = test::WAIT_LIMIT;
    port->getSerial()->setTimeouts(timeouts);

    const std::string show = script(300000);
    constexpr std::size_t PIECE = 100000;
    sim->holdShow(PIECE);
    // Every value read along the way: the progress never goes back, and never reads 100. The first
    // wrong one ends the waits below.
    int last = 0;
    std::string wrong;
    const auto progress = [&] {
        const int p = device->progress.load();
        if (wrong.empty() && (p < last || p >= 100))
            wrong = std::to_string(last) + " then " + std::to_string(p);
        last = std::max(last, p);
        return p;
    };
    device->uploadSequence(2, "My show", show, 293);
    EXPECT_EQ(device->progress.load(), 0);  // accepted: the progress starts at once
    for (std::size_t taken = 0; taken < show.size(); taken += PIECE) {
        // The prop has taken `taken` bytes and waits: the progress has counted them, and the line holds
        // only a few kilobytes, so it cannot have counted the next piece.
        const int floor = static_cast<int>(taken * 100 / show.size());
        const int next = static_cast<int>(std::min(taken + PIECE, show.size()) * 100 / show.size());
        ASSERT_TRUE(sim->waitFor([&] { return !wrong.empty() || (sim->holding() && progress() >= floor); }));
        ASSERT_EQ(wrong, "") << taken;
        EXPECT_EQ(sim->showBytesTaken(), taken);
        EXPECT_LT(progress(), next) << taken;
        sim->takeNextPiece();
    }
    // The whole show has come and the prop has not confirmed it yet: all counted, not stored, not done.
    ASSERT_TRUE(sim->waitFor([&] { return !wrong.empty() || (sim->holding() && progress() == 99); }));
    ASSERT_EQ(wrong, "");
    EXPECT_EQ(sim->showBytesTaken(), show.size());
    EXPECT_EQ(sim->banks()[2].name, "");
    EXPECT_TRUE(device->uploading.load());
    sim->takeNextPiece();
    // Confirmed: the progress ends at once, and the device is free again.
    ASSERT_TRUE(eventually([&] { return uploadEnded(); }));
    EXPECT_EQ(device->progress.load(), -1);
    EXPECT_EQ(sim->banks()[2].name, "My show");
    EXPECT_EQ(sim->banks()[2].script, show);
    EXPECT_EQ(device->getBanks()[2].name, "My show");  // banks read again afterwards
    EXPECT_EQ(device->getBanks()[2].size, 293);
    // The pauses a prop is given: before the upload's two confirmations, then before the list and the
    // memory, read once.
    EXPECT_EQ(takePauses(),
              (Pauses{{"w3,My show", 100ms}, {"300000 bytes", 100ms}, {"d", 10ms}, {"n", 10ms}}));
    EXPECT_EQ(device->getErrorText(), "");
    EXPECT_EQ(device->uploadOutcome.get().state, UploadOutcome::State::CONFIRMED);
    EXPECT_EQ(sim->commands().front(), "w3,My show");
    EXPECT_EQ(device->uploadBank.load(), 2);
    EXPECT_EQ(device->uploadSize.load(), 293);
}

// A prop that stops reading the show: the progress counts what it took, never the whole show, and
// the upload fails without waiting for a confirmation that cannot come.
TEST_F(QpoiDeviceTest, APropThatStopsReadingNeverLooksDone) {
    const struct {
        std::size_t stopAt;
        int atLeast;
    } cases[] = {
        {150000, 50},  // the writes stall: the progress stays about where the prop stopped
        {295000, 95},  // the rest fits the line's buffer: written, but not taken
    };
    for (const auto& c : cases) {
        connect();
        const std::string show = script(300000);
        sim->stopReadingAfter(c.stopAt + std::string("w1,Show\n").size());
        int highest = -1;
        device->uploadSequence(0, "Show", show, 293);
        ASSERT_TRUE(eventually(
            [&] {
                highest = std::max(highest, device->progress.load());
                return uploadEnded();
            },
            20s));
        EXPECT_GE(highest, c.atLeast) << c.stopAt;
        EXPECT_LT(highest, 100) << c.stopAt;
        EXPECT_EQ(device->progress.load(), -1);
        EXPECT_EQ(device->uploadOutcome.get().state, UploadOutcome::State::FAILED) << c.stopAt;
    }
}

TEST_F(QpoiDeviceTest, NamesAreMadeSafeBeforeTheyEnterACommand) {
    connect();
    device->uploadSequence(0, "Evil\ne0", script(100), 1);
    // The next upload starts once this one has told its outcome, which would otherwise be taken for the
    // next one's.
    ASSERT_TRUE(eventually([&] { return uploadEnded(); }));
    EXPECT_FALSE(sim->formatted());
    EXPECT_EQ(sim->banks()[0].name, "Evile0");
    device->uploadSequence(1, "", script(100), 1);
    ASSERT_TRUE(eventually([&] { return idle() && sim->banks()[1].name == "no_name"; }));
}

TEST_F(QpoiDeviceTest, RefusedUnconfirmedAndUnansweredUploadsEndWithAnError) {
    struct Case {
        const char* what;
        std::function<void(QpoiSim&)> fault;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"refused", [](QpoiSim& s) { s.failNext("w", 1, "E1"); }, "Upload to bank 1 refused"},
        {"not confirmed", [](QpoiSim& s) { s.refuseNextData(1); }, "Upload to bank 1 not confirmed"},
        {"silent", [](QpoiSim& s) { s.setSilent(true); }, "Upload to bank 1 not answered"},
    };
    for (const Case& c : cases) {
        connect();
        c.fault(*sim);
        device->uploadSequence(0, "Show", script(5000), 5);
        ASSERT_TRUE(eventually([&] { return uploadEnded(); })) << c.what;
        EXPECT_EQ(device->getErrorText(), c.error) << c.what;
        EXPECT_EQ(device->progress.load(), -1) << c.what;
        EXPECT_EQ(sim->banks()[0].name, "") << c.what;
        if (std::string(c.what) == "silent") continue;  // the prop still waits for its data
        // Both answer lines were read: the next exchange gets its own answer.
        sim->setBank(3, {"Next", script(100), 1});
        device->loadBanks();
        EXPECT_EQ(device->getBanks()[3].name, "Next") << c.what;
    }
}

TEST_F(QpoiDeviceTest, ALateIdentificationIsNotTakenForTheAnswerToAnUpload) {
    connect();
    sim->setIdentificationDelay(150ms);
    port->write("v\n");  // a probe that gave up before the prop answered
    ASSERT_TRUE(eventually([&] { return port->available() > 0; }));
    device->uploadSequence(0, "Show", script(5000), 5);
    ASSERT_TRUE(eventually([&] { return uploadEnded(); }));
    EXPECT_EQ(device->getErrorText(), "");
    EXPECT_EQ(sim->banks()[0].name, "Show");
}

TEST_F(QpoiDeviceTest, AnEndlessStreamHoldsNeitherTheReadsNorTheShutdown) {
    connect();
    // The plain pauses: the answers are drowned in the stream whenever they come.
    port->setAnswerPause(nullptr);
    sim->streamAfter("d");
    device->refresh();  // the bank list, then the memory answer as many times as it is asked
    EXPECT_TRUE(sim->waitFor([&] { return sim->streaming(); }));
    // An answer the stream drowned is no answer; one that came before the stream caught up again is
    // the prop's own. Which of them the reads meet depends on how the two threads take turns; a
    // figure read out of the stream never comes.
    const int memory = device->memorySize.load();
    EXPECT_TRUE(memory == -1 || memory == 8192) << memory;
    device->uploadSequence(0, "Show", script(5000), 5);
    ASSERT_TRUE(eventually([&] { return uploadEnded(); }));
    const std::string error = device->getErrorText();
    EXPECT_TRUE(error == "Upload to bank 1 refused" || error == "Upload to bank 1 not confirmed") << error;
    EXPECT_EQ(device->uploadOutcome.get().state, UploadOutcome::State::FAILED);
    EXPECT_LT(test::timeToRelease(device), test::WAIT_LIMIT);
}

TEST_F(QpoiDeviceTest, UnplugMidUploadEndsTheUploadWithoutHanging) {
    connect();
    sim->unplugAfter(150000);
    device->uploadSequence(0, "Show", script(300000), 293);
    ASSERT_TRUE(eventually([&] { return uploadEnded(); }));
    EXPECT_EQ(device->getErrorText(), "Upload to bank 1 not confirmed");
    EXPECT_EQ(device->progress.load(), -1);
    EXPECT_EQ(sim->banks()[0].name, "");
    device->ping();  // a dead port: nothing happens, nothing hangs
}

TEST_F(QpoiDeviceTest, EraseTakesBankIndexesZeroToThreeAndFormatOnlyThroughEraseAll) {
    connect();
    sim->setBank(2, {"Gone", script(100), 1});
    sim->setBank(0, {"Kept", script(100), 1});
    device->eraseBank(-1);
    device->eraseBank(4);
    EXPECT_EQ(device->runningOperations(), 0);
    EXPECT_TRUE(receivedSoFar(*port, *sim).empty());

    device->eraseBank(2);
    ASSERT_TRUE(eventually([&] { return count("d") == 1 && idle(); }));
    EXPECT_EQ(sim->commands(), (Lines{"v", "e3", "d", "n"}));
    EXPECT_EQ(sim->banks()[2].name, "");
    EXPECT_EQ(sim->banks()[0].name, "Kept");

    device->eraseAll();
    ASSERT_TRUE(eventually([&] { return sim->formatted(); }));
    EXPECT_EQ(sim->commands().back(), "e0");
    ASSERT_TRUE(eventually([&] { return device->runningOperations() == 0; }));
    EXPECT_TRUE(device->formatStarted.load());
    EXPECT_TRUE(port->busy);  // not available until the registry drops it
    device->ping();
    device->eraseBank(0);
    EXPECT_EQ(device->runningOperations(), 0);
    EXPECT_EQ(sim->commands().back(), "e0");
}

TEST_F(QpoiDeviceTest, PlayAndStopFollowTheTimelineFromFirmware044) {
    globPlayhead = 500;
    globShowStart = 1000;
    globPlayBank = 2;
    globBrightness = 5;
    connect(model(136, "0.43"));
    device->playShow();
    EXPECT_EQ(device->runningOperations(), 0);
    EXPECT_TRUE(receivedSoFar(*port, *sim).empty());

    connect(model(136, "0.44"));
    device->playShow();
    ASSERT_TRUE(eventually([&] { return sim->play().playing; }));
    EXPECT_EQ(sim->play().bank, 3);
    EXPECT_EQ(sim->play().offsetMs, -500);
    EXPECT_EQ(sim->play().brightness, 255);
    ASSERT_TRUE(eventually([&] { return idle(); }));
    globBrightness = 2;
    device->playShow();
    ASSERT_TRUE(eventually([&] { return count("t3,-500,102") == 1; }));
    ASSERT_TRUE(eventually([&] { return idle(); }));
    device->stopShow();
    ASSERT_TRUE(eventually([&] { return !sim->play().playing; }));
    EXPECT_EQ(sim->commands().back(), "s0");
}

TEST_F(QpoiDeviceTest, BlinkFlashesTwiceAndABusyPortStartsNothing) {
    connect();
    device->ping();
    ASSERT_TRUE(eventually([&] { return sim->ledColours().size() == 4 && idle(); }));
    EXPECT_EQ(sim->ledColours(), (Lines{"0x0f0f0f", "0x000000", "0x0f0f0f", "0x000000"}));

    ASSERT_TRUE(eventually([&] { return device->runningOperations() == 0; }));
    port->busy = true;
    device->ping();
    device->eraseBank(1);
    device->playShow();
    EXPECT_EQ(device->runningOperations(), 0);
    EXPECT_EQ(receivedSoFar(*port, *sim).size(), 4u);
    port->busy = false;
}

// ------------------------------------------------------------------------------- firmware update

class QpoiFirmwareTest : public QpoiDeviceTest {
protected:
    struct Page {
        FormatedPageData page;
        bool failed = false;
    };

    // A small image: an extended address record, `n` data records and the end record.
    static std::string image(int n, const std::string& lineEnd) {
        std::string text = devsim::makeHexRecord(4, 0, {0x00, 0x01}) + lineEnd;
        for (int i = 0; i < n; ++i)
            text += devsim::makeHexRecord(0, i * 4, {i, i + 1, i + 2, i + 3}) + lineEnd;
        return text + ":00000001FF" + lineEnd;
    }

    void start(const std::string& text) {
        device->setUpdateFw(text, "qua-poi4-0.46.hex", [this](FormatedPageData page, bool failed) {
            std::lock_guard lock(mutex);
            pages.push_back({std::move(page), failed});
        });
    }
    // Plays the registry's part: opens the boot loader's new port, reads its greeting and hands it over.
    void handOver() {
        ASSERT_TRUE(sim->waitFor([&] { return sim->inBootLoader(); }));
        bootPort = test::openWaitingForAnswers(sim->portPath());
        ASSERT_TRUE(bootPort);
        ASSERT_EQ(bootPort->readline(test::WAIT_LIMIT), "BOOT01\r\n");
        device->updateFw(bootPort);
    }
    std::vector<Page> takePages() {
        std::lock_guard lock(mutex);
        return pages;
    }
    // The prop stops reading (after the first byte of the filling) and the line fills up: a write then
    // waits for room until the prop reads again or goes, for as long as the test's limit.
    void takeNoBytes() {
        sim->stopReadingAfter(1);
        const auto serial = port->getSerial();
        kit::serial::Timeouts timeouts = serial->timeouts();
        timeouts.write = 20ms;
        serial->setTimeouts(timeouts);
        std::size_t filled = 0;
        for (int refused = 0; refused < 5;) {
            ASSERT_LT(filled, std::size_t{1} << 20) << "the line never filled";
            try {
                filled += serial->write("\n");
                refused = 0;
            } catch (const kit::SerialError&) {
                ++refused;
            }
        }
        timeouts.write = test::WAIT_LIMIT;
        serial->setTimeouts(timeouts);
    }
    bool reported() { return !takePages().empty(); }
    std::string firstTitle() {
        const auto p = takePages();
        return p.empty() || p[0].page.lines.empty() ? std::string() : p[0].page.lines[0].text;
    }

    std::mutex mutex;
    std::vector<Page> pages;
    std::shared_ptr<AbstractSerial> bootPort;
};

TEST_F(QpoiFirmwareTest, LineFeedAndCarriageReturnImagesSendTheSameRecords) {
    std::vector<std::string> received[2];
    for (int i = 0; i < 2; ++i) {
        connect();
        pages.clear();
        start(image(5, i == 0 ? "\n" : "\r\n"));
        EXPECT_TRUE(device->isWaitingForBootloader());
        EXPECT_EQ(device->updateProgress.load(), 0);
        handOver();
        ASSERT_TRUE(eventually([&] { return reported(); }));
        const auto p = takePages();
        ASSERT_EQ(p.size(), 1u);
        EXPECT_FALSE(p[0].failed);
        EXPECT_EQ(p[0].page, QpoiDevice::makeSuccessPage("The update of the firmware has been finished!",
                                                         "Now you can disconnect your QPOI device\n and "
                                                         "continue with the KX chip update."));
        EXPECT_EQ(device->updateProgress.load(), 100);
        EXPECT_EQ(device->getStatusText(), "Uploading FW 100%");
        received[i] = sim->bootReceived();
        EXPECT_EQ(sim->bootRecordsRefused(), 0);
        ASSERT_TRUE(sim->waitFor([&] { return sim->bootFinished(); }));
    }
    EXPECT_EQ(received[0], received[1]);
    ASSERT_EQ(received[0].size(), 7u);
    for (const auto& r : received[0]) {
        EXPECT_EQ(r.back(), '\r');
        EXPECT_EQ(r.find('\n'), std::string::npos);
        EXPECT_EQ(r.find('\r'), r.size() - 1);
    }
}

// The restart command goes out from the device's worker, never from the caller: with the port held by
// another exchange, or taking no bytes, the call returns with the prop waiting for its restart (which
// the user may cancel), and the outcome comes through the report once the port lets go.
TEST_F(QpoiFirmwareTest, TheRestartCommandNeverHoldsTheCaller) {
    enum class Outcome { FINISHED, DISCONNECTED, CANCELLED };
    std::jthread exchange;
    // A bank list read whose answer does not come: the exchange holds the port until it is answered.
    const auto holdWithExchange = [&] {
        sim->setSilent(true);
        exchange = std::jthread([&] { device->refresh(); });
        ASSERT_TRUE(sim->waitFor([&] { return count("d") == 1; }));
    };
    const auto answerExchange = [&] {
        sim->setSilent(false);
        sim->sendUnasked("1:\r\n2:\r\n3:\r\n4:\r\n");
        exchange.join();
    };
    struct Case {
        const char* what;
        std::function<void()> hold;     // before the update starts
        bool cancel;                    // the user gives up while the port is held
        std::function<void()> release;  // after the call has returned
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"held by another exchange", holdWithExchange, false, answerExchange, Outcome::FINISHED},
        {"given up while held", holdWithExchange, true, answerExchange, Outcome::CANCELLED},
        {"taking no bytes", [&] { takeNoBytes(); }, false, [&] { sim->unplug(); }, Outcome::DISCONNECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect();
        QpoiDevice::Timing timing;
        timing.answerLine = 3s;
        timing.bootAnswer = 3s;
        timing.shortAnswer = test::WAIT_LIMIT;
        device->setTiming(timing);
        pages.clear();
        ASSERT_NO_FATAL_FAILURE(c.hold());

        start(image(3, "\n"));
        EXPECT_TRUE(device->isWaitingForBootloader());
        EXPECT_FALSE(reported());
        EXPECT_EQ(count("R55"), 0);
        if (c.cancel) device->cancelUpdate();

        ASSERT_NO_FATAL_FAILURE(c.release());
        switch (c.outcome) {
            case Outcome::FINISHED:
                ASSERT_NO_FATAL_FAILURE(handOver());
                ASSERT_TRUE(eventually([&] { return reported(); }));
                EXPECT_FALSE(takePages()[0].failed);
                EXPECT_TRUE(sim->waitFor([&] { return sim->bootFinished(); }));
                break;
            case Outcome::DISCONNECTED:
                ASSERT_TRUE(eventually([&] { return reported(); }));
                EXPECT_EQ(firstTitle(), "Error, device is disconnected\n Status: FAILED.");
                EXPECT_FALSE(device->isWaitingForBootloader());
                EXPECT_FALSE(port->busy);
                break;
            case Outcome::CANCELLED:
                // The prop keeps running its application, and the port serves it again.
                ASSERT_TRUE(eventually([&] { return device->runningOperations() == 0; }));
                EXPECT_EQ(count("R55"), 0);
                EXPECT_FALSE(reported());
                EXPECT_FALSE(port->busy);
                EXPECT_FALSE(sim->inBootLoader());
                break;
        }
        EXPECT_EQ(takePages().size(), c.outcome == Outcome::CANCELLED ? 0u : 1u);
    }
}

// A Cancel that meets the restart command after the worker has decided to send it: once Cancel has
// returned the prop never gets "R55" and stays in its application, its port serves it again, and
// nothing is reported, as for a Cancel before the worker ran. The worker is held where it has decided
// (the test's hook); with a prop that takes no bytes it goes on into a write that waits for room.
TEST_F(QpoiFirmwareTest, ACancelKeepsTheRestartCommandItMeetsFromTheProp) {
    for (const bool lineFull : {false, true}) {
        SCOPED_TRACE(lineFull ? "during a write that waits for room" : "between the decision and the write");
        connect();
        pages.clear();
        if (lineFull) {
            ASSERT_NO_FATAL_FAILURE(takeNoBytes());
        }
        std::atomic<bool> decided{false};
        std::promise<void> letGo;
        const std::shared_future<void> goOn = letGo.get_future().share();
        timing.beforeRestartCommand = [&, goOn] {
            decided = true;
            if (!lineFull) goOn.wait_for(test::WAIT_LIMIT);
        };
        device->setTiming(timing);
        start(image(3, "\n"));
        ASSERT_TRUE(eventually([&] { return decided.load(); }));
        // The held worker is let go once Cancel has begun (the wait is over), while Cancel waits for it.
        std::jthread letGoOnCancel;
        if (!lineFull)
            letGoOnCancel = std::jthread([&] {
                EXPECT_TRUE(eventually([&] { return !device->isWaitingForBootloader(); }));
                letGo.set_value();
            });

        const auto cancelled = std::chrono::steady_clock::now();
        device->cancelUpdate();
        if (lineFull) {
            // Cancel gave the waiting command up rather than wait for the write's deadline (the test's
            // limit). The prop reads again: whatever the port still holds reaches it now.
            EXPECT_LT(std::chrono::steady_clock::now() - cancelled, test::WAIT_LIMIT);
            sim->resumeReading();
        }
        EXPECT_FALSE(device->isWaitingForBootloader());
        EXPECT_FALSE(port->busy);
        ASSERT_TRUE(eventually([&] { return device->runningOperations() == 0; }));

        const Lines received = receivedSoFar(*port, *sim);
        ASSERT_EQ(std::count(received.begin(), received.end(), "R55"), 0);
        EXPECT_EQ(sim->received().find("R5"), std::string::npos);
        EXPECT_FALSE(sim->inBootLoader());
        EXPECT_FALSE(reported());
        EXPECT_EQ(device->updateProgress.load(), -1);
        // The port is free for the next operation.
        device->ping();
        EXPECT_TRUE(eventually([&] { return sim->ledColours().size() == 4; }));
    }
}

TEST_F(QpoiFirmwareTest, ThePackageCannotBeReplacedWhileTheUpdateRuns) {
    auto package = std::make_shared<FirmwareConfig>(FirmwareSources{});
    connect({}, package);
    start(image(3, "\n"));
    EXPECT_TRUE(package->isUpdateRunning());
    handOver();
    ASSERT_TRUE(eventually([&] { return reported(); }));
    ASSERT_TRUE(eventually([&] { return !package->isUpdateRunning(); }));
}

TEST_F(QpoiFirmwareTest, RefusedRecordsAreSentAgainUpToABound) {
    connect(model(80, "0.40"));
    sim->refuseNextRecords(3);
    start(image(2, "\n"));
    handOver();
    ASSERT_TRUE(eventually([&] { return reported(); }));
    EXPECT_FALSE(takePages()[0].failed);
    EXPECT_EQ(sim->bootRecordsRefused(), 3);
    EXPECT_EQ(takePages()[0].page.lines.back().text, "Now you can disconnect your QPOI device.");

    connect();
    pages.clear();
    sim->refuseNextRecords(1000);
    start(image(2, "\n"));
    handOver();
    ASSERT_TRUE(eventually([&] { return reported(); }));
    EXPECT_TRUE(takePages()[0].failed);
    EXPECT_EQ(sim->bootRecordsRefused(), QpoiDevice::MAX_RECORD_RESENDS);
    // The failure is reported before the update thread lets go of the port.
    EXPECT_TRUE(eventually([&] { return !bootPort->busy; }));
}

TEST_F(QpoiFirmwareTest, ASilentBootLoaderEndsWithAFailurePage) {
    connect();
    start(image(2, "\n"));
    handOver();
    sim->setSilent(true);
    ASSERT_TRUE(eventually([&] { return reported(); }));
    EXPECT_TRUE(takePages()[0].failed);
    EXPECT_EQ(firstTitle(), "Error, no answer from the bootloader\n Status: FAILED.");
}

TEST_F(QpoiFirmwareTest, ABootLoaderThatRefusesOrStreamsNeverEndsInSuccess) {
    struct Case {
        const char* what;
        QpoiSim::Options options;
        std::function<void(QpoiSim&)> fault;
        std::string title;
    };
    QpoiSim::Options errorWords;
    errorWords.recordRefusal = "ERROR\r\n";  // holds an "O": no acknowledgement all the same
    const std::vector<Case> cases = {
        {"ERROR to every record", errorWords, [](QpoiSim& s) { s.refuseNextRecords(1000); },
         "Error, the bootloader refused the firmware"},
        {"OK lines streamed after the first data record",
         {},
         [](QpoiSim& s) { s.streamAfter(":04"); },
         "Error, the bootloader sends data nobody asked for"},
        {"streaming from the start",
         {},
         [](QpoiSim& s) { s.streamAfter(":02"); },
         "Error, the bootloader sends data nobody asked for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connect(c.options);
        pages.clear();
        c.fault(*sim);
        start(image(20, "\n"));
        handOver();
        ASSERT_TRUE(eventually([&] { return reported(); }));
        const auto p = takePages();
        ASSERT_EQ(p.size(), 1u);
        EXPECT_TRUE(p[0].failed);
        EXPECT_EQ(firstTitle(), c.title + "\n Status: FAILED.");
        EXPECT_FALSE(sim->bootFinished());
        EXPECT_LT(device->updateProgress.load(), 100);
        EXPECT_TRUE(eventually([&] { return !bootPort->busy; }));
    }
}

TEST_F(QpoiFirmwareTest, UnplugHalfwayReportsTheDisconnection) {
    connect();
    const std::string text = image(20, "\n");
    start(text);
    // The greeting, then about half of the 22 records; the next one is never answered, so the cable
    // is pulled while the update runs however fast the machine is.
    sim->answerNoRecordAfter(12);
    handOver();
    ASSERT_TRUE(eventually([&] { return device->updateProgress.load() >= 50; }));
    ASSERT_TRUE(sim->waitFor([&] { return sim->bootRecords().size() == 12; }));
    sim->unplug();
    ASSERT_TRUE(eventually([&] { return reported(); }));
    device->onDisconnected();  // the registry, seeing the port gone
    const auto p = takePages();
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(p.back().failed);
    EXPECT_EQ(p.back().page.lines[0].text, "Error, device is disconnected\n Status: FAILED.");
}

TEST_F(QpoiFirmwareTest, BadImagesAndABusyPortAreRefusedBeforeTheRestart) {
    std::string corrupt = image(3, "\n");
    corrupt[20] = corrupt[20] == '0' ? '1' : '0';  // a digit of the first data record: its check fails
    const std::string noEnd = image(3, "\n").substr(0, image(3, "\n").rfind(":00000001FF"));
    struct Case {
        std::string text;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"\r\n\n\r\n", "Error, firmware file is empty"},
        {corrupt, "Error, firmware file is damaged"},
        {noEnd, "Error, firmware file is damaged"},
        {"hello\n", "Error, firmware file is damaged"},
    };
    for (const Case& c : cases) {
        connect();
        pages.clear();
        start(c.text);
        ASSERT_EQ(takePages().size(), 1u);
        EXPECT_TRUE(takePages()[0].failed);
        EXPECT_EQ(firstTitle(), c.title + "\n Status: FAILED.");
        EXPECT_EQ(device->updateProgress.load(), -1);
        EXPECT_FALSE(device->isWaitingForBootloader());
        EXPECT_TRUE(receivedSoFar(*port, *sim).empty()) << c.title;  // no "R55"
    }
    pages.clear();
    port->busy = true;
    start(image(1, "\n"));
    EXPECT_EQ(firstTitle(), "Error, device is busy\n Status: FAILED.");
    port->busy = false;
}

}  // namespace
}  // namespace bw
