#include "project/ProjectTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "core/EventLists.h"
#include "kit/Browser.h"
#include "kit/Log.h"
#include "model/ImgElement.h"
#include "model/KxFlashElement.h"
#include "model/KxPulseElement.h"
#include "model/KxRainbowElement.h"
#include "project/ProjectFixture.h"
#include "support/Eventually.h"
#include "timeline/MusicTestSupport.h"

namespace bw::test {
namespace {

using ProjectTreeTest = ProjectFixture;

TEST_F(ProjectTreeTest, WritesTheDocumentOfASmallProjectExactly) {
    auto group = addGroup("Poi", 136);
    addSolid(group->getTrackA(), 0, 1000, {1, 0, 0.5f});
    globShowEnd = 1000;
    globMarkers.push_back({250, 250, false, true});
    globLibraryDir = "/lib";
    ProjectData data = tree->getProjectData();
    data.colorHistory = kit::Json::array();

    // Members in byte order of their keys, empty arrays as null, CR LF line ends.
    std::string expected = R"({
   "appVersion" : "3.5",
   "filters" : null,
   "formatVersion" : 4,
   "images" : null,
   "markers" : 
   [
      {
         "time" : 250
      }
   ],
   "music" : null,
   "solution" : 
   {
      "colorHistory" : null,
      "end" : 1000,
      "library" : "/lib",
      "libraryId" : 0,
      "previewHoopRpm" : 90.0,
      "previewMode" : 0,
      "previewPlay" : true,
      "previewPoiRpm" : 140.0,
      "previewVexaRpm" : 80.0,
      "realtimePreview" : 2,
      "repeat" : false,
      "start" : 0,
      "tracksCollapsed" : false,
      "userCustomDevice" : 
      {
         "customDefaultRpm" : -1.0,
         "customRpm" : -1.0,
         "customScaleOne" : 1840.0,
         "customVisualization" : 0,
         "device" : 3,
         "deviceResolution" : 100,
         "ledDensity" : 96.0,
         "pivotDistance" : 38.0
      }
   },
   "tracks" : 
   [
      {
         "device" : 136,
         "deviceResolution" : 136,
         "elements" : 
         [
            {
               "color" : 
               {
                  "b" : 0.5,
                  "g" : 0.0,
                  "r" : 1.0
               },
               "endTime" : 1000,
               "startTime" : 0,
               "type" : 2
            }
         ],
         "name" : "Poi",
         "newGroup" : true
      }
   ]
})";
    for (size_t at = expected.find('\n'); at != std::string::npos; at = expected.find('\n', at + 2))
        expected.replace(at, 1, "\r\n");
    EXPECT_EQ(ProjectTree::toJson(data).write(), expected);
}

TEST_F(ProjectTreeTest, ElementEntriesCarryTheKeysOfTheirKind) {
    const fs::path picture = writePicture(dir / "pictures" / "p.png", 10);
    const int32_t id = trackList->getImageStore().loadImage(picture);
    using Keys = std::vector<std::string>;
    const ImgElement image(id, 1, 0, false, &trackList->getImageStore());
    EXPECT_EQ(ProjectTree::toJsonElement(image).keys(),
              (Keys{"endTime", "id", "lockSizing", "scale", "spacing", "startTime", "type"}));
    EXPECT_EQ(ProjectTree::toJsonElement(KxRainbowElement({1, 0, 0}, 500)).keys(),
              (Keys{"colorStart", "endTime", "period", "startTime", "type"}));
    EXPECT_EQ(ProjectTree::toJsonElement(KxPulseElement({1, 0, 0}, 50)).keys(),
              (Keys{"color", "endTime", "period", "startTime", "type"}));
}

// A project with every kind of content: an A/B group, an image with adjustments, a view, music,
// markers and the show settings.
class ProjectTreeFullTest : public ProjectFixture {
protected:
    void buildProject() {
        const fs::path picture = writePicture(dir / "pictures" / "sun.png", 200);
        imageId = trackList->getImageStore().loadImage(picture);
        auto ab = addGroup("Club pair", 32);
        trackList->addTrack();  // channel B
        auto image = std::make_shared<ImgElement>(imageId, 1.5f, 2.0f, true, &trackList->getImageStore());
        ImgAdjustments adj;
        adj.adjFlipX = true;
        adj.adjRepeatV = 2;
        adj.adjHueShift = 0.25f;
        image->setAdjustments(adj);
        image->setTimes(0, 2000);
        ab->getTrackA()->insertElement(image);
        auto flash = std::make_shared<KxFlashElement>(kit::Color{0, 1, 0}, kit::Color{0, 0, 1}, 30, 200);
        flash->setTimes(500, 1500);
        ab->getTrackB()->insertElement(flash);
        auto single = addGroup("Hoop", 5);
        auto rainbow = std::make_shared<KxRainbowElement>(kit::Color{1, 0, 0}, 700);
        rainbow->setTimes(100, 900);
        single->getTrackA()->insertElement(rainbow);
        auto pulse = std::make_shared<KxPulseElement>(kit::Color{1, 1, 1}, 40);
        pulse->setTimes(900, 1200);
        single->getTrackA()->insertElement(pulse);
        TrackFilter view("Only hoop");
        view.groups.push_back(single);
        view.groupIndices.push_back(1);
        trackList->addView(view);
        const fs::path music = dir / "music" / "t\xC3\xBCne.wav";
        fs::create_directories(music.parent_path());
        std::ofstream(music, std::ios::binary) << "RIFF music bytes";
        waveform->loadMusic(music, false);
        globShowStart = 100;
        globShowEnd = 5000;
        globSeqRepeat = true;
        globRealtimeDisplay = 1;
        globLibraryId = 1;
        globMarkers = {{300, 300, false, true}, {4000, 4000, false, true}};
        previewSettings->previewVexaRpm = 66;
        previewSettings->previewPlay = false;
        trackList->getCustomDeviceType().customScaleOne = 1234;
    }

    // Saves as the project manager does, bound to the target.
    void save(const fs::path& target) {
        globProjectPath = target;
        tree->saveProject(target);
        tree->joinSaveThreads();
    }

    int32_t imageId = -1;
};

TEST_F(ProjectTreeFullTest, ASavedProjectOpensAsItWas) {
    buildProject();
    recordEdit();
    const std::string before = dump();
    const fs::path target = dir / "show.bwp";
    save(target);
    EXPECT_TRUE(globSaved.load());
    EXPECT_FALSE(globUntitled.load());
    const auto saved = takeMessages();
    EXPECT_TRUE(posted(saved, "Saved show.bwp"));

    ZipReader zip;
    ASSERT_TRUE(zip.open(target));
    EXPECT_EQ(zip.getFiles(), (std::vector<std::string>{PROJECT_JSON_NAME, "t__ne.wav", "images/sun.png"}));
    zip.close();

    resetModel();
    globShowStart = 0;
    globShowEnd = 0;
    globSeqRepeat = false;
    *previewSettings = PreviewSettings{};
    trackList->setCustomDeviceType(DeviceType(3));
    bool applied = false;
    ASSERT_TRUE(tree->openProject(target, true, [&] { applied = true; }));
    EXPECT_TRUE(applied);
    EXPECT_EQ(waveform->path, globTmpDir / "music" / "t__ne.wav");
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(trackList->getGroups(true).size(), 2u);
    EXPECT_EQ(trackList->getGroups(true)[0]->getTrackCount(), 2);
    EXPECT_TRUE(trackList->getGroups(true)[0]->isCurrent());
}

// A save's snapshot shares the undo history's copies of the elements, which nothing changes, rather
// than cloning the whole show on the main thread; an edit the history has not recorded yet still
// reaches the document exactly as it would once recorded.
TEST_F(ProjectTreeFullTest, TheSnapshotSharesTheHistorysCopiesOnlyWhileTheyMatchTheModel) {
    buildProject();
    history->pushNow();
    const ProjectData data = tree->getProjectData();
    const HistoryEntry& step = history->getEntry(history->getIndex());
    ASSERT_EQ(data.groups.size(), step.groups.size());
    for (size_t g = 0; g < step.groups.size(); ++g) {
        ASSERT_EQ(data.groups[g].tracks.size(), step.groups[g].tracks.size());
        for (size_t t = 0; t < step.groups[g].tracks.size(); ++t) {
            const auto& copies = step.groups[g].tracks[t].elements;
            const auto& saved = data.groups[g].tracks[t].elements;
            EXPECT_TRUE(std::equal(saved.begin(), saved.end(), copies.begin(), copies.end()))
                << "group " << g << " track " << t;
        }
    }

    const auto& groups = trackList->getGroups(true);
    const auto image = std::static_pointer_cast<ImgElement>(groups[0]->getTrackA()->getElements()[0]);
    const auto flash = std::static_pointer_cast<KxFlashElement>(groups[0]->getTrackB()->getElements()[0]);
    const auto pulse = std::static_pointer_cast<KxPulseElement>(groups[1]->getTrackA()->getElements()[1]);
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"moved", [&] { flash->setTimes(600, 1500); }},
        {"recoloured",
         [&] {
             pulse->setColor({0, 0, 1});
         }},
        {"period", [&] { flash->setPeriod(300); }},
        {"image flipped",
         [&] {
             ImgAdjustments adj = image->getAdjustments();
             adj.adjFlipY = true;
             image->setAdjustments(adj);
         }},
        {"image scaled", [&] { image->scale = 3; }},
        {"added",
         [&] {
             addSolid(groups[1]->getTrackA(), 1500, 1800, {0, 1, 1});
         }},
        {"removed",
         [&] {
             pulse->selected = true;
             groups[1]->getTrackA()->deleteSelectedElements();
         }},
        {"new row",
         [&] {
             addSolid(addGroup("Late")->getTrackA(), 0, 100, {1, 1, 0});
         }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        const std::string before = dump();
        edit();
        const std::string unrecorded = dump();
        EXPECT_NE(unrecorded, before);
        history->pushNow();
        EXPECT_EQ(unrecorded, dump());
    }
}

TEST_F(ProjectTreeFullTest, ALaterSaveOfTheSameFileWins) {
    buildProject();
    const fs::path target = dir / "show.bwp";
    globShowEnd = 1000;
    tree->saveProject(target);
    globShowEnd = 2000;
    history->autosaveStepCount = 1;  // a change since the first save
    tree->saveProject(target);
    tree->joinSaveThreads();
    const kit::Json doc = kit::Json::parse(readArchiveEntry(target, PROJECT_JSON_NAME));
    EXPECT_EQ(doc["solution.end"].as<int>(), 2000);
    EXPECT_EQ(tree->getRunningSaves(), 0);
}

TEST_F(ProjectTreeFullTest, AFailedSaveKeepsThePreviousFileAndLeavesTheProjectUnsaved) {
    buildProject();
    const fs::path target = dir / "show.bwp";
    std::ofstream(target, std::ios::binary) << "previous good archive";
    // The picture's file is gone and cannot be written again: the archive cannot be complete.
    trackList->getImageStore().getEntries()[0].surface.reset();
    fs::remove(trackList->getImageStore().getEntries()[0].path);
    recordEdit();
    takeMessages();
    save(target);
    EXPECT_EQ(readText(target), "previous good archive");
    EXPECT_FALSE(globSaved.load());
    const auto messages = takeMessages();
    EXPECT_FALSE(posted(messages, "Saved show.bwp"));
    EXPECT_TRUE(posted(messages, "Project not saved: show.bwp"));
    // Nothing of the failed save is left beside the target.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ProjectTreeFullTest, AMissingPictureFileIsWrittenAgainFromThePicture) {
    buildProject();
    fs::remove(trackList->getImageStore().getEntries()[0].path);
    save(dir / "show.bwp");
    EXPECT_NE(readArchiveEntry(dir / "show.bwp", "images/sun.png"), "<missing>");
}

// The music a save packs is the music that was read and played, whatever another program did to its
// file since: deleted, rewritten, or replaced by something that is no file.
TEST_F(ProjectTreeFullTest, MusicChangedOnDiskAfterItsLoadIsSavedAsItWasPlayed) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> changes = {
        {"deleted", [](const fs::path& f) { fs::remove(f); }},
        {"rewritten", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "a line of text\n"; }},
        {"a folder", [](const fs::path& f) { fs::remove(f), fs::create_directory(f); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        resetModel();
        buildProject();
        const std::string played = waveform->bytes;
        change(waveform->path);
        save(dir / "show.bwp");
        EXPECT_FALSE(posted(takeMessages(), "Music file doesn't exist."));
        const kit::Json doc = kit::Json::parse(readArchiveEntry(dir / "show.bwp", PROJECT_JSON_NAME));
        EXPECT_EQ(doc["music"]["filename"].text(), MusicIdentity::entryName(waveform->path));
        EXPECT_EQ(readArchiveEntry(dir / "show.bwp", MusicIdentity::entryName(waveform->path)), played);
        tree->update();
        EXPECT_TRUE(globSaved.load()) << "the file holds the show and the music the window plays";
        fs::remove_all(waveform->path);
    }
}

// Music whose bytes were never read (a project's own music before its load has read it) is packed from
// its file; a file that has gone then is left out and told.
TEST_F(ProjectTreeTest, MusicNeverReadIsPackedFromItsFileOrLeftOutWithAMessage) {
    const fs::path song = dir / "song.wav";
    std::ofstream(song, std::ios::binary) << "RIFF song";
    waveform->keepMusicFile(song);
    waveform->bytesRead = false;
    const ProjectData data = tree->getProjectData();
    EXPECT_EQ(data.musicPath, song.string());
    EXPECT_FALSE(data.musicBytes);
    fs::remove(song);
    EXPECT_TRUE(tree->getProjectData().musicPath.empty());
    EXPECT_TRUE(posted(takeMessages(), "Music file doesn't exist."));
}

// Music whose bytes were never read is packed from its file, which may lie in the user's folder (an
// older project's music). A device or a named pipe put in its place fails the save, which says so and
// leaves the target alone, rather than packing whatever the device gives or waiting for a writer.
TEST_F(ProjectTreeTest, MusicReplacedByWhatIsNoRegularFileFailsTheSave) {
    const fs::path song = dir / "music" / "song.wav";
    const fs::path target = dir / "show.bwp";
    const std::vector<std::pair<std::string, std::function<void()>>> replacements = {
        {"a device", [&] { fs::create_symlink("/dev/null", song); }},
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(song.c_str(), 0600), 0); }},
    };
    for (const auto& [what, replace] : replacements) {
        SCOPED_TRACE(what);
        fs::remove_all(song.parent_path());
        fs::create_directories(song.parent_path());
        std::ofstream(song, std::ios::binary) << "RIFF song";
        waveform->keepMusicFile(song);
        waveform->bytesRead = false;
        std::ofstream(target, std::ios::binary) << "previous archive";
        // The snapshot has taken the music's file by then; the save thread meets what replaced it.
        tree->setSaveHook([&](const fs::path&) {
            fs::remove(song);
            replace();
            return std::function<void()>();
        });
        takeMessages();
        globProjectPath = target;
        ASSERT_TRUE(tree->saveProject(target));
        tree->joinSaveThreads();
        const auto messages = takeMessages();
        EXPECT_TRUE(posted(messages, "Project not saved: show.bwp"));
        EXPECT_FALSE(posted(messages, "Saved show.bwp"));
        EXPECT_EQ(readText(target), "previous archive");
    }
}

// A player whose loads have ended by the time the call returns, as a quick machine's may.
class InstantPlayer : public Waveform {
public:
    using Waveform::Waveform;
    void openMusic(const fs::path& file) override {
        Waveform::openMusic(file);
        joinLoads();
    }
};

class ProjectTreeInstantMusicTest : public ProjectFixture {
protected:
    std::shared_ptr<Waveform> makePlayer() override { return realPlayer<InstantPlayer>(8000); }
};

// A project whose show ends before its music opens with its own end, however soon the music has loaded:
// only a show without an end takes the music's length.
TEST_F(ProjectTreeInstantMusicTest, AnOpenedShowKeepsItsEndWhenItsMusicHasLoadedAtOnce) {
    const fs::path song = dir / "song.wav";
    writeSine(song, 8000, 3.0);
    player->loadMusic(song, false);
    player->joinLoads();
    EXPECT_EQ(globShowEnd.load(), 3000) << "a show without an end takes the music's";
    globShowEnd = 500;
    const fs::path target = dir / "short.bwp";
    globProjectPath = target;
    tree->saveProject(target);
    tree->joinSaveThreads();

    resetModel();
    globShowEnd = 0;
    ASSERT_TRUE(tree->openProject(target, true));
    EXPECT_TRUE(player->isLoaded());
    EXPECT_EQ(globShowEnd.load(), 500);
}

// Every damaged input is refused before the model changes, with the message, and the current
// project stays as it was.
TEST_F(ProjectTreeTest, DamagedProjectsAreRefusedAndTheCurrentProjectStays) {
    auto keep = addGroup("Keep");
    addSolid(keep->getTrackA(), 0, 500, {1, 1, 1});
    globShowEnd = 500;
    const std::string before = dump();

    const std::string good =
        R"({"tracks":[{"name":"A","device":136,"newGroup":true,"elements":[ELEMENTS]}],)"
        R"("images":IMAGES,"music":null,"solution":{"start":0,"end":900,"repeat":false},"markers":null})";
    auto doc = [&](const std::string& elements, const std::string& images = "null") {
        std::string text = good;
        text.replace(text.find("ELEMENTS"), 8, elements);
        text.replace(text.find("IMAGES"), 6, images);
        return text;
    };
    const std::string solid = R"({"type":2,"startTime":0,"endTime":100,"color":{"r":1,"g":0,"b":0}})";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        bool notAZip = false;
    };
    const std::vector<Case> cases = {
        {"not a zip", {}, true},
        {"no document", {{"images/a.png", "x"}}},
        {"syntax error", {{PROJECT_JSON_NAME, "{\"tracks\": [ "}}},
        {"missing solution",
         {{PROJECT_JSON_NAME, R"({"tracks":null,"images":null,"music":null,"markers":null})"}}},
        {"missing element time",
         {{PROJECT_JSON_NAME, doc(R"({"type":2,"startTime":0,"color":{"r":1,"g":0,"b":0}})")}}},
        {"image name leaving the folder",
         {{PROJECT_JSON_NAME, doc("", R"([{"name":"../../x.png","id":0}])")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / "damaged.bwp";
        if (c.notAZip)
            std::ofstream(path, std::ios::binary) << "PK no archive at all";
        else
            writeArchive(path, c.entries);
        // A document left by an earlier save must never be taken for this archive's.
        std::ofstream(globTmpDir / PROJECT_JSON_NAME) << doc(solid);
        bool applied = false;
        EXPECT_FALSE(tree->openProject(path, true, [&] { applied = true; }));
        EXPECT_FALSE(applied);
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(posted(takeMessages(), "Failed to load project."));
    }
}

// One damaged or missing picture costs the project only that picture: everything else opens, the
// pictures are named (a line each, the first ones when there are many), their elements stay (without
// a picture), and a later save keeps them as they came. Damaged music is named on one line, without
// the folder it was unpacked to, and stays the project's music.
TEST_F(ProjectTreeTest, DamagedPicturesAndMusicOpenWithEverythingElseAndAreNamed) {
    writePicture(dir / "src" / "good.png", 90);
    auto image = [](int id, int start) {
        return R"({"type":1,"startTime":)" + std::to_string(start) + R"(,"endTime":)" +
               std::to_string(start + 100) + R"(,"id":)" + std::to_string(id) +
               R"(,"scale":1,"spacing":0,"lockSizing":false})";
    };
    const std::string text =
        R"({"tracks":[{"name":"A","device":136,"newGroup":true,"elements":[)" + image(0, 0) + "," +
        image(1, 100) + "," + image(2, 200) +
        R"(,{"type":2,"startTime":300,"endTime":400,"color":{"r":1,"g":0,"b":0}}]}],)"
        R"("images":[{"name":"good.png","id":0},{"name":"bad.png","id":1},{"name":"gone.png","id":2},)"
        R"({"name":"c.png","id":3},{"name":"d.png","id":4},{"name":"e.png","id":5}],)"
        R"("music":{"filename":"song.mp3"},"solution":{"start":0,"end":900,"repeat":false},"markers":null,)"
        R"("formatVersion":4})";
    writeArchive(dir / "hurt.bwp", {{PROJECT_JSON_NAME, text},
                                    {"images/good.png", readText(dir / "src" / "good.png")},
                                    {"images/bad.png", "not a picture"},
                                    {"song.mp3", std::string(2000, 'x')}});

    ASSERT_TRUE(tree->openProject(dir / "hurt.bwp", true));
    const auto& track = trackList->getGroups(true)[0]->getTrackA();
    EXPECT_EQ(track->getElementCount(), 4);
    std::vector<std::string> problems;
    for (const StatusMessage& problem : tree->lastLoadProblems()) problems.push_back(problem.whole());
    EXPECT_EQ(problems,
              (std::vector<std::string>{"Picture not readable: bad.png", "Picture not readable: gone.png",
                                        "and 3 more pictures not readable.", "Music not loaded: song.mp3"}));
    // Without its picture an element shows as one without a picture does.
    const auto damaged = std::dynamic_pointer_cast<ImgElement>(track->getElement(1));
    ASSERT_TRUE(damaged);
    EXPECT_EQ(trackList->getImageStore().getSurface(damaged->getImageId()), nullptr);
    EXPECT_EQ(damaged->getPatternWidthInt(DeviceType(136)), 1);

    tree->saveProject(dir / "again.bwp");
    tree->joinSaveThreads();
    EXPECT_EQ(readArchiveEntry(dir / "again.bwp", "images/bad.png"), "not a picture");
    EXPECT_EQ(readArchiveEntry(dir / "again.bwp", "images/gone.png"), "<missing>");
    EXPECT_EQ(readArchiveEntry(dir / "again.bwp", "song.mp3"), std::string(2000, 'x'));
    resetModel();
    ASSERT_TRUE(tree->openProject(dir / "again.bwp", true));
    EXPECT_EQ(trackList->getGroups(true)[0]->getTrackA()->getElementCount(), 4);
    EXPECT_EQ(tree->lastLoadProblems().at(1).whole(), "Picture not readable: gone.png");
}

// The project's music keeps its name, whatever it is, apart from the folders the run makes beside it:
// saved twice over, the archive still holds it.
TEST_F(ProjectTreeTest, MusicNamedLikeTheRunsOwnFoldersIsKeptBySaves) {
    for (const std::string name : {"save-0", "images"}) {
        SCOPED_TRACE(name);
        const std::string text =
            R"({"tracks":[{"name":"A","device":136,"newGroup":true,"elements":null}],"images":null,)"
            R"("music":{"filename":")" +
            name + R"("},"solution":{"start":0,"end":900,"repeat":false},"markers":null,"formatVersion":4})";
        writeArchive(dir / "tune.bwp", {{PROJECT_JSON_NAME, text}, {name, "the music's bytes"}});
        resetModel();
        ASSERT_TRUE(tree->openProject(dir / "tune.bwp", true));
        for (int save = 0; save < 2; ++save) {
            tree->saveProject(dir / "out.bwp");
            tree->joinSaveThreads();
            EXPECT_EQ(readArchiveEntry(dir / "out.bwp", name), "the music's bytes") << "save " << save;
        }
        EXPECT_TRUE(fs::is_directory(globTmpDir / "images"));
    }
}

// Music the document names but the archive does not hold as a file is named among the load problems
// and in the log at error level, whichever way the project comes in, and the project goes on without
// it, never with a file of that name left by an earlier project. Music the archive holds, or an
// import's music ignored because the project has its own, tells nothing.
TEST_F(ProjectTreeTest, MusicTheArchiveLacksIsNamedAndLogged) {
    // A tenth of a second of silence: PCM (1), mono, 8000 Hz, 16000 bytes a second, 2 bytes a frame,
    // 16 bits, then 1600 bytes of samples.
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    const std::string wav = "RIFF" + le(36 + 1600, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
                            le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(1600, 4) +
                            std::string(1600, '\0');

    const std::string text =
        R"({"tracks":[{"name":"A","device":136,"newGroup":true,"elements":null}],"images":null,)"
        R"("music":{"filename":"song.wav"},"solution":{"start":0,"end":900,"repeat":false},"markers":null,)"
        R"("formatVersion":4})";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> beside;  // entries beside the document
        bool open;
        bool hasMusic;  // before an import
        bool leftover;  // an earlier project's song.wav is in the run's music folder
        bool told;
        const char* music;  // the music's file name afterwards; empty: none
    };
    const std::vector<Case> cases = {
        {"open without the entry", {}, true, false, false, true, ""},
        {"open with a folder of that name", {{"song.wav/part", "bytes"}}, true, false, false, true, ""},
        {"import into a project without music", {}, false, false, true, true, ""},
        {"import into a project with music", {}, false, true, false, false, "mine.wav"},
        {"open with the music", {{"song.wav", wav}}, true, false, false, false, "song.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> entries{{PROJECT_JSON_NAME, text}};
        entries.insert(entries.end(), c.beside.begin(), c.beside.end());
        writeArchive(dir / "nomusic.bwp", entries);
        resetModel();
        fs::remove_all(globTmpDir / "music");
        if (c.leftover) {
            fs::create_directories(globTmpDir / "music");
            std::ofstream(globTmpDir / "music" / "song.wav", std::ios::binary) << wav;
        }
        if (c.hasMusic) waveform->path = dir / "mine.wav";

        auto log = std::make_shared<kit::log::MemorySink>();
        {
            kit::log::ScopedSink sink(log);
            ASSERT_TRUE(tree->openProject(dir / "nomusic.bwp", c.open));
        }
        std::vector<std::string> problems;
        for (const StatusMessage& problem : tree->lastLoadProblems()) problems.push_back(problem.whole());
        std::vector<std::string> errors;
        for (const kit::log::Entry& entry : log->entries())
            if (entry.level >= kit::log::Level::Error) errors.push_back(entry.message);
        const std::vector<std::string> expected =
            c.told ? std::vector<std::string>{"Music not in the project: song.wav"}
                   : std::vector<std::string>{};
        EXPECT_EQ(problems, expected);
        EXPECT_EQ(errors, expected);
        EXPECT_EQ(waveform->path.filename().string(), c.music);
    }
}

// A file may list elements in any order, overlapping, empty or reversed, and values the model does not
// take: it opens, brought into the model's shape by the model's own insertion rule (a later element
// wins), and one log line names every change.
TEST_F(ProjectTreeTest, ElementsOutOfOrderOverlappingOrOutOfRangeAreNormalisedAndLogged) {
    writePicture(dir / "src" / "p.png", 90);
    auto solid = [](int start, int end, const char* rgb) {
        return std::string(R"({"type":2,"startTime":)") + std::to_string(start) + R"(,"endTime":)" +
               std::to_string(end) + R"(,"color":)" + rgb + "}";
    };
    const std::string red = R"({"r":1,"g":0,"b":0})", green = R"({"r":0,"g":1,"b":0})",
                      blue = R"({"r":0,"g":0,"b":1})", bright = R"({"r":2,"g":-1,"b":0.5})";
    const std::string elements =
        solid(500, 800, red.c_str()) + "," +     // kept, later split by the one inside it
        solid(0, 300, green.c_str()) + "," +     // out of order; its end is taken by blue
        solid(200, 400, blue.c_str()) + "," +    // overlaps green: green is shortened
        solid(900, 900, red.c_str()) + "," +     // empty: dropped
        solid(600, 700, bright.c_str()) + "," +  // inside red: red is cut in two; colour held in 0..1
        solid(1300, 1200, blue.c_str()) + "," +  // reversed: turned round
        R"({"type":7,"startTime":1400,"endTime":1500,"period":10,"color":)" + red + "}";
    const std::string text =
        R"({"tracks":[{"name":"Mixed","device":136,"newGroup":true,"elements":[)" + elements +
        R"(]},)"
        R"({"name":"Pictures","device":136,"newGroup":true,"elements":[)"
        R"({"type":1,"startTime":0,"endTime":100,"id":3,"scale":0,"spacing":-2,"lockSizing":false}]}],)"
        R"("images":[{"name":"p.png","id":3}],"music":null,"formatVersion":4,)"
        R"("solution":{"start":0,"end":2000,"repeat":false},"markers":null})";
    writeArchive(dir / "mixed.bwp",
                 {{PROJECT_JSON_NAME, text}, {"images/p.png", readText(dir / "src" / "p.png")}});

    auto log = std::make_shared<kit::log::MemorySink>();
    {
        kit::log::ScopedSink sink(log);
        ASSERT_TRUE(tree->openProject(dir / "mixed.bwp", true));
    }
    const auto& groups = trackList->getGroups(true);
    ASSERT_EQ(groups.size(), 2u);
    struct Span {
        int32_t start, end;
        ElementType type;
        bool operator==(const Span&) const = default;
    };
    std::vector<Span> spans;
    for (const auto& e : groups[0]->getTrackA()->getElements())
        spans.push_back({e->startTime, e->endTime, e->type});
    const ElementType S = ElementType::Solid;
    EXPECT_EQ(spans, (std::vector<Span>{{0, 200, S},
                                        {200, 400, S},
                                        {500, 600, S},
                                        {600, 700, S},
                                        {700, 800, S},
                                        {1200, 1300, S},
                                        {1400, 1500, ElementType::Pulse}}));
    EXPECT_EQ(groups[0]->getTrackA()->getElement(3)->getColor(), (kit::Color{1, 0, 0.5f}));
    EXPECT_EQ(std::static_pointer_cast<KxPulseElement>(groups[0]->getTrackA()->getElement(6))->getPeriod(),
              KxPulseElement::MIN_PERIOD);
    const auto& picture = groups[1]->getTrackA()->getElement(0);
    ASSERT_TRUE(picture);
    EXPECT_DOUBLE_EQ(picture->scale, ImgElement::MIN_SCALE);
    EXPECT_DOUBLE_EQ(picture->spacing, 0);

    std::string line;
    for (const std::string& m : log->messages())
        if (m.starts_with("Changed to fit while reading mixed.bwp: ")) line = m;
    ASSERT_FALSE(line.empty());
    for (const char* change :
         {"track 1 \"Mixed\": 1 element out of time order, sorted", "1 element of zero length, dropped",
          "1 element with the end before the start, turned round",
          // green, and red's left part
          "2 elements overlapped by a later element, shortened", "1 element cut in two by a later element",
          "colour channels held in 0..1", "period below 24 ms raised to it",
          "track 2 \"Pictures\": image scale held in range", "image spacing held in range"})
        EXPECT_NE(line.find(change), std::string::npos) << change << " in " << line;
}

TEST_F(ProjectTreeTest, ANewerFormatOpensBehindAWarning) {
    std::vector<std::vector<std::string>> launched;
    kit::UrlLauncher previous = kit::setUrlLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    answer = "Download";
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        resetModel();
        questions.clear();
        asked.clear();
        launched.clear();
        const std::string text =
            R"({"tracks":[{"name":"A","device":136,"newGroup":true,"elements":null}],)"
            R"("images":null,"music":null,"solution":{"start":0,"end":900,"repeat":false},)"
            R"("markers":null,"formatVersion":)" +
            std::to_string(version) + "}";
        writeArchive(dir / "v.bwp", {{PROJECT_JSON_NAME, text}});
        EXPECT_TRUE(tree->openProject(dir / "v.bwp", true));
        EXPECT_EQ(trackList->getGroups(true).size(), 1u);
        EXPECT_EQ(globShowEnd.load(), 900);
        ASSERT_EQ(questions.size(), version > 4 ? 1u : 0u);
        if (version > 4) {
            EXPECT_EQ(questions[0],
                      "Project was created in a newer version.\n\n"
                      "For a smooth experience, please download\nthe latest release of Showcraft.");
            // "Download" in the corner, drawn quietly; "Ok" left of it and on Return.
            ASSERT_EQ(asked[0].buttons.size(), 2u);
            EXPECT_EQ(asked[0].buttons[0].text, "Download");
            EXPECT_TRUE(asked[0].buttons[0].quiet);
            EXPECT_EQ(asked[0].buttons[1].text, "Ok");
            EXPECT_EQ(asked[0].enterButton, 1);
        }
        const auto expected =
            version > 4 ? std::vector<std::vector<std::string>>{{"xdg-open", ProjectTree::SUPPORT_URL}}
                        : std::vector<std::vector<std::string>>{};
        EXPECT_EQ(launched, expected);
    }
    kit::setUrlLauncher(std::move(previous));
}

TEST_F(ProjectTreeTest, ReadingFillsGapsAndDropsWhatCannotBeShown) {
    // No "formatVersion" (reads as 0, so image scales are converted), an unknown element kind, an
    // image id the document does not list, a view id out of range, key names in other letter case.
    writePicture(dir / "src" / "images" / "p.png", 90);
    const std::string text =
        R"({"TRACKS":[{"name":"A","device":136,"newGroup":true,"elements":[)"
        R"({"type":99,"startTime":0,"endTime":50},)"
        R"({"type":1,"startTime":0,"endTime":100,"id":7,"scale":2,"spacing":0,"lockSizing":false,"adjRepeatV":3},)"
        R"({"type":1,"startTime":100,"endTime":200,"id":8,"scale":2,"spacing":0,"lockSizing":false}]}],)"
        R"("filters":[{"name":"V","groups":[{"id":0},{"id":5},{"id":-1}]}],)"
        R"("images":[{"name":"p.png","id":7},{"name":"p.png","id":7}],"music":null,)"
        R"("solution":{"start":10,"end":900,"repeat":true},"markers":[{"time":5}]})";
    writeArchive(dir / "old.bwp",
                 {{PROJECT_JSON_NAME, text}, {"images/p.png", readText(dir / "src" / "images" / "p.png")}});
    ASSERT_TRUE(tree->openProject(dir / "old.bwp", true));
    const auto& track = trackList->getGroups(true)[0]->getTrackA();
    ASSERT_EQ(track->getElementCount(), 1);
    EXPECT_DOUBLE_EQ(track->getElement(0)->scale, 2.0 * 3.0);  // column scale 1 without lock sizing
    EXPECT_TRUE(posted(takeMessages(), "Error: Project is incomplete"));
    ASSERT_EQ(trackList->getViews().size(), 1u);
    EXPECT_EQ(trackList->getViews().front().groupIndices, (std::vector<int32_t>{0}));
    EXPECT_EQ(globShowStart.load(), 10);
    EXPECT_TRUE(globSeqRepeat);
    EXPECT_TRUE(previewSettings->previewPlay);  // missing: true
    EXPECT_EQ(tree->imageIdMap.size(), 1u);
}

// Elements the model cannot hold (a kind of a newer version, a picture the document does not list) are
// left out, and each is counted and named among the changes while reading, in the log too: the next
// save makes their loss final.
TEST_F(ProjectTreeTest, ElementsLeftOutAreCountedAmongTheChanges) {
    const std::string text =
        R"({"tracks":[{"name":"A","device":136,"newGroup":true,"elements":[)"
        R"({"type":99,"startTime":0,"endTime":50,"sparkle":true},)"
        R"({"type":2,"startTime":100,"endTime":200,"color":{"r":1,"g":0,"b":0}},)"
        R"({"type":99}]},)"
        R"({"name":"B","device":136,"newGroup":true,"elements":[)"
        R"({"type":0,"startTime":0,"endTime":50},)"
        R"({"type":1,"startTime":0,"endTime":100,"id":4,"scale":1,"spacing":0,"lockSizing":false}]}],)"
        R"("images":null,"music":null,"formatVersion":5,"solution":{"start":0,"end":900,"repeat":false},)"
        R"("markers":null})";
    writeArchive(dir / "newer.bwp", {{PROJECT_JSON_NAME, text}});
    auto log = std::make_shared<kit::log::MemorySink>();
    {
        kit::log::ScopedSink sink(log);
        ASSERT_TRUE(tree->openProject(dir / "newer.bwp", true));
    }
    EXPECT_EQ(trackList->getGroups(true)[0]->getTrackA()->getElementCount(), 1);
    EXPECT_EQ(trackList->getGroups(true)[1]->getTrackA()->getElementCount(), 0);
    const std::vector<std::string> changes{
        "track 1 \"A\": element of unknown kind 99 left out (2 times)",
        "track 2 \"B\": element of unknown kind 0 left out",
        "track 2 \"B\": image element of a picture the project does not list left out"};
    EXPECT_EQ(tree->lastLoadChanges(), changes);
    std::string line;
    for (const std::string& m : log->messages())
        if (m.starts_with("Changed to fit while reading newer.bwp: ")) line = m;
    for (const std::string& change : changes) EXPECT_NE(line.find(change), std::string::npos) << line;
}

TEST_F(ProjectTreeTest, ImportAddsChosenGroupsAndNeverLowersTheShowEnd) {
    auto own = addGroup("Own");
    globShowEnd = 5000;
    globMarkers.push_back({100, 100, false, true});
    std::string tracks;
    for (const char* name : {"One", "Two", "Three"}) {
        if (!tracks.empty()) tracks += ",";
        tracks += std::string(R"({"name":")") + name + R"(","device":136,"newGroup":true,"elements":null})";
    }
    const std::string text = R"({"tracks":[)" + tracks +
                             R"(],"filters":null,"images":null,"music":null,)"
                             R"("solution":{"start":77,"end":3000,"repeat":true},"markers":[{"time":100}]})";
    writeArchive(dir / "other.bwp", {{PROJECT_JSON_NAME, text}});
    TrackFilter view("Own view");
    view.groups.push_back(own);
    view.groupIndices.push_back(0);
    trackList->addView(view);
    std::vector<std::string> offered;
    tree->setTrackSelector([&](const std::vector<std::string>& names, auto onConfirm) {
        offered = names;
        onConfirm({false, true, false});
    });
    // The list outlives the test, so the callback owns its counter.
    auto drops = std::make_shared<int>(0);
    historyDropListeners.add([drops] { ++*drops; });

    ASSERT_TRUE(tree->openProject(dir / "other.bwp", false));
    EXPECT_EQ(offered, (std::vector<std::string>{"One", "Two", "Three"}));
    std::vector<std::string> names;
    for (const auto& g : trackList->getGroups(true)) names.push_back(g->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"Own", "Two"}));
    EXPECT_TRUE(trackList->getGroups(true)[1]->isSelected());
    EXPECT_EQ(globShowEnd.load(), 5000);
    EXPECT_EQ(globShowStart.load(), 0);
    EXPECT_EQ(globMarkers.size(), 2u);  // appended, duplicates included
    EXPECT_EQ(trackList->getViews().size(), 1u);
    EXPECT_EQ(*drops, 1);
    EXPECT_TRUE(posted(takeMessages(), "Project imported."));
}

TEST_F(ProjectTreeTest, AnImportsAnswerRemovesOnlyItsOwnUnchosenGroups) {
    addGroup("Own");
    const auto project = [](const char* a, const char* b) {
        return std::string(R"({"tracks":[{"name":")") + a +
               R"(","device":136,"newGroup":true,"elements":null},{"name":")" + b +
               R"(","device":136,"newGroup":true,"elements":null}],"filters":null,"images":null,)"
               R"("music":null,"solution":{"start":0,"end":3000,"repeat":true},"markers":[]})";
    };
    writeArchive(dir / "first.bwp", {{PROJECT_JSON_NAME, project("A1", "A2")}});
    writeArchive(dir / "second.bwp", {{PROJECT_JSON_NAME, project("B1", "B2")}});
    std::vector<std::function<void(const std::vector<bool>&)>> answers;
    tree->setTrackSelector(
        [&](const std::vector<std::string>&, auto onConfirm) { answers.push_back(onConfirm); });

    // Two imports wait for their answers at once; the second's groups are the selected ones.
    ASSERT_TRUE(tree->openProject(dir / "first.bwp", false));
    ASSERT_TRUE(tree->openProject(dir / "second.bwp", false));
    ASSERT_EQ(answers.size(), 2u);
    answers[0]({true, false});
    std::vector<std::string> names;
    for (const auto& g : trackList->getGroups(true)) names.push_back(g->getName());
    EXPECT_EQ(names, (std::vector<std::string>{"Own", "A1", "B1", "B2"}));
}

TEST_F(ProjectTreeTest, AutosaveComesAfterElevenChangesOrTwoMinutesAfterOne) {
    struct Case {
        int32_t changes;
        double seconds;
        bool saves;
    };
    for (const Case& c : {Case{11, 1, true}, Case{10, 1, false}, Case{1, 121, true}, Case{1, 60, false},
                          Case{0, 500, false}}) {
        SCOPED_TRACE(std::to_string(c.changes) + " changes at " + std::to_string(c.seconds) + " s");
        fs::remove(globAppDataDir / AUTOSAVE_NAME);
        tree = std::make_shared<ProjectTree>(trackList, waveform, previewSettings, history);
        tree->setClock([this] { return clock; });
        clock = c.seconds;
        history->autosaveStepCount = c.changes;
        tree->update();
        tree->joinSaveThreads();
        EXPECT_EQ(fs::exists(globAppDataDir / AUTOSAVE_NAME), c.saves);
        if (c.saves) {
            EXPECT_EQ(history->autosaveStepCount, 0);
            EXPECT_EQ(globLastAutosaveTime, c.seconds);
        }
    }
}

TEST_F(ProjectTreeTest, TheExportAlwaysEndsInBw3) {
    for (const char* name : {"show", "show.txt", "show.BW3", "show.bw3"}) {
        SCOPED_TRACE(name);
        fs::remove(dir / "show.bw3");
        const fs::path written = ProjectTree::writeProjectJson(dir / name, tree->getProjectData());
        EXPECT_EQ(written, dir / "show.bw3");
        EXPECT_TRUE(fs::exists(dir / "show.bw3"));
    }
    EXPECT_TRUE(ProjectTree::writeProjectJson({}, tree->getProjectData()).empty());
    EXPECT_TRUE(posted(takeMessages(), "Export canceled"));
}

TEST_F(ProjectTreeTest, AFinishedSaveAsksForTheTitleOnTheMainThread) {
    globProjectPath = dir / "titled.bwp";
    globSaved = false;
    updateWindowTitle();
    tree->saveProject(dir / "titled.bwp");
    // The save thread has done all it does: the title is still the main thread's to rebuild.
    ASSERT_TRUE(eventually([&] { return tree->getRunningSaves() == 0; }));
    EXPECT_NE(wantedWindowTitle().find("(unsaved)"), std::string::npos);
    tree->update();
    EXPECT_EQ(wantedWindowTitle().find("(unsaved)"), std::string::npos);
    EXPECT_NE(wantedWindowTitle().find("titled.bwp"), std::string::npos);
}

}  // namespace
}  // namespace bw::test
