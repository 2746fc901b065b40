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

// A valid Intel HEX data record of `n` bytes at `address`.
std::string hexRecord(int address, int n) {
    char text[16];
    std::string record = ":";
    int sum = n + (address >> 8) + (address & 0xff);
    std::snprintf(text, sizeof text, "%02X%04X00", n, address);
    record += text;
    for (int i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "%02X", i);
        record += text;
        sum += i;
    }
    std::snprintf(text, sizeof text, "%02X", (256 - sum % 256) % 256);
    return record + text;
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

// ---- Remote controller ---------------------------------------------------------------------------------

TEST(DevsimRemoteTest, AnswersWithEchoDataLinesAndPrompt) {
    RemoteSim sim;
    Link link(sim.portPath());
    struct Case {
        std::string command;
        Lines answer;
    };
    const std::string prop1 = "GRP>R:s;LA:1;DA:5A0001;RSSm2s:60;RSSs2m:58;BAT:80;Temp:100;FL:IG---+;NMIS:0";
    const std::vector<Case> cases = {
        {"minfo", {"minfo", "INF>HW:KXR2;DT:KXRM_20210803_v1;NS:2;M:G;SB:6;ST:idle;VC:4.10", "CMD>OK"}},
        {"glist",
         {"glist", "GRP>R:m;LA:0;DA:00A1B2", prop1,
          "GRP>R:s;LA:2;DA:5A0002;RSSm2s:60;RSSs2m:58;BAT:80;Temp:100;FL:IG---+;NMIS:0", "CMD>OK"}},
        {"glist 2", {"glist 2", prop1, "CMD>OK"}},  // group mode: position 1 is addressed as 2
        {"gname 2", {"gname 2", "UDN>NM:Prop 1", "CMD>OK"}},
        {"gname 4,Juggler", {"gname 4,Juggler", "UDN>NM:Juggler", "CMD>OK"}},
        {"gid 2", {"gid 2", "SID>P:F020", "CMD>OK"}},
        {"ginfo 2", {"ginfo 2", "INF>HW:KX2;DT:20200520120000;UN:Prop 1;PD:F020;NM:prop1;SZ:144", "CMD>OK"}},
        {"dcmd 2,fsem", {"dcmd 2,fsem", "DCR>1048576", "CMD>OK"}},
        {"dcmd 2,fd 00000000", {"dcmd 2,fd 00000000", "CMD>Error 2"}},
        {"slist 2",
         {"slist 2", "SLS>I:0;N:\"\"", "SLS>I:1;N:\"\"", "SLS>I:2;N:\"\"", "SLS>I:3;N:\"\"", "CMD>OK"}},
        {"gname 64", {"gname 64", "CMD>Error 2"}},
        {"nonsense", {"nonsense", "CMD>Error 1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(link.ask(c.command), c.answer) << c.command;

    // Configuration through the remote: a prop's own commands, its answer lines as "DCR" lines.
    EXPECT_EQ(link.ask("dcmd 2,cp").back(), "CMD>Error 6");
    EXPECT_EQ(link.ask("dcmd 2,clf"), (Lines{"dcmd 2,clf", "CMD>OK"}));
    EXPECT_EQ(link.ask("dcmd 2,cp").size(), 161u + 2);
    EXPECT_EQ(link.ask("dcmd 2,cw vmax=4.1"), (Lines{"dcmd 2,cw vmax=4.1", "CMD>OK"}));
    EXPECT_EQ(link.ask("dcmd 2,cr vmax"), (Lines{"dcmd 2,cr vmax", "DCR>4.1", "CMD>OK"}));

    // Old remotes' configuration words: Base64 of six-byte records (16-bit tag, 32-bit word).
    const Lines cfg = link.ask("gskcfg 2,00A1B2,1,7,3");
    ASSERT_EQ(cfg.size(), 2u);
    const std::vector<uint8_t> records = utils::base64DecodeUint8(cfg[1].substr(4));
    ASSERT_EQ(records.size(), 18u);
    EXPECT_EQ(records[1], 11);
    EXPECT_EQ(utils::joinUint8toUint32({records.begin() + 8, records.begin() + 12})[0], 229376u);   // 3.5 V
    EXPECT_EQ(utils::joinUint8toUint32({records.begin() + 14, records.begin() + 18})[0], 268697u);  // 4.1 V
}

TEST(DevsimRemoteTest, HswrUploadWritesTheShowIntoTheBank) {
    RemoteSim sim;
    Link link(sim.portPath());
    std::vector<ZeqCommand> records;
    std::string hex;
    for (uint32_t i = 0; i < 25; ++i) {
        records.push_back({i, i * 2, 0xC2000000 | i});
        hex += records.back().toHex();
    }
    EXPECT_EQ(link.ask("hswr 4,1a2b3c4d,i,b3,300,Zeq show").back(), "CMD>OK");
    EXPECT_EQ(link.ask("hswr 4,o0," + hex.substr(0, 256)),
              (Lines{"hswr 4,o0," + hex.substr(0, 256), "HKX>R:128;S:300", "CMD>OK"}));
    sim.dropNextBlocks(1);  // lost on the radio: the prop asks for the same offset again
    EXPECT_EQ(link.ask("hswr 4,o128," + hex.substr(256, 256))[1], "HKX>R:128;S:300");
    EXPECT_EQ(link.ask("hswr 4,o128," + hex.substr(256, 256))[1], "HKX>R:256;S:300");
    EXPECT_EQ(link.ask("hswr 4,o256," + hex.substr(512))[1], "HKX>R:300;S:300");
    EXPECT_EQ(link.ask("hswr 4,s"), (Lines{"hswr 4,s", "HKX>R:300;S:300", "CMD>OK"}));
    EXPECT_EQ(link.ask("hswr 4,h").back(), "CMD>OK");

    const auto prop = sim.findProp("5A0002");
    ASSERT_TRUE(prop);
    EXPECT_EQ(prop->zeqRecords(2), records);
    EXPECT_EQ(link.ask("dcmd 4,sd"),
              (Lines{"dcmd 4,sd", "DCR>3:1a2b3c4d 300 0[Zeq show]", "DCR>M:1048576 4096", "CMD>OK"}));
    EXPECT_EQ(link.ask("dcmd 4,fd 1a2b3c4d").back(), "CMD>OK");
    EXPECT_EQ(sim.findProp("5A0002")->prop().bankShow(2), nullptr);
}

TEST(DevsimRemoteTest, OldRemoteTakesRecordBatches) {
    RemoteSim::Options options;
    options.firmwareDate = 20180813;
    RemoteSim sim(options);
    Link link(sim.portPath());
    std::string text = "Batch";
    for (int i = 0; i < 19; ++i) text += "\n" + std::to_string(i * 10) + "ms: setrgb A 0ms > 1, 2, 3";
    text += "\n190ms: end";
    const auto parsed = ZeqCommandList::parse(text);
    ASSERT_TRUE(parsed) << parsed.error;
    const ZeqCommandList& list = *parsed.list;

    EXPECT_EQ(link.ask("ldson 2").back(), "CMD>OK");
    EXPECT_EQ(link.ask("ldsclear 2,1").back(), "CMD>OK");
    EXPECT_EQ(link.ask("loprc 2").back(), "CMD>OK");
    for (std::size_t i = 0; i < list.getBlockCount(); ++i)
        EXPECT_EQ(link.ask("ldswrite 2," + list.getBlock(i, 1)).back(), "CMD>OK");
    EXPECT_EQ(link.ask("ldsupdate 2,1,-1").back(), "CMD>OK");
    EXPECT_EQ(link.ask("ldsoff 2").back(), "CMD>OK");
    EXPECT_EQ(link.ask("slist 2")[2], "SLS>I:1;N:\"Batch\"");

    std::vector<ZeqCommand> expected = list.getRecords();
    expected[0].word1 |= '1';  // the bank digit rides in the header's magic word
    EXPECT_EQ(sim.findProp("5A0001")->zeqRecords(1), expected);
    // Old remotes report the supply voltage, not a battery percentage.
    EXPECT_NE(link.ask("glist")[2].find(";VCC:262144;"), std::string::npos);
}

TEST(DevsimRemoteTest, GroupAndShowCommandsChangeTheGroup) {
    RemoteSim sim;
    Link link(sim.portPath());
    PairedProp::Options newcomer = RemoteSim::defaultProp(5);
    sim.addPairingCandidate(newcomer);

    EXPECT_EQ(link.ask("gadd g0").back(), "CMD>OK");
    const Lines pairing = link.ask("minfo");
    EXPECT_NE(pairing[1].find(";ST:pair;"), std::string::npos);
    EXPECT_EQ(pairing[2].rfind("GRP>R:s;LA:6;DA:5A0006;", 0), 0u);
    EXPECT_EQ(link.ask("gstop").back(), "CMD>OK");
    EXPECT_EQ(sim.state(), "idle");
    EXPECT_EQ(sim.props().size(), 3u);
    EXPECT_EQ(sim.props()[2].localAddress(), 3);  // joins at the next free position

    link.ask("gping 14");
    link.ask("splay 14,1,o-500,b5");
    EXPECT_EQ(sim.state(), "show");
    link.ask("sstop 14");
    EXPECT_EQ(sim.state(), "idle");
    EXPECT_EQ(sim.pings(), Lines{"14"});
    ASSERT_EQ(sim.showCommands().size(), 2u);
    EXPECT_EQ(sim.showCommands()[0].arguments, "14,1,o-500,b5");

    link.ask("grem 8");
    EXPECT_EQ(sim.props().size(), 2u);
    link.ask("goff 6");
    for (const PairedProp& prop : sim.props()) EXPECT_FALSE(prop.online());
    EXPECT_EQ(link.ask("gname 2"), (Lines{"gname 2", "CMD>Error 2"}));  // unreachable now
    link.ask("mset ureset,1");
    EXPECT_EQ(sim.resets(), 1);

    // A new pairing in broadcast mode empties the group; props are then addressed by radio address.
    sim.addPairingCandidate(newcomer);
    link.ask("gadd b1");
    EXPECT_TRUE(sim.props().empty());
    link.ask("gstop");
    EXPECT_NE(link.ask("minfo")[1].find(";M:B;"), std::string::npos);
    EXPECT_EQ(link.ask("gid 5A0006"), (Lines{"gid 5A0006", "SID>P:F020", "CMD>OK"}));
}

TEST(DevsimRemoteTest, BootModeTakesHexRecordsUntilRestarted) {
    RemoteSim sim;
    Link link(sim.portPath());
    sim.enterBootMode();
    link.write("minfo\n");
    EXPECT_EQ(link.line(), "BO\r\n");  // no echo, no prompt
    link.write(hexRecord(0, 8) + "\r");
    EXPECT_EQ(link.line(), "OK\r\n");
    link.write(":0000\r");
    EXPECT_EQ(link.line(), "ER\r\n");
    link.write("=r\n");
    EXPECT_TRUE(sim.waitFor([&] { return sim.restarted(); }));
    EXPECT_EQ(sim.bootRecords(), Lines{hexRecord(0, 8)});
    EXPECT_EQ(link.ask("minfo").back(), "CMD>OK");
}

TEST(DevsimRemoteTest, PairedPropFirmwareUpdateDialogue) {
    RemoteSim sim;
    Link link(sim.portPath());
    EXPECT_EQ(link.ask("ufwcmd 0,0").back(), "CMD>Error 1");  // update mode not on
    EXPECT_EQ(link.ask("ufwon 00A1B2").back(), "CMD>OK");
    EXPECT_EQ(link.ask("ufwcmd 0,0").back(), "CMD>Error 1");  // no prop in update mode yet
    sim.setUpdateTarget(RemoteSim::UpdateTarget{});
    EXPECT_EQ(link.ask("ufwcmd 0,0"), (Lines{"ufwcmd 0,0", "UFW>1A2B3C", "CMD>OK"}));
    EXPECT_EQ(link.ask("ufwcmd 9,1A2B3C").back(), "CMD>Error 3");  // not connected yet
    EXPECT_EQ(link.ask("ufwcmd 1,1A2B3C").back(), "CMD>OK");
    EXPECT_EQ(link.ask("ufwcmd 9,1A2B3C")[1], "UFW>410CC200");
    EXPECT_EQ(link.ask("ufwcmd 10,1A2B3C")[1], "UFW>102");
    EXPECT_EQ(link.ask("ufwcmd 4,1A2B3C")[1], "UFW>8004000");
    EXPECT_EQ(link.ask("ufwcmd 3,1A2B3C").back(), "CMD>OK");
    const std::string image = bytesOf(193, 9);
    EXPECT_EQ(link.ask("ufwcmd 8,1A2B3C,0x8004000," + utils::base64Encode(image.substr(0, 192))).back(),
              "CMD>OK");
    EXPECT_EQ(link.ask("ufwcmd 8,1A2B3C,0x80040c0," + utils::base64Encode(image.substr(192))).back(),
              "CMD>OK");
    EXPECT_EQ(link.ask("ufwcmd 5,1A2B3C").back(), "CMD>OK");
    EXPECT_EQ(link.ask("ufwcmd 6,1A2B3C")[1], "UFW>0x90");
    EXPECT_EQ(link.ask("ufwoff").back(), "CMD>OK");
    EXPECT_FALSE(sim.updateModeOn());
    EXPECT_EQ(sim.updateImage().substr(0, 193), image);
    EXPECT_EQ(sim.updateTests(), 1);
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
