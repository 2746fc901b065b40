/*
 * Checks the minutes and seconds writer and reader, the reader's clamp at MAX_PARSED_TIME, and
 * that reading back any written time in range returns the same time.
 */
#include "utils/TimeUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace bw::utils {
namespace {

// Minutes are never wrapped into hours, so 6000000 ms is 100:00, and INT_MIN is written without
// overflowing.
TEST(TimeToString, WritesMinutesSecondsAndMillis) {
    struct Case {
        int ms;
        bool millis;
        const char* text;
    };
    const Case cases[] = {
        {83500, false, "01:23"},    {83500, true, "01:23.500"}, {-1500, true, "-00:01.500"},
        {6000000, false, "100:00"}, {0, true, "00:00.000"},     {59999, false, "00:59"},
        {3600000, false, "60:00"},  {5, true, "00:00.005"},     {INT_MIN, true, "-35791:23.648"},
    };
    for (const auto& c : cases) EXPECT_EQ(timeToString(c.ms, c.millis), c.text) << c.ms;
}

// A lone number counts as minutes, a comma acts like a colon, the part after the point is taken as
// whole milliseconds, the sign is ignored and pieces past the third are dropped, so "1:23.5" gives
// 83005 and "1:2:3:4" gives 62003.
TEST(ParseTime, ReadsMinutesSecondsAndMillisAsWritten) {
    const std::pair<std::string, int> cases[] = {
        {"01:23.500", 83500},   {"1:23.5", 83005},      {"2", 120000}, {":30", 30000},
        {"1,5", 65000},         {"-1:00", 60000},       {"", 0},       {"99:00", 5835159},
        {"1:2:3:4", 62003},     {"0.0.0", 0},           {"abc", 0},    {"1:", 60000},
        {"97:15.159", 5835159}, {"97:15.160", 5835159}, {"::7", 7},
    };
    for (const auto& [text, ms] : cases) EXPECT_EQ(parseTime(text), ms) << text;
}

TEST(ParseTime, ClampsHugeNumbersInsteadOfOverflowing) {
    const std::string cases[] = {"99999999999:99", "-2147483648", "2147483647:2147483647.2147483647",
                                 std::string(300, '9')};
    for (const auto& text : cases) EXPECT_EQ(parseTime(text), MAX_PARSED_TIME) << text;
}

TEST(ParseTime, ReadsBackEveryTimeItWrites) {
    auto check = [](int t) { EXPECT_EQ(parseTime(timeToString(t, true)), t) << t; };
    // Stepping by 997 reaches many different millisecond values, and the listed values cover the
    // points where each field rolls over, plus the clamp itself.
    for (int t = 0; t <= MAX_PARSED_TIME; t += 997) check(t);
    for (int t : {1, 999, 1000, 59999, 60000, 3599999, 3600000, MAX_PARSED_TIME - 1, MAX_PARSED_TIME})
        check(t);
}

}  // namespace
}  // namespace bw::utils
