// The status line on a queue of its own, frame by frame: how long each message shows, what happens to
// a burst of messages and to a message that clears the others, how the text is cut and made ASCII, and
// that it is drawn at its position.

#include "ui/StatusLine.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/DrawTestSupport.h"
#include "utils/TextUtils.h"

namespace bw {
namespace {

// The text shown in each frame, run-length encoded: {"a", 179} is 179 frames of "a", {"", 1} one frame
// with nothing shown.
using Runs = std::vector<std::pair<std::string, int>>;

Runs runFrames(StatusLine& line, int frames) {
    Runs runs;
    for (int i = 0; i < frames; ++i) {
        line.update();
        const std::string shown = line.displayText();
        if (!runs.empty() && runs.back().first == shown)
            ++runs.back().second;
        else
            runs.emplace_back(shown, 1);
    }
    return runs;
}

TEST(StatusLineTest, MessagesPostedTogetherShowOneAfterAnother) {
    struct Case {
        const char* what;
        std::vector<std::string> posted;
        Runs expected;
    };
    const std::vector<Case> cases = {
        {"one alone", {"a"}, {{"a", 179}, {"", 21}}},
        {"three", {"a", "b", "c"}, {{"a", 60}, {"", 1}, {"b", 60}, {"", 1}, {"c", 179}, {"", 99}}},
        {"eight: the six newest",
         {"1", "2", "3", "4", "5", "6", "7", "8"},
         {{"3", 60},
          {"", 1},
          {"4", 60},
          {"", 1},
          {"5", 60},
          {"", 1},
          {"6", 60},
          {"", 1},
          {"7", 60},
          {"", 1},
          {"8", 179},
          {"", 95}}},
    };
    for (const Case& c : cases) {
        StatusMessageQueue queue;
        StatusLine line(queue);
        for (const std::string& text : c.posted) queue.post(text, false);
        int frames = 0;
        for (const auto& run : c.expected) frames += run.second;
        EXPECT_EQ(runFrames(line, frames), c.expected) << c.what;
    }
}

TEST(StatusLineTest, ClearFirstReplacesTheShownAndWaitingLinesAtOnce) {
    StatusMessageQueue queue;
    StatusLine line(queue);
    queue.post("saving", false);
    queue.post("waiting 1", false);
    queue.post("waiting 2", false);
    EXPECT_EQ(runFrames(line, 10), (Runs{{"saving", 10}}));

    queue.post("Save failed", true);
    queue.post("after it", false);
    EXPECT_EQ(runFrames(line, 300), (Runs{{"Save failed", 60}, {"", 1}, {"after it", 179}, {"", 60}}));
    EXPECT_TRUE(line.getPendingLines().empty());
}

TEST(StatusLineTest, MessagesFromOtherThreadsArriveInPostingOrder) {
    StatusMessageQueue queue;
    StatusLine line(queue);
    std::thread worker([&queue] {
        queue.post("first", false);
        queue.post("second", false);
        queue.setProgressText("Composing...");
        queue.setProgress(40);
    });
    worker.join();
    line.update();
    EXPECT_EQ(line.getCurrentMessage(), "first");
    EXPECT_EQ(line.getPendingLines(), std::vector<std::string>{"second"});
    // The progress slots are taken in the same drain and kept until something new comes.
    line.update();
    EXPECT_EQ(line.getProgressText(), "Composing...");
    EXPECT_EQ(line.getProgress(), 40);
}

TEST(StatusLineTest, ShownTextIsAsciiAndFitsTheWidth) {
    const std::string longText(200, 'x');
    const struct {
        std::string posted;
        std::string shown;
    } cases[] = {
        {"Saved", "Saved"},
        {"K\xc3\xb6ln saved", "K??ln saved"},
        {longText, utils::fitTextToWidth(longText, 225, 13)},
    };
    for (const auto& c : cases) {
        StatusMessageQueue queue;
        StatusLine line(queue);
        queue.post(c.posted, false);
        line.update();
        EXPECT_EQ(line.displayText(), c.shown);
    }
    const std::string cut = cases[2].shown;
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(utils::textMeasure()(cut, 13), 225);
}

TEST(StatusLineTest, TextPostedInFullIsShownWholeLineAfterLine) {
    // Every word of the reason comes back, in order, over lines that are never cut; what waited
    // before keeps its place in front; a word wider than the line is split, not dropped.
    const std::string reason =
        "The prop Hostile was disconnected: the port reported an input/output error " + std::string(40, 'w');
    StatusMessageQueue queue;
    StatusLine line(queue);
    queue.post("before", false);
    queue.post(StatusMessage{reason, false, true});
    std::vector<std::string> shown;
    for (const auto& [text, frames] : runFrames(line, 40 * StatusLine::FRAME_CYCLE))
        if (!text.empty()) shown.push_back(text);
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.front(), "before");
    std::string joined;
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(utils::fitTextToWidth(shown[i], StatusLine::MAX_WIDTH, StatusLine::FONT_SIZE), shown[i]);
        joined += (i > 1 && shown[i - 1].back() != 'w' ? " " : "") + shown[i];
    }
    EXPECT_EQ(joined, reason);
}

class StatusLineDrawTest : public test::DrawFixture {};

TEST_F(StatusLineDrawTest, DrawsTheMessageBelowRightOfItsPosition) {
    StatusMessageQueue queue;
    StatusLine line(queue);
    kit::vec2 position{40, 100};
    line.setPosition(&position);

    line.update();
    line.draw();  // idle: nothing
    EXPECT_TRUE(litBounds(render()).width() <= 0);

    queue.post("Hello", false);
    position = {60, 120};  // read at draw time
    line.update();
    line.draw();
    const kit::Area area = litBounds(render());
    EXPECT_GE(area.x1, 60 + 13);
    EXPECT_LT(area.x1, 60 + 13 + 3);
    EXPECT_LE(area.y2, 120 + 16 + 4);  // the baseline, with room for descenders
    EXPECT_GE(area.y2, 120 + 16 - 1);
    EXPECT_GT(area.height(), 6);
}

}  // namespace
}  // namespace bw
