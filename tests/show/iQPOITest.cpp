/*
 * Checks iQPOI::compileScript, which turns a script of "*" command lines into a binary show, by
 * reading its bytes back at fixed offsets. The helpers decode little-endian fields. The output
 * starts with an 8-byte UID, then each image's column records and a 2-byte length of the last
 * record. An image table of 32-byte entries follows every 128 images, and a 128-byte header ends
 * the output, its table slots pointing back at those tables. Every compile uses FIXED_TIME, so the
 * UID, and with it the whole output, is the same on each run.
 */
#include "show/iQPOI.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace bw {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// The 123 ms part shows up in bits 16 to 25 of the UID's first word, the seconds in its second
// word.
const iQPOI::Clock::time_point FIXED_TIME{1700000000s + 123ms};

std::string script(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Fails the test with the compiler's reason when the script is rejected, but still returns the
// result.
QpoiCompileResult compiled(const std::string& text) {
    auto result = iQPOI::compileScript(text, FIXED_TIME);
    EXPECT_TRUE(result.ok()) << result.error;
    return result;
}

uint32_t u8(const std::string& d, std::size_t at) {
    return static_cast<uint8_t>(d.at(at));
}
uint32_t u16(const std::string& d, std::size_t at) {
    // Little-endian: the byte at `at` is the low byte, so bytes 0x0A 0x00 read as 10.
    return u8(d, at) | (u8(d, at + 1) << 8);
}
uint32_t u32(const std::string& d, std::size_t at) {
    return u16(d, at) | (u16(d, at + 2) << 16);
}
Bytes bytes(const std::string& d, std::size_t at, std::size_t n) {
    const std::string part = d.substr(at, n);
    return Bytes(part.begin(), part.end());
}

// The header is always the last 128 bytes; its table slots are 12 bytes each from offset 24. With
// 8 slots they end at 120, where the marker and the image count follow.
struct Header {
    uint32_t offset, durationMs, columnSum, averageColor, repeat, fraction, marker, imageCount;
    std::string tag;
    uint32_t tableOffset(int i, const std::string& d) const { return u32(d, d.size() - 128 + 24 + 12 * i); }
    uint32_t tableStartMs(int i, const std::string& d) const { return u32(d, d.size() - 128 + 28 + 12 * i); }
};

Header headerOf(const std::string& d) {
    // 136 bytes is the smallest output: the 8-byte UID and the header, as a script of only "*E"
    // gives.
    EXPECT_GE(d.size(), 136u);
    const std::size_t h = d.size() - 128;
    return {u32(d, h),      u32(d, h + 4),   u32(d, h + 8),   u32(d, h + 12),      u16(d, h + 16),
            u16(d, h + 20), u16(d, h + 120), u16(d, h + 122), d.substr(h + 124, 4)};
}

struct Entry {
    uint32_t offset, pixelsPerColumn, storedColumns, columnTime, startMs, startFraction, closed, spacing,
        columns;
};

// A 32-byte table entry; the byte at 18 is read alone and the two bytes at 19 are skipped.
Entry entryAt(const std::string& d, std::size_t at) {
    return {u32(d, at),      u16(d, at + 4), u16(d, at + 6),  u32(d, at + 8), u32(d, at + 12),
            u16(d, at + 16), u8(d, at + 18), u32(d, at + 20), u32(d, at + 24)};
}

TEST(iQPOITest, TwoColumnImageLayout) {
    const auto result =
        compiled(script({"*L00000007", "*G2250", "*Z2", "*80,0xFF0000", "*80,0x00FF00", "*K", "*E"}));
    // Size 190: UID 8, records of 10 bytes each, the 2-byte last record length 10, one 32-byte
    // entry at 30, header 128.
    const std::string& d = result.data;
    // UID, two 10-byte column records, the last record length, one table entry, the header.
    ASSERT_EQ(d.size(), 8u + 10 + 10 + 2 + 32 + 128);
    // Each record is a u16 offset from the first record (0, then 10), a u16 record length of 10,
    // then the payload. Here the payload is literal count 0, run count 0x50 = 80 and the run's HSV
    // pixel.
    EXPECT_EQ(bytes(d, 8, 10), (Bytes{0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x50, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(bytes(d, 18, 10), (Bytes{0x0A, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x50, 0x3C, 0xFF, 0xFF}));
    EXPECT_EQ(u16(d, 28), 10u);

    const Entry e = entryAt(d, 30);
    EXPECT_EQ(e.offset, 8u);
    EXPECT_EQ(e.pixelsPerColumn, 80u);
    EXPECT_EQ(e.storedColumns, 2u);
    // Column time counts 1/256 microsecond, so 256000 is one millisecond per column, and two
    // columns give durationMs 2.
    EXPECT_EQ(e.columnTime, 256000u);
    EXPECT_EQ(e.closed, 0xA9u);
    EXPECT_EQ(e.columns, 2u);

    const Header h = headerOf(d);
    EXPECT_EQ(h.offset, d.size() - 128);
    EXPECT_EQ(h.durationMs, 2u);
    EXPECT_EQ(h.columnSum, 2u);
    EXPECT_EQ(h.averageColor, 0x428A8A0Fu);  // hue 30 (halved), saturation and value 255
    EXPECT_EQ(h.repeat, 0u);
    EXPECT_EQ(h.tableOffset(0, d), 30u);
    EXPECT_EQ(h.tableOffset(1, d), 0u);
    EXPECT_EQ(h.marker, 0x8008u);
    EXPECT_EQ(h.imageCount, 1u);
    EXPECT_EQ(h.tag, "sIOP");
}

// Payload of the single column record of a one-column image of `pixelsPerColumn` pixels.
Bytes columnPayload(int pixelsPerColumn, std::initializer_list<std::string> pixelLines) {
    std::vector<std::string> lines{"*X" + std::to_string(pixelsPerColumn), "*Z1"};
    lines.insert(lines.end(), pixelLines);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    text += "*K\n*E\n";
    const auto result = iQPOI::compileScript(text, FIXED_TIME);
    // An empty payload never equals a case's bytes, so a rejected script fails the comparison.
    if (!result.ok()) return {};
    // The first record starts at 8; its length field is at 10 and the payload at 12. The 4 bytes
    // of offset and length are not payload.
    const uint32_t recordLength = u16(result.data, 10);
    return bytes(result.data, 12, recordLength - 4);
}

TEST(iQPOITest, ColumnsAreRunLengthEncodedInGroups) {
    const std::string A = "0xFF0000", B = "0x0000FF", C = "0x00FF00";  // HSV 00 FF FF, 78 FF FF, 3C FF FF
    struct Case {
        const char* what;
        int pixelsPerColumn;
        std::initializer_list<std::string> lines;
        Bytes payload;
    };
    // A group is a u16 literal count, that many 3-byte HSV pixels, one byte of run count, then the
    // run's pixel when the count is not 0. In these cases a run of 2 is used only at the end of a
    // column. A run counts at most 255 pixels, so 300 splits into 255 and 45.
    const Case cases[] = {
        {"a a b: two equal pixels inside a column stay literal",
         3,
         {"*2," + A, "*1," + B},
         {3, 0, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x78, 0xFF, 0xFF, 0}},
        {"a b b: two equal pixels at the end are a run",
         3,
         {"*1," + A, "*2," + B},
         {1, 0, 0x00, 0xFF, 0xFF, 2, 0x78, 0xFF, 0xFF}},
        {"a a a b c: a run, then the literal rest",
         5,
         {"*3," + A, "*1," + B, "*1," + C},
         {0, 0, 3, 0x00, 0xFF, 0xFF, 2, 0, 0x78, 0xFF, 0xFF, 0x3C, 0xFF, 0xFF, 0}},
        {"b a a a: literals close with the run",
         4,
         {"*1," + B, "*3," + A},
         {1, 0, 0x78, 0xFF, 0xFF, 3, 0x00, 0xFF, 0xFF}},
        {"300 equal pixels: groups of 255 and the rest",
         300,
         {"*136," + A, "*136," + A, "*28," + A},
         {0, 0, 255, 0x00, 0xFF, 0xFF, 0, 0, 45, 0x00, 0xFF, 0xFF}},
        {"512 pixels, the largest column",
         512,
         {"*255," + A, "*255," + A, "*2," + A},
         {0, 0, 255, 0x00, 0xFF, 0xFF, 0, 0, 255, 0x00, 0xFF, 0xFF, 0, 0, 2, 0x00, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) EXPECT_EQ(columnPayload(c.pixelsPerColumn, c.lines), c.payload) << c.what;
}

TEST(iQPOITest, AllDifferentPixelsGiveOneLiteralGroup) {
    std::string text = "*Z1\n";
    for (int i = 1; i <= 80; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, "*1,0x%02X0000\n", i);  // value i: all different
        text += line;
    }
    text += "*K\n*E\n";
    const auto result = compiled(text);
    // 80 distinct pixels make one group: 2-byte literal count, 240 pixel bytes and a run count of
    // 0. So the record length is 4 + 2 + 240 + 1 = 247.
    ASSERT_EQ(u16(result.data, 10), 4u + 243);
    EXPECT_EQ(u16(result.data, 12), 80u);
    EXPECT_EQ(u8(result.data, 12 + 2 + 3 * 79 + 2), 80u);  // value of the last pixel
    EXPECT_EQ(u8(result.data, 12 + 2 + 240), 0u);          // run count 0
}

TEST(iQPOITest, ColorConversion) {
    struct Case {
        uint8_t r, g, b;
        std::array<uint8_t, 3> hsv;
    };
    // Hue comes out in half degrees from 0 to 179, as green 60 and blue 120 show; saturation and
    // value stay 0 to 255.
    const Case cases[] = {
        {0, 0, 0, {0, 0, 0}},          {255, 0, 0, {0, 255, 255}},
        {0, 255, 0, {60, 255, 255}},   {0, 0, 255, {120, 255, 255}},
        {128, 128, 128, {0, 0, 128}},  {255, 255, 0, {30, 255, 255}},
        {0, 255, 255, {90, 255, 255}}, {255, 0, 255, {150, 255, 255}},
        {255, 0, 1, {0, 255, 255}},  // 180 wraps
        {100, 50, 0, {15, 255, 100}},  {200, 100, 100, {0, 128, 200}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iQPOI::rgbToHsv(c.r, c.g, c.b), c.hsv) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

TEST(iQPOITest, ImagesCarryTimingSpacingAndColumnCounts) {
    const auto result =
        compiled(script({"*X1", "*p300", "*Z3", "*1,0xFF0000", "*K",   // 900/256 us: 230/65536 ms
                         "*P1000", "*Z3", "*1,0x000000", "*S2", "*K",  // 3 ms, spacing kept
                         "*Z0", "*1,0x000000", "*S5", "*K",            // 1 stored + 5 spacing
                         "*1,0x0000FF", "*1,0x0000FF",                 // flat image of 2 columns
                         "*J0", "*E"}));
    const std::string& d = result.data;
    const Header h = headerOf(d);
    ASSERT_EQ(h.imageCount, 4u);
    const std::size_t table = h.tableOffset(0, d);
    const Entry e1 = entryAt(d, table), e2 = entryAt(d, table + 32), e3 = entryAt(d, table + 64),
                e4 = entryAt(d, table + 96);
    EXPECT_EQ(e1.columnTime, 300u);
    EXPECT_EQ(e1.columns, 3u);
    // e2 starts at 0 ms and 230/65536; e3 at 3 ms after e2's three 1 ms columns. e4 starts at 9
    // after e3's 6 columns, and the total is 11 ms plus the 230 fraction.
    EXPECT_EQ(e2.startMs, 0u);
    EXPECT_EQ(e2.startFraction, 230u);
    EXPECT_EQ(e2.columnTime, 256000u);
    EXPECT_EQ(e2.spacing, 2u);
    EXPECT_EQ(e2.columns, 3u);
    EXPECT_EQ(e3.startMs, 3u);
    EXPECT_EQ(e3.columns, 6u);
    EXPECT_EQ(e4.startMs, 9u);
    EXPECT_EQ(e4.storedColumns, 2u);
    EXPECT_EQ(e4.columns, 2u);
    EXPECT_EQ(e4.closed, 0xA9u);
    EXPECT_EQ(h.durationMs, 11u);
    EXPECT_EQ(h.fraction, 230u);
    EXPECT_EQ(h.columnSum, 3u + 3 + 6 + 2);
    // "*J0" is stored as 0xFFFF; without *J the field stays 0.
    EXPECT_EQ(h.repeat, 0xFFFFu);
    EXPECT_EQ(h.offset, d.size() - 128);
}

// The generator writes plain numbers, read in place; every other notation a hand-written script may
// use reads as strtoll reads it, to the same bytes.
TEST(iQPOITest, NumbersInEveryNotationCompileAlike) {
    // Each variant replaces the line at its index in this list, and must compile to the same
    // bytes.
    const std::vector<std::string> plain{"*X2",         "*p300", "*Z3", "*2,0xFF0000", "*1,0x00FF00",
                                         "*1,0x0000FF", "*S2",   "*K",  "*J3",         "*E"};
    auto joined = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    };
    const std::string expected = compiled(joined(plain)).data;
    // Leading zeros read as octal, as in 077600000 which is 0xFF0000. 65539 gives the same as 3
    // because the repeat field keeps only 16 bits.
    const std::vector<std::pair<size_t, std::string>> variants{
        {0, "*X 2"},         {0, "*X+2"},         {0, "*X02"},         {1, "*p 300"},
        {1, "*p0300"},       {3, "*2,0XFF0000"},  {3, "*2,0xff0000"},  {3, "*2,16711680"},
        {3, "*2,077600000"}, {3, "*2, 0xFF0000"}, {3, "*2,+0xFF0000"}, {3, "*02,0xFF0000"},
        {4, "*1,0x00FF00 "}, {6, "*S02"},         {6, "*S0x2"},        {6, "*S 2"},
        {8, "*J 3"},         {8, "*J+3"},         {8, "*J65539"}};
    for (const auto& [index, line] : variants) {
        SCOPED_TRACE(line);
        std::vector<std::string> lines = plain;
        lines[index] = line;
        EXPECT_EQ(compiled(joined(lines)).data, expected);
    }
}

TEST(iQPOITest, FlatImagesAndPixelsPerColumn) {
    // A pixel line without "*Z" opens a flat image; "*P" closes it. "*X" inside an open image applies
    // to the next image only.
    const auto result = compiled(script({"*X2", "*2,0xFF0000", "*2,0x00FF00", "*P500", "*Z1", "*X3",
                                         "*2,0x0000FF", "*K", "*3,0x0000FF", "*E"}));
    const std::string& d = result.data;
    const Header h = headerOf(d);
    ASSERT_EQ(h.imageCount, 3u);
    const std::size_t table = h.tableOffset(0, d);
    const Entry flat = entryAt(d, table), explicitImage = entryAt(d, table + 32),
                last = entryAt(d, table + 64);
    EXPECT_EQ(flat.storedColumns, 2u);
    EXPECT_EQ(flat.columns, 2u);
    EXPECT_EQ(flat.columnTime, 256000u);
    EXPECT_EQ(explicitImage.pixelsPerColumn, 2u);
    EXPECT_EQ(explicitImage.columnTime, 128000u);
    EXPECT_EQ(last.pixelsPerColumn, 3u);
    EXPECT_EQ(h.repeat, 0u);
    // The flat image's 2 columns take 2 ms at the default time, then *P500 makes each following
    // one-column image half a millisecond.
    EXPECT_EQ(h.durationMs, 3u);  // 2 ms, then two half-millisecond images carried into a whole one
    EXPECT_EQ(h.fraction, 0u);
    EXPECT_EQ(iQPOI::compileScript(script({"*J7", "*E"}), FIXED_TIME).data.size(), 136u);
    EXPECT_EQ(headerOf(iQPOI::compileScript(script({"*J7", "*E"}), FIXED_TIME).data).repeat, 7u);
}

TEST(iQPOITest, ImageTablesFollowEvery128Images) {
    std::string text = "*X1\n";
    // Each image adds a 10-byte record and a 2-byte last record length, and lasts 1 ms at the
    // default column time.
    for (int i = 0; i < 129; ++i) text += "*Z1\n*1,0xFF0000\n*K\n";  // 12 bytes and 1 ms per image
    text += "*E\n";
    const auto result = compiled(text);
    const std::string& d = result.data;
    const Header h = headerOf(d);
    EXPECT_EQ(h.imageCount, 129u);
    EXPECT_EQ(h.tableOffset(0, d), 8u + 128 * 12);
    // The first table takes 128 entries of 32 bytes, 4096 bytes; then comes the 129th image's 12
    // bytes, then the second table.
    EXPECT_EQ(h.tableOffset(1, d), 8u + 128 * 12 + 4096 + 12);
    EXPECT_EQ(h.tableStartMs(1, d), 128u);
    EXPECT_EQ(h.tableOffset(2, d), 0u);
    EXPECT_EQ(entryAt(d, h.tableOffset(1, d)).offset, 8u + 128 * 12 + 4096);
    // The header follows the second table, which holds one 32-byte entry.
    EXPECT_EQ(h.offset, h.tableOffset(1, d) + 32);
    EXPECT_EQ(h.durationMs, 129u);
}

TEST(iQPOITest, AShowHoldsAtMost1024Images) {
    auto show = [](int images) {
        std::string text = "*X1\n";
        for (int i = 0; i < images; ++i) text += "*Z1\n*1,0x00FF00\n*K\n";
        return iQPOI::compileScript(text + "*E\n", FIXED_TIME);
    };
    const auto full = show(1024);
    ASSERT_TRUE(full.ok()) << full.error;
    EXPECT_EQ(headerOf(full.data).imageCount, 1024u);
    // 1024 images are eight tables of 128, so the eighth slot is filled and there is no room for a
    // ninth.
    EXPECT_NE(headerOf(full.data).tableOffset(7, full.data), 0u);

    const auto over = show(1025);
    EXPECT_LT(over.code, 0);
    EXPECT_TRUE(over.data.empty());
    EXPECT_NE(over.error.find("too many"), std::string::npos) << over.error;
}

TEST(iQPOITest, FailuresGiveACodeAReasonAndNoData) {
    struct Case {
        const char* what;
        std::string text;
        int code;
    };
    // In these cases -5 marks a script without a final "*E" line ending in a line feed. -4 marks
    // bad pixel lines and an image opened inside another. -3 marks other misplaced, unsupported or
    // out-of-range commands.
    const Case cases[] = {
        {"not a command", script({"*Z1", "hello"}), -3},
        {"image inside another", script({"*Z1", "*Z1"}), -4},
        {"end of image outside", script({"*K"}), -3},
        {"end of a flat image", script({"*X1", "*1,0xFF0000", "*K"}), -3},
        {"spacing outside", script({"*S1"}), -3},
        {"unsupported *B", script({"*B"}), -3},
        {"pixel line longer than the column", script({"*X2", "*Z1", "*3,0xFF0000"}), -4},
        {"pixel line crossing into the next column", script({"*X2", "*Z2", "*1,0xFF0000", "*2,0xFF0000"}),
         -4},
        {"four-digit count", script({"*Z1", "*1234,0xFF0000"}), -4},
        {"no comma", script({"*Z1", "*2;0xFF0000"}), -4},
        {"no colour", script({"*Z1", "*2,"}), -4},
        {"pixels per column 0", script({"*X0"}), -3},
        {"pixels per column 513", script({"*X513"}), -3},
        {"negative pixels per column", script({"*X-4"}), -3},
        {"no end line", script({"*Z1", "*80,0xFF0000", "*K"}), -5},
        {"empty script", "", -5},
        {"end line without line feed", "*Z0\n*K\n*E", -5},
    };
    for (const auto& c : cases) {
        const auto result = iQPOI::compileScript(c.text, FIXED_TIME);
        EXPECT_EQ(result.code, c.code) << c.what;
        EXPECT_TRUE(result.data.empty()) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
    }
}

TEST(iQPOITest, SkippedAndTrailingLines) {
    // Unknown commands are skipped; lines after "*E" are never read.
    const auto result = compiled(script({"*Q1", "*Z0", "*K", "*E", "not a command", "*B"}));
    const Header h = headerOf(result.data);
    EXPECT_EQ(h.imageCount, 1u);
    // No pixel at all: no average colour.
    EXPECT_EQ(h.averageColor, 0u);
    EXPECT_EQ(h.columnSum, 0u);
}

TEST(iQPOITest, ShowIdentifier) {
    const auto uid = iQPOI::makeUid(9, FIXED_TIME);
    // Two ids made from the same time are equal, and together the two words hold an odd number of
    // set bits.
    EXPECT_EQ(uid[0] & 0xFFFFu, 0x0C29u);
    EXPECT_EQ((uid[0] >> 16) & 0x3FFu, 123u);
    EXPECT_EQ(uid[1], 1700000000u);
    EXPECT_EQ((std::popcount(uid[0]) + std::popcount(uid[1])) % 2, 1);
    EXPECT_EQ(iQPOI::makeUid(9, FIXED_TIME), uid);  // the random bits follow the second

    const auto result = compiled(script({"*E"}));
    // compileScript writes makeUid(9, time) as the first 8 bytes.
    EXPECT_EQ(u32(result.data, 0), uid[0]);
    EXPECT_EQ(u32(result.data, 4), uid[1]);
    EXPECT_EQ(result.data.size(), 136u);

    const std::string text = iQPOI::makeUidText(10);
    ASSERT_EQ(text.size(), 8u);
    // The text form is 8 lowercase hex digits.
    EXPECT_EQ(text.substr(4), "0c2a");
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace bw
