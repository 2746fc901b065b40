// The remote controller simulator: its answers, and its strictness about what each firmware generation
// of the remote knows and about the forms of addresses, pairing and firmware blocks.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "comm/CommUtils.h"
#include "comm/ZeqCommand.h"
#include "comm/ZeqCommandList.h"
#include "devsim/HexRecord.h"
#include "devsim/RemoteSim.h"
#include "support/SimLink.h"

namespace bw::devsim {
namespace {

using test::SimLink;
using Lines = std::vector<std::string>;

std::string patternBytes(std::size_t n, unsigned seed) {
    std::string data;
    for (std::size_t i = 0; i < n; ++i) data += static_cast<char>((i * 31 + seed) & 0xff);
    return data;
}

std::string hexRecord(int address, int n) {
    std::vector<int> data;
    for (int i = 0; i < n; ++i) data.push_back(i);
    return makeHexRecord(0, address, data);
}

RemoteSim::Options generation(int date) {
    RemoteSim::Options options;
    options.firmwareDate = date;
    return options;
}

TEST(DevsimRemoteTest, AnswersWithEchoDataLinesAndPrompt) {
    RemoteSim sim;
    SimLink link(sim.portPath());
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
        {"slist 2", {"slist 2", "CMD>Error 1"}},  // the first generation's bank list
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
}

TEST(DevsimRemoteTest, HswrUploadWritesTheShowIntoTheBank) {
    RemoteSim::Options one;
    one.props = 1;
    one.firmwareDate = 20210720;  // blocks of 128 bytes
    RemoteSim sim(one);
    PairedProp::Options kx1 = RemoteSim::defaultProp(1);  // group address 4
    kx1.prop.pid = "L010";                                // a KX1 prop: it takes records ("i")
    sim.addProp(kx1);
    SimLink link(sim.portPath());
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
    EXPECT_EQ(link.ask("dcmd 4,fd 1a2b3c4d").back(), "CMD>Error 8");  // still in bank 3
    EXPECT_EQ(link.ask("dcmd 4,sm 3 0").back(), "CMD>OK");
    EXPECT_EQ(link.ask("dcmd 4,fd 1a2b3c4d").back(), "CMD>OK");
    EXPECT_EQ(sim.findProp("5A0002")->prop().bankShow(2), nullptr);
}

// A show file must be of the prop's own kind, and an image must carry its show id as its first word.
TEST(DevsimRemoteTest, HswrRefusesAForeignKindAndAnImageWithoutItsId) {
    RemoteSim sim;  // KX2 props ("F020")
    SimLink link(sim.portPath());
    EXPECT_EQ(link.ask("hswr 2,1a2b3c4d,i,b1,4,Records").back(), "CMD>Error 8");
    EXPECT_EQ(link.ask("hswr 2,1a2b3c4d,x,b1,4,Other").back(), "CMD>Error 8");

    EXPECT_EQ(link.ask("hswr 2,1a2b3c4d,e,b1,8,Wrong").back(), "CMD>OK");
    EXPECT_EQ(link.ask("hswr 2,o0,0000000000000000").back(), "CMD>OK");
    EXPECT_EQ(link.ask("hswr 2,h").back(), "CMD>Error 4");
    EXPECT_EQ(sim.findProp("5A0001")->prop().bankShow(0), nullptr);

    EXPECT_EQ(link.ask("hswr 2,1a2b3c4d,e,b1,8,Right").back(), "CMD>OK");
    EXPECT_EQ(link.ask("hswr 2,o0,4d3c2b1a00000000").back(), "CMD>OK");
    EXPECT_EQ(link.ask("hswr 2,h").back(), "CMD>OK");
    ASSERT_NE(sim.findProp("5A0001")->prop().bankShow(0), nullptr);
    EXPECT_EQ(sim.findProp("5A0001")->prop().bankShow(0)->name, "Right");
}

TEST(DevsimRemoteTest, OldRemoteTakesRecordBatches) {
    RemoteSim::Options options;
    options.firmwareDate = 20180813;
    RemoteSim sim(options);
    SimLink link(sim.portPath());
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
    EXPECT_EQ(link.ask("slist 4")[1], "SLS>I:0;N:\"\"");
    // Old remotes' configuration words: Base64 of six-byte records (16-bit tag, 32-bit word).
    const Lines cfg = link.ask("gskcfg 2,00A1B2,1,7,3");
    ASSERT_EQ(cfg.size(), 2u);
    const std::vector<uint8_t> records = utils::base64DecodeUint8(cfg[1].substr(4));
    ASSERT_EQ(records.size(), 18u);
    EXPECT_EQ(records[1], 11);
    EXPECT_EQ(utils::joinUint8toUint32({records.begin() + 8, records.begin() + 12})[0], 229376u);   // 3.5 V
    EXPECT_EQ(utils::joinUint8toUint32({records.begin() + 14, records.begin() + 18})[0], 275251u);  // 4.2 V

    std::vector<ZeqCommand> expected = list.getRecords();
    expected[0].word1 |= '1';  // the bank digit rides in the header's magic word
    EXPECT_EQ(sim.findProp("5A0001")->zeqRecords(1), expected);
    // Old remotes report the supply voltage, not a battery percentage.
    EXPECT_NE(link.ask("glist")[2].find(";VCC:262144;"), std::string::npos);
}

TEST(DevsimRemoteTest, GroupAndShowCommandsChangeTheGroup) {
    RemoteSim sim;
    SimLink link(sim.portPath());
    PairedProp::Options newcomer = RemoteSim::defaultProp(5);
    sim.addPairingCandidate(newcomer);

    EXPECT_EQ(link.ask("gadd g0").back(), "CMD>OK");
    EXPECT_EQ(link.line().rfind("GRP>R:s;LA:6;DA:5A0006;", 0), 0u);  // unasked, once
    const Lines pairing = link.ask("minfo");
    EXPECT_NE(pairing[1].find(";ST:pair;"), std::string::npos);
    EXPECT_EQ(pairing.size(), 3u);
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
    link.line();  // the newcomer's unasked group line
    EXPECT_TRUE(sim.props().empty());
    link.ask("gstop");
    EXPECT_NE(link.ask("minfo")[1].find(";M:B;"), std::string::npos);
    EXPECT_EQ(link.ask("gid 5A0006"), (Lines{"gid 5A0006", "SID>P:F020", "CMD>OK"}));
}

TEST(DevsimRemoteTest, BootModeTakesHexRecordsUntilRestarted) {
    RemoteSim sim;
    SimLink link(sim.portPath());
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
    SimLink link(sim.portPath());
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
    const std::string image = patternBytes(193, 9);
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

TEST(DevsimRemoteTest, ImagesMadeForTheSimulatorsSetTheFirmwareTheRemoteAndItsPropReport) {
    const std::string marked = "DEVSIM-FIRMWARE:20261201;";
    RemoteSim sim;
    SimLink link(sim.portPath());
    EXPECT_EQ(link.ask("minfo")[1].find("20261201"), std::string::npos);

    // The remote's own image, flashed in its boot loader, names its date.
    sim.enterBootMode();
    link.write(makeHexRecord(0, 0, std::vector<int>(marked.begin(), marked.end())) + "\r");
    EXPECT_EQ(link.line(), "OK\r\n");
    link.write(":00000001FF\r");
    EXPECT_EQ(link.line(), "OK\r\n");
    link.write("=r\n");
    ASSERT_TRUE(sim.waitFor([&] { return sim.restarted(); }));
    EXPECT_NE(link.ask("minfo")[1].find("20261201"), std::string::npos);

    // A paired prop's application names its date, which the prop reports once installed.
    RemoteSim::UpdateTarget target;
    target.propAddress = "5A0001";
    sim.setUpdateTarget(target);
    link.ask("ufwon 00A1B2");
    link.ask("ufwcmd 1,1A2B3C");
    link.ask("ufwcmd 4,1A2B3C");
    link.ask("ufwcmd 3,1A2B3C");
    EXPECT_EQ(link.ask("ufwcmd 8,1A2B3C,0x8004000," + utils::base64Encode(marked + "....")).back(), "CMD>OK");
    link.ask("ufwcmd 5,1A2B3C");
    EXPECT_EQ(link.ask("ufwcmd 6,1A2B3C")[1], "UFW>0x90");
    const Lines info = link.ask("ginfo 2");
    ASSERT_GE(info.size(), 2u);
    EXPECT_NE(info[1].find("20261201120000"), std::string::npos) << info[1];
}

TEST(DevsimRemoteTest, EachGenerationKnowsOnlyItsOwnCommandForms) {
    struct Case {
        std::string command;
        bool old;     // known to a remote of 20180813
        bool middle;  // ... of 20180814
        bool newest;  // ... of 20210803
    };
    const std::vector<Case> cases = {
        {"sstart 6,1,0,0", true, false, false},
        {"splay 6,1,o0,b5", false, true, true},
        {"lstop 6", true, false, false},
        {"gmute 6,1", true, false, false},
        {"gmute 1", false, true, true},
        {"slist 2", true, false, false},
        {"gskcfg 2,00A1B2,1,7,3", true, false, false},
        {"dcmd 2,sd", false, true, true},
        {"gadd 0", true, true, false},
        {"gadd g0", false, false, true},
        {"gadd b1", false, false, true},
        {"sstop 6", true, true, true},
    };
    for (int date : {20180813, 20180814, 20210803}) {
        for (const Case& c : cases) {
            RemoteSim sim(generation(date));
            SimLink link(sim.portPath());
            const bool known = date == 20180813 ? c.old : date == 20180814 ? c.middle : c.newest;
            const Lines answer = link.ask(c.command);
            const bool refused = answer.back() == "CMD>Error 1" || answer.back() == "CMD>Error 8";
            EXPECT_EQ(!refused, known) << date << ": " << c.command << " -> " << answer.back();
        }
    }
}

TEST(DevsimRemoteTest, AddressesCommandsAndBlocksMustHaveTheirExactForm) {
    RemoteSim::Options options;
    options.props = 0;
    RemoteSim sim(options);
    PairedProp::Options last = RemoteSim::defaultProp(0);
    last.localAddress = 31;
    sim.addProp(last);
    SimLink link(sim.portPath());
    // Position 31 is the signed 32-bit value; the unsigned text is not an address.
    EXPECT_EQ(link.ask("gid -2147483648").back(), "CMD>OK");
    EXPECT_EQ(link.ask("gid 2147483648").back(), "CMD>Error 2");
    // A command ended by "\r\n" is a different command, recorded as it came; an empty line is no command.
    link.write("\n");
    EXPECT_EQ(link.ask("minfo\r").back(), "CMD>Error 1");
    EXPECT_EQ(sim.commands(), (Lines{"gid -2147483648", "gid 2147483648", "", "minfo\r"}));
    // Show blocks: at most 512 bytes from this generation on, lower-case hexadecimal digits.
    EXPECT_EQ(link.ask("hswr -2147483648,1a2b3c4d,e,b1,600,Show").back(), "CMD>OK");
    EXPECT_EQ(link.ask("hswr -2147483648,o0," + std::string(2 * 513, 'a')).back(), "CMD>Error 4");
    EXPECT_EQ(link.ask("hswr -2147483648,o0," + std::string(2 * 8, 'A')).back(), "CMD>Error 4");
    EXPECT_EQ(link.ask("hswr -2147483648,o0," + std::string(2 * 512, 'a')).back(), "CMD>OK");
    // A block shorter than a packet is only the file's last one.
    EXPECT_EQ(link.ask("hswr -2147483648,o512," + std::string(2 * 80, 'a')).back(), "CMD>Error 4");
    // A file closed before it is complete is dropped, not stored.
    EXPECT_EQ(link.ask("hswr -2147483648,h").back(), "CMD>Error 4");
    EXPECT_EQ(sim.props().back().prop().bankShow(0), nullptr);

    RemoteSim older(generation(20210720));
    SimLink olderLink(older.portPath());
    EXPECT_EQ(olderLink.ask("hswr 2,1a2b3c4d,e,b1,600,Show").back(), "CMD>OK");
    EXPECT_EQ(olderLink.ask("hswr 2,o0," + std::string(2 * 129, 'a')).back(), "CMD>Error 4");
}

TEST(DevsimRemoteTest, FirmwareBlocksFollowTheirOrderAddressesAndSize) {
    RemoteSim sim;
    SimLink link(sim.portPath());
    sim.setUpdateTarget(RemoteSim::UpdateTarget{});
    link.ask("ufwon 00A1B2");
    link.ask("ufwcmd 0,0");
    link.ask("ufwcmd 1,1A2B3C");
    EXPECT_EQ(link.ask("ufwcmd 3,1A2B3C").back(), "CMD>Error 3");  // before the address was read
    link.ask("ufwcmd 4,1A2B3C");
    EXPECT_EQ(link.ask("ufwcmd 5,1A2B3C").back(), "CMD>Error 3");  // no block yet
    link.ask("ufwcmd 3,1A2B3C");
    const std::string block = utils::base64Encode(patternBytes(192, 1));
    struct Case {
        std::string command;
        std::string prompt;
    };
    const std::vector<Case> cases = {
        {"ufwcmd 8,1A2B3C,0x80040c0," + block, "CMD>Error 4"},        // not the first address
        {"ufwcmd 8,1A2B3C,0x8004000," + block + "=", "CMD>Error 4"},  // padding
        {"ufwcmd 8,1A2B3C,0X8004000," + block, "CMD>Error 4"},        // upper-case form
        {"ufwcmd 8,1A2B3C,0x08004000," + block, "CMD>Error 4"},       // leading zero
        {"ufwcmd 8,1A2B3C,0x8004000," + utils::base64Encode(patternBytes(195, 1)),
         "CMD>Error 4"},  // too long
        {"ufwcmd 8,1A2B3C,0x8004000," + block, "CMD>OK"},
        {"ufwcmd 8,1A2B3C,0x80040c0," + utils::base64Encode(patternBytes(10, 2)),
         "CMD>OK"},                                             // the last, short
        {"ufwcmd 8,1A2B3C,0x8004180," + block, "CMD>Error 4"},  // nothing after the short block
        {"ufwcmd 6,1A2B3C", "CMD>Error 3"},                     // the check comes first
        {"ufwcmd 5,1A2B3C", "CMD>OK"},
        {"ufwcmd 6,1A2B3C", "CMD>OK"},
    };
    for (const Case& c : cases) EXPECT_EQ(link.ask(c.command).back(), c.prompt) << c.command;
    // The short block keeps the zero fill of its last Base64 group.
    EXPECT_EQ(sim.updateImage(), patternBytes(192, 1) + patternBytes(10, 2) + std::string(2, '\0'));
}

}  // namespace
}  // namespace bw::devsim

namespace bw::devsim {
namespace {

TEST(DevsimRemoteTest, BootLoaderFlashesUpToTheEndRecordAndFailsOnCommand) {
    RemoteSim sim;
    SimLink link(sim.portPath());
    const std::string record = hexRecord(0, 8);
    sim.enterBootMode("E4");
    link.write("minfo\n");
    EXPECT_EQ(link.line(), "E4\r\n");
    link.write(record + "\r");
    EXPECT_EQ(link.line(), "OK\r\n");
    EXPECT_EQ(sim.bootImage(), "");  // not flashed before its end record
    link.write(":00000001FF\r");
    EXPECT_EQ(link.line(), "OK\r\n");
    link.write(record + "\r");
    EXPECT_EQ(link.line(), "ER\r\n");  // nothing after the end record
    EXPECT_EQ(sim.bootImage(), record + "\r\n:00000001FF\r\n");

    // Chatter before each acknowledgement, then a boot loader that hangs after one more record.
    sim.enterBootMode();
    sim.setBootChatter("??");
    sim.hangAfterRecords(1);
    link.write(record + "\r");
    EXPECT_EQ(link.line(), "??\r\n");
    EXPECT_EQ(link.line(), "OK\r\n");
    EXPECT_EQ(link.settledAnswer(sim, record + "\r"), "");
    EXPECT_EQ(sim.bootRecords(), Lines{record});
}

TEST(DevsimRemoteTest, APropInstallsItsBootLoaderUpdaterThenItsApplication) {
    RemoteSim sim;
    SimLink link(sim.portPath());
    RemoteSim::UpdateTarget target;
    const std::string bouper = patternBytes(10, 3), app = patternBytes(20, 4);
    target.bootloaderUpdaters = {{bouper, 0x41012345, 0x2A6A}};
    sim.setUpdateTarget(target);
    const auto prepare = [&] {
        link.ask("ufwcmd 4,1A2B3C");
        EXPECT_EQ(link.ask("ufwcmd 3,1A2B3C").back(), "CMD>OK");
    };
    link.ask("ufwon 00A1B2");
    link.ask("ufwcmd 0,0");
    link.ask("ufwcmd 1,1A2B3C");
    prepare();
    const std::string first = "ufwcmd 8,1A2B3C,0x8004000,";
    EXPECT_EQ(link.ask(first + utils::base64Encode(patternBytes(10, 9))).back(), "CMD>OK");
    // The block just written may come again (its answer was lost), this time with other bytes.
    EXPECT_EQ(link.ask(first + utils::base64Encode(bouper)).back(), "CMD>OK");
    link.ask("ufwcmd 5,1A2B3C");
    EXPECT_EQ(link.ask("ufwcmd 6,1A2B3C")[1], "UFW>0x90");
    EXPECT_EQ(sim.bootloaderInstalls(), 1);
    EXPECT_EQ(sim.installedImage(), "");
    // The prop restarted with its new boot loader: connected again, it reports its new identity.
    EXPECT_EQ(link.ask("ufwcmd 9,1A2B3C").back(), "CMD>Error 3");
    link.ask("ufwcmd 1,1A2B3C");
    EXPECT_EQ(link.ask("ufwcmd 9,1A2B3C")[1], "UFW>41012345");
    EXPECT_EQ(link.ask("ufwcmd 10,1A2B3C")[1], "UFW>2A6A");
    prepare();
    link.ask(first + utils::base64Encode(app));
    link.ask("ufwcmd 5,1A2B3C");
    link.ask("ufwcmd 6,1A2B3C");
    EXPECT_EQ(sim.installedImage(), app + std::string(1, '\0'));

    // Answers cut short on command: without the prompt, or not at all.
    sim.dropPromptNext("ufwcmd 9,", 1);
    link.write("ufwcmd 9,1A2B3C\n");
    EXPECT_EQ(link.line(), "ufwcmd 9,1A2B3C\r\n");
    EXPECT_EQ(link.line(), "UFW>41012345\r\n");
    sim.ignoreNext("ufwcmd 9,", 1);
    EXPECT_EQ(link.settledAnswer(sim, "ufwcmd 9,1A2B3C\n"), "");
    EXPECT_EQ(link.ask("ufwcmd 9,1A2B3C").back(), "CMD>OK");
}

}  // namespace
}  // namespace bw::devsim
