#include "utils/TextUtils.h"

#include "kit/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <climits>
#include <string>
#include <thread>

namespace bw::utils {
namespace {

TEST(NonAscii, ReplacesEveryByteOfAMultiByteCharacter) {
    const std::string text = "Z\xC3\xBCrich";  // a letter outside ASCII as two UTF-8 bytes
    EXPECT_EQ(replaceNonAscii(text, '?'), "Z??rich");
    EXPECT_EQ(toAscii(text), "Z__rich");
    EXPECT_EQ(toAscii("plain ~ text\x7f"), "plain ~ text\x7f");
}

TEST(TextChar, AcceptsExactlyTheFieldCharacters) {
    int accepted = 0;
    for (int c = 0; c < 256; ++c) accepted += isTextChar(static_cast<char>(c)) ? 1 : 0;
    EXPECT_EQ(accepted, 86);
    for (char c : std::string(" 09azAZ.,:;_-!()?'\"&*=+/\\@#$%^")) EXPECT_TRUE(isTextChar(c)) << c;
    for (char c : std::string("<>[]`{|}~\t\n\x7f\x80\xff")) EXPECT_FALSE(isTextChar(c)) << int(c);
    EXPECT_FALSE(isTextChar('\0'));
}

TEST(NextId, CountsUpFromOne) {
    // No other test of this program takes ids, so this is the first call.
    EXPECT_EQ(nextId(), 1);
    EXPECT_EQ(nextId(), 2);
}

TEST(TwoDigits, PadsToTwoCharacters) {
    const std::pair<int, const char*> cases[] = {{0, "00"}, {5, "05"}, {42, "42"}, {123, "123"}, {-5, "-5"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(twoDigits(n), text) << n;
}

TEST(ToString, WritesPlainDecimals) {
    EXPECT_EQ(toString(int32_t{-5}), "-5");
    EXPECT_EQ(toString(int32_t{INT_MIN}), "-2147483648");
    EXPECT_EQ(toString(uint32_t{4294967295u}), "4294967295");
    EXPECT_EQ(toString(int64_t{1} << 40), "1099511627776");
}

TEST(ThreadLogPrefix, NamesTheCallingThread) {
    EXPECT_EQ(threadLogPrefix(), "[thread: " + std::to_string(kit::threadId()) + "] ");
    std::string other;
    std::thread([&] { other = threadLogPrefix(); }).join();
    EXPECT_NE(other, threadLogPrefix());
}

// Every byte is 10 points wide, so widths are easy to reason about.
class FitText : public ::testing::Test {
protected:
    void SetUp() override {
        previous = textMeasure();
        setTextMeasure([](const std::string& t, float) { return 10.0f * static_cast<float>(t.size()); });
    }
    void TearDown() override { setTextMeasure(previous); }

    TextMeasure previous;
};

TEST_F(FitText, KeepsTheLongestHeadThatFitsWithTheEllipsis) {
    struct Case {
        const char* text;
        float width;
        const char* expected;
    };
    const Case cases[] = {
        {"", 0, ""},              // empty stays empty however narrow
        {"abc", 60, "abc"},       // "abc..." fits: unchanged, no ellipsis
        {"abcd", 45, "a..."},     // fits alone (40) but not with "..." (70)
        {"abcdef", 55, "ab..."},  //
        {"abc", 35, "..."},       // not one byte fits: the ellipsis alone
        {"abc", 5, "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(fitTextToWidth(c.text, c.width, 12, true), c.expected) << c.text;
}

TEST_F(FitText, WithoutEllipsisCutsToTheWidth) {
    EXPECT_EQ(fitTextToWidth("abcd", 25, 12, false), "ab");
    EXPECT_EQ(fitTextToWidth("abcd", 40, 12, false), "abcd");
}

TEST_F(FitText, WrapsAtSpacesAndLineBreaksIntoLinesThatAreNeverCut) {
    // 100 points: a line holds 7 bytes, since "..." is measured with it as fitTextToWidth does.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"ab cd", {"ab cd"}},
        {"ab cd ef gh", {"ab cd", "ef gh"}},
        {"ab  cd\n\nef", {"ab cd", "ef"}},                       // runs of blanks and empty lines collapse
        {"abcdefghijklmnop x", {"abcdefg", "hijklmn", "op x"}},  // a long word is split
        {"Failed:\nreason", {"Failed:", "reason"}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = wrapTextToWidth(c.text, 100, 12);
        EXPECT_EQ(lines, c.lines) << c.text;
        for (const std::string& line : lines) EXPECT_EQ(fitTextToWidth(line, 100, 12), line);
    }
}

TEST_F(FitText, ANameIsShortenedInItsMiddleAndItsHeadNeverCut) {
    // 10 points a byte; "..." is measured after the whole, as fitTextToWidth does.
    struct Case {
        const char* head;
        const char* name;
        float width;
        const char* expected;
    };
    const Case cases[] = {
        {"Bad: ", "a.png", 130, "Bad: a.png"},                          // fits: unchanged
        {"Bad: ", "sunset-01.png", 160, "Bad: su...png"},               // start and extension stay
        {"Bad: ", "sunset-01.png", 170, "Bad: sun...png"},              //
        {"Bad: ", "sunset-01.png", 180, "Bad: sun....png"},             // the end takes the odd byte
        {"Not readable: ", "sunset-01.png", 100, "Not readable: ..."},  // nothing of the name fits
    };
    for (const Case& c : cases) {
        const std::string fitted = fitNameToWidth(c.head, c.name, c.width, 12);
        EXPECT_EQ(fitted, c.expected) << c.name << " in " << c.width;
        if (fitted != std::string(c.head) + "...") {
            EXPECT_EQ(fitTextToWidth(fitted, c.width, 12), fitted);
        }
    }
}

TEST_F(FitText, PassesTheFontSizeAndFallsBackToTheEstimate) {
    float seen = 0;
    setTextMeasure([&](const std::string&, float size) {
        seen = size;
        return 0.0f;
    });
    fitTextToWidth("x", 100, 17.5f);
    EXPECT_EQ(seen, 17.5f);
    setTextMeasure(nullptr);  // back to the built-in estimate
    EXPECT_EQ(fitTextToWidth("abcdef", 1000, 10), "abcdef");
    EXPECT_EQ(fitTextToWidth("abcdef", 1, 10), "...");
}

}  // namespace
}  // namespace bw::utils
