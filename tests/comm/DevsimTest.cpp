// The device simulators, driven over their pseudo-terminals the way the program drives real devices.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/AbstractSerial.h"
#include "comm/CommUtils.h"
#include "comm/ZeqCommandList.h"
#include "devsim/Kx2Sim.h"
#include "devsim/PortsFile.h"
#include "devsim/QpoiSim.h"
#include "devsim/RemoteSim.h"
#include "kit/Errors.h"
#include "kit/Serial.h"
#include "support/AnswerWait.h"
#include "support/SimLink.h"
#include "support/TempDir.h"

namespace bw::devsim {
namespace {

using namespace std::chrono_literals;

using test::SimLink;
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
    SimLink link(sim.portPath());
    struct Case {
        std::string command;
        Lines answer;
    };
    // The identification is one line without "OK".
    link.write("v\n");
    EXPECT_EQ(link.line(), "HW:KX2;SN:0001;FW:20200520a\r\n");
    const std::vector<Case> cases = {
        {"trn", {"Sim prop", "OK"}},
        {"tsn Stage left", {"OK"}},
        {"trn", {"Stage left", "OK"}},
        {"fsem", {"1048576", "OK"}},
        {"fse", {"4096", "OK"}},
        {"sd", {"OK"}},         // no bank holds a show; no memory line either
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
        {"sd\r", {"E1"}},                    // a command ends with "\n" alone
        {"", {"E1"}},                        // an empty line is no command
        {"fw e 0badcafe 1200 Old", {"E1"}},  // this generation takes raw-byte uploads only
        {"tsn " + std::string(33, 'n'), {"E8"}},
        // Playback takes offset, duration and brightness, each once and in this order.
        {"s2", {"E8"}},
        {"s2 o0 d10", {"E8"}},
        {"s2 d10 o0 b5", {"E8"}},
        {"s2 o0 d10 b5 b5", {"E8"}},
        // The image props' memory and format commands are unknown to a prop on USB.
        {"fsim", {"E1"}},
        {"fsi", {"E1"}},
        {"ff!", {"E1"}},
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
    SimLink link(sim.portPath());
    std::string data = bytesOf(2049, 7);
    data.replace(0, 4, "\x20\x0c\x5a\x7b");  // the show's identifier, as the header names it
    EXPECT_EQ(link.ask("fW e 7b5a0c20 b2 02049 My show"), Lines{"E8"});  // no leading zeros
    EXPECT_EQ(link.ask("fW e 7B5A0C20 b2 2049 My show"), Lines{"E8"});   // uid in lower case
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
    EXPECT_EQ(link.ask("sd"), (Lines{"2:7b5a0c20 2049 0[My show]", "OK"}));

    // A block after the announced length is refused.
    link.write(Kx2Sim::frameBlock("x"));
    EXPECT_EQ(link.line(), "E5\r\n");
}

TEST(DevsimKx2Test, ShowWhoseDataDoesNotCarryTheHeadersUidIsRefused) {
    Kx2Sim sim;
    SimLink link(sim.portPath());
    const std::string data = bytesOf(100, 7);  // its identifier is not 7b5a0c20
    EXPECT_EQ(link.ask("fW e 7b5a0c20 b1 100 Wrong"), Lines{"OK"});
    link.write(Kx2Sim::frameBlock(data));
    EXPECT_EQ(link.line(), "E4\r\n");
    EXPECT_EQ(sim.prop().bankShow(0), nullptr);
    EXPECT_EQ(sim.prop().usedMemory(), 0);
}

TEST(DevsimKx2Test, HexUploadIsMappedByBankCommandAndErasedAgain) {
    Kx2Sim::Options options;
    options.firmware = "20200519a";  // the generation before raw-byte uploads
    Kx2Sim sim(options);
    SimLink link(sim.portPath());
    std::string data = bytesOf(600, 3);
    data.replace(0, 4, "\xfe\xca\xad\x0b");
    const std::string hex = toHexText(data);
    EXPECT_EQ(link.ask("fW e 0badcafe b3 600 Old style"), Lines{"E1"});
    EXPECT_EQ(link.ask("fw e 0badcafe 1200 Old style"), Lines{"OK"});
    EXPECT_EQ(link.ask("fw " + hex.substr(0, 1024)), Lines{"OK"});
    EXPECT_EQ(link.ask("fw zz"), Lines{"E4"});
    std::string upper = hex.substr(1024);
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(link.ask("fw " + upper), Lines{"E4"});                  // hexadecimal text is lower case
    EXPECT_EQ(link.ask("fw " + hex.substr(1024, 100)), Lines{"E4"});  // the last piece is the whole rest
    EXPECT_EQ(link.ask("fw " + hex.substr(1024)), Lines{"OK"});
    EXPECT_EQ(sim.prop().bankShow(2), nullptr);  // stored, but in no bank until "sm"
    EXPECT_EQ(link.ask("sm 3 0badcafe"), Lines{"OK"});
    ASSERT_NE(sim.prop().bankShow(2), nullptr);
    EXPECT_EQ(sim.prop().bankShow(2)->bytes, data);

    EXPECT_EQ(link.ask("fd 0badcafe"), Lines{"E8"});  // still in bank 3: not deleted
    ASSERT_NE(sim.prop().bankShow(2), nullptr);
    EXPECT_EQ(link.ask("sm 3 0"), Lines{"OK"});
    EXPECT_EQ(link.ask("fd 0badcafe"), Lines{"OK"});
    EXPECT_EQ(link.ask("sm 3 0badcafe"), Lines{"E2"});
    EXPECT_EQ(sim.prop().usedMemory(), 0);
}

// ---- Faults --------------------------------------------------------------------------------------------

TEST(DevsimFaultTest, SilenceGarbageAndRefusals) {
    Kx2Sim sim;
    SimLink link(sim.portPath());
    sim.setSilent(true);
    EXPECT_EQ(link.settledAnswer(sim, "v\n"), "");
    sim.setSilent(false);

    sim.setGarbage(true, 42);
    link.write("v\n");
    const std::string garbage = link.port().read(sim.identification().size() + 2);
    EXPECT_EQ(garbage.size(), sim.identification().size() + 2);
    for (char c : garbage) EXPECT_FALSE(isalpha(static_cast<unsigned char>(c)));
    sim.setGarbage(false);
    link.port().discardInput();
    EXPECT_EQ(link.ask("trn"), (Lines{"Sim prop", "OK"}));
}

TEST(DevsimFaultTest, RefusedCommandThenNormalAnswer) {
    RemoteSim remote;
    SimLink link(remote.portPath());
    remote.failNext("dcmd 2,sd", 1, "Error 1");
    EXPECT_EQ(link.ask("dcmd 2,sd").back(), "CMD>Error 1");
    EXPECT_EQ(link.ask("dcmd 2,sd").back(), "CMD>OK");

    Kx2Sim prop;
    SimLink propLink(prop.portPath());
    prop.failNext("trn", 1, "E9");
    EXPECT_EQ(propLink.ask("trn"), Lines{"E9"});
    EXPECT_EQ(propLink.ask("trn"), (Lines{"Sim prop", "OK"}));
}

TEST(DevsimFaultTest, LateAnswerComesAfterTheDelay) {
    QpoiSim sim;
    SimLink link(sim.portPath());
    sim.setAnswerDelay(150ms);
    const auto start = std::chrono::steady_clock::now();
    link.write("v\n");
    EXPECT_EQ(link.line(), "QPOI_136_v0.45_A\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

TEST(DevsimFaultTest, UnplugMidTransferMakesThePortFail) {
    QpoiSim sim;
    const std::string path = sim.portPath();
    SimLink link(path);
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
    SimLink idle(kx2.portPath());
    EXPECT_TRUE(kx2.waitFor([&] { return kx2.isConnected(); }));
    kx2.unplug();
    EXPECT_TRUE(kx2.isUnplugged());
    EXPECT_THROW(idle.ask("v"), kit::SerialError);
}

// The wait device tests put in place of a driver's pause returns with the prop's whole answer at the
// port, also one the prop gives late within a test's wait; an answer that does not come (the prop is
// silent, or holds it back past every wait) leaves the driver's window to decide at once.
TEST(DevsimAnswerWaitTest, ReturnsWithTheWholeAnswerOrWhenNoneComesInTime) {
    Kx2Sim sim;
    const auto port = test::openWaitingForAnswers(sim.portPath());
    ASSERT_TRUE(port);
    const std::size_t answer = std::string("Sim prop\r\nOK\r\n").size();
    const auto waiting = [&] {
        port->clearBuffer();
        port->write("trn\n");
        port->pauseForAnswer("trn\n", 0ms);
        return port->available();
    };
    EXPECT_EQ(waiting(), answer);
    sim.delayNext("trn", 1, 100ms);
    EXPECT_EQ(waiting(), answer);
    sim.setSilent(true);
    EXPECT_EQ(waiting(), 0u);
    sim.setSilent(false);
    sim.delayNext("trn", 1, 10 * test::WAIT_LIMIT);
    EXPECT_EQ(waiting(), 0u);
    EXPECT_EQ(sim.commands(), Lines(4, "trn"));
}

}  // namespace
// ---- Ports file ----------------------------------------------------------------------------------------

// The program finds simulated devices through the file named by SHOWCRAFT_EXTRA_PORTS, read at every
// listing, so devices come and go while it runs.
TEST(DevsimPortsFileTest, ListedPortsAppearInTheProgramsPortList) {
    test::TempDir dir;
    const std::string file = (dir / "ports").string();
    ::setenv(kit::serial::EXTRA_PORTS_VARIABLE, file.c_str(), 1);
    auto names = [] {
        std::vector<std::string> out;
        for (const auto& p : kit::serial::listPorts()) out.push_back(p.name);
        return out;
    };
    auto has = [&](const std::string& name) {
        const auto all = names();
        return std::find(all.begin(), all.end(), name) != all.end();
    };
    {
        Kx2Sim prop;
        RemoteSim remote;
        PortsFile propLine(file, kit::serial::usbHardwareId(0x7C2E, 0x1026, "DEVSIM"), "devsim kx2");
        PortsFile remoteLine(file, kit::serial::usbHardwareId(0x04D8, 0x00DF), "devsim remote");
        EXPECT_FALSE(has(prop.portPath()));
        propLine.setPort(prop.portPath());
        remoteLine.setPort(remote.portPath());
        std::vector<kit::serial::PortInfo> listed;
        for (const auto& p : kit::serial::listPorts())
            if (p.name == prop.portPath()) listed.push_back(p);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].hardwareId, "USB\\VID_7C2E&PID_1026\\DEVSIM");
        EXPECT_EQ(listed[0].description, "devsim kx2");
        EXPECT_TRUE(has(remote.portPath()));

        propLine.setPort("");  // unplugged: only the prop's line goes
        EXPECT_FALSE(has(prop.portPath()));
        EXPECT_TRUE(has(remote.portPath()));
    }
    EXPECT_TRUE(kit::serial::readExtraPorts(file).empty());  // each simulator took its line out
    ::unsetenv(kit::serial::EXTRA_PORTS_VARIABLE);
}

// Simulators started together share one file and are often stopped together: no change may be lost.
TEST(DevsimPortsFileTest, SimulatorsChangingTheFileAtOnceKeepEveryLine) {
    test::TempDir dir;
    const std::string file = (dir / "ports").string();
    constexpr int SIMULATORS = 4;
    std::vector<std::unique_ptr<PortsFile>> lines;
    for (int n = 0; n < SIMULATORS; ++n) {
        lines.push_back(std::make_unique<PortsFile>(file, kit::serial::usbHardwareId(0x7C2E, 0x1026),
                                                    "devsim " + std::to_string(n)));
    }
    auto toggleAll = [&](bool endListed) {
        std::vector<std::thread> threads;
        for (int n = 0; n < SIMULATORS; ++n) {
            threads.emplace_back([&lines, n, endListed] {
                const std::string port = "/dev/pts/" + std::to_string(100 + n);
                for (int i = 0; i < 50; ++i) lines[n]->setPort(i % 2 == 0 ? port : "");
                lines[n]->setPort(endListed ? port : "");
            });
        }
        for (auto& t : threads) t.join();
    };
    toggleAll(true);
    EXPECT_EQ(kit::serial::readExtraPorts(file).size(), static_cast<std::size_t>(SIMULATORS));
    toggleAll(false);
    EXPECT_TRUE(kit::serial::readExtraPorts(file).empty());
}

}  // namespace bw::devsim
