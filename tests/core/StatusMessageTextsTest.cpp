// The status texts the program words itself, measured with the program's font: with names of an
// ordinary length each fits the status line whole, so the line never cuts one; a reason that cannot be
// bounded follows its head on lines of its own; a file the program could not use gets one line, its
// name kept readable however long.

#include "core/StatusMessageTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StatusMessageQueue.h"
#include "project/ProjectManager.h"
#include "support/DrawTestSupport.h"
#include "ui/StatusLine.h"
#include "utils/TextUtils.h"

namespace bw {
namespace {

namespace st = statustext;

class StatusMessageTextsTest : public test::DrawFixture {
protected:
    // The lines the status line shows one after another over `cycles` of its cycle, as drawn.
    static std::vector<std::string> shownLines(StatusLine& line, int cycles) {
        std::vector<std::string> shown;
        for (int i = 0; i < cycles * StatusLine::FRAME_CYCLE; ++i) {
            const std::string before = line.displayText();
            line.update();
            if (const std::string now = line.displayText(); !now.empty() && before.empty())
                shown.push_back(now);
        }
        return shown;
    }
};

TEST_F(StatusMessageTextsTest, EveryOwnTextFitsTheLineWithOrdinaryNames) {
    // Names as users give them: a picture's file, a prop's and a track's name, a port, a project.
    const std::string picture = "Checker.png";
    const std::string prop = "Hostile 12";
    const std::string group = "Left staff";
    const std::string project = "Summer show.bwp";
    const std::vector<std::string> texts = {
        st::logNotSaved(),
        st::musicNotLoaded("Opening.mp3").whole(),
        st::musicNotInProject("Opening.mp3").whole(),
        st::imageNotDeleted(),
        st::noFreeName("Sunrise - 99.png"),
        st::notAPicture(picture).whole(),
        st::notImported(picture),
        st::pictureNotReadable("Sunrise - 01.png").whole(),
        st::morePicturesNotReadable(12),
        st::readWithChanges(12, project).whole(),
        st::notProjectFile("Summer show.txt"),
        st::projectNotSaved(project),
        st::exportFailed(),
        st::showNotMade(group),
        st::kxExportFailed(group),
        st::kxExportPartly(12, 24),
        st::fileNotSaved("Left staff.qpoi"),
        st::showNotComposed(),
        st::nothingUploaded(prop),
        st::uploadFinishedOn(12),
        st::uploadFailedOn(11, 12),
        st::uploadFailedOn(1, 1),
        st::uploadFailedOnProp(prop),
        st::propError("QPOI 144"),
        st::propDisconnected(prop),
        st::noAnswerOnPort("/dev/ttyUSB12"),
        st::propBusy(prop),
        st::propNotAnswering(prop),
        st::remoteRefused("gprog"),
        st::remoteDisconnected(),
        ProjectManager::WAIT_FOR_OPEN_TEXT,
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(utils::fitTextToWidth(text, StatusLine::MAX_WIDTH, StatusLine::FONT_SIZE), text)
            << text << " is " << utils::textMeasure()(text, StatusLine::FONT_SIZE) << " points wide";
    }
}

TEST_F(StatusMessageTextsTest, AReasonFollowsItsHeadWholeOverAsManyLinesAsItTakes) {
    StatusMessageQueue queue;
    StatusLine line(queue);
    globStatusMessageQueue.drain();
    const std::string reason =
        "Cannot read audio file \"/home/user/Music/Summer show/opening.mp3\": the file is "
        "damaged or not in a known sound format";
    st::postWithReason(st::showNotComposed(), reason);
    for (const StatusMessage& m : globStatusMessageQueue.drain().messages) queue.post(m);
    const std::vector<std::string> shown = shownLines(line, 20);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), st::showNotComposed());
    std::string told;
    for (size_t i = 1; i < shown.size(); ++i) told += (i > 1 ? " " : "") + shown[i];
    EXPECT_EQ(told, reason);
}

// Five damaged pictures dropped at once, named as cameras name them: a line each, the name never split
// over lines nor cut at its end, where such names differ, so that the five can be told apart.
TEST_F(StatusMessageTextsTest, EachFileNotUsedGetsOneLineThatKeepsItsNameApart) {
    StatusMessageQueue queue;
    StatusLine line(queue);
    for (int i = 1; i <= 5; ++i)
        queue.post(st::notAPicture("IMG_20240712_18345" + std::to_string(i) + ".jpg"));
    queue.post(st::musicNotLoaded("Opening.mp3"));
    const std::vector<std::string> shown = shownLines(line, 10);
    ASSERT_EQ(shown.size(), 6u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(shown[i]);
        EXPECT_TRUE(shown[i].starts_with("Not a picture: IMG_"));
        EXPECT_TRUE(shown[i].ends_with("5" + std::to_string(i + 1) + ".jpg"));
        EXPECT_NE(shown[i].find("..."), std::string::npos) << "the name is longer than the line";
        EXPECT_EQ(utils::fitTextToWidth(shown[i], StatusLine::MAX_WIDTH, StatusLine::FONT_SIZE), shown[i]);
    }
    EXPECT_EQ(shown[5], "Music not loaded: Opening.mp3");
}

}  // namespace
}  // namespace bw
