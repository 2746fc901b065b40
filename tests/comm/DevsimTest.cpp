// The device simulators, driven over their pseudo-terminals the way the program drives real devices.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "comm/CommUtils.h"
#include "comm/ZeqCommandList.h"
#include "devsim/Kx2Sim.h"
#include "devsim/QpoiSim.h"
#include "devsim/RemoteSim.h"
#include "kit/Errors.h"
#include "kit/Serial.h"

namespace bw::devsim {
namespace {

using namespace std::chrono_literals;

// The program's end of a simulated port.
class Link {
public:
    explicit Link(const std::string& path, std::chrono::milliseconds lineWait = 2000ms) : port_(path) {
        kit::serial::Timeouts timeouts;
        timeouts.read = lineWait;
        timeouts.line = lineWait;
        port_.setTimeouts(timeouts);
    }

    void write(const std::string& bytes) { port_.write(bytes); }
    // One line with its line end; what came so far (no line end) when the line wait ran out.
    std::string line() { return port_.readLine(); }

    // Sends a command and collects the answer's lines, without line ends, up to the closing line:
    // "OK" or an error line for a prop, a "CMD>" or "CFG>" prompt for the remote.
    std::vector<std::string> ask(const std::string& command) {
        write(command + "\n");
        std::vector<std::string> lines;
        for (;;) {
            std::string l = line();
            if (l.size() < 2 || l.substr(l.size() - 2) != "\r\n") {
                ADD_FAILURE() << "answer to \"" << command
                              << "\" ended early after: " << ::testing::PrintToString(lines);
                return lines;
            }
            l.resize(l.size() - 2);
            lines.push_back(l);
            const bool propEnd =
                l == "OK" || (l.size() >= 2 && l[0] == 'E' && isdigit(static_cast<unsigned char>(l[1])));
            if (propEnd || l.rfind("CMD>", 0) == 0 || l.rfind("CFG>", 0) == 0) return lines;
        }
    }

    kit::serial::Port& port() { return port_; }

private:
    kit::serial::Port port_;
};

using Lines = std::vector<std::string>;

std::string bytesOf(std::size_t n, unsigned seed) {
    std::string data;
    for (std::size_t i = 0; i < n; ++i) data += static_cast<char>((i * 31 + seed) & 0xff);
    return data;
}

std::string toHexText(const std::string& bytes) {
    static const char* DIGITS = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += DIGITS[c >> 4];
        hex += DIGITS[c & 15];
    }
    return hex;
}

// ---- KX2 prop ------------------------------------------------------------------------------------------

TEST(DevsimKx2Test, AnswersItsTextCommands) {
    Kx2Sim sim;
    Link link(sim.portPath());
    struct Case {
        std::string command;
        Lines answer;
    };
    const std::vector<Case> cases = {
        {"v", {"HW:KX2;SN:0001;FW:20200520a", "OK"}},
        {"trn", {"Sim prop", "OK"}},
        {"tsn Stage left", {"OK"}},
        {"trn", {"Stage left", "OK"}},
        {"fsem", {"1048576", "OK"}},
        {"fse", {"4096", "OK"}},
        {"sd", {"M:1048576 4096", "OK"}},
        {"cr buf-sz", {"E6"}},  // configuration not open yet
        {"clf", {"OK"}},
        {"cr buf-sz", {"144", "OK"}},
        {"cr pid", {"0x46303230", "OK"}},  // "F020" packed into a word
        {"cr nothing", {"E3"}},
        {"cw ustr=renamed", {"OK"}},
        {"cr ustr", {"renamed", "OK"}},
        {"csf", {"OK"}},
        {"cu", {"OK"}},
        {"s2 o-500 d1000 b5", {"OK"}},
        {"p", {"OK"}},
        {"fd 12345678", {"E2"}},
        {"bogus", {"E1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(link.ask(c.command), c.answer) << c.command;

    const KxProp prop = sim.prop();
    EXPECT_EQ(prop.param("ustr"), "renamed");
    EXPECT_EQ(prop.configSaves(), 1);
    EXPECT_EQ(prop.play().bank, 2);
    EXPECT_EQ(prop.play().offsetMs, -500);
    EXPECT_EQ(prop.play().durationMs, 1000);
    EXPECT_EQ(prop.play().brightness, 5);
    EXPECT_EQ(prop.pings(), 1);
    EXPECT_EQ(sim.commands().front(), "v");

    link.ask("clf");
    const Lines params = link.ask("cp");
    EXPECT_EQ(params.size(), 161u + 1);  // a KX2 reports its full parameter set, then "OK"
}

TEST(DevsimKx2Test, RawByteUploadChecksEveryBlockAndStoresTheShow) {
    Kx2Sim sim;
    Link link(sim.portPath());
    const std::string data = bytesOf(2049, 7);
    EXPECT_EQ(link.ask("fW e 7b5a0c20 b2 2049 My show"), Lines{"OK"});

    // The first block with a wrong check byte is refused and not stored; sent again, it is taken.
    std::string bad = Kx2Sim::frameBlock(data.substr(0, 1024));
    bad[bad.size() - 2] ^= 1;
    link.write(bad);
    EXPECT_EQ(link.line(), "E4\r\n");
    sim.refuseNextBlocks(1);  // a NAK although the block is right
    link.write(Kx2Sim::frameBlock(data.substr(0, 1024)));
    EXPECT_EQ(link.line(), "E4\r\n");
    for (std::size_t at = 0; at < data.size(); at += 1024) {
        link.write(Kx2Sim::frameBlock(data.substr(at, 1024)));
        EXPECT_EQ(link.line(), "OK\r\n") << at;
    }
    EXPECT_EQ(sim.blocksReceived(), 5);
    EXPECT_EQ(sim.blocksRefused(), 2);

    const KxProp prop = sim.prop();
    ASSERT_NE(prop.bankShow(1), nullptr);
    EXPECT_EQ(prop.bankShow(1)->bytes, data);
    EXPECT_EQ(link.ask("sd"), (Lines{"2:7b5a0c20 2049 0[My show]", "M:1048576 4096", "OK"}));

    // A block after the announced length is refused.
    link.write(Kx2Sim::frameBlock("x"));
    EXPECT_EQ(link.line(), "E5\r\n");
}

TEST(DevsimKx2Test, HexUploadIsMappedByBankCommandAndErasedAgain) {
    Kx2Sim sim;
    Link link(sim.portPath());
    const std::string hex = toHexText(bytesOf(600, 3));
    EXPECT_EQ(link.ask("fw e 0badcafe 1200 Old style"), Lines{"OK"});
    EXPECT_EQ(link.ask("fw " + hex.substr(0, 1024)), Lines{"OK"});
    EXPECT_EQ(link.ask("fw zz"), Lines{"E4"});
    EXPECT_EQ(link.ask("fw " + hex.substr(1024)), Lines{"OK"});
    EXPECT_EQ(sim.prop().bankShow(2), nullptr);  // stored, but in no bank until "sm"
    EXPECT_EQ(link.ask("sm 3 0badcafe"), Lines{"OK"});
    ASSERT_NE(sim.prop().bankShow(2), nullptr);
    EXPECT_EQ(sim.prop().bankShow(2)->bytes, bytesOf(600, 3));

    EXPECT_EQ(link.ask("sm 3 0"), Lines{"OK"});
    EXPECT_EQ(link.ask("fd 0badcafe"), Lines{"OK"});
    EXPECT_EQ(link.ask("sm 3 0badcafe"), Lines{"E2"});
    EXPECT_EQ(sim.prop().usedMemory(), 0);
}

// ---- Faults --------------------------------------------------------------------------------------------

TEST(DevsimFaultTest, SilenceGarbageAndRefusals) {
    Kx2Sim sim;
    Link link(sim.portPath(), 100ms);
    sim.setSilent(true);
    link.write("v\n");
    EXPECT_EQ(link.line(), "");
    sim.setSilent(false);

    sim.setGarbage(true, 42);
    link.write("v\n");
    const std::string garbage = link.port().read(sim.identification().size() + 6);
    EXPECT_EQ(garbage.size(), sim.identification().size() + 6);
    for (char c : garbage) EXPECT_FALSE(isalpha(static_cast<unsigned char>(c)));
    sim.setGarbage(false);
    link.port().discardInput();
    EXPECT_EQ(link.ask("trn"), (Lines{"Sim prop", "OK"}));
}

TEST(DevsimFaultTest, RefusedCommandThenNormalAnswer) {
    RemoteSim remote;
    Link link(remote.portPath());
    remote.failNext("dcmd 2,sd", 1, "Error 1");
    EXPECT_EQ(link.ask("dcmd 2,sd").back(), "CMD>Error 1");
    EXPECT_EQ(link.ask("dcmd 2,sd").back(), "CMD>OK");

    Kx2Sim prop;
    Link propLink(prop.portPath());
    prop.failNext("trn", 1, "E9");
    EXPECT_EQ(propLink.ask("trn"), Lines{"E9"});
    EXPECT_EQ(propLink.ask("trn"), (Lines{"Sim prop", "OK"}));
}

TEST(DevsimFaultTest, LateAnswerComesAfterTheDelay) {
    QpoiSim sim;
    Link link(sim.portPath());
    sim.setAnswerDelay(150ms);
    const auto start = std::chrono::steady_clock::now();
    link.write("v\n");
    EXPECT_EQ(link.line(), "QPOI_136_v0.45_A\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

TEST(DevsimFaultTest, UnplugMidTransferMakesThePortFail) {
    QpoiSim sim;
    const std::string path = sim.portPath();
    Link link(path);
    EXPECT_EQ(link.ask("w1,Show"), Lines{"OK"});
    sim.unplugAfter(1000);
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i) {
                link.write(std::string(100, '*'));
                link.port().available();
            }
            link.line();
        },
        kit::SerialError);
    EXPECT_TRUE(sim.isUnplugged());
    EXPECT_EQ(sim.bytesReceived(), 8u + 1000u);  // the command line, then exactly 1000 bytes of data
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    EXPECT_EQ(sim.banks()[0].name, "");

    // Pulled out while idle: the next exchange fails.
    Kx2Sim kx2;
    Link idle(kx2.portPath());
    EXPECT_TRUE(kx2.waitFor([&] { return kx2.isConnected(); }));
    kx2.unplug();
    EXPECT_TRUE(kx2.isUnplugged());
    EXPECT_THROW(idle.ask("v"), kit::SerialError);
}

}  // namespace
}  // namespace bw::devsim
