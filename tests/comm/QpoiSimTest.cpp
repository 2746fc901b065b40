// The QPOI prop simulator holds drivers to the protocol: it answers exactly what a prop answers and
// ignores or refuses the rest. Driven here over its pseudo-terminal with plain port reads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devsim/HexRecord.h"
#include "devsim/QpoiSim.h"
#include "kit/Errors.h"
#include "support/SimLink.h"

namespace bw::devsim {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using test::SimLink;

QpoiSim::Options model(int typeCode, std::string version) {
    QpoiSim::Options options;
    options.typeCode = typeCode;
    options.version = std::move(version);
    return options;
}

TEST(QpoiSimTest, AnswersOnlyWhatAPropAnswers) {
    QpoiSim sim;
    sim.setBank(1, {"Show", "*E\n", 3});
    SimLink link(sim.portPath());
    EXPECT_EQ(link.settledAnswer(sim, "v\n"), "QPOI_136_v0.45_A\r\n");
    EXPECT_EQ(link.settledAnswer(sim, "d\n"), "1:\r\n2:Show\r\n3:\r\n4:\r\n");  // no closing "OK"
    EXPECT_EQ(link.settledAnswer(sim, "n\n"), "MEM[kB]: 8192,0,3,0,0\r\n");
    // A command ended by "\r\n", an unknown command and play, stop and LED commands get no answer.
    EXPECT_EQ(link.settledAnswer(sim, "d\r\nx\nt1,-500,255\ns0\nl0x0f0f0f\n"), "");
    ASSERT_TRUE(sim.waitFor([&] { return sim.commands().size() == 8; }));
    EXPECT_EQ(sim.commands(), (Lines{"v", "d", "n", "d\r", "x", "t1,-500,255", "s0", "l0x0f0f0f"}));
    EXPECT_EQ(sim.ledColours(), Lines{"0x0f0f0f"});
    // Malformed LED, play and erase commands change nothing.
    EXPECT_EQ(link.settledAnswer(sim, "l0x0F0F0F\nt5,0,0\ne5\ne-1\nt1,0,52\n"),
              "");  // 52: no brightness level
    ASSERT_TRUE(sim.waitFor([&] { return sim.commands().size() == 13; }));
    EXPECT_EQ(sim.ledColours(), Lines{"0x0f0f0f"});
    EXPECT_FALSE(sim.play().playing);
    EXPECT_EQ(sim.banks()[1].name, "Show");
}

TEST(QpoiSimTest, FirmwareGenerationsDecideWhatThePropKnows) {
    struct Case {
        std::string version;
        bool memory;
        bool play;
    };
    for (const Case& c : {Case{"0.35", false, false}, Case{"0.36", true, false}, Case{"0.43", true, false},
                          Case{"0.44", true, true}}) {
        QpoiSim sim(model(136, c.version));
        SimLink link(sim.portPath());
        if (c.memory) {
            EXPECT_FALSE(link.settledAnswer(sim, "n\n").empty()) << c.version;
        } else {
            EXPECT_EQ(link.settledAnswer(sim, "n\n"), "") << c.version;
        }
        link.write("t2,100,51\n");
        link.settledAnswer(sim, "v\n");  // answered after the play command was taken
        EXPECT_EQ(sim.play().playing, c.play) << c.version;
        EXPECT_EQ(sim.play().bank, c.play ? 2 : 0) << c.version;
    }
}

TEST(QpoiSimTest, V3ModelsAnswerTheBankListLate) {
    const QpoiSim::Options options = model(80, "0.45");
    QpoiSim sim(options);
    SimLink link(sim.portPath());
    const auto asked = std::chrono::steady_clock::now();
    link.write("d\n");
    for (const char* expected : {"1:\r\n", "2:\r\n", "3:\r\n", "4:\r\n"}) EXPECT_EQ(link.line(), expected);
    // Never sooner than the model's delay; a loaded machine can only make it later.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, options.v3BankListDelay);
}

TEST(QpoiSimTest, StoresAnUploadAndRefusesABadWriteWithTwoLines) {
    QpoiSim sim;
    SimLink link(sim.portPath());
    link.write("w2,My show\n");
    EXPECT_EQ(link.line(), "OK\r\n");
    const std::string script = "*L00000004\n*X80\n*1,0x000000\n*E\n";
    link.write(script);
    EXPECT_EQ(link.line(), "OK\r\n");
    EXPECT_EQ(sim.banks()[1].name, "My show");
    EXPECT_EQ(sim.banks()[1].script, script);

    for (const char* bad : {"w5,Show\n", "w0,Show\n", "w1,\n", "w1,Show\r\n"}) {
        link.write(bad);
        EXPECT_EQ(link.line(), "E8\r\n") << bad;
        EXPECT_EQ(link.line(), "E8\r\n") << bad;
    }
    sim.failNext("w", 1, "E1");
    link.write("w1,Show\n");
    EXPECT_EQ(link.line(), "E1\r\n");
    EXPECT_EQ(link.line(), "E1\r\n");
    EXPECT_EQ(sim.banks()[0].name, "");
}

// A script that is not well formed, or does not fit beside the other banks, is refused and not stored.
TEST(QpoiSimTest, RefusesMalformedAndOversizedScripts) {
    QpoiSim::Options small;
    small.memoryKb = 4;
    QpoiSim sim(small);
    sim.setBank(0, {"Kept", QpoiSim::makeScript(100), 3});
    SimLink link(sim.portPath());
    const struct {
        const char* what;
        std::string script;
        const char* answer;
    } cases[] = {
        {"well formed", "*L00000005\n*X80\n*G2250\n*3,0xFF0000\n*E\n", "OK\r\n"},
        {"line count", "*L00000004\n*X80\n*G2250\n*3,0xFF0000\n*E\n", "E4\r\n"},
        {"no type line", "*L00000004\n*G2250\n*3,0xFF0000\n*E\n", "E4\r\n"},
        {"unknown command", "*L00000005\n*X80\n*B1\n*3,0xFF0000\n*E\n", "E4\r\n"},
        {"pixel count of four digits", "*L00000004\n*X80\n*1000,0xFF0000\n*E\n", "E4\r\n"},
        {"CR LF line ends", "*L00000004\r\n*X80\r\n*3,0xFF0000\r\n*E\n", "E4\r\n"},
        {"beyond the memory", QpoiSim::makeScript(2048), "E7\r\n"},  // 2 kB beside 3 kB of 4 kB
    };
    for (const auto& c : cases) {
        link.write("w2,Case\n");
        ASSERT_EQ(link.line(), "OK\r\n") << c.what;
        link.write(c.script);
        EXPECT_EQ(link.line(), c.answer) << c.what;
        const bool stored = std::string(c.answer) == "OK\r\n";
        EXPECT_EQ(sim.banks()[1].name, stored ? "Case" : "") << c.what;
        sim.setBank(1, {});
    }
    EXPECT_EQ(sim.banks()[0].name, "Kept");
}

TEST(QpoiSimTest, EraseAnswersAndFormatLeavesTheBus) {
    QpoiSim sim;
    sim.setBank(2, {"Show", "*E\n", 1});
    const std::string path = sim.portPath();
    SimLink link(path);
    link.write("e3\n");
    EXPECT_EQ(link.line(), "OK\r\n");
    EXPECT_EQ(sim.banks()[2].name, "");
    sim.setBank(0, {"Other", "*E\n", 1});
    link.write("e0\n");
    // The prop notes the format, then leaves the bus.
    ASSERT_TRUE(sim.waitFor([&] { return sim.formatted() && sim.isUnplugged(); }));
    EXPECT_EQ(sim.banks()[0].name, "");
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST(QpoiSimTest, BootLoaderTakesRecordsEndedByOneCarriageReturn) {
    QpoiSim::Options options;
    options.versionAfterUpdate = "0.46";
    QpoiSim sim(options);
    const std::string appPath = sim.portPath();
    {
        SimLink link(appPath);
        link.write("R55\n");
        ASSERT_TRUE(sim.waitFor([&] { return sim.inBootLoader(); }));
    }
    EXPECT_NE(::access(appPath.c_str(), F_OK), 0);
    const std::string bootPath = sim.portPath();
    SimLink boot(bootPath);
    EXPECT_EQ(boot.line(), "BOOT01\r\n");

    const std::string base = makeHexRecord(4, 0, {0x00, 0x01});
    const std::string first = makeHexRecord(0, 0x0000, {1, 2, 3, 4});
    const std::string second = makeHexRecord(0, 0x0004, {5, 6});
    std::string broken = second;
    broken.back() = broken.back() == '0' ? '1' : '0';
    struct Step {
        std::string sent;
        std::string answer;
    };
    const std::vector<Step> steps = {
        {base + "\r", "OK\r\n"},
        {first + "\r\n", "OK\r\n"},  // taken, but its "\n" starts the next record...
        {second + "\r", "ER\r\n"},   // ...which is refused
        {broken + "\r", "ER\r\n"},   // bad check byte
        {first + "\r", "ER\r\n"},    // below an address already written
        {second + "\r", "OK\r\n"},
        {makeHexRecord(7, 0, {}) + "\r", "ER\r\n"},  // unknown record type
        {":00000001FF\r", "OK\r\n"},
    };
    for (const Step& step : steps) {
        boot.write(step.sent);
        EXPECT_EQ(boot.line(), step.answer) << step.sent;
    }
    EXPECT_EQ(sim.bootRecords(), (Lines{base, first, second, ":00000001FF"}));
    EXPECT_EQ(sim.bootReceived()[2], "\n" + second + "\r");
    EXPECT_EQ(sim.bootRecordsRefused(), 4);

    // After the end-of-file record the prop restarts into its application, on a new port.
    ASSERT_TRUE(sim.waitFor([&] { return sim.bootFinished(); }));
    EXPECT_FALSE(sim.inBootLoader());
    EXPECT_NE(sim.portPath(), bootPath);
    SimLink app(sim.portPath());
    EXPECT_EQ(app.settledAnswer(sim, "v\n"), "QPOI_136_v0.46_A\r\n");
}

}  // namespace
}  // namespace bw::devsim
