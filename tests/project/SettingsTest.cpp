#include "project/Settings.h"

#include <gtest/gtest.h>

#include "core/ColorHistory.h"
#include "model/DeviceType.h"
#include "project/ProjectFixture.h"
#include "support/Actions.h"

namespace bw::test {
namespace {

class SettingsTest : public ProjectFixture {
protected:
    std::shared_ptr<Settings> start() {
        auto settings = std::make_shared<Settings>();
        settings->setup(previewSettings, trackList);
        return settings;
    }
    kit::Json file() const { return kit::Json::parse(readText(Settings::filePath())); }
    void writeFile(const std::string& text) const { std::ofstream(Settings::filePath()) << text; }
};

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
    EXPECT_FALSE(f.has("previewVexaRpm"));
    EXPECT_TRUE(globActionQueue.empty());
    EXPECT_TRUE(globProjectPath.empty());
}

TEST_F(SettingsTest, ValuesSurviveARestartAndMissingOnesKeepTheirDefaults) {
    const fs::path project = dir / "a.bwp";
    std::ofstream(project) << "x";
    auto first = start();
    globMusicDir = dir.path();
    globLibraryId = 1;
    globRealtimeDisplay = 1;
    globProjectPath = project;
    previewSettings->previewMode = 2;
    previewSettings->previewHoopRpm = 55.5f;
    previewSettings->previewVexaRpm = 33;
    previewSettings->previewPlay = false;
    trackList->getCustomDeviceType().customScaleOne = 999;
    first->addRecentProject(project);
    first->save(false);

    globMusicDir.clear();
    globLibraryId = 0;
    globRealtimeDisplay = 2;
    *previewSettings = PreviewSettings{};
    trackList->setCustomDeviceType(DeviceType(3));
    auto second = start();
    EXPECT_EQ(globMusicDir, dir.path());
    EXPECT_EQ(globLibraryId, 1);
    EXPECT_EQ(globRealtimeDisplay, 1);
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
    globLibraryId = 0;
    globMusicDir = "/kept";
    *previewSettings = PreviewSettings{};
    start();
    EXPECT_EQ(globLibraryId, 1);
    EXPECT_EQ(globRealtimeDisplay, 1);
    EXPECT_EQ(globMusicDir, "/kept");
    EXPECT_TRUE(previewSettings->previewPlay);
    EXPECT_EQ(*previewSettings, PreviewSettings{});
}

TEST_F(SettingsTest, TheMarksOfAnUncleanEndOfferTheAutosaveOnce) {
    struct Case {
        const char* text;
        int restoreActions;
        int collapseActions;
    };
    for (const Case& c : {Case{R"({"appCrashed": true, "restoreAutosave": false})", 1, 0},
                          Case{R"({"appCrashed": true, "restoreAutosave": true})", 1, 0},
                          Case{R"({"restoreAutosave": false, "tracksCollapsed": false})", 0, 0},
                          Case{R"({"tracksCollapsed": true})", 0, 1}, Case{"{ damaged", 0, 0}}) {
        SCOPED_TRACE(c.text);
        clearActions();
        writeFile(c.text);
        start();
        EXPECT_EQ(countAction(ACTION_RESTORE_AUTOSAVE), c.restoreActions);
        EXPECT_EQ(countAction(ACTION_TOGGLE_COLLAPSED), c.collapseActions);
        EXPECT_TRUE(file()["appCrashed"].as<bool>());
    }
}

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
    EXPECT_EQ(changes, 11);
}

TEST_F(SettingsTest, EachKindOfGroupHasItsPlaceForTheRotationSpeed) {
    PreviewSettings p;
    EXPECT_FLOAT_EQ(p.getRpm(nullptr), 140);
    p.setRpm(nullptr, 10);
    EXPECT_EQ(p, PreviewSettings{});

    struct Case {
        DeviceType type;
        float PreviewSettings::*shared;  // null: the group's own speed
    };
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
        auto group = addGroup("G");
        group->setDeviceType(c.type);
        settings.setRpm(group, 60);
        EXPECT_FLOAT_EQ(settings.getRpm(group), 60);
        if (c.shared) {
            EXPECT_FLOAT_EQ(settings.*c.shared, 60);
        } else {
            EXPECT_EQ(settings, PreviewSettings{});
            EXPECT_FLOAT_EQ(group->getTrackA()->getDeviceType().customRpm, 60);
            EXPECT_FLOAT_EQ(group->getDeviceType().customDefaultRpm, 120);
        }
    }
}

// A colour channel too large for a float, in the settings file or in a project's colour history, once
// read as infinity and was written back as a token no reader takes: every later save was lost.
TEST_F(SettingsTest, AColourTooLargeForAFloatNeverMakesALaterSaveUnreadable) {
    const std::string history = R"("colorHistory":[{"r":1,"g":1e39,"b":0}])";
    const std::string project = R"({"tracks":null,"images":null,"music":null,"markers":null,)"
                                R"("solution":{"start":0,"end":900,"repeat":false,)" +
                                history + "}}";
    for (const bool inProject : {false, true}) {
        SCOPED_TRACE(inProject ? "project document" : "settings file");
        writeFile(inProject ? "{}" : "{" + history + R"(,"previewPoiRpm":1e39})");
        auto settings = start();
        EXPECT_FLOAT_EQ(previewSettings->previewPoiRpm, 140);  // a speed no float holds is ignored
        if (inProject) {
            writeArchive(dir / "in.bwp", {{PROJECT_JSON_NAME, project}});
            ASSERT_TRUE(tree->openProject(dir / "in.bwp", true));
        }
        const kit::Color front = ColorHistory::getInstance()->getColors().front();
        EXPECT_EQ(front, (kit::Color{1, 1, 0}));

        tree->saveProject(dir / "out.bwp");
        tree->joinSaveThreads();
        EXPECT_TRUE(tree->openProject(dir / "out.bwp", true));
        settings->save(false);
        EXPECT_NO_THROW(file());
        EXPECT_EQ(file()["colorHistory"].at(11)["g"].as<double>(), 1.0);
        EXPECT_FLOAT_EQ(file()["previewPoiRpm"].as<float>(), 140);
    }
}

}  // namespace
}  // namespace bw::test
