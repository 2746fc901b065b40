// The image-show exports of the Qpoi generator: the script as ".qpoi" and the compiled show as ".kxv".

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kit/Files.h"
#include "model/TrackList.h"
#include "show/DataCacheList.h"
#include "show/ExportDialogs.h"
#include "show/QpoiGenerator.h"
#include "support/ShowTestSupport.h"
#include "support/TempDir.h"

namespace bw {
namespace {

using test::ShowTestElement;

// Returns the bare names of the files directly in a folder, so a test can check the exact set of
// files an export left behind.
std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// Each test gets a show range of 0 to 3000 ms and a fresh temporary folder as the project save
// folder. Teardown removes the save chooser and clears that folder so that later tests see
// neither.
class ExportTest : public test::ShowTest {
protected:
    void SetUp() override {
        test::ShowTest::SetUp();
        setShowRange(0, 3000);
        globSaveProjectDir = dir_.path();
    }
    void TearDown() override {
        setSaveFileChooser(nullptr);
        globSaveProjectDir.clear();
        test::ShowTest::TearDown();
    }

    // The next save dialogs answer with this path.
    void choose(const std::filesystem::path& path) {
        // Each dialog request is recorded as the start folder plus the extension, then answered at
        // once with the fixed path; an empty path makes the export cancel.
        setSaveFileChooser([this, path](const std::filesystem::path& start, const std::string& extension,
                                        const ChosenPath& answer) {
            asked_.push_back(start.string() + " " + extension);
            answer(path);
        });
    }
    std::shared_ptr<TrackGroup> group(const DeviceType& type, const Elements& elements) {
        return makeGroup("G", {makeTrack(elements, type)}, type);
    }
    // Builds the reference script directly from a snapshot of the group's first track, for
    // comparison with what the asynchronous export wrote.
    std::string expectedScript(const std::shared_ptr<TrackGroup>& g, const DeviceType& key) {
        int32_t count = 0;
        return QpoiGenerator::getQpoiData(QpoiGenerator::takeSnapshot(*g->getTrackA(), key), key, nullptr,
                                          count);
    }

    test::TempDir dir_;
    std::vector<std::string> asked_;
    // Exports run in the background, so each test calls waitIdle before reading files or messages.
    QpoiGenerator generator_;
};

TEST_F(ExportTest, ScriptExportWritesTheScriptWithItsOwnExtension) {
    auto g = group(DeviceType(200), {ShowTestElement::make(500, 1500)});
    choose(dir_ / "show.txt");
    generator_.exportQpoi(g);
    generator_.waitIdle();

    // The dialog opened exactly once, in the project folder, asking for the qpoi extension.
    EXPECT_EQ(asked_, std::vector<std::string>{dir_.path().string() + " qpoi"});
    // The chosen ".txt" extension is replaced by ".qpoi", and no other file is written.
    EXPECT_EQ(filesIn(dir_.path()), std::set<std::string>{"show.qpoi"});
    const std::string script = kit::readFile(dir_ / "show.qpoi");
    EXPECT_EQ(script, expectedScript(g, DeviceType(200)));
    // The export also leaves the same script in the track's cache entry for the key.
    EXPECT_EQ(generatedCachesOf(*g->getTrackA())->getQpoiData(DeviceType(200)), script);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{"show.qpoi saved"});
}

TEST_F(ExportTest, KxvExportSplitsIdentifierAndDataIntoThreeFiles) {
    auto g = group(DeviceType(4), {ShowTestElement::make(0, 1000), ShowTestElement::make(2000, 3000)});
    choose(dir_ / "show");
    generator_.exportKxv(g);
    generator_.waitIdle();

    const auto files = filesIn(dir_.path());
    ASSERT_EQ(files.size(), 3u);
    // All three names start with the same 8-character identifier, so it can be taken from
    // whichever name sorts first.
    const std::string id = files.begin()->substr(0, 8);
    EXPECT_EQ(files,
              (std::set<std::string>{id + "-show.kxv", id + "-dataOnly-show.kxv", id + "-header-show.kxv"}));
    const std::string whole = kit::readFile(dir_ / (id + "-show.kxv"));
    const std::string header = kit::readFile(dir_ / (id + "-header-show.kxv"));
    // The header file holds the first 8 bytes of the whole show, and the header plus the data-only
    // file rebuild it exactly.
    ASSERT_EQ(header.size(), 8u);
    EXPECT_EQ(header + kit::readFile(dir_ / (id + "-dataOnly-show.kxv")), whole);
    char firstWord[9];
    // Bytes 3 down to 0 are printed as hex, so the identifier is the first 32-bit word read
    // little-endian: bytes 78 56 34 12 would give "12345678".
    std::snprintf(firstWord, sizeof firstWord, "%02x%02x%02x%02x", static_cast<unsigned char>(whole[3]),
                  static_cast<unsigned char>(whole[2]), static_cast<unsigned char>(whole[1]),
                  static_cast<unsigned char>(whole[0]));
    EXPECT_EQ(id, firstWord);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{id + "-show.kxv saved"});
}

TEST_F(ExportTest, AGroupForAPropWithoutImagesIsExportedForCode136) {
    auto g = group(DeviceType(1), {ShowTestElement::make(0, 1000)});
    choose(dir_ / "kx.qpoi");
    generator_.exportQpoi(g);
    generator_.waitIdle();

    // "*L" plus eight digits plus a newline is 11 characters, so "*X136" is the second line: code
    // 1 is exported as code 136.
    EXPECT_EQ(kit::readFile(dir_ / "kx.qpoi").substr(11, 6), "*X136\n");
    EXPECT_TRUE(generatedCachesOf(*g->getTrackA())->isReady(DeviceType(136)));
}

TEST_F(ExportTest, CancelNoGroupAndFailuresWriteNothingAndAreReported) {
    auto g = group(DeviceType(200), {ShowTestElement::make(0, 1000)});
    // Cancelling is reported before any work is queued, so no waitIdle is needed here.
    choose({});
    generator_.exportQpoi(g);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{"Export canceled"});

    choose(dir_ / "none.qpoi");
    // A null group writes no file and reports nothing.
    generator_.exportQpoi(std::shared_ptr<TrackGroup>());
    generator_.waitIdle();
    EXPECT_TRUE(takeMessages().empty());

    // A file where the folder should be.
    kit::writeFile(dir_ / "plain", "x");
    // "plain" is a regular file, so the folder path cannot exist and the write fails with two
    // messages; the first names the file.
    choose(dir_ / "plain" / "show.qpoi");
    generator_.exportQpoi(g);
    generator_.waitIdle();
    auto messages = takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Not saved: show.qpoi");

    // A pattern taller than a KX2 prop's column buffer: the compiler refuses, and its reason is passed
    // on instead of a truncated show.
    auto tall = ShowTestElement::make(0, 1000);
    // A pattern 600 rows tall goes to a code-4 group; the failure reason must mention the figure
    // 600.
    tall->pattern = kit::Surface(2, 600, false);
    choose(dir_ / "tall.kxv");
    generator_.exportKxv(group(DeviceType(4), {tall}));
    generator_.waitIdle();
    messages = takeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Not saved: tall.kxv");
    EXPECT_NE(messages[1].find("600"), std::string::npos) << messages[1];

    // Nothing in the show range: no show to compile.
    choose(dir_ / "empty.kxv");
    generator_.exportKxv(group(DeviceType(4), {ShowTestElement::make(5000, 6000)}));
    generator_.waitIdle();
    // With every element outside the range, one message says so, then the save failure and its
    // reason follow.
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"The track does not contain images",
                                                        "Not saved: empty.kxv", "the show is empty"}));
    // After all these failures, only the file the test planted is in the folder.
    EXPECT_EQ(filesIn(dir_.path()), std::set<std::string>{"plain"});
}

// Two exports queued one after the other each write their own group's script, although the
// generator has already moved on to the second group's track.
TEST_F(ExportTest, EachExportWorksOnTheGroupCurrentWhenItWasRequested) {
    auto first = group(DeviceType(200), {ShowTestElement::make(0, 1000)});
    auto second = group(DeviceType(200), {ShowTestElement::make(1000, 3000)});
    choose(dir_ / "first.qpoi");
    generator_.exportQpoi(first);
    choose(dir_ / "second.qpoi");
    generator_.exportQpoi(second);
    generator_.waitIdle();

    EXPECT_EQ(generator_.getTrack(), second->getTrackA());
    EXPECT_EQ(kit::readFile(dir_ / "first.qpoi"), expectedScript(first, DeviceType(200)));
    EXPECT_EQ(kit::readFile(dir_ / "second.qpoi"), expectedScript(second, DeviceType(200)));
}

// Given a TrackList, the export uses the group activated in it rather than the first one in its
// list.
TEST_F(ExportTest, ExportsTakeTheCurrentGroupOfTheTrackList) {
    auto list = std::make_shared<TrackList>();
    auto other = group(DeviceType(200), {ShowTestElement::make(0, 1000)});
    auto current = group(DeviceType(200), {ShowTestElement::make(0, 2000)});
    list->getGroups().push_back(other);
    list->getGroups().push_back(current);
    list->activateGroup(current, true);
    choose(dir_ / "current.qpoi");
    generator_.exportQpoi(list);
    generator_.waitIdle();

    EXPECT_EQ(kit::readFile(dir_ / "current.qpoi"), expectedScript(current, DeviceType(200)));
}

}  // namespace
}  // namespace bw
