/*
 * Tests KxExport, which turns track groups into Zeq command scripts and saves one file per group.
 * writeTrackScript clips elements to the show range and shifts them to start at zero. It fills
 * only the gaps with black, and with two tracks it forks into channel sections A and B, optionally
 * inside an endless repeat loop. ZeqCommandList::parse compiles the text so that the loop and fork
 * records can be checked. Name and file-name sanitising are tested on their own, and save asks a
 * folder chooser for its destination, remembers it in globExportZeqDir and reports each file as a
 * message.
 */
#include "show/KxExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "comm/ZeqCommandList.h"
#include "kit/Files.h"
#include "model/TrackList.h"
#include "show/ExportDialogs.h"
#include "support/ShowTestSupport.h"
#include "support/TempDir.h"

namespace bw {
namespace {

using test::ShowTestElement;

// Black on channels AB at 0 ms: the line expected whenever a show opens with a gap.
const std::string BLACK_AB_0 = "0ms: setrgb AB 0ms > 0, 0, 0\n";

// Drops empty lines, so the blank separator lines between blocks do not affect the comparison.
std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// word3 carries the opcode in its top 8 bits and the argument in its low 24 bits; for example
// 0x03000005 gives opcode 3 and argument 5.
uint32_t opcode(const ZeqCommand& c) {
    return c.word3 >> 24;
}
uint32_t argument(const ZeqCommand& c) {
    return c.word3 & 0xFFFFFF;
}

class KxExportTest : public test::ShowTest {
protected:
    // Resets the folder chooser and the remembered export folder so that later tests start without
    // them.
    void TearDown() override {
        setFolderChooser(nullptr);
        globExportZeqDir.clear();
        test::ShowTest::TearDown();
    }

    std::shared_ptr<TrackGroup> oneTrack(const std::string& name, const Elements& elements) {
        return makeGroup(name, {makeTrack(elements)}, DeviceType(1));
    }

    KxExport writer_;
};

// With range 1000 to 5000, element 0–2000 clips to 1000–2000 and shifts to 0–1000, and 4500–9000
// clips to 4500–5000, which becomes 3500–4000. Element 5000–6000 starts at the range end and is
// dropped. Black at 1000 covers the gap up to 3500, and "end" at 4000 is the length of the range.
TEST_F(KxExportTest, ClipsElementsToTheShowRangeAndMovesThemToZero) {
    setShowRange(1000, 5000);
    auto group = oneTrack("Show", {ShowTestElement::make(0, 2000), ShowTestElement::make(4500, 9000),
                                   ShowTestElement::make(5000, 6000)});
    EXPECT_EQ(writer_.writeTrackScript(group),
              "Show\n"
              "\n# e 0-1000\n0ms: setrgb AB 0ms > 255, 0, 0\n"
              "1000ms: setrgb AB 0ms > 0, 0, 0\n"
              "\n# e 3500-4000\n3500ms: setrgb AB 0ms > 255, 0, 0\n"
              "4000ms: end\n");
    // The live elements keep their times: only clones were moved.
    EXPECT_EQ(group->getTrackA()->getElement(0)->startTime, 0);
    EXPECT_EQ(group->getTrackA()->getElement(0)->endTime, 2000);
}

// Black goes only where no element plays: there is none between touching elements and none after
// an element that reaches the range end.
TEST_F(KxExportTest, FillsGapsWithBlackAndOnlyGaps) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> spans;
        std::string channelText;
    };
    const std::vector<Case> cases = {
        {"element fills the show", {{0, 3000}}, "\n# e 0-3000\n0ms: setrgb AB 0ms > 255, 0, 0\n"},
        {"gap before and after",
         {{1000, 2000}},
         BLACK_AB_0 +
             "\n# e 1000-2000\n1000ms: setrgb AB 0ms > 255, 0, 0\n2000ms: setrgb AB 0ms > 0, 0, 0\n"},
        {"nothing inside the range", {{4000, 5000}}, BLACK_AB_0},
        {"touching elements",
         {{0, 1000}, {1000, 3000}},
         "\n# e 0-1000\n0ms: setrgb AB 0ms > 255, 0, 0\n\n# e 1000-3000\n1000ms: setrgb AB 0ms > 255, 0, "
         "0\n"},
    };
    setShowRange(0, 3000);
    for (const Case& c : cases) {
        Elements elements;
        for (auto [start, end] : c.spans) elements.push_back(ShowTestElement::make(start, end));
        // Every case ends with "end" at 3000 ms, the length of the range.
        EXPECT_EQ(writer_.writeTrackScript(oneTrack("T", elements)), "T\n" + c.channelText + "3000ms: end\n")
            << c.what;
    }
}

// The two tracks become channels A and B; with repeat on, the main part loops for 2147483647 ms
// and forks both sections, and each section has its own black, elements and end.
TEST_F(KxExportTest, TwoTracksForkIntoChannelSectionsInsideTheRepeat) {
    setShowRange(0, 4000);
    globSeqRepeat = true;
    auto group = makeGroup(
        "Duo", {makeTrack({ShowTestElement::make(1000, 2000)}), makeTrack({ShowTestElement::make(0, 4000)})},
        DeviceType(2));
    const std::string text = writer_.writeTrackScript(group);
    EXPECT_EQ(nonEmptyLines(text), (std::vector<std::string>{
                                       "Duo",
                                       "# repeat sequence",
                                       "0ms: loop 2147483647ms",
                                       "0: fork A",
                                       "0: fork B",
                                       "4000ms: end",
                                       "2147483647ms: end",
                                       "@A",
                                       "0ms: setrgb A 0ms > 0, 0, 0",
                                       "# e 1000-2000",
                                       "1000ms: setrgb A 0ms > 255, 0, 0",
                                       "2000ms: setrgb A 0ms > 0, 0, 0",
                                       "4000ms: end",
                                       "@B",
                                       "# e 0-4000",
                                       "0ms: setrgb B 0ms > 255, 0, 0",
                                       "4000ms: end",
                                   }));

    // Compiled, the loop ends at the fork part's own end, and each fork targets its section.
    const ZeqParseResult parsed = ZeqCommandList::parse(text);
    ASSERT_TRUE(parsed) << parsed.error;
    const auto& r = parsed.list->getRecords();
    // Record 0 carries the total time, the same value as the endless loop's length, and records 2
    // to 4 are the loop and the two forks.
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(r[0].word3, 2147483647u);  // total time
    EXPECT_EQ(opcode(r[2]), ZeqCommandList::OP_LOOP);
    EXPECT_EQ(argument(r[2]), 3u);
    EXPECT_EQ(opcode(r[3]), ZeqCommandList::OP_FORK);
    EXPECT_EQ(argument(r[3]), 5u);
    EXPECT_EQ(r[3].word2, 4000u);
    EXPECT_EQ(opcode(r[4]), ZeqCommandList::OP_FORK);
    EXPECT_EQ(argument(r[4]), 9u);
    EXPECT_EQ(r[4].word2, 4000u);
}

// With channel A empty, no fork is written: the AB black line goes before the loop, and B's
// content is written inline inside it.
TEST_F(KxExportTest, AnEmptyChannelAIsBlackOutsideTheLoopButOneOutsideTheRangeStillForks) {
    setShowRange(0, 4000);
    globSeqRepeat = true;
    auto empty =
        makeGroup("Solo", {makeTrack({}), makeTrack({ShowTestElement::make(0, 4000)})}, DeviceType(2));
    EXPECT_EQ(writer_.writeTrackScript(empty),
              "Solo\n" + BLACK_AB_0 +
                  "# repeat sequence\n0ms: loop 2147483647ms\n\n"
                  "\n# e 0-4000\n0ms: setrgb B 0ms > 255, 0, 0\n4000ms: end\n"
                  "\n2147483647ms: end\n");

    // With repeat off, channel A's only element lies outside the range, yet both forks are still
    // written, and section A is just black until the end.
    globSeqRepeat = false;
    auto outside = makeGroup(
        "Late", {makeTrack({ShowTestElement::make(5000, 6000)}), makeTrack({ShowTestElement::make(0, 4000)})},
        DeviceType(2));
    const std::string text = writer_.writeTrackScript(outside);
    // Splitting at the section markers lets the head and section A be compared on their own.
    const auto a = text.find("\n@A\n");
    const auto b = text.find("\n@B\n");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(text.substr(0, a), "Late\n0: fork A\n0: fork B\n4000ms: end\n");
    EXPECT_EQ(text.substr(a + 4, b - a - 4), "0ms: setrgb A 0ms > 0, 0, 0\n4000ms: end\n");
}

// A name starting with a digit or '#' gets a '_' prefix, while a '#' further in stays. Line
// breaks, tabs and DEL are removed before that check, so "\r\n1st" becomes "_1st".
TEST_F(KxExportTest, NameLineIsOneLineAndNeverStartsWithADigitOrHash) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"7 rings", "_7 rings"},
        {"#a", "_#a"},
        {"a#1", "a#1"},
        {"", ""},
        {"Two\nLines", "TwoLines"},
        {"\r\n1st", "_1st"},
        {"tab\there\x7f", "tabhere"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(writer_.getScriptName(oneTrack(name, {})), expected) << name;
    }

    // A line break in the name must not smuggle a command into the show.
    setShowRange(0, 1000);
    // Counts the compiled records of an empty one-track show with the given name, or 0 if parsing
    // fails, which also fails the expectation.
    const auto records = [&](const std::string& name) {
        const ZeqParseResult parsed = ZeqCommandList::parse(writer_.writeTrackScript(oneTrack(name, {})));
        EXPECT_TRUE(parsed) << parsed.error;
        return parsed ? parsed.list->getRecords().size() : 0;
    };
    // The embedded "\n" and "\r" are removed from the name line, so the text after them adds no
    // record and the count matches a plain name.
    EXPECT_EQ(records("Show\n500ms: setrgb AB 0ms > 9, 9, 9\r600ms: end"), records("Show"));
}

// Separators, control characters and the characters ':' '*' '?' become '_', as do dots at the
// start or end and trailing spaces; an inner dot as in "v1.2" stays, and an empty name becomes
// "_".
TEST_F(KxExportTest, FileNamesStayOneNameInsideTheFolder) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Show", "Show"},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"..", "__"},
        {"../up", "___up"},
        {"", "_"},
        {"line\nbreak", "line_break"},
        {"v1.2", "v1.2"},
        {"end. ", "end__"},
        {"C:*?", "C___"},
        {"...", "___"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(KxExport::toFileName(name), expected) << name;
}

// "Same" and "same" differ only in case, so the second file gets " (2)". The file for "../7 up" is
// named from the sanitised text but still holds the raw name as its first line. The three-track
// group writes no file and is reported as canceled.
TEST_F(KxExportTest, SaveWritesOneFilePerGroupWithoutOverwriting) {
    test::TempDir dir;
    const auto folder = dir / "out";
    std::filesystem::path askedAt;
    setFolderChooser([&](const std::filesystem::path& start, const ChosenPath& answer) {
        askedAt = start;
        answer(folder);
    });
    globExportZeqDir = dir / "before";
    setShowRange(0, 1000);
    auto first = oneTrack("Same", {ShowTestElement::make(0, 500)});
    auto second = oneTrack("same", {ShowTestElement::make(500, 1000)});
    auto sneaky = oneTrack("../7 up", {});
    auto threeTracks = makeGroup("Three", {makeTrack({}), makeTrack({}), makeTrack({})});

    writer_.save(std::vector{first, second, sneaky, threeTracks});

    // The chooser opens at the remembered folder, and the folder chosen replaces it.
    EXPECT_EQ(askedAt, dir / "before");
    EXPECT_EQ(globExportZeqDir, folder);
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"Same.zeq", "same (2).zeq", "___7 up.zeq"}));
    EXPECT_EQ(kit::readFile(folder / "Same.zeq"), writer_.writeTrackScript(first));
    EXPECT_EQ(kit::readFile(folder / "same (2).zeq"), writer_.writeTrackScript(second));
    EXPECT_EQ(kit::readFile(folder / "___7 up.zeq").substr(0, 8), "../7 up\n");
    EXPECT_EQ(takeMessages(),
              (std::vector<std::string>{"Same.zeq saved.", "same (2).zeq saved.", "___7 up.zeq saved.",
                                        "Export canceled.", "KX Export done."}));
}

// With no chooser set, save only asks for a folder and leaves the remembered folder as it was.
TEST_F(KxExportTest, SaveReportsCancelEmptySelectionAndFailedWrites) {
    test::TempDir dir;
    globExportZeqDir = dir.path();
    writer_.save(std::vector{oneTrack("A", {})});
    EXPECT_EQ(takeMessages(), std::vector<std::string>{"Please select a folder."});
    EXPECT_EQ(globExportZeqDir, dir.path());

    setFolderChooser([&](const std::filesystem::path&, const ChosenPath& answer) { answer(dir.path()); });
    // An empty selection is reported, and the run still ends with the done message.
    writer_.save(std::vector<std::shared_ptr<TrackGroup>>{});
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"No tracks selected.", "KX Export done."}));

    // A regular file where the folder should be: nothing can be written into it.
    kit::writeFile(dir / "plain", "x");
    setFolderChooser([&](const std::filesystem::path&, const ChosenPath& answer) { answer(dir / "plain"); });
    writer_.save(std::vector{oneTrack("A", {})});
    const auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Not saved: A.zeq");
    EXPECT_FALSE(messages[1].empty());  // the system's reason
    // The summary counts the failed groups out of all the groups given.
    EXPECT_EQ(messages[2], "KX Export: 1 of 1 not saved.");
}

// Given a TrackList, save writes only the groups marked selected.
TEST_F(KxExportTest, SaveTakesTheSelectedGroupsOfTheTrackList) {
    test::TempDir dir;
    setFolderChooser([&](const std::filesystem::path&, const ChosenPath& answer) { answer(dir.path()); });
    auto list = std::make_shared<TrackList>();
    auto picked = oneTrack("Picked", {});
    list->getGroups().push_back(oneTrack("Left", {}));
    list->getGroups().push_back(picked);
    picked->setSelected(true);

    writer_.save(list);

    EXPECT_TRUE(std::filesystem::exists(dir / "Picked.zeq"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Left.zeq"));
}

}  // namespace
}  // namespace bw
