#include "project/LegacyProjectTree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "kit/Image.h"
#include "kit/Log.h"
#include "kit/PlantedPause.h"
#include "model/ImgElement.h"
#include "project/ProjectFixture.h"

namespace bw::test {
namespace {

class LegacyProjectTreeTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        legacy = std::make_shared<LegacyProjectTree>(trackList, waveform);
        folder = dir / "old";
        writePicture(folder / "images" / "a.png", 10);
        writePicture(folder / "images" / "c.png", 200);
        fs::create_directories(folder / "music");
        std::ofstream(folder / "music" / "song.mp3") << "music";
    }

    fs::path write(const std::string& text) {
        const fs::path path = folder / "My show.qpp";
        std::ofstream(path) << text;
        return path;
    }

    // Three pictures of which the second is missing; the elements point at positions of the found ones.
    static std::string project(const std::string& extra = "") {
        return R"({"soundLoaded": true, "music": "song.mp3", "buff": ["a.png", "b.png", "c.png"], "devType": 136,)"
               R"( "timeActive": 8000.7, "timeActiveStart": 250,)"
               R"( "compo": {"sourceId": [0, 1], "startTime": [0, 1500.9], "endTime": [1000, 2500],)"
               R"( "scale": [1.5, 2], "spacing": [3.9, 0])" +
               extra + "}}";
    }

    std::shared_ptr<LegacyProjectTree> legacy;
    fs::path folder;
};

TEST_F(LegacyProjectTreeTest, OpensTheTrackWithItsPicturesAndMusic) {
    ASSERT_TRUE(legacy->openProject(write(project()), true));
    ASSERT_EQ(trackList->getGroups(true).size(), 1u);
    const auto group = trackList->getGroups(true)[0];
    EXPECT_EQ(group->getName(), "My show");
    EXPECT_EQ(group->getDeviceType().type, 136);
    EXPECT_TRUE(group->isCurrent());
    const auto track = group->getTrackA();
    ASSERT_EQ(track->getElementCount(), 2);
    auto second = std::static_pointer_cast<ImgElement>(track->getElement(1));
    // Position 1 is the third picture, since the second is missing.
    EXPECT_EQ(trackList->getImageStore().getPath(second->getImageId()), "c.png");
    EXPECT_EQ(second->startTime, 1500);
    EXPECT_DOUBLE_EQ(track->getElement(0)->scale, 1.5);
    EXPECT_DOUBLE_EQ(track->getElement(0)->spacing, 3);
    EXPECT_FALSE(second->lockSizing);  // no "lock" array
    EXPECT_FALSE(second->selected);
    EXPECT_EQ(globShowEnd.load(), 8000);
    EXPECT_EQ(globShowStart.load(), 250);
    EXPECT_EQ(waveform->path, folder / "music" / "song.mp3");
    EXPECT_EQ(waveform->showEndAtOpen, 8000) << "the music loads once the show has its end";
}

TEST_F(LegacyProjectTreeTest, ImportAddsAGroupAndKeepsTheShowRangeAndMusic) {
    addGroup("Own");
    globShowEnd = 9000;
    globShowStart = 10;
    waveform->path = dir / "current.mp3";
    ASSERT_TRUE(legacy->openProject(write(project(R"(, "lock": [true, false])")), false));
    ASSERT_EQ(trackList->getGroups(true).size(), 2u);
    const auto imported = trackList->getGroups(true)[1];
    EXPECT_TRUE(imported->getTrackA()->allSelected());
    EXPECT_TRUE(imported->getTrackA()->getElement(0)->lockSizing);
    EXPECT_FALSE(trackList->getGroups(true)[0]->isSelected());
    EXPECT_EQ(globShowEnd.load(), 9000);
    EXPECT_EQ(globShowStart.load(), 10);
    EXPECT_EQ(waveform->path, dir / "current.mp3");
    EXPECT_TRUE(posted(takeMessages(), "Project imported."));
}

TEST_F(LegacyProjectTreeTest, ADamagedFileIsRefusedWithoutChangingTheShow) {
    addGroup("Own");
    globShowEnd = 100;
    const std::string before = dump();
    for (const std::string& text :
         {std::string("{ not json"), std::string(R"({"soundLoaded": false, "buff": [], "compo": {}})"),
          project().replace(project().find("\"timeActive\""), 12, "\"noTime\""),
          project().replace(project().find("[0, 1500.9]"), 11, "[0]"),
          project().replace(project().find("\"song.mp3\""), 10, "\"../../x\"")}) {
        SCOPED_TRACE(text);
        bool applied = false;
        EXPECT_FALSE(legacy->openProject(write(text), true, [&] { applied = true; }));
        EXPECT_FALSE(applied);
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(posted(takeMessages(), "Error importing project."));
    }
}

// The file is read whole and parsed on the main thread: one over the size limit is refused, opened or
// imported, before any of it is read; one of exactly the limit is read as before.
TEST_F(LegacyProjectTreeTest, AFileOverTheSizeLimitIsRefusedAndOneAtItIsRead) {
    addGroup("Own");
    const std::string before = dump();
    for (const uint64_t size : {LegacyProjectTree::MAX_FILE_BYTES + 1, LegacyProjectTree::MAX_FILE_BYTES}) {
        // A real project followed by blanks, which a JSON reader passes over.
        std::string text = project();
        text.resize(size, ' ');
        const fs::path path = write(text);
        ASSERT_EQ(fs::file_size(path), size);
        for (const bool open : {true, false}) {
            SCOPED_TRACE(std::to_string(size) + (open ? " opened" : " imported"));
            takeMessages();
            bool applied = false;
            const bool read = legacy->openProject(path, open, [&] { applied = true; });
            const bool fits = size <= LegacyProjectTree::MAX_FILE_BYTES;
            EXPECT_EQ(read, fits);
            EXPECT_EQ(applied, fits);
            EXPECT_EQ(posted(takeMessages(), "Error importing project."), !fits);
            if (!fits) {
                EXPECT_EQ(dump(), before);
            }
        }
    }
}

// The pictures of an older project lie in the user's folder. Each is read once: what the show keeps,
// and what a save packs, is the picture decoded, whatever another program writes into its file while
// the project is put in.
TEST_F(LegacyProjectTreeTest, TheShowKeepsAndSavesEachPictureAsItWasDecoded) {
    std::map<std::string, std::pair<std::string, kit::Surface>> pictures;  // name: bytes and picture
    for (const char* name : {"a.png", "c.png"})
        pictures[name] = {readText(folder / "images" / name), kit::loadImage(folder / "images" / name)};
    {
        kit::PauseHook rewrite("picture decoded", [&] {
            for (const auto& [name, picture] : pictures) writePicture(folder / "images" / name, 99);
        });
        ASSERT_TRUE(legacy->openProject(write(project()), true));
    }
    const fs::path target = dir / "show.bwp";
    tree->saveProject(target);
    tree->joinSaveThreads();
    const auto& entries = trackList->getImageStore().getEntries();
    ASSERT_EQ(entries.size(), 2u);
    for (const ImageStoreEntry& entry : entries) {
        const std::string name = entry.path.filename().string();
        SCOPED_TRACE(name);
        ASSERT_NE(readText(folder / "images" / name), pictures[name].first)
            << "the file holds another picture";
        EXPECT_EQ(*entry.surface, pictures[name].second);
        EXPECT_EQ(readArchiveEntry(target, "images/" + name), pictures[name].first);
    }
}

TEST_F(LegacyProjectTreeTest, AnIndexPastTheFoundPicturesDropsOnlyThatElement) {
    std::string text = project();
    text.replace(text.find("[0, 1]"), 6, "[0, 5]");
    ASSERT_TRUE(legacy->openProject(write(text), true));
    EXPECT_EQ(trackList->getGroups(true)[0]->getTrackA()->getElementCount(), 1);
    EXPECT_TRUE(posted(takeMessages(), "Error: Project is incomplete"));
}

// Older files were written without the model's rules: elements unsorted, overlapping, empty, with
// scales of 0. Such a file opens with the track brought into shape, and the log says what changed.
TEST_F(LegacyProjectTreeTest, UnsortedOverlappingAndEmptyElementsOpenNormalisedAndLogged) {
    const std::string text =
        R"({"soundLoaded": false, "buff": ["a.png", "c.png"], "devType": 136, "timeActive": 5000,)"
        R"( "timeActiveStart": 0, "compo": {"sourceId": [0, 1, 0, 1, 0],)"
        R"( "startTime": [3000, 0, 800, 2000, 4000], "endTime": [4000, 1000, 1500, 2000, 4500],)"
        R"( "scale": [1, 1, 1, 1, 0], "spacing": [0, 0, 0, 0, -4]}})";
    auto log = std::make_shared<kit::log::MemorySink>();
    {
        kit::log::ScopedSink sink(log);
        ASSERT_TRUE(legacy->openProject(write(text), true));
    }
    const auto track = trackList->getGroups(true).at(0)->getTrackA();
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const auto& e : track->getElements()) spans.emplace_back(e->startTime, e->endTime);
    // 0..1000 gives way to the later 800..1500; the empty 2000..2000 is gone; the rest in time order.
    EXPECT_EQ(spans,
              (std::vector<std::pair<int32_t, int32_t>>{{0, 800}, {800, 1500}, {3000, 4000}, {4000, 4500}}));
    EXPECT_DOUBLE_EQ(track->getElement(3)->scale, ImgElement::MIN_SCALE);
    EXPECT_DOUBLE_EQ(track->getElement(3)->spacing, 0);

    std::string line;
    for (const std::string& m : log->messages())
        if (m.starts_with("Changed to fit while reading My show.qpp: ")) line = m;
    for (const char* change : {"1 element out of time order, sorted", "1 element of zero length, dropped",
                               "1 element overlapped by a later element, shortened",
                               "image scale held in range", "negative image spacing read as 0"})
        EXPECT_NE(line.find(change), std::string::npos) << change << " in " << line;
}

}  // namespace
}  // namespace bw::test
