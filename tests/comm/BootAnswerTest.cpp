// The reading of a boot loader's answer to one firmware record: what counts as taken, refused, still
// pending, and what is data nobody asked for.

#include "comm/BootAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bw {
namespace {

using Verdict = BootAnswer::Verdict;
using ErrorLines = BootAnswer::ErrorLines;

TEST(BootAnswerTest, VerdictsOfAnswersAsTheyArrive) {
    struct Case {
        const char* what;
        ErrorLines errorLines;
        std::vector<std::string> pieces;  // as the reads find them
        Verdict verdict;
        int chatter;
    };
    const std::string longLine(BootAnswer::MAX_LINE + 1, 'x');
    std::string chatterFlood;
    for (int i = 0; i <= BootAnswer::MAX_CHATTER; ++i) chatterFlood += "??\r\n";
    const std::vector<Case> cases = {
        {"ok", ErrorLines::REFUSE, {"OK\r\n"}, Verdict::ACKNOWLEDGED, 0},
        {"ok in pieces", ErrorLines::REFUSE, {"O", "K\r", "\n"}, Verdict::ACKNOWLEDGED, 0},
        {"ok without its line end yet", ErrorLines::REFUSE, {"OK\r"}, Verdict::PENDING, 0},
        {"nothing", ErrorLines::REFUSE, {"", ""}, Verdict::PENDING, 0},
        // "ERROR" holds an "O"; it is a refusal all the same.
        {"ERROR", ErrorLines::REFUSE, {"ERROR\r\n"}, Verdict::REFUSED, 0},
        {"ER", ErrorLines::REFUSE, {"ER\r\n"}, Verdict::REFUSED, 0},
        {"chatter then ok", ErrorLines::REFUSE, {"boot 1.2\r\n", "OK\r\n"}, Verdict::ACKNOWLEDGED, 1},
        {"remote: an E line is chatter", ErrorLines::CHATTER, {"ER\r\nOK\r\n"}, Verdict::ACKNOWLEDGED, 1},
        {"remote: only E lines", ErrorLines::CHATTER, {"ER\r\n"}, Verdict::PENDING, 1},
        // Whatever follows the answer came unasked: a boot loader that streams "OK" takes nothing.
        {"two oks at once", ErrorLines::REFUSE, {"OK\r\nOK\r\n"}, Verdict::UNASKED, 0},
        {"ok then a later byte", ErrorLines::CHATTER, {"OK\r\n", "O"}, Verdict::UNASKED, 0},
        {"refusal then more", ErrorLines::REFUSE, {"ER\r\nOK\r\n"}, Verdict::UNASKED, 0},
        {"a line longer than any answer", ErrorLines::REFUSE, {longLine}, Verdict::UNASKED, 0},
        {"endless chatter",
         ErrorLines::CHATTER,
         {chatterFlood},
         Verdict::UNASKED,
         BootAnswer::MAX_CHATTER + 1},
        {"unasked stays", ErrorLines::REFUSE, {"OK\r\nx", "OK\r\n"}, Verdict::UNASKED, 0},
    };
    for (const Case& c : cases) {
        BootAnswer answer(c.errorLines);
        Verdict last = Verdict::PENDING;
        for (const std::string& piece : c.pieces) last = answer.feed(piece);
        EXPECT_EQ(last, c.verdict) << c.what;
        EXPECT_EQ(answer.verdict(), c.verdict) << c.what;
        EXPECT_EQ(answer.chatterLines(), c.chatter) << c.what;
    }
}

TEST(BootAnswerTest, TellsWhetherARefusalOrAnythingWasHeard) {
    BootAnswer silent(ErrorLines::CHATTER);
    silent.feed("");
    EXPECT_FALSE(silent.heardAnything());

    BootAnswer refusing(ErrorLines::CHATTER);
    refusing.feed("ER\r\n");
    EXPECT_TRUE(refusing.heardAnything());
    EXPECT_TRUE(refusing.sawErrorLine());

    BootAnswer chatty(ErrorLines::CHATTER);
    chatty.feed("??\r\nOK\r\n");
    EXPECT_FALSE(chatty.sawErrorLine());
}

}  // namespace
}  // namespace bw
