/*
 * Checks how Settings reads and writes its JSON file through the globals, the shared
 * PreviewSettings and the track list that ProjectFixture provides, and that a run goes on after
 * damaged, unreadable or oddly typed input. Each test builds Settings through start(). It then
 * changes globals or the file on disk, starts again or saves, and reads the result back. Other
 * tests cover the recent-project and recent-library lists, the lookup of the preview rotation
 * speed for each kind of group, and the cleanup of partial save files left by killed runs.
 */
#include "project/Settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <system_error>

#include "core/ColorHistory.h"
#include "model/DeviceType.h"
#include "project/ProjectFixture.h"
#include "support/Actions.h"

namespace bw::test {
namespace {

class SettingsTest : public ProjectFixture {
protected:
    // Returns a shared_ptr so one test can hold several instances at once, such as first and
    // second across a restart. Setup both reads the file and writes it back, as the first test
    // shows.
    std::shared_ptr<Settings> start() {
        auto settings = std::make_shared<Settings>();
        settings->setup(previewSettings, trackList);
        return settings;
    }
    // Parses the file as it is on disk at the moment of the call, so each call sees the latest
    // save.
    kit::Json file() const { return kit::Json::parse(readText(Settings::filePath())); }
    // The temporary stream is flushed and closed at the end of the statement, so a start() on the
    // next line reads the whole text.
    void writeFile(const std::string& text) const { std::ofstream(Settings::filePath()) << text; }
};

// No settings file exists yet. Setup writes one at once, with appCrashed true until a clean save
// clears it, as the autosave test shows.
TEST_F(SettingsTest, AFirstStartWritesTheDefaultsMarkedAsRunning) {
    globOpenProjectDir = dir.path();
    globLibraryDir = dir / "lib";
    auto settings = start();
    const kit::Json f = file();
    EXPECT_TRUE(f["appCrashed"].as<bool>());
    EXPECT_FALSE(f["restoreAutosave"].as<bool>());
    EXPECT_EQ(f["openProjectDir"].as<std::string>(), dir.path().string());
    EXPECT_EQ(f["libraryDir"].as<std::string>(), (dir / "lib").string());
    EXPECT_TRUE(f["recentProjectDir"].isNull());
    EXPECT_EQ(f["realtimeDiplay"].as<int>(), 2);
    EXPECT_EQ(f["previewMode"].as<int>(), 0);
    EXPECT_EQ(f["previewPoiRpm"].as<float>(), 140);
    EXPECT_EQ(f["previewHoopRpm"].as<float>(), 90);
    EXPECT_TRUE(f["previewPlay"].as<bool>());
    // The vexa speed is never stored, which matches the restart test where it falls back to its
    // default.
    EXPECT_FALSE(f.has("previewVexaRpm"));
    // A first start queues no action and opens no project.
    EXPECT_TRUE(globActionQueue.empty());
    EXPECT_TRUE(globProjectPath.empty());
}

// A settings file that is there but cannot be read keeps the user's recent projects and folders: the
// run goes on with the defaults, says so, and never writes the file, not even at exit.
TEST_F(SettingsTest, AnUnreadableFileIsLeftAsItIs) {
    // Holds a recent list and a music folder that must survive both cases byte for byte.
    const std::string content = R"({"recentProjectDir": ["/kept/a.bwp"], "musicDir": "/kept"})";
    struct Case {
        const char* what;
        std::function<void()> make;
        bool needsRights;  // an administrator reads any file
    };
    const std::vector<Case> cases = {
        {"a folder in its place",
         [&] {
             // A directory at the file's path cannot be read as a file, whatever the rights.
             fs::create_directories(Settings::filePath());
             std::ofstream(Settings::filePath() / "inside") << content;
         },
         false},
        {"a file without read rights",
         [&] {
             writeFile(content);
             fs::permissions(Settings::filePath(), fs::perms::none);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the no-rights case is skipped under root, because root could still read the file.
        // The folder case runs for everyone.
        if (c.needsRights && ::geteuid() == 0) continue;
        std::error_code ec;
        // Clears what the previous case left. The error_code keeps a missing path from throwing.
        fs::remove_all(Settings::filePath(), ec);
        c.make();
        // Drains earlier messages so the check below sees only what this start posted.
        takeMessages();
        auto settings = start();
        EXPECT_TRUE(settings->isUnreadable());
        EXPECT_TRUE(posted(takeMessages(), Settings::UNREADABLE_MESSAGE));
        EXPECT_TRUE(settings->getRecentProjects().empty());
        // Adding a recent project and then saving as at exit are the two moments that would
        // otherwise write the file.
        settings->addRecentProject(dir / "new.bwp");
        settings->save(false);  // as at exit
        // Gives the owner rights back so the content can be read below and the temporary folder
        // can be removed.
        fs::permissions(Settings::filePath(), fs::perms::owner_all, ec);
        if (fs::is_directory(Settings::filePath())) {
            EXPECT_EQ(readText(Settings::filePath() / "inside"), content);
        } else {
            EXPECT_EQ(readText(Settings::filePath()), content);
        }
    }
}

// A save killed during its final copy leaves a hidden partial file beside the project; the next start
// removes it, but not the temporary file of a save another instance is still writing (it holds the
// file's lock), nor files that only look alike.
TEST_F(SettingsTest, StartRemovesUnfinishedSavesOfKilledRuns) {
    // The project file exists. For firstSave, only its folder exists.
    const fs::path project = dir / "a.bwp";
    const fs::path firstSave = dir / "sub" / "new.bwp";  // listed, but its save never landed
    std::ofstream(project) << "project";
    fs::create_directories(firstSave.parent_path());
    auto first = start();
    first->addRecentProject(project);
    first->addRecentProject(firstSave);
    // The recent list saved here is the only link the next start has to both dir and dir/sub.
    first->save(true);

    auto make = [](const fs::path& file) {
        std::ofstream(file) << "partial";
        return file;
    };
    // Each leftover is named as a dot, the target's file name, ".tmp" and digits. killedFirst
    // shows that its target need not exist, and killedAutosave sits in the app data folder.
    const fs::path killed = make(dir / ".a.bwp.tmp3");
    const fs::path killedFirst = make(dir / "sub" / ".new.bwp.tmp0");
    const fs::path killedAutosave = make(globAppDataDir / ".autosave.bwp.tmp12");
    const fs::path running = make(dir / ".a.bwp.tmp4");
    // Has the same prefix, but a letter follows the digits, so it must not match.
    const fs::path lookalike = make(dir / ".a.bwp.tmp4x");
    // An exclusive, non-blocking flock held here stands for another instance that is still
    // writing. The start must find the lock taken and leave the file alone.
    const int lock = ::open(running.c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    auto next = start();
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_FALSE(fs::exists(killedFirst));
    EXPECT_FALSE(fs::exists(killedAutosave));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(lookalike));
    // Removing leftovers never touches the finished project beside them.
    EXPECT_EQ(readText(project), "project");
    ::close(lock);
}

TEST_F(SettingsTest, ValuesSurviveARestartAndMissingOnesKeepTheirDefaults) {
    const fs::path project = dir / "a.bwp";
    std::ofstream(project) << "x";
    auto first = start();
    globMusicDir = dir.path();
    globLibraryId = 1;
    globRealtimeDisplay = 1;
    globProjectPath = project;
    globUntitled = false;
    previewSettings->previewMode = 2;
    previewSettings->previewHoopRpm = 55.5f;
    previewSettings->previewVexaRpm = 33;
    previewSettings->previewPlay = false;
    trackList->getCustomDeviceType().customScaleOne = 999;
    first->addRecentProject(project);
    // Saves with a named project open, so its path can be offered again after the restart.
    first->save(false);

    // Every value is reset to something else, so the checks below can only pass if the values came
    // back from the file.
    globMusicDir.clear();
    globLibraryId = 0;
    globRealtimeDisplay = 2;
    *previewSettings = PreviewSettings{};
    trackList->setCustomDeviceType(DeviceType(3));
    auto second = start();
    EXPECT_EQ(globMusicDir, dir.path());
    EXPECT_EQ(globLibraryId, 1);
    EXPECT_EQ(globRealtimeDisplay, 1);
    // The project path that was saved comes back as the path to restore, not as the open project.
    EXPECT_EQ(globRestoreProjectPath, project);
    EXPECT_EQ(previewSettings->previewMode, 2);
    EXPECT_FLOAT_EQ(previewSettings->previewHoopRpm, 55.5f);
    EXPECT_FLOAT_EQ(previewSettings->previewVexaRpm, 80);  // not kept in the settings file
    EXPECT_FALSE(previewSettings->previewPlay);
    EXPECT_EQ(trackList->getCustomDeviceType().customScaleOne, 999);
    EXPECT_EQ(second->getRecentProjects(), (std::vector<fs::path>{project}));
    EXPECT_TRUE(globActionQueue.empty());  // closed in order, nothing to restore

    // A file of other letter case, wrong types, a deleted folder and no other keys.
    writeFile(
        R"({"LIBRARYID": 1, "realtimeDiplay": "abc", "musicDir": "/no/such/folder", "previewPlay": "yes"})");
    // Set to values that differ from the file, to show which keys are taken and which are skipped.
    globLibraryId = 0;
    globMusicDir = "/kept";
    *previewSettings = PreviewSettings{};
    start();
    EXPECT_EQ(globLibraryId, 1);
    // Still 1 from the second start. The "abc" is skipped, not turned into 0.
    EXPECT_EQ(globRealtimeDisplay, 1);
    // A music folder that no longer exists is ignored, so the current one stays.
    EXPECT_EQ(globMusicDir, "/kept");
    // "yes" is not a bool, so the default true stays.
    EXPECT_TRUE(previewSettings->previewPlay);
    EXPECT_EQ(*previewSettings, PreviewSettings{});
}

// The file is shared by every running copy of the program, so its marks queue no offer of the autosave
// (each copy's own crash mark does); they are still written for its readers.
TEST_F(SettingsTest, TheMarksOfAnUncleanEndQueueNoOfferThemselves) {
    struct Case {
        const char* text;
        int restoreActions;
        int collapseActions;
    };
    // Only a true tracksCollapsed queues an action, one toggle. Neither crash mark queues a
    // restore, and damaged JSON queues nothing.
    for (const Case& c : {Case{R"({"appCrashed": true, "restoreAutosave": false})", 0, 0},
                          Case{R"({"appCrashed": true, "restoreAutosave": true})", 0, 0},
                          Case{R"({"restoreAutosave": false, "tracksCollapsed": false})", 0, 0},
                          Case{R"({"tracksCollapsed": true})", 0, 1}, Case{"{ damaged", 0, 0}}) {
        SCOPED_TRACE(c.text);
        // The action queue is global, so each case starts from empty.
        clearActions();
        writeFile(c.text);
        start();
        EXPECT_EQ(countAction(ACTION_RESTORE_AUTOSAVE), c.restoreActions);
        EXPECT_EQ(countAction(ACTION_TOGGLE_COLLAPSED), c.collapseActions);
        // Even after damaged text the file is rewritten with the running mark. This differs from
        // the unreadable file, which is never written.
        EXPECT_TRUE(file()["appCrashed"].as<bool>());
    }
}

// With globSaved false and the autosave at 20, newer than the last save at 10, a save at exit
// writes restoreAutosave true and clears appCrashed. Once globSaved is true the offer goes away.
TEST_F(SettingsTest, AnAutosaveNewerThanTheLastSaveIsOfferedNextTime) {
    auto settings = start();
    globSaved = false;
    globLastSaveTime = 10;
    globLastAutosaveTime = 20;
    settings->save(false);
    EXPECT_TRUE(file()["restoreAutosave"].as<bool>());
    EXPECT_FALSE(file()["appCrashed"].as<bool>());
    globSaved = true;
    settings->save(false);
    EXPECT_FALSE(file()["restoreAutosave"].as<bool>());
}

TEST_F(SettingsTest, RecentListsKeepEightDistinctEntriesNewestLast) {
    Settings settings;
    int changes = 0;
    settings.onRecentChanged = [&changes] { ++changes; };
    // Adding p0 to p7 fills the list to its cap of eight.
    for (int i = 0; i < 8; ++i) settings.addRecentProject("p" + std::to_string(i));
    settings.addRecentProject("p3");  // moves to the end, drops nothing
    EXPECT_EQ(settings.getRecentProjects().size(), 8u);
    EXPECT_EQ(settings.getRecentProjects().front(), "p0");
    EXPECT_EQ(settings.getRecentProjects().back(), "p3");
    settings.addRecentProject("new");  // the oldest goes
    EXPECT_EQ(settings.getRecentProjects().front(), "p1");
    EXPECT_EQ(settings.getRecentProjects().back(), "new");
    settings.addRecentLibraryDir("lib");
    EXPECT_EQ(settings.getRecentLibraryDirs(), (std::vector<fs::path>{"lib"}));
    // 8 adds, the move of p3, "new" and "lib" make 11, so every add notifies, even one that only
    // reorders the list.
    EXPECT_EQ(changes, 11);
}

TEST_F(SettingsTest, EachKindOfGroupHasItsPlaceForTheRotationSpeed) {
    PreviewSettings p;
    // Without a group, the poi speed is read and setRpm does nothing.
    EXPECT_FLOAT_EQ(p.getRpm(nullptr), 140);
    p.setRpm(nullptr, 10);
    EXPECT_EQ(p, PreviewSettings{});

    struct Case {
        DeviceType type;
        float PreviewSettings::*shared;  // null: the group's own speed
    };
    // A type 3 shown as a hoop uses the hoop speed, while a plain DeviceType(3) uses the poi
    // speed. A type given its own rpm keeps a speed of its own.
    DeviceType customHoop(3);
    customHoop.setVisualization(VisualizationType::Hoop);
    DeviceType customOwn(3);
    customOwn.setCustomRpm(120);
    for (const Case& c : {Case{DeviceType(5), &PreviewSettings::previewHoopRpm},
                          Case{customHoop, &PreviewSettings::previewHoopRpm},
                          Case{DeviceType(32), &PreviewSettings::previewVexaRpm},
                          Case{DeviceType(3), &PreviewSettings::previewPoiRpm},
                          Case{DeviceType(136), &PreviewSettings::previewPoiRpm}, Case{customOwn, nullptr}}) {
        SCOPED_TRACE(c.type.type);
        PreviewSettings settings;
        // Uses a fresh group for each case, so no earlier device type carries over.
        auto group = addGroup("G");
        group->setDeviceType(c.type);
        settings.setRpm(group, 60);
        EXPECT_FLOAT_EQ(settings.getRpm(group), 60);
        if (c.shared) {
            EXPECT_FLOAT_EQ(settings.*c.shared, 60);
        } else {
            EXPECT_EQ(settings, PreviewSettings{});
            // The new speed goes to track A's device type, while the group's default of 120 stays
            // as it was.
            EXPECT_FLOAT_EQ(group->getTrackA()->getDeviceType().customRpm, 60);
            EXPECT_FLOAT_EQ(group->getDeviceType().customDefaultRpm, 120);
        }
    }
}

// A colour channel too large for a float, in the settings file or in a project's colour history, once
// read as infinity and was written back as a token no reader takes: every later save was lost.
TEST_F(SettingsTest, AColourTooLargeForAFloatNeverMakesALaterSaveUnreadable) {
    // 1e39 is above the largest float, so it cannot be held as a float channel.
    const std::string history = R"("colorHistory":[{"r":1,"g":1e39,"b":0}])";
    const std::string project = R"({"tracks":null,"images":null,"music":null,"markers":null,)"
                                R"("solution":{"start":0,"end":900,"repeat":false,)" +
                                history + "}}";
    // The same value arrives once through the settings file and once through a project document.
    for (const bool inProject : {false, true}) {
        SCOPED_TRACE(inProject ? "project document" : "settings file");
        // In the settings round, an equally large poi speed is added as well.
        writeFile(inProject ? "{}" : "{" + history + R"(,"previewPoiRpm":1e39})");
        auto settings = start();
        EXPECT_FLOAT_EQ(previewSettings->previewPoiRpm, 140);  // a speed no float holds is ignored
        if (inProject) {
            writeArchive(dir / "in.bwp", {{PROJECT_JSON_NAME, project}});
            ASSERT_TRUE(tree->openProject(dir / "in.bwp", true));
        }
        const kit::Color front = ColorHistory::getInstance()->getColors().front();
        // The oversized green channel is read as 1, not carried on as is.
        EXPECT_EQ(front, (kit::Color{1, 1, 0}));

        // Saving and reopening sends the history through a project write before the settings save.
        tree->saveProject(dir / "out.bwp");
        tree->joinSaveThreads();
        EXPECT_TRUE(tree->openProject(dir / "out.bwp", true));
        settings->save(false);
        EXPECT_NO_THROW(file());
        // The settings written after all of this must parse, and the checked history entry must
        // hold a plain 1 for green.
        EXPECT_EQ(file()["colorHistory"].at(11)["g"].as<double>(), 1.0);
        EXPECT_FLOAT_EQ(file()["previewPoiRpm"].as<float>(), 140);
    }
}

}  // namespace
}  // namespace bw::test
