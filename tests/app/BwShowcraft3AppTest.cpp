// The application object driven frame by frame with a fake clock and window: the start-up phases,
// the order in which services are made and released, input routing, file drops, the application's
// action ids and the new-project reset. A hidden GL window (GlFixture) stands in for the program's
// context, since the start-up step builds the batch renderer.

#include "app/BwShowcraft3App.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "comm/DeviceList.h"
#include "core/ActionQueue.h"
#include "core/Constants.h"
#include "core/Developer.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "firmware/UpdateFwManager.h"
#include "gui/Gui.h"
#include "kit/Browser.h"
#include "kit/Dialogs.h"
#include "kit/Files.h"
#include "kit/Json.h"
#include "kit/Log.h"
#include "model/History.h"
#include "model/KxSolidElement.h"
#include "model/Track.h"
#include "model/TrackGroup.h"
#include "model/TrackList.h"
#include "project/LegacyProjectTree.h"
#include "project/PreviewSettings.h"
#include "project/ProjectManager.h"
#include "project/ProjectTree.h"
#include "project/Settings.h"
#include "project/ZipWriter.h"
#include "show/ExportDialogs.h"
#include "show/UploadManager.h"
#include "support/Actions.h"
#include "support/Eventually.h"
#include "support/GlFixture.h"
#include "support/ScratchHome.h"
#include "support/ShowState.h"
#include "support/StatusTexts.h"
#include "support/TempDir.h"
#include "timeline/Waveform.h"
#include "ui/Button.h"
#include "ui/ConfirmDialog.h"
#include "ui/Draw.h"

namespace bw {
namespace {

namespace fs = std::filesystem;
using Journal = std::vector<std::string>;

// ---------------------------------------------------------------- fakes

class FakeHost : public AppHost {
public:
    explicit FakeHost(Journal& journal) : journal_(journal) {}

    double now() override { return clock; }
    kit::ivec2 windowSize() override { return size; }
    void setWindowSize(kit::ivec2 s) override {
        size = s;
        journal_.push_back("size " + std::to_string(s.x) + "x" + std::to_string(s.y));
    }
    void setWindowPos(kit::ivec2 p) override { pos = p; }
    void setBorderless(bool b) override { borderless = b; }
    void setTitle(const std::string& t) override { title = t; }
    float contentScale() override { return 1; }
    kit::Area displayBounds() override { return display; }
    kit::Connection onDisplayChange(std::function<void()> f) override {
        return displayChanged.connect(std::move(f));
    }
    void showCursor() override {}
    void hideCursor() override {}
    double averageFps() override { return 60; }
    void setFpsInterval(double) override {}
    void drawTexture(const kit::gl::Texture&, const kit::Rect&) override {
        journal_.push_back("splash by kit");
    }

    double clock = 0;
    kit::ivec2 size{700, 400};
    kit::ivec2 pos{610, 340};
    bool borderless = true;
    std::string title = BwShowcraft3App::INITIAL_TITLE;
    kit::Area display{0, 0, 1920, 1080};
    kit::Signal<> displayChanged;

private:
    Journal& journal_;
};

class SpyGui : public Gui {
public:
    explicit SpyGui(Journal& journal) : journal_(journal) {}
    ~SpyGui() override { journal_.push_back("~Gui"); }

    void mouseMove(kit::MouseEvent&) override { journal_.push_back("gui move"); }
    void mouseDrag(kit::MouseEvent&) override { journal_.push_back("gui drag"); }
    void mouseDown(kit::MouseEvent& e) override {
        journal_.push_back(e.isLeft() ? "gui down" : "gui down right");
    }
    void mouseUp(kit::MouseEvent&) override { journal_.push_back("gui up"); }
    void mouseWheel(kit::MouseEvent&) override { journal_.push_back("gui wheel"); }
    void mouseDoubleClick(kit::MouseEvent&) override { journal_.push_back("gui double"); }
    void keyDown(kit::KeyEvent& e) override {
        journal_.push_back("gui key");
        if (handleKeys) e.setHandled();
    }
    void keyUp(kit::KeyEvent&) override { journal_.push_back("gui key up"); }
    void resize() override { journal_.push_back("gui resize"); }
    void fileDrop(const fs::path& folder) override {
        journal_.push_back("library " + folder.filename().string());
    }
    bool fileDropImage(const fs::path& image) override {
        journal_.push_back("image " + image.filename().string());
        return true;
    }

    bool handleKeys = false;

private:
    Journal& journal_;
};

class SpyWaveform : public Waveform {
public:
    explicit SpyWaveform(Journal& journal) : journal_(journal) {}
    void loadMusic(const fs::path& file, bool remember) override {
        journal_.push_back("music " + file.filename().string() + (remember ? " remember" : ""));
        loading = true;
    }
    bool isLoading() const override { return loading; }
    bool loading = false;

private:
    Journal& journal_;
};

class SpyFirmware : public FirmwareConfig {
public:
    explicit SpyFirmware(Journal& journal) : journal_(journal) {}
    void importFirmware(const fs::path& package) override {
        journal_.push_back("firmware " + package.filename().string());
    }

private:
    Journal& journal_;
};

class SpyProjectManager : public ProjectManager {
public:
    SpyProjectManager(Journal& journal, std::shared_ptr<ProjectTree> projectTree,
                      std::shared_ptr<LegacyProjectTree> legacyProjectTree, std::shared_ptr<History> history,
                      std::shared_ptr<Settings> settings, std::shared_ptr<TrackList> trackList,
                      std::function<void()> onNew)
        : ProjectManager(std::move(projectTree), std::move(legacyProjectTree), std::move(history),
                         std::move(settings), std::move(trackList), std::move(onNew)),
          journal_(journal) {}
    void newProject() override {
        journal_.push_back("new project");
        ProjectManager::newProject();
    }
    void save() override { journal_.push_back("save"); }
    void saveAs() override { journal_.push_back("save as"); }
    void openProjectDialog() override { journal_.push_back("open dialog"); }
    void importProjectDialog() override { journal_.push_back("import dialog"); }
    void restoreAutosave() override { journal_.push_back("restore autosave"); }
    // Opening a project makes it non-empty, as a real project would.
    void openProject(const fs::path& path) override {
        journal_.push_back("open " + path.filename().string());
        globShowEnd = 5000;
    }
    void importProject(const fs::path& path) override {
        journal_.push_back("import " + path.filename().string());
    }
    void onExit() override { journal_.push_back("on exit"); }

private:
    Journal& journal_;
};

class SpyProjectTree : public ProjectTree {
public:
    SpyProjectTree(Journal& journal, std::shared_ptr<TrackList> trackList, std::shared_ptr<Waveform> waveform,
                   std::shared_ptr<PreviewSettings> previewSettings, std::shared_ptr<History> history)
        : ProjectTree(std::move(trackList), std::move(waveform), std::move(previewSettings),
                      std::move(history)),
          journal_(journal) {}
    void exportBw3() override { journal_.push_back("export bw3"); }

private:
    Journal& journal_;
};

class SpySettings : public Settings {
public:
    explicit SpySettings(Journal& journal) : journal_(journal) {}
    void save(bool appCrashed) override {
        journal_.push_back(appCrashed ? "settings save crashed" : "settings save");
        Settings::save(appCrashed);
    }

private:
    Journal& journal_;
};

// Makes the services through spies where a test watches them, notes each creation, and releases each
// through a deleter that notes its destruction (and whether the temporary folder still existed).
class SpyFactory : public AppServiceFactory {
public:
    SpyFactory(Journal& journal, Journal& made) : journal_(journal), made_(made) {}

    std::unique_ptr<Gui> makeGui() override { return std::make_unique<SpyGui>(journal_); }
    std::shared_ptr<DeviceList> makeDeviceList() override {
        if (onDeviceList) onDeviceList();
        return track("DeviceList", new DeviceList(std::make_shared<SpyFirmware>(journal_)));
    }
    std::shared_ptr<Waveform> makeWaveform() override { return track("Waveform", new SpyWaveform(journal_)); }
    std::shared_ptr<TrackList> makeTrackList() override { return track("TrackList", new TrackList()); }
    std::shared_ptr<History> makeHistory() override { return track("History", new History()); }
    std::shared_ptr<UploadManager> makeUploadManager(std::shared_ptr<DeviceList> d,
                                                     std::shared_ptr<TrackList> t) override {
        return track("UploadManager", new UploadManager(d, t));
    }
    std::shared_ptr<UpdateFwManager> makeUpdateFwManager(std::shared_ptr<DeviceList> d) override {
        return track("UpdateFwManager", new UpdateFwManager(d));
    }
    std::shared_ptr<PreviewSettings> makePreviewSettings() override {
        return track("PreviewSettings", new PreviewSettings());
    }
    std::shared_ptr<Settings> makeSettings() override { return track("Settings", new SpySettings(journal_)); }
    std::shared_ptr<ProjectTree> makeProjectTree(std::shared_ptr<TrackList> t, std::shared_ptr<Waveform> w,
                                                 std::shared_ptr<PreviewSettings> p,
                                                 std::shared_ptr<History> h) override {
        if (realProjectTree) return track("ProjectTree", new ProjectTree(t, w, p, h));
        return track("ProjectTree", new SpyProjectTree(journal_, t, w, p, h));
    }
    std::shared_ptr<LegacyProjectTree> makeLegacyProjectTree(std::shared_ptr<TrackList> t,
                                                             std::shared_ptr<Waveform> w) override {
        return track("LegacyProjectTree", new LegacyProjectTree(t, w));
    }
    std::shared_ptr<ProjectManager> makeProjectManager(
        std::shared_ptr<ProjectTree> pt, std::shared_ptr<LegacyProjectTree> lpt, std::shared_ptr<History> h,
        std::shared_ptr<Settings> s, std::shared_ptr<TrackList> t, std::function<void()> onNew) override {
        if (realProjectManager)
            return track("ProjectManager", new ProjectManager(pt, lpt, h, s, t, std::move(onNew)));
        return track("ProjectManager", new SpyProjectManager(journal_, pt, lpt, h, s, t, std::move(onNew)));
    }

    // The program's own project manager and project tree in place of the spies.
    bool realProjectManager = false;
    bool realProjectTree = false;

    // Runs inside the start-up step, when the first service is made (a slow start-up).
    std::function<void()> onDeviceList;

private:
    template <class T>
    std::shared_ptr<T> track(const std::string& name, T* object) {
        made_.push_back(name);
        Journal* made = &made_;
        Journal* journal = &journal_;
        return std::shared_ptr<T>(object, [made, journal, name](T* p) {
            delete p;
            made->push_back("~" + name + (fs::exists(globTmpDir) ? "" : " after the folders"));
            journal->push_back("~" + name);
        });
    }

    Journal& journal_;
    Journal& made_;
};

// ---------------------------------------------------------------- fixture

class AppTest : public test::GlFixture {
protected:
    void SetUp() override {
        GlFixture::SetUp();
        test::clearActions();
        globStatusMessageQueue.drain();
        test::resetShowState();
        // An earlier application in this process may have applied the title this one will want; the
        // title function only passes on changes.
        setWindowTitleSink([](const std::string&) {});
        globProjectPath.clear();
        updateWindowTitle();
        applyWindowTitle();
        kit::log::addSink(sink);
    }

    void TearDown() override {
        app.reset();
        kit::log::removeSink(sink);
        setSaveFileChooser({});
        setFolderChooser({});
        Draw::setBatchObserver({});
    }

    void makeApp() {
        // A new process: no project file yet, whatever the last one had.
        globUntitled = true;
        globProjectPath.clear();
        auto hostPtr = std::make_unique<FakeHost>(journal);
        host = hostPtr.get();
        auto factoryPtr = std::make_unique<SpyFactory>(journal, made);
        factory = factoryPtr.get();
        factory->realProjectManager = realProjectManager;
        factory->realProjectTree = realProjectTree;
        app = std::make_unique<BwShowcraft3App>(std::move(hostPtr), std::move(factoryPtr));
        gui = static_cast<SpyGui*>(&app->getGui());
        app->setup();
    }

    void frame() {
        app->update();
        app->draw();
    }

    // From construction to the first running frame, with the clock past the splash time.
    void runToPhase4() {
        makeApp();
        frame();  // phase 0
        frame();  // start-up step
        host->clock = 2.0;
        while (app->getStartupPhase() < 4) frame();
        journal.clear();
    }

    std::vector<std::string> statusTexts() { return test::takeStatusTexts(); }

    test::TempDir scratch;
    test::ScratchHome home{scratch.path()};
    Journal journal;
    Journal made;
    // The log, which the device scan's thread writes too.
    std::shared_ptr<kit::log::MemorySink> sink = std::make_shared<kit::log::MemorySink>();
    FakeHost* host = nullptr;
    SpyFactory* factory = nullptr;
    SpyGui* gui = nullptr;
    std::unique_ptr<BwShowcraft3App> app;
    bool realProjectManager = false;  // for the next makeApp
    bool realProjectTree = false;
};

// ---------------------------------------------------------------- start-up phases

TEST_F(AppTest, StartupPhasesSplashThenFiveWorkingFramesThenRunning) {
    std::vector<int> batches;  // quads of each batch the renderer submits
    Draw::setBatchObserver([&](const DrawBatchInfo& b) { batches.push_back(static_cast<int>(b.quads)); });
    makeApp();

    frame();
    EXPECT_EQ(journal, Journal{"splash by kit"});
    EXPECT_EQ(app->getStartupPhase(), 1);

    host->clock = 0.1;
    frame();  // the start-up step, then the splash again through the batch renderer
    EXPECT_EQ(app->getStartupPhase(), 2);
    EXPECT_EQ(batches, std::vector<int>{1});

    host->clock = 1.5;  // not more than 1.5 s yet
    frame();
    EXPECT_EQ(app->getStartupPhase(), 2);
    EXPECT_EQ(batches.size(), 2u);

    host->clock = 1.51;
    frame();
    EXPECT_EQ(app->getStartupPhase(), 3);
    EXPECT_EQ(batches.size(), 2u) << "no splash once its time is up";

    journal.clear();
    int phase3Draws = 0;
    while (app->getStartupPhase() == 3) {
        frame();
        ++phase3Draws;
    }
    EXPECT_EQ(phase3Draws, 5);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "size 1280x800"), 5);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "gui resize"), 5);
    EXPECT_EQ(host->pos, (kit::ivec2{320, 140}));
    EXPECT_FALSE(host->borderless);
    EXPECT_EQ(host->title, BwShowcraft3App::INITIAL_TITLE) << "the title waits for the first running update";

    frame();
    EXPECT_EQ(host->title, "Brimwater Showcraft 3.5 x64 - newProject.bwp");
}

TEST_F(AppTest, SlowStartupSkipsTheSplashRedraw) {
    int batches = 0;
    Draw::setBatchObserver([&](const DrawBatchInfo&) { ++batches; });
    makeApp();
    factory->onDeviceList = [this] { host->clock = 2.0; };
    frame();
    frame();
    EXPECT_EQ(app->getStartupPhase(), 3);
    EXPECT_EQ(batches, 0);
}

TEST_F(AppTest, StartupLogsAndServicesInOrderThenReleasesThemAfterCleanup) {
    makeApp();
    frame();
    frame();
    EXPECT_EQ(made,
              (Journal{"DeviceList", "Waveform", "TrackList", "History", "UploadManager", "UpdateFwManager",
                       "PreviewSettings", "Settings", "ProjectTree", "LegacyProjectTree", "ProjectManager"}));

    const std::vector<std::string> expected = {"Starting the application Brimwater Showcraft 3.5x64 ",
                                               "Build timestamp: ",
                                               "tmpDir: \n|       | " + globTmpDir.string(),
                                               "App Data Dir: \n|       | " + globAppDataDir.string(),
                                               "Seting windows size & position",
                                               "constructing DeviceList...",
                                               "constructing Waveform...",
                                               "constructing TrackList...",
                                               "constructing History...",
                                               "constructing UploadManager...",
                                               "constructing UpdatFwManager...",
                                               "constructing Settings...",
                                               "Settings setup",
                                               "Start time: "};
    size_t next = 0;
    std::string startTime;
    for (const std::string& m : sink->messages()) {
        if (next < expected.size() && m.rfind(expected[next], 0) == 0) ++next;
        if (next == expected.size() && startTime.empty()) startTime = m;
    }
    EXPECT_EQ(next, expected.size()) << "missing or out of order: "
                                     << (next < expected.size() ? expected[next] : "");
    // The device scan's own thread may log around it: the start time is found in order, not last.
    EXPECT_TRUE(startTime.ends_with(" sek")) << startTime;

    const fs::path tmp = globTmpDir;
    made.clear();
    journal.clear();
    app->cleanup();
    EXPECT_EQ(journal, (Journal{"on exit", "settings save"}));
    EXPECT_TRUE(made.empty());
    app.reset();

    // Nothing goes before the user interface lets its references go; the transport holds the device
    // list and the music longest; every service is gone before the temporary folder is deleted.
    ASSERT_EQ(made.size(), 11u);
    EXPECT_EQ(journal.at(2), "~Gui");
    Journal lastTwo(made.end() - 2, made.end());
    std::sort(lastTwo.begin(), lastTwo.end());
    EXPECT_EQ(lastTwo, (Journal{"~DeviceList", "~Waveform"}));
    for (const std::string& m : made) EXPECT_EQ(m.find("after the folders"), std::string::npos) << m;
    EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(AppTest, DisplayChangeDropsTheFontCache) {
    runToPhase4();
    EXPECT_GT(Draw::getFontCacheSize(), 0u);
    host->displayChanged.emit();
    EXPECT_EQ(Draw::getFontCacheSize(), 0u);
}

// ---------------------------------------------------------------- input routing

TEST_F(AppTest, DoubleClickRule) {
    struct Press {
        double time;
        kit::Button button;
    };
    struct Case {
        std::vector<Press> presses;
        Journal expected;
    };
    const kit::Button L = kit::Button::Left, R = kit::Button::Right;
    const std::vector<Case> cases = {
        {{{10.0, L}, {10.2, L}, {10.35, L}}, {"gui down", "gui double", "gui down"}},
        {{{10.0, L}, {10.2, L}, {10.25, L}}, {"gui down", "gui double", "gui double"}},
        {{{10.0, L}, {10.1, R}, {10.2, L}}, {"gui down", "gui down right", "gui double"}},
    };
    runToPhase4();
    double base = 0;
    for (const Case& c : cases) {
        base += 100;  // far from every earlier press
        journal.clear();
        for (const Press& p : c.presses) {
            host->clock = base + p.time;
            kit::MouseEvent e(p.button, {5, 5}, 0);
            app->mouseDown(e);
        }
        EXPECT_EQ(journal, c.expected) << "case starting at " << base;
    }
}

TEST_F(AppTest, BeforeRunningOnlyMovesSinglePressesAndResizeInPhase3ReachTheGui) {
    makeApp();
    frame();
    frame();  // phase 2
    journal.clear();
    host->clock = 1.0;
    kit::MouseEvent press(kit::Button::Left, {1, 1}, 0);
    app->mouseDown(press);
    host->clock = 1.1;
    app->mouseDown(press);  // a double click, dropped before running
    app->mouseMove(press);
    app->mouseDrag(press);
    app->mouseUp(press);
    app->mouseWheel(press);
    kit::KeyEvent key('z', 'z', kit::mod::Ctrl);
    app->keyDown(key);
    app->keyUp(key);
    app->resize();
    EXPECT_EQ(journal, (Journal{"gui down", "gui move"}));
    EXPECT_TRUE(globActionQueue.empty());
}

TEST_F(AppTest, KeyPressGoesToTheGuiThenTheShortcutTable) {
    runToPhase4();
    kit::KeyEvent undo('z', 'z', kit::mod::Ctrl);
    app->keyDown(undo);
    EXPECT_EQ(journal, Journal{"gui key"});
    EXPECT_TRUE(globActionQueue.contains(ACTION_UNDO));
    globActionQueue.take(ACTION_UNDO);

    gui->handleKeys = true;  // an open dialog takes every key press
    kit::KeyEvent again('z', 'z', kit::mod::Ctrl);
    app->keyDown(again);
    EXPECT_FALSE(globActionQueue.contains(ACTION_UNDO));
}

TEST_F(AppTest, ReleaseMarksAnUndoStepOnlyWhenNoneIsPending) {
    runToPhase4();
    auto& history = *app->getHistory();
    // A moved marker is a change; the change check takes it into its cache (timeCopy).
    globMarkers = {Marker{5, 0, false, true}};

    kit::MouseEvent up(kit::Button::Left, {0, 0}, 0);
    app->mouseUp(up);
    EXPECT_TRUE(history.isPending());
    EXPECT_EQ(globMarkers[0].timeCopy, 5);
    frame();  // the history records the step
    EXPECT_FALSE(history.isPending());

    // With a step pending the change check is not run, so its cache stays as it was.
    history.setPending();
    globMarkers[0].time = 9;
    kit::KeyEvent key('a', 'a', 0);
    app->keyUp(key);
    EXPECT_TRUE(history.isPending());
    EXPECT_EQ(globMarkers[0].timeCopy, 5);
    globMarkers.clear();
}

// ---------------------------------------------------------------- file drops

TEST_F(AppTest, FileDropMatrix) {
    const fs::path dir = scratch / "drop";
    for (const char* name : {"a.png", "b.JPG", "c.txt", "show.BWP", "README", "p1.bwp", "p2.qpp", "m1.wav",
                             "m2.mp3", "fw.bfw", "fw2.BFW"})
        kit::writeFile(dir / name, "x");
    fs::create_directories(dir / "lib1");
    fs::create_directories(dir / "lib2");

    struct Case {
        std::vector<std::string> names;
        Journal calls;
        Journal messages;
    };
    const std::vector<Case> cases = {
        {{"a.png", "", "lib1", "lib2"}, {"library lib1"}, {}},
        {{"a.png", "b.JPG", "c.txt"},
         {"image a.png", "image b.JPG"},
         {"2 images imported", "1 files were skipped"}},
        {{"show.BWP"}, {}, {"1 files were skipped"}},
        {{"README"}, {}, {}},
        {{"p1.bwp", "p2.qpp"}, {"open p1.bwp", "import p2.qpp"}, {}},
        {{"m1.wav", "m2.mp3"}, {"music m1.wav remember"}, {"1 files were skipped"}},
        {{"fw.bfw"}, {"firmware fw.bfw"}, {}},
        {{"fw2.BFW"}, {}, {"1 files were skipped"}},  // the package extension is compared exactly
    };
    runToPhase4();
    for (const Case& c : cases) {
        globShowEnd = 0;
        static_cast<SpyWaveform&>(*app->getWaveform()).loading = false;
        statusTexts();
        journal.clear();
        kit::FileDrop drop;
        for (const std::string& n : c.names) drop.paths.push_back(n.empty() ? fs::path() : dir / n);
        app->fileDrop(drop);
        EXPECT_EQ(journal, c.calls) << c.names.front();
        EXPECT_EQ(statusTexts(), c.messages) << c.names.front();
    }
}

TEST_F(AppTest, FileDropDuringStartupIsIgnoredAndLogged) {
    const fs::path image = scratch / "a.png";
    kit::writeFile(image, "x");
    makeApp();
    frame();  // phase 1: the services do not exist yet
    kit::FileDrop drop{{image, scratch.path()}};
    app->fileDrop(drop);
    EXPECT_TRUE(journal == Journal{"splash by kit"});
    EXPECT_TRUE(statusTexts().empty());
    const std::vector<std::string> logged = sink->messages();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const std::string& m) { return m.starts_with("File drop ignored"); }));
}

// ---------------------------------------------------------------- actions

TEST_F(AppTest, DispatchTakesTheApplicationIdsInItsOrderOncePerFrame) {
    runToPhase4();
    host->size = {1366, 700};
    setSaveFileChooser([this](const fs::path&, const std::string& ext, const ChosenPath& answer) {
        journal.push_back("save dialog " + ext);
        answer({});
    });
    setFolderChooser([this](const fs::path&, const ChosenPath& answer) {
        journal.push_back("folder dialog");
        answer({});
    });
    const std::vector<int32_t> ids = {ACTION_NEW_PROJECT,
                                      ACTION_SAVE,
                                      ACTION_SAVE_AS,
                                      ACTION_OPEN_PROJECT,
                                      ACTION_RESTORE_AUTOSAVE,
                                      ACTION_IMPORT_PROJECT,
                                      ACTION_EXPORT_QPOI,
                                      ACTION_EXPORT_KXV,
                                      ACTION_EXPORT_PROJECT_JSON,
                                      ACTION_EXPORT_ZEQ,
                                      ACTION_ASPECT_16X9,
                                      ACTION_UNDO,
                                      ACTION_REDO};
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) pushAction(*it);
    pushAction(ACTION_UNDO);  // pressed twice in one frame
    app->dispatchActions();

    // A new project writes the settings at once, so that they stop naming the previous project.
    EXPECT_EQ(journal, (Journal{"new project", "settings save crashed", "save", "save as", "open dialog",
                                "restore autosave", "import dialog", "save dialog qpoi", "save dialog kxv",
                                "export bw3", "folder dialog", "size 1366x768"}));
    EXPECT_EQ(globActionQueue.ids(), std::vector<int32_t>{ACTION_UNDO});
}

TEST(AppWindowTest, AspectAndPlacementTables) {
    for (auto [width, height] : {std::pair{1366, 768}, {1280, 720}, {1001, 563}, {700, 393}})
        EXPECT_EQ(BwShowcraft3App::aspect16x9Height(width), height) << width;

    using P = BwShowcraft3App::Placement;
    const std::vector<std::pair<kit::ivec2, P>> placements = {
        {{1920, 1080}, {{1280, 800}, {320, 140}}},
        {{1380, 900}, {{1280, 800}, {50, 50}}},
        {{1366, 768}, {{1266, 668}, {50, 50}}},
        {{2560, 850}, {{1280, 750}, {640, 50}}},
    };
    for (const auto& [display, placement] : placements)
        EXPECT_EQ(BwShowcraft3App::workingPlacement(display), placement) << display.x << "x" << display.y;

    kit::WindowSettings s;
    kit::Display first;
    first.bounds = {0, 0, 1920, 1080};
    BwShowcraft3App::prepareSettings(s, {first});
    EXPECT_EQ(s.size, (kit::ivec2{700, 400}));
    EXPECT_EQ(s.pos, (kit::ivec2{610, 340}));
    EXPECT_TRUE(s.borderless);
}

// ---------------------------------------------------------------- project

TEST_F(AppTest, NewProjectRestartsTheHistoryOnTheEmptyModel) {
    runToPhase4();
    auto& trackList = *app->getTrackList();
    auto& history = *app->getHistory();
    trackList.addGroup();
    globShowEnd = 4000;
    history.pushNow();
    EXPECT_FALSE(app->isProjectEmpty());

    app->resetProject();
    EXPECT_TRUE(app->isProjectEmpty());
    EXPECT_TRUE(history.getEntry(history.getIndex()).groups.empty());
    EXPECT_EQ(history.getEntry(history.getIndex()).showEnd, 0);

    // One edit in the new project, then undo: back to the empty model, not to the previous project.
    trackList.addGroup();
    globShowEnd = 1000;
    history.pushNow();
    history.requestUndo();
    history.update();
    EXPECT_TRUE(trackList.isEmpty());
    EXPECT_EQ(globShowEnd.load(), 0);
}

TEST_F(AppTest, ProjectIsEmptyOnlyWithoutMarksAndGroups) {
    runToPhase4();
    EXPECT_TRUE(app->isProjectEmpty());
    globShowStart = 10;
    EXPECT_FALSE(app->isProjectEmpty());
    globShowStart = 0;
    globShowEnd = 10;
    EXPECT_FALSE(app->isProjectEmpty());
    globShowEnd = 0;
    app->getTrackList()->addGroup();
    EXPECT_FALSE(app->isProjectEmpty());
}

// ---------------------------------------------------------------- project files end to end

// The program's project services with only the main window a stand-in: every question is a confirmation
// dialog on the dialog stack, and the tests press its buttons and keys as the main window passes input
// on to the dialogs. The track list gets the rectangles the timeline would give it.
class ProjectAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        realProjectManager = true;
        Dialog::clearStack();
        setAppWindowSizeSource([] { return kit::ivec2{1280, 800}; });
        previousRunner_ = kit::setDialogRunner([this](const std::vector<std::string>&) {
            kit::process::Output out;
            out.started = true;
            out.exitCode = chosenFile.empty() ? 1 : 0;
            out.out = chosenFile.empty() ? "" : chosenFile.string() + "\n";
            return out;
        });
        previousLauncher_ = kit::setUrlLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        });
    }
    void TearDown() override {
        app.reset();
        Dialog::clearStack();
        kit::setUrlLauncher(std::move(previousLauncher_));
        kit::setDialogRunner(std::move(previousRunner_));
        setAppWindowSizeSource({});
        AppTest::TearDown();
    }

    void start() {
        runToPhase4();
        app->getTrackList()->setup(&area_, &viewport_);
        statusTexts();
    }

    // Frames until the project being read in the background is in the model.
    void finishOpen() {
        ASSERT_TRUE(test::eventually([&] {
            frame();
            return !app->getProjectManager()->isOpening();
        }));
    }

    // A group with one element, recorded as an edit, so the project has unsaved changes.
    void addWork(const std::string& name) {
        auto& trackList = *app->getTrackList();
        auto group = trackList.addGroup();
        trackList.addTrack();
        group->setName(name);
        auto e = std::make_shared<KxSolidElement>(kit::Color{1, 0, 0});
        e->setTimes(0, 1000);
        group->getTrackA()->insertElement(e);
        // The step the frame's history update records for it, now.
        trackList.setModified(true);
        trackList.checkModified();
        app->getHistory()->pushNow();
        app->getProjectTree()->refreshSaved();
    }

    // A track added as the menu adds one; the frame's history update records the step.
    void addTrackAsUser(const std::string& name) {
        app->getTrackList()->newTrack(DeviceType(TrackList::NO_GROUP_DEVICE_CODE));
        app->getTrackList()->getGroups(true).back()->setName(name);
        frame();
    }

    // Saves the current project to the file and waits for the save.
    void saveTo(const fs::path& path) {
        app->getProjectManager()->saveTo(path);
        app->getProjectTree()->joinSaveThreads();
        frame();
    }

    std::vector<std::string> groupNames() const {
        std::vector<std::string> names;
        for (const auto& g : app->getTrackList()->getGroups(true)) names.push_back(g->getName());
        return names;
    }

    // The question on top of the dialog stack; null when none is open.
    static std::shared_ptr<ConfirmDialog> question() {
        const DialogList stack = Dialog::getStack();
        return stack.empty() ? nullptr : std::dynamic_pointer_cast<ConfirmDialog>(stack.front());
    }
    static std::vector<std::shared_ptr<Button>> buttonsOf(const ConfirmDialog& dialog) {
        std::vector<std::shared_ptr<Button>> buttons;
        for (const auto& c : dialog.getContent()->getComponents())
            if (auto b = std::dynamic_pointer_cast<Button>(c)) buttons.push_back(b);
        return buttons;
    }
    // The button texts from the bottom-right corner leftwards.
    static std::vector<std::string> buttonTexts(const ConfirmDialog& dialog) {
        std::vector<std::string> texts;
        for (const auto& b : buttonsOf(dialog)) texts.push_back(b->getLabel().text);
        return texts;
    }

    static void pressAt(float x, float y) {
        kit::MouseEvent down(kit::Button::Left, {static_cast<int>(x), static_cast<int>(y)}, kit::mod::Left,
                             0);
        Dialog::mouseDownAll(Dialog::getStack(), down);
    }
    static void press(const std::string& text) {
        const auto dialog = question();
        ASSERT_TRUE(dialog);
        for (const auto& b : buttonsOf(*dialog)) {
            if (b->getLabel().text != text) continue;
            const kit::Rect& r = b->getBounds();
            pressAt((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
            return;
        }
        FAIL() << "no button " << text;
    }
    static void key(int code, char32_t character) {
        kit::KeyEvent event(code, character, 0);
        Dialog::keyDownAll(Dialog::getStack(), event);
    }

    // How the user answers: a button, Return, Escape or a press outside the dialog.
    enum class Answer { Confirm, CancelButton, Return, Escape, Outside };
    void answer(Answer how, const std::string& confirmText) {
        switch (how) {
            case Answer::Confirm:
                press(confirmText);
                break;
            case Answer::CancelButton:
                press("Cancel");
                break;
            case Answer::Return:
                key(kit::key::Return, '\r');
                break;
            case Answer::Escape:
                key(kit::key::Escape, 27);
                break;
            case Answer::Outside:
                pressAt(10, 10);
                break;
        }
    }

    fs::path chosenFile;  // what the open and save dialogs answer; empty: cancelled
    std::vector<std::vector<std::string>> launched;

private:
    kit::Rect area_{0, 0, 1000, 600};
    kit::Rect viewport_{0, 0, 1000, 600};
    kit::DialogRunner previousRunner_;
    kit::UrlLauncher previousLauncher_;
};

TEST_F(ProjectAppTest, NewProjectWithUnsavedChangesDoesWhatTheChosenAnswerSays) {
    start();
    // A fresh start asks nothing.
    EXPECT_FALSE(question());
    struct Case {
        Answer how;
        bool created;
    } cases[] = {{Answer::Confirm, true},
                 {Answer::CancelButton, false},
                 {Answer::Return, true},
                 {Answer::Escape, false},
                 {Answer::Outside, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        app->resetProject();
        addWork("Work");
        pushAction(ACTION_NEW_PROJECT);
        frame();
        const auto dialog = question();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->getMessage(), "Any unsaved changes will be lost.\n\nCreate new project?");
        EXPECT_EQ(buttonTexts(*dialog), (std::vector<std::string>{"Cancel", "Create"}));
        EXPECT_FALSE(dialog->isCloseButtonShown());
        EXPECT_EQ(groupNames(), std::vector<std::string>{"Work"}) << "nothing happens before the answer";

        answer(c.how, "Create");
        frame();
        EXPECT_FALSE(question()) << "the dialog has left the stack";
        EXPECT_EQ(groupNames().empty(), c.created);
        EXPECT_EQ(globSaved.load(), c.created);
        EXPECT_EQ(globUntitled.load(), true);
    }
}

TEST_F(ProjectAppTest, OpenOverUnsavedChangesAsksThenOpensTheFile) {
    start();
    addWork("On disk");
    const fs::path file = scratch / "disk.bwp";
    saveTo(file);
    app->resetProject();
    addWork("Unsaved");

    chosenFile = file;
    for (Answer how : {Answer::CancelButton, Answer::Confirm}) {
        pushAction(ACTION_OPEN_PROJECT);
        frame();
        frame();  // the file dialog's answer
        const auto dialog = question();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->getMessage(), "Any unsaved changes will be lost.\n\nOpen project?");
        EXPECT_EQ(buttonTexts(*dialog), (std::vector<std::string>{"Cancel", "Open"}));
        statusTexts();
        answer(how, "Open");
        frame();
    }
    finishOpen();
    EXPECT_EQ(groupNames(), std::vector<std::string>{"On disk"});
    EXPECT_TRUE(globSaved.load());
    EXPECT_FALSE(globUntitled.load());
    EXPECT_EQ(globProjectPath, file);
    EXPECT_NE(host->title.find("disk.bwp"), std::string::npos) << host->title;
}

TEST_F(ProjectAppTest, AnAutosaveLeftByACrashIsOfferedAtTheNextStartAndRestored) {
    start();
    addWork("Lost work");
    globShowEnd = 4000;
    app->getHistory()->autosaveStepCount = ProjectTree::AUTOSAVE_STEP_LIMIT + 1;
    frame();  // the autosave starts
    app->getProjectTree()->joinSaveThreads();
    ASSERT_TRUE(fs::exists(globAppDataDir / AUTOSAVE_NAME));
    app.reset();  // the program dies: no clean exit, "appCrashed" stays true

    start();
    EXPECT_TRUE(groupNames().empty());
    frame();  // the offer the settings queued at start-up
    const auto dialog = question();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->getMessage(), "Showcraft was closed without saving.\n\nRestore autosaved project?");
    EXPECT_EQ(buttonTexts(*dialog), (std::vector<std::string>{"Cancel", "Restore"}));
    press("Restore");
    finishOpen();
    EXPECT_EQ(groupNames(), std::vector<std::string>{"Lost work"});
    EXPECT_EQ(globShowEnd.load(), 4000);
    EXPECT_FALSE(globSaved.load()) << "a restored project still has to be saved";
    const auto texts = statusTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Autosave loaded"), texts.end());

    // It dies again, and a folder now stands where the settings file was: the work is offered all
    // the same, since the crash mark is the run's own.
    addWork("Lost again");
    app->getHistory()->autosaveStepCount = ProjectTree::AUTOSAVE_STEP_LIMIT + 1;
    frame();
    app->getProjectTree()->joinSaveThreads();
    app.reset();
    fs::remove(Settings::filePath());
    fs::create_directory(Settings::filePath());
    start();
    frame();
    ASSERT_TRUE(question()) << "offered although the settings cannot be read";
    press("Restore");
    finishOpen();
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Lost work", "Lost again"}));
}

// Closing asks nothing: unsaved work is autosaved and offered at the next start.
TEST_F(ProjectAppTest, ClosingWithUnsavedChangesKeepsTheWorkForTheNextStart) {
    start();
    addWork("Evening work");
    globShowEnd = 3000;
    app->cleanup();
    EXPECT_FALSE(question());
    ASSERT_TRUE(fs::exists(globAppDataDir / AUTOSAVE_NAME));
    const kit::Json settings = kit::Json::parse(kit::readFile(Settings::filePath()));
    EXPECT_FALSE(settings["appCrashed"].as<bool>());
    EXPECT_TRUE(settings["restoreAutosave"].as<bool>());
    app.reset();

    start();
    frame();
    ASSERT_TRUE(question());
    answer(Answer::Escape, "Restore");
    frame();
    EXPECT_FALSE(question());
    EXPECT_TRUE(groupNames().empty()) << "declined: the new project stays";
    EXPECT_TRUE(fs::exists(globAppDataDir / AUTOSAVE_NAME));
}

// Until the track-selection dialog exists an import keeps every group it brings.
TEST_F(ProjectAppTest, ImportingAProjectOfSeveralGroupsAddsThemWithoutAQuestion) {
    start();
    addWork("One");
    addWork("Two");
    const fs::path file = scratch / "two.bwp";
    saveTo(file);
    app->resetProject();
    addWork("Own");

    kit::FileDrop drop{{file}};
    app->fileDrop(drop);  // onto a show that is not empty: an import
    finishOpen();
    EXPECT_FALSE(question());
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Own", "One", "Two"}));
    EXPECT_FALSE(globSaved.load());
    const auto texts = statusTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Imported two.bwp"), texts.end());
}

// The user's first edit after a start, and after New, is work like any other: the project becomes
// unsaved, New asks before dropping it and a quit keeps it in the autosave. Opening a file is no edit
// (a plain open leaves the project saved), and the first edit after it counts, in an empty file too.
TEST_F(ProjectAppTest, TheFirstEditAfterAStartOrNewIsUnsavedWorkAndAnOpenIsNoEdit) {
    start();
    addTrackAsUser("First after the start");
    EXPECT_FALSE(globSaved.load());
    const fs::path work = scratch / "work.bwp";
    saveTo(work);

    pushAction(ACTION_NEW_PROJECT);
    frame();
    ASSERT_FALSE(question());
    addTrackAsUser("First after New");
    EXPECT_FALSE(globSaved.load());
    pushAction(ACTION_NEW_PROJECT);
    frame();
    ASSERT_TRUE(question());
    press("Cancel");
    frame();
    EXPECT_EQ(groupNames(), std::vector<std::string>{"First after New"});
    app->cleanup();
    app.reset();

    start();
    frame();
    ASSERT_TRUE(question()) << "the quit kept that work";
    press("Restore");
    finishOpen();
    EXPECT_EQ(groupNames(), std::vector<std::string>{"First after New"});
    pushAction(ACTION_NEW_PROJECT);
    frame();
    ASSERT_TRUE(question());
    press("Create");
    frame();
    const fs::path empty = scratch / "empty.bwp";
    saveTo(empty);
    for (const fs::path& file : {work, empty}) {
        SCOPED_TRACE(file.filename().string());
        chosenFile = file;
        pushAction(ACTION_OPEN_PROJECT);
        frame();
        frame();  // the file dialog's answer
        finishOpen();
        frame();
        EXPECT_TRUE(globSaved.load()) << "an open is no edit";
        addTrackAsUser("Edit");
        EXPECT_FALSE(globSaved.load());
        pushAction(ACTION_NEW_PROJECT);
        frame();
        ASSERT_TRUE(question());
        press("Create");
        frame();
    }
}

// The first start after an update from a version that kept no run marks (this program without its
// "runs" folder): the settings say that version's last run crashed, and its autosave is offered like
// any crashed run's. Until the user answers, nothing writes over it, and a crash before the answer
// offers it again; answered, and the program closed in order, it is not offered again.
TEST_F(ProjectAppTest, AnEarlierVersionsCrashIsOfferedAndItsAutosaveKeptUntilAnswered) {
    start();
    addTrackAsUser("Earlier version's work");
    app->getHistory()->autosaveStepCount = ProjectTree::AUTOSAVE_STEP_LIMIT + 1;
    frame();
    app->getProjectTree()->joinSaveThreads();
    const fs::path appData = globAppDataDir;
    app.reset();
    fs::remove_all(appData / "runs");
    const std::string left = kit::readFile(appData / AUTOSAVE_NAME);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        start();
        frame();
        const auto dialog = question();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->getMessage(), "Showcraft was closed without saving.\n\nRestore autosaved project?");
        app->getHistory()->autosaveStepCount = ProjectTree::AUTOSAVE_STEP_LIMIT + 1;
        frame();
        app->getProjectTree()->joinSaveThreads();
        EXPECT_EQ(kit::readFile(appData / AUTOSAVE_NAME), left);
        if (run == 0) app.reset();  // a crash before the answer
    }
    press("Restore");
    finishOpen();
    EXPECT_EQ(groupNames(), std::vector<std::string>{"Earlier version's work"});
    saveTo(scratch / "kept.bwp");
    app->cleanup();
    app.reset();

    start();
    frame();
    EXPECT_FALSE(question()) << "answered once: not offered again";
}

TEST_F(ProjectAppTest, TheNewerVersionNoticeDownloadButtonOpensTheDownloadPage) {
    start();
    const fs::path file = scratch / "newer.bwp";
    {
        ZipWriter zip;
        ASSERT_TRUE(zip.open(file));
        ASSERT_TRUE(zip.openEntry(PROJECT_JSON_NAME));
        std::istringstream doc(
            R"({"tracks":[{"name":"Future","device":136,"newGroup":true,"elements":null}],"images":null,)"
            R"("music":null,"solution":{"start":0,"end":900,"repeat":false},"markers":null,"formatVersion":5})");
        zip.writeEntry(doc);
        zip.close();
    }
    for (Answer how : {Answer::Return, Answer::Confirm}) {
        SCOPED_TRACE(static_cast<int>(how));
        launched.clear();
        app->getProjectManager()->openProject(file);
        finishOpen();
        EXPECT_EQ(groupNames(), std::vector<std::string>{"Future"}) << "the project opens before the notice";
        const auto dialog = question();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->getMessage(),
                  "Project was created in a newer version.\n\n"
                  "For a smooth experience, please download\nthe latest release of Showcraft.");
        EXPECT_EQ(buttonTexts(*dialog), (std::vector<std::string>{"Download", "Ok"}));
        EXPECT_FALSE(dialog->isCloseButtonShown());
        answer(how, "Download");  // Return is "Ok"
        frame();
        EXPECT_FALSE(question());
        const auto expected =
            how == Answer::Confirm
                ? std::vector<std::vector<std::string>>{{"xdg-open", ProjectTree::SUPPORT_URL}}
                : std::vector<std::vector<std::string>>{};
        EXPECT_EQ(launched, expected);
    }
}

// ---------------------------------------------------------------- file dialogs

// A dialog program that stays open until the test answers it, standing in for the kit's process.
class HeldDialog : public kit::process::Child {
public:
    explicit HeldDialog(std::shared_ptr<std::optional<kit::process::Output>> answer)
        : answer_(std::move(answer)) {}
    std::optional<kit::process::Output> poll() override { return *answer_; }

private:
    std::shared_ptr<std::optional<kit::process::Output>> answer_;
};

// The program as it starts, with the kit's dialog programs replaced by held ones and the real project
// tree, so that every export of the File menu writes its file.
class FileDialogAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        realProjectManager = true;
        realProjectTree = true;
        previousStarter_ = kit::setDialogStarter([this](const std::vector<std::string>& argv) {
            asked.push_back(argv);
            answer_ = std::make_shared<std::optional<kit::process::Output>>();
            return std::make_unique<HeldDialog>(answer_);
        });
    }
    void TearDown() override {
        app.reset();
        kit::setDialogStarter(std::move(previousStarter_));
        Developer::debugDisplayFps = false;
        AppTest::TearDown();
    }

    // The user chooses the path (empty: cancels); the answer is handed over by the next frame.
    void choose(const fs::path& path) {
        ASSERT_TRUE(answer_) << "no dialog was asked";
        *answer_ = kit::process::Output{true, path.empty() ? 1 : 0, path.empty() ? "" : path.string() + "\n"};
        answer_.reset();
        frame();
    }
    static bool hasArg(const std::vector<std::string>& argv, const std::string& arg) {
        return std::find(argv.begin(), argv.end(), arg) != argv.end();
    }

    // One group named "Show" with a red element, selected and current.
    void addShow() {
        auto& trackList = *app->getTrackList();
        auto group = trackList.addGroup();
        trackList.addTrack();
        group->setName("Show");
        auto e = std::make_shared<KxSolidElement>(kit::Color{1, 0, 0});
        e->setTimes(0, 1000);
        group->getTrackA()->insertElement(e);
        globShowEnd = 1000;
        trackList.activateGroup(group, true);
    }

    std::vector<std::vector<std::string>> asked;

private:
    std::shared_ptr<std::optional<kit::process::Output>> answer_;
    kit::DialogStarter previousStarter_;
};

TEST_F(FileDialogAppTest, EveryExportOfTheFileMenuAsksTheKitsDialogAndWritesTheChosenFile) {
    runToPhase4();
    addShow();
    const fs::path out = scratch / "out";
    fs::create_directories(out);
    struct Case {
        int32_t action;
        std::string kind;  // the dialog's own option: a folder or a file to save
        fs::path choice;   // what the user picks
        fs::path written;  // what the export writes
    } cases[] = {
        {ACTION_EXPORT_ZEQ, "--directory", out, out / "Show.zeq"},
        {ACTION_EXPORT_QPOI, "--save", out / "show", out / "show.qpoi"},
        {ACTION_EXPORT_KXV, "--save", out / "data.kxv", out},  // several files beside the chosen name
        {ACTION_EXPORT_PROJECT_JSON, "--save", out / "doc", out / "doc.bw3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const size_t before = asked.size();
        pushAction(c.action);
        frame();
        ASSERT_EQ(asked.size(), before + 1) << "the program's own chooser asks the dialog program";
        EXPECT_TRUE(hasArg(asked.back(), c.kind));
        choose(c.choice);
        if (c.action == ACTION_EXPORT_KXV) {
            EXPECT_TRUE(test::eventually([&] {
                for (const auto& entry : fs::directory_iterator(out))
                    if (entry.path().filename().string().find("-dataOnly-data") != std::string::npos)
                        return true;
                return false;
            }));
        } else {
            EXPECT_TRUE(test::eventually([&] { return fs::exists(c.written); })) << c.written;
        }
    }
    // The first folder offered was the user's home folder, where nothing was remembered yet.
    EXPECT_TRUE(hasArg(asked.front(), "--filename=" + (scratch / "home").string() + "/"));
}

TEST_F(FileDialogAppTest, TheWindowGoesOnDrawingWhileADialogIsOpenAndIgnoresItsInput) {
    runToPhase4();
    addShow();
    Developer::debugDisplayFps = true;  // a text drawn in every frame
    int batches = 0;
    Draw::setBatchObserver([&](const DrawBatchInfo&) { ++batches; });

    pushAction(ACTION_EXPORT_ZEQ);
    frame();
    ASSERT_EQ(asked.size(), 1u);
    journal.clear();
    const size_t elements = app->getTrackList()->getCurrentGroup()->getTrackA()->getElementCount();

    // Thirty frames while the dialog program runs, keys and clicks among them.
    int framesDrawn = 0;
    for (int i = 0; i < 30; ++i) {
        const int before = batches;
        for (char32_t c : {U'c', U'm', U'p'}) {
            kit::KeyEvent key(static_cast<int>(c), c, 0);
            app->keyDown(key);
            app->keyUp(key);
        }
        kit::MouseEvent press(kit::Button::Left, {300, 300}, kit::mod::Left, 0);
        app->mouseDown(press);
        app->mouseUp(press);
        frame();
        if (batches > before) ++framesDrawn;
    }
    EXPECT_EQ(framesDrawn, 30);
    EXPECT_TRUE(journal.empty()) << "no input reached the window: " << journal.front();
    EXPECT_TRUE(globActionQueue.empty());
    EXPECT_EQ(app->getTrackList()->getCurrentGroup()->getTrackA()->getElementCount(), elements);

    // Cancelled: the export says so, and the window takes input again.
    choose({});
    const StatusLine& line = gui->getStatusLine();
    const std::vector<std::string>& waiting = line.getPendingLines();
    EXPECT_TRUE(line.getCurrentMessage() == "Please select a folder." ||
                std::find(waiting.begin(), waiting.end(), "Please select a folder.") != waiting.end());
    kit::KeyEvent key('c', U'c', 0);
    app->keyDown(key);
    EXPECT_EQ(journal, Journal{"gui key"});
}

}  // namespace
}  // namespace bw
