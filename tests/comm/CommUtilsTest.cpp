/*
 * Checks the string, number and encoding helpers that the serial code uses to build commands and
 * read answers. Each test feeds fixed inputs and compares exact results, and no test shares state
 * with another, so a failure points straight at one helper and the input that broke it. The cases
 * pin down edge behaviour callers rely on: empty pieces are dropped, bad numbers give back the
 * caller's default instead of throwing, base64 is unpadded, and device names lose every character
 * that could end or split a command.
 */
#include "comm/CommUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace bw::utils {
namespace {

using Pieces = std::vector<std::string>;

// The delimiter argument is a set of single characters, any of which cuts the text. Runs of
// delimiters, and delimiters at either end, give no empty pieces. An empty delimiter set returns
// the whole text as one piece.
TEST(CommUtilsTest, SplitKeepsOnlyNonEmptyPieces) {
    struct Case {
        std::string text, delimiters;
        Pieces expected;
    };
    const Case cases[] = {
        {",a,,b,", ",", {"a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"a,b", "", {"a,b"}},
        {"HW:KX2_07_20200520_ab\r\n", "_ \r\n", {"HW:KX2", "07", "20200520", "ab"}},
        {"x", ",", {"x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.text, c.delimiters), c.expected) << c.text;
}

// A text must split into exactly two pieces, or the result is a pair of empty strings. The one
// exception is a middle piece of ten characters ending in "C": "01234567xC" keeps its first eight
// characters as the value, while ten characters without the "C", or eleven, still give the empty
// pair.
TEST(CommUtilsTest, SplitKeyValueTakesTwoPiecesOrTheSuffixedForm) {
    using KV = std::pair<std::string, std::string>;
    struct Case {
        std::string text;
        KV expected;
    };
    const Case cases[] = {
        {"name:value", {"name", "value"}},  {"a:b:c", {"", ""}},
        {"uid:0123456789:rest", {"", ""}},  // ten characters, but not ending in "C"
        {"uid:01234567ABC:rest", {"", ""}}, {"uid:01234567xC:rest", {"uid", "01234567"}},
        {"no separator", {"", ""}},         {"", {"", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitKeyValue(c.text, ':'), c.expected) << c.text;
}

TEST(CommUtilsTest, SafeConversionsReturnTheDefaultInsteadOfFailing) {
    std::size_t used = 99;
    // Leading whitespace is skipped and counted, so " 42abc" reports 3 characters used. A failed
    // parse resets the count to 0.
    EXPECT_EQ(safeStoi(" 42abc", -7, &used), 42);
    EXPECT_EQ(used, 3u);
    EXPECT_EQ(safeStoi("abc", -7, &used), -7);
    EXPECT_EQ(used, 0u);
    // Anything outside the range of int falls back to the default, while INT_MIN itself still
    // parses.
    EXPECT_EQ(safeStoi("12345678901", -7), -7);
    EXPECT_EQ(safeStoi("-2147483648", 0), std::numeric_limits<int>::min());
    EXPECT_EQ(safeStoi("2147483648", 5), 5);
    EXPECT_EQ(safeStoi("+17", 0), 17);
    EXPECT_EQ(safeStoi("0x1f", 0, nullptr, 16), 31);
    EXPECT_EQ(safeStoi("ff", 0, nullptr, 16), 255);
    EXPECT_EQ(safeStoi("", 3), 3);

    // A leading minus wraps modulo 2^32 instead of failing, but a value that needs more than 32
    // bits falls back to the default.
    EXPECT_EQ(safeStoul("-1", 0), 4294967295u);
    EXPECT_EQ(safeStoul("4294967295", 0), 4294967295u);
    EXPECT_EQ(safeStoul("4294967296", 8), 8u);
    EXPECT_EQ(safeStoul("x", 8), 8u);

    // " -1.5e2" is the 7 characters consumed; the trailing "xyz" is ignored.
    EXPECT_FLOAT_EQ(safeStof(" -1.5e2xyz", 0.0f, &used), -150.0f);
    EXPECT_EQ(used, 7u);
    EXPECT_FLOAT_EQ(safeStof(".25", 0.0f), 0.25f);
    // Results that overflow or underflow, and "nan", are refused like text that is not a number.
    EXPECT_FLOAT_EQ(safeStof("1e999", 3.0f), 3.0f);   // overflow
    EXPECT_FLOAT_EQ(safeStof("1e-999", 3.0f), 3.0f);  // underflow
    EXPECT_FLOAT_EQ(safeStof("nan", 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(safeStof("-", 3.0f), 3.0f);
}

TEST(CommUtilsTest, MasksAddOneBitPerId) {
    // Bits are added, not ORed, so a repeated id counts twice: 1 + 4 + 4 = 9. Ids wrap modulo 32.
    // The list form prints unsigned, while idToMask prints signed, so bit 31 appears as a negative
    // number there.
    EXPECT_EQ(idsToMask({0, 2, 2}), "9");
    EXPECT_EQ(idsToMask({}), "0");
    EXPECT_EQ(idsToMask({31, 32}), "2147483649");  // 32 wraps to bit 0
    EXPECT_EQ(idToMask(3), "8");
    EXPECT_EQ(idToMask(31), "-2147483648");
}

TEST(CommUtilsTest, SplitBySizeCutsFixedPiecesWithTheRestLast) {
    // 300000 = 2 × 131072 + 37856, so two full pieces come first and the remainder comes last.
    const auto pieces = splitBySize(std::string(300000, 'x'), 131072);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].size(), 131072u);
    EXPECT_EQ(pieces[1].size(), 131072u);
    EXPECT_EQ(pieces[2].size(), 37856u);
    EXPECT_TRUE(splitBySize("", 4).empty());
    EXPECT_EQ(splitBySize("abcd", 2), (Pieces{"ab", "cd"}));
}

TEST(CommUtilsTest, Base64EncodesWithoutPadding) {
    // A short final group is filled with zero bits and encoded in full, never padded with "=", so
    // "ab" yields a final "A" where padding would be.
    EXPECT_EQ(base64Encode(std::string("abc")), "YWJj");
    EXPECT_EQ(base64Encode(std::string("ab")), "YWIA");
    EXPECT_EQ(base64Encode(std::string("a")), "YQAA");
    EXPECT_EQ(base64Encode(std::string()), "");
    // These 48 bytes encode to the 64-character alphabet in order, so one comparison covers every
    // output character and the decode below covers every input character.
    const std::vector<uint8_t> all{0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8b, 0x30, 0xd3, 0x8f,
                                   0x41, 0x14, 0x93, 0x51, 0x55, 0x97, 0x61, 0x96, 0x9b, 0x71, 0xd7, 0x9f,
                                   0x82, 0x18, 0xa3, 0x92, 0x59, 0xa7, 0xa2, 0x9a, 0xab, 0xb2, 0xdb, 0xaf,
                                   0xc3, 0x1c, 0xb3, 0xd3, 0x5d, 0xb7, 0xe3, 0x9e, 0xbb, 0xf3, 0xdf, 0xbf};
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    EXPECT_EQ(base64Encode(std::span<const uint8_t>(all)), alphabet);
    EXPECT_EQ(base64DecodeUint8(alphabet), all);
    for (char c : alphabet) EXPECT_EQ(alphabet[base64Index(c)], c);
    EXPECT_EQ(base64Index('='), 255);
    EXPECT_EQ(base64Index('\n'), 255);
}

// Decoding works in whole groups of four characters. It stops at the first character outside the
// alphabet, "=" included, and discards any leftover characters short of a group, so "YWI=" gives
// nothing at all.
TEST(CommUtilsTest, Base64DecodeStopsAtTheFirstForeignCharacterAndDropsPartialGroups) {
    using Bytes = std::vector<uint8_t>;
    EXPECT_EQ(base64DecodeUint8("YWIA"), (Bytes{'a', 'b', 0}));
    EXPECT_EQ(base64DecodeUint8("YWI="), Bytes{});
    EXPECT_EQ(base64DecodeUint8("YWJj\nYWJj"), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(base64DecodeUint8("YWJjYW"), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(base64DecodeUint8(""), Bytes{});
}

TEST(CommUtilsTest, JoinMakesBigEndianWordsAndDropsTrailingBytes) {
    // Each four bytes form one word, most significant byte first; the fifth byte cannot fill a
    // word and is dropped.
    EXPECT_EQ(joinUint8toUint32({1, 2, 3, 4, 5}), std::vector<uint32_t>{0x01020304u});
    EXPECT_EQ(joinUint8toUint32({0xde, 0xad, 0xbe, 0xef, 0, 0, 0, 1}),
              (std::vector<uint32_t>{0xdeadbeefu, 1u}));
    EXPECT_TRUE(joinUint8toUint32({1, 2, 3}).empty());
}

TEST(CommUtilsTest, EscapeLineEndsMarksButKeepsThem) {
    // A bracketed marker goes in front of each carriage return and line feed, and the control
    // characters themselves stay.
    EXPECT_EQ(escapeLineEnds("OK\r\n"), "OK[r]\r[n]\n");
    EXPECT_EQ(escapeLineEnds(""), "");
    EXPECT_EQ(escapeLineEnds("a\nb"), "a[n]\nb");
}

}  // namespace
// Line ends, commas, colons, brackets, tabs and non-ASCII bytes are removed. The name is then
// capped at 32 kept characters, and a name left empty becomes "no_name".
TEST(CommUtilsTest, DeviceNamesCannotCarryASecondCommand) {
    const std::pair<std::string, std::string> cases[] = {
        {"Show", "Show"},
        {"My show 2", "My show 2"},
        {"evil\nfDe", "evilfDe"},  // a line end would start an erase-all
        {"a,b:c[d]e", "abcde"},    // separators of commands and bank listings
        {"caf\xc3\xa9\t\r", "caf"},
        {"", "no_name"},
        {"\n\r[]", "no_name"},
        {std::string(40, 'x'), std::string(32, 'x')},
        {std::string(40, '\n') + "ok", "ok"},  // dropped characters do not count towards the limit
    };
    for (const auto& [name, safe] : cases) EXPECT_EQ(sanitizeDeviceName(name), safe) << name;
}

}  // namespace bw::utils
