/*
 * Pins down the lenient number readers, which skip stray characters instead of rejecting them and
 * saturate instead of overflowing, along with truncation, semicolon lists and rounding to a
 * resolution.
 */
#include "utils/NumberUtils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

namespace bw::utils {
namespace {

// Every digit anywhere in the text is kept and each hyphen flips the sign wherever it stands, so
// "--7" gives 7 and "7-" gives -7.
TEST(ParseInt, ReadsTheDigitsAndFlipsTheSignPerHyphen) {
    const std::pair<std::string, int> cases[] = {
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"--7", 7},
        {"7-", -7},
        {"1 000", 1000},
        {"1.5", 15},
        {"12:34", 1234},
        {"a1b2", 12},
        {"+42", 42},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseInt(text), value) << text;
}

// Once the digits pass the int range the result sticks at INT_MAX, or at INT_MIN when the sign has
// been flipped.
TEST(ParseInt, SaturatesOnTooManyDigits) {
    const std::pair<std::string, int> cases[] = {
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"1" + std::string(400, '0'), INT_MAX},  // weights beyond any double
        {std::string(400, '0') + "5", 5},        // leading zeros with absurd weights add nothing
        {std::string(400, '9') + "-", INT_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseInt(text), value) << text.size();
}

// The first comma or point is the decimal mark and any later ones are dropped, so "1,234.5" reads
// as 1.2345; the letter e is skipped like any other letter, so "1e3" is 13.
TEST(ParseFloat, LeftmostSeparatorDecides) {
    const std::pair<std::string, float> cases[] = {
        {"3,25", 3.25f},  {".5", 0.5f},     {"5.", 5.0f},         {"-0.5", -0.5f},
        {"12a.3", 12.3f}, {"1.2.3", 1.23f}, {"1,234.5", 1.2345f}, {"1e3", 13.0f},
        {"", 0.0f},       {"abc", 0.0f},    {"--2.5", 2.5f},
    };
    for (const auto& [text, value] : cases) EXPECT_FLOAT_EQ(parseFloat(text), value) << text;
}

TEST(ParseFloat, StaysFiniteOnTooManyDigits) {
    EXPECT_EQ(parseFloat(std::string(50, '9')), FLT_MAX);
    EXPECT_EQ(parseFloat("-" + std::string(400, '9')), -FLT_MAX);
    EXPECT_EQ(parseFloat("0." + std::string(400, '0')), 0.0f);
    EXPECT_FALSE(std::isnan(parseFloat(std::string(400, '9') + "." + std::string(400, '9'))));
}

// NaN maps to 0, while infinities and doubles beyond the int range clamp to the nearer limit.
TEST(TruncateToInt, TruncatesTowardZeroAndSaturates) {
    const std::pair<double, int> cases[] = {
        {1.9, 1}, {-1.9, -1},         {3e9, INT_MAX}, {-3e9, INT_MIN}, {INFINITY, INT_MAX},
        {NAN, 0}, {FLT_MAX, INT_MAX},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(truncateToInt(value), expected) << value;
}

TEST(ParseFloatList, TakesOnlyPiecesEndedBySemicolons) {
    // The empty piece between two semicolons adds nothing, and the trailing "3" is dropped because
    // no semicolon ends it.
    EXPECT_EQ(parseFloatList("1;2.5;;3"), (std::vector<float>{1.0f, 2.5f}));
    EXPECT_TRUE(parseFloatList("").empty());
    EXPECT_EQ(parseFloatList("-1,5;"), (std::vector<float>{-1.5f}));
}

TEST(RoundTo, RoundsToTheResolution) {
    EXPECT_FLOAT_EQ(roundTo(1.234f, 100), 1.23f);
    // 1.13 times 4 is 4.52, which rounds to 5 and gives 1.25; a resolution of 0 returns the value
    // untouched.
    EXPECT_FLOAT_EQ(roundTo(1.13f, 4), 1.25f);
    EXPECT_FLOAT_EQ(roundTo(-0.125f, 4), 0.0f);  // halves upwards
    EXPECT_FLOAT_EQ(roundTo(2.7f, 0), 2.7f);
    EXPECT_DOUBLE_EQ(roundTo(0.125, 4), 0.25);
    EXPECT_DOUBLE_EQ(roundTo(2.7, 0), 2.7);
}

}  // namespace
}  // namespace bw::utils
