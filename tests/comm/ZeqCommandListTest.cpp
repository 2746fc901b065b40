/*
 * Checks how ZeqCommandList::parse compiles a show text into three-word records: a header (magic
 * word, number of command records, total time taken from a final end line), a name record, then
 * one record per recognised command line. Command records hold their start time in word1, mostly a
 * duration in word2, and an opcode in the top byte of word3. The tests also cover the serialised
 * forms (hex, base64 per record, numbered blocks), and check that unreadable numbers come back as
 * an error in the result instead of an exception.
 */
#include "comm/ZeqCommandList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw {
namespace {

// Parses a text the test expects to be valid. On failure it records the parser's message and
// returns an empty list, so the remaining expectations still run.
ZeqCommandList parsed(const std::string& text) {
    auto result = ZeqCommandList::parse(text);
    EXPECT_TRUE(result) << result.error;
    return result ? *result.list : ZeqCommandList();
}

// The command records only (header and name left out).
std::vector<ZeqCommand> commands(const ZeqCommandList& list) {
    // The header and the name record come first, so commands start at index 2. A list of two
    // records or fewer has none.
    const auto& r = list.getRecords();
    return r.size() > 2 ? std::vector<ZeqCommand>(r.begin() + 2, r.end()) : std::vector<ZeqCommand>{};
}

// The smallest complete show: a name line, one setrgb on both channels, and an end at 1000 ms that
// sets the total time.
const std::string DEMO = "Demo\n0ms: setrgb AB 0ms > 255, 0, 0\n1000ms: end";

TEST(ZeqCommandListTest, DemoShowIsReproducedByteForByte) {
    const auto list = parsed(DEMO);
    EXPECT_EQ(list.getName(), "Demo");
    const std::vector<ZeqCommand> expected{
        {0x53435030, 2, 1000}, {0x6F6D6544, 0, 0}, {0, 0, 0xC20000FF}, {1000, 948, 0xFF000000}};
    EXPECT_EQ(list.getRecords(), expected);
    // Four 12-byte records, each word written least significant byte first, give 96 hex digits.
    EXPECT_EQ(
        list.toHex(),
        "3050435302000000e803000044656d6f00000000000000000000000000000000ff0000c2e8030000b4030000000000ff");
    EXPECT_EQ(list.getRecords()[0].toBase64(), "U0NQMAAAAAIAAAPo");

    // "\r" ends lines as well, so a text with CR line ends compiles the same.
    EXPECT_EQ(parsed("Demo\r0ms: setrgb AB 0ms > 255, 0, 0\r\n1000ms: end\r\n").getRecords(), expected);
}

TEST(ZeqCommandListTest, BlocksCarryBankAndFirstRecordNumber) {
    const auto demo = parsed(DEMO);
    EXPECT_EQ(demo.getBlockCount(), 1u);
    // getBlock(index, bank) begins with the bank and the number of the block's first record, then
    // gives each record as 16 base64 characters.
    const std::string block0 = demo.getBlock(0, 2);
    EXPECT_EQ(block0.substr(0, 4), "2,0,");
    EXPECT_EQ(block0.substr(4, 6), "U0NQMg");  // bank digit ORed into the magic word
    EXPECT_EQ(block0.size(), 4 + 4 * 16u);
    EXPECT_EQ(demo.getBlock(0, 0).substr(4),
              demo.getRecords()[0].toBase64() + demo.getRecords()[1].toBase64() +
                  demo.getRecords()[2].toBase64() + demo.getRecords()[3].toBase64());

    // Nineteen setrgb lines, the end, the header and the name make 22 records. Block 1 starts at
    // record 18, so it carries only the last four records.
    std::string text = "Long";
    for (int i = 0; i < 19; ++i) text += "\n" + std::to_string(i * 10) + "ms: setrgb A 0ms > 1, 2, 3";
    text += "\n190ms: end";
    const auto list = parsed(text);
    ASSERT_EQ(list.getRecords().size(), 22u);
    EXPECT_EQ(list.getBlockCount(), 2u);
    const std::string block1 = list.getBlock(1, 3);
    EXPECT_EQ(block1, "3,18," + list.getRecords()[18].toBase64() + list.getRecords()[19].toBase64() +
                          list.getRecords()[20].toBase64() + list.getRecords()[21].toBase64());
}

// A bare number or the ms suffix means milliseconds, and s, m and h scale by 1000, 60000 and
// 3600000. An uppercase or unknown suffix, or no digits, gives 0. Values wrap in 32 bits: 1194 h
// is 4298400000 ms, which less 2^32 is 3432704, and -1 becomes 0xFFFFFFFF.
TEST(ZeqCommandListTest, TimeTokens) {
    struct Case {
        std::string token;
        uint32_t ms;
    };
    const Case cases[] = {
        {"2s", 2000}, {"1m", 60000},  {"1h", 3600000},     {"2S", 0},
        {"x", 0},     {"1500", 1500}, {"1500ms", 1500},    {"7", 7},
        {"s", 0},     {"12q", 0},     {"-1", 0xFFFFFFFFu}, {"1194h", 3432704},  // wraps in 32 bits
        {"30sec", 0},
    };
    for (const auto& c : cases) {
        // A lone end line gives one command record, and its time also becomes the header's total
        // time.
        const auto list = parsed("T\n" + c.token + ": end");
        ASSERT_EQ(commands(list).size(), 1u) << c.token;
        EXPECT_EQ(commands(list)[0].word1, c.ms) << c.token;
        EXPECT_EQ(list.getRecords()[0].word3, c.ms) << "total time of " << c.token;
    }
}

// Covered cases: a time with no digits, a letter where a colour number belongs, a bare number too
// long to read, and a fade time with no digits. Each must yield a false result with a message
// instead of throwing.
TEST(ZeqCommandListTest, UnreadableNumbersAreReportedNotThrown) {
    for (const std::string text : {"T\nms: end", "T\n0ms: setrgb A 0ms > x, 0, 0", "T\n99999999999: end",
                                   "T\n0ms: setrgb A zzs > 1, 2, 3"}) {
        ZeqParseResult result;
        ASSERT_NO_THROW(result = ZeqCommandList::parse(text));
        EXPECT_FALSE(result) << text;
        EXPECT_FALSE(result.error.empty()) << text;
    }
}

// Command words and channel letters match in any case. A comment line, a setrgb on an unknown
// channel, an unknown command word, a line without a colon and an empty line make no record. A
// setrgb with no colour still makes one.
TEST(ZeqCommandListTest, CommandWordsChannelsAndIgnoredLines) {
    const auto list = parsed(
        "N\n"
        "# a comment: 5ms setrgb A 0ms > 1, 2, 3\n"
        "0ms: SetRGB ab 0ms > 255, 0, 0\n"
        "10ms: setrgb a 20ms > 1, 2, 3\n"
        "20ms: SETRGB B 5s > 0, 0, 9\n"
        "30ms: setrgb A\n"                // too few tokens for a colour: black, no fade
        "40ms: setrgb C 0ms > 1, 2, 3\n"  // unknown channel
        "50ms: setch A\n"
        "60ms: blink\n"
        "70ms\n"
        "\n"
        "80ms: end");
    const std::vector<ZeqCommand> expected{{0, 0, 0xC20000FF},
                                           {10, 20, 0x82030201},
                                           {20, 5000, 0x42090000},
                                           {30, 0, 0x82000000},
                                           {80, 0, 0xFF000000}};
    auto got = commands(list);
    got.back().word2 = 0;  // the checksum
    EXPECT_EQ(got, expected);
    // The header counts the five records that were made, the end included.
    EXPECT_EQ(list.getRecords()[0].word2, 5u);
}

TEST(ZeqCommandListTest, NameLine) {
    const auto longName = parsed("A very long show name\n0ms: end");
    EXPECT_EQ(longName.getName(), "A very long show name");
    EXPECT_EQ(longName.getRecords()[1].toHex(), "412076657279206c6f6e6720");  // "A very long "

    EXPECT_EQ(parsed(",: >/\n0ms: end").getName(), "");
    EXPECT_EQ(parsed("  Two   words \n0ms: end").getName(), "Two words");

    // A name line beginning with "@" is still the name, not a label.
    const auto atName = parsed("@A\n0ms: setrgb A 0ms > 1, 2, 3\n500ms: end");
    EXPECT_EQ(atName.getName(), "@A");
    EXPECT_EQ(atName.getRecords()[0].word3, 500u);

    // An empty first line stays the name line.
    const auto unnamed = parsed("\n0ms: setrgb AB 0ms > 1, 2, 3\n100ms: end");
    EXPECT_EQ(unnamed.getName(), "");
    EXPECT_EQ(commands(unnamed).size(), 2u);
}

// A loop's word3 is opcode 1 plus how many records ahead its matching end lies, and its word2 is
// its time token. The outer loop at c[0] ends at c[5], five on; the inner loop at c[1] ends at
// c[4], three on.
TEST(ZeqCommandListTest, LoopsSpanToTheirMatchingEnd) {
    const auto list = parsed(
        "L\n"
        "0ms: loop 5000ms\n"
        "0ms: loop 100ms\n"
        "0ms: setrgb A 0ms > 1, 2, 3\n"
        "50ms: setrgb A 0ms > 0, 0, 0\n"
        "100ms: end\n"
        "5000ms: end");
    const auto c = commands(list);
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].word3, (1u << 24) + 5);
    EXPECT_EQ(c[0].word2, 5000u);
    EXPECT_EQ(c[1].word3, (1u << 24) + 3);
    EXPECT_EQ(c[1].word2, 100u);

    // Without a matching end the loop runs over the lines after it.
    const auto open = parsed("L\n0ms: loop\n0ms: setrgb A 0ms > 1, 2, 3\n5ms: setrgb A 0ms > 0, 0, 0");
    // With no end line, the loop reaches the last line, two records on. With no time token, word2
    // stays 0.
    EXPECT_EQ(commands(open)[0].word3, (1u << 24) + 2);
    EXPECT_EQ(commands(open)[0].word2, 0u);
    EXPECT_EQ(open.getRecords()[0].word3, 0u);  // last line is no end: no total time
}

// Forks carry opcode 8. Label lines and the comment line make no record, so eleven text lines with
// a label or command give ten commands.
TEST(ZeqCommandListTest, ForksTargetTheirChannelSections) {
    // The layout of a repeating two-channel show with a show length of 3000 ms.
    const auto list = parsed(
        "Show\n"
        "# repeat sequence\n"
        "0ms: loop 2147483647ms\n\n"
        "0: fork A\n"
        "0: fork B\n"
        "3000ms: end\n\n"
        "2147483647ms: end\n\n"
        "@A\n"
        "0ms: setrgb A 0ms > 255, 0, 0\n"
        "3000ms: end\n\n"
        "@B\n"
        "0ms: setrgb B 0ms > 0, 0, 0\n"
        "1000ms: setrgb B 500ms > 0, 0, 255\n"
        "3000ms: end\n");
    const auto c = commands(list);
    ASSERT_EQ(c.size(), 10u);
    // The header holds ten commands and, as total time, the final end's 2147483647.
    EXPECT_EQ(list.getRecords()[0], (ZeqCommand{ZeqCommand::MAGIC_WORD, 10, 2147483647}));
    EXPECT_EQ(c[0], (ZeqCommand{0, 2147483647, (1u << 24) + 3}));  // the loop closes at the fork part's end
    EXPECT_EQ(c[1], (ZeqCommand{0, 3000, (8u << 24) + 5}));
    EXPECT_EQ(c[2], (ZeqCommand{0, 3000, (8u << 24) + 7}));
    EXPECT_EQ(c[5].word3 >> 24, ZeqCommandList::OP_SETRGB_A);
    EXPECT_EQ(c[7].word3 >> 24, ZeqCommandList::OP_SETRGB_B);

    // A fork whose label never occurs still makes a record: no target, delta time of the last line.
    const auto lost = parsed("N\n0ms: fork C\n500ms: setrgb A 0ms > 1, 2, 3\n2000ms: end");
    EXPECT_EQ(commands(lost)[0], (ZeqCommand{0, 2000, 0}));
    EXPECT_EQ(lost.getRecords()[0].word3, 2000u);
}

// Empty text still parses into a header with a count of 0 plus the name record. A
// default-constructed list, by contrast, reports itself empty.
TEST(ZeqCommandListTest, EmptyTextGivesHeaderAndNameOnly) {
    const auto list = parsed("");
    ASSERT_EQ(list.getRecords().size(), 2u);
    EXPECT_EQ(list.getRecords()[0].word1, ZeqCommand::MAGIC_WORD);
    EXPECT_EQ(list.getRecords()[0].word2, 0u);
    EXPECT_TRUE(ZeqCommandList().empty());
}

}  // namespace
}  // namespace bw
