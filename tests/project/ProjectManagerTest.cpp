#include "project/ProjectManager.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>

#include "core/StatusMessageTexts.h"
#include "kit/Dialogs.h"
#include "kit/Files.h"
#include "kit/PlantedPause.h"
#include "project/LegacyProjectTree.h"
#include "project/ProjectManagerFixture.h"
#include "project/RunSlot.h"
#include "project/Settings.h"
#include "support/Eventually.h"
#include "timeline/MusicTestSupport.h"

namespace bw::test {
namespace {

using ProjectManagerTest = ProjectManagerFixture;

TEST_F(ProjectManagerTest, NewProjectAsksOnlyWhileThereAreUnsavedChanges) {
    manager->newProject();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(globSaved.load());
    EXPECT_TRUE(globUntitled.load());

    addGroup("Work");
    recordEdit();
    manager->newProject();  // cancelled
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Any unsaved changes will be lost.\n\nCreate new project?");
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Work"}));
    answer = "Cancel";
    manager->newProject();
    EXPECT_EQ(resets, 1);
    answer = "Create";
    manager->newProject();
    EXPECT_EQ(resets, 2);
    EXPECT_TRUE(trackList->isEmpty());
}

TEST_F(ProjectManagerTest, OpeningMakesTheFileTheCurrentProject) {
    const fs::path path = savedProject("Saved group", dir / "Show.BWP");  // extension in capitals
    manager->openProject(path);
    finishOpen();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Saved group"}));
    EXPECT_TRUE(globSaved.load());
    EXPECT_FALSE(globUntitled.load());
    EXPECT_EQ(globProjectPath, path);
    EXPECT_EQ(globOpenProjectDir, dir.path());
    EXPECT_EQ(settings->getRecentProjects().back(), path);
    EXPECT_TRUE(kit::Json::parse(readText(Settings::filePath()))["appCrashed"].as<bool>());
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"Opened Show.BWP"}));
}

// The opened show is the history's first state, whose copies no later edit reaches: for a tidy track, for
// one the open had to mend (overlapping elements) and for pictures.
TEST_F(ProjectManagerTest, TheOpenedShowIsTheFirstUndoStateThatLaterEditsDoNotReach) {
    writePicture(dir / "src" / "p.png", 90);
    auto element = [](int type, int start, int end, const std::string& more) {
        return R"({"type":)" + std::to_string(type) + R"(,"startTime":)" + std::to_string(start) +
               R"(,"endTime":)" + std::to_string(end) + "," + more + "}";
    };
    const std::string red = R"("color":{"r":1,"g":0,"b":0})", green = R"("color":{"r":0,"g":1,"b":0})";
    auto track = [](const std::string& name, const std::string& elements) {
        return R"({"name":")" + name + R"(","device":136,"newGroup":true,"elements":[)" + elements + "]}";
    };
    const std::string text =
        R"({"tracks":[)" +
        track("Tidy", element(2, 0, 300, red) + "," + element(7, 300, 600, red + R"(,"period":100)")) + "," +
        track("Mended", element(2, 500, 800, red) + "," + element(2, 600, 700, green)) + "," +
        track("Pictures", element(1, 0, 100, R"("id":3,"scale":1,"spacing":0,"lockSizing":false)")) +
        R"(],"images":[{"name":"p.png","id":3}],"music":null,"formatVersion":4,)"
        R"("solution":{"start":0,"end":2000,"repeat":false},"markers":null})";
    writeArchive(dir / "show.bwp",
                 {{PROJECT_JSON_NAME, text}, {"images/p.png", readText(dir / "src" / "p.png")}});

    manager->openProject(dir / "show.bwp");
    finishOpen();
    ASSERT_EQ(groupNames(), (std::vector<std::string>{"Tidy", "Mended", "Pictures"}));
    const std::string opened = dump();
    history->update();
    EXPECT_EQ(history->getUndoCount(), 0) << "nothing to undo past the open";

    // Edits in place, committed as the editing tools commit them.
    for (const auto& group : trackList->getGroups(true))
        for (const auto& e : group->getTrackA()->getElements()) e->endTime -= 10;
    trackList->checkModified();
    history->pushNow();
    const std::string edited = dump();
    ASSERT_NE(edited, opened);

    history->requestUndo();
    history->update();
    EXPECT_EQ(dump(), opened);
    history->requestRedo();
    history->update();
    EXPECT_EQ(dump(), edited);
}

TEST_F(ProjectManagerTest, AProjectThatCannotBeReadLeavesTheCurrentOneAsItWas) {
    addGroup("Current work");
    recordEdit();
    globUntitled = false;
    globProjectPath = dir / "current.bwp";
    answer = "Open";  // the user agrees to lose the changes
    for (const char* name : {"broken.bwp", "broken.qpp", "notes.txt"}) {
        SCOPED_TRACE(name);
        std::ofstream(dir / name) << "{ damaged";
        manager->openProject(dir / name);
        finishOpen();
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(groupNames(), (std::vector<std::string>{"Current work"}));
        EXPECT_FALSE(globSaved.load());
        EXPECT_EQ(globProjectPath, dir / "current.bwp");
        EXPECT_TRUE(settings->getRecentProjects().empty());
        const auto messages = takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Opened", 0), std::string::npos);
    }
}

// A project path the user picks may name a named pipe nobody writes to or a folder; reading a pipe would
// block for ever. Open (and Open Recent, a drop on an empty show) and Import (a drop on a show) refuse it
// at once with the text their reader posts for a file it cannot read: nothing asked, nothing read in the
// background, nothing changed. The readers check what they open themselves as well, so a path replaced
// after that look is refused the same way, the archive's reader without blocking its thread.
TEST_F(ProjectManagerTest, APathThatIsNoRegularFileIsRefusedAtOnceAndChangesNothing) {
    addGroup("Current work");
    recordEdit();
    globUntitled = false;
    globProjectPath = dir / "current.bwp";
    answer = "Open";  // would the question come, the user agrees to lose the changes
    struct Case {
        const char* name;
        bool pipe;     // else a folder
        bool archive;  // else the older format
        const char* text;
    };
    const Case cases[] = {{"pipe.bwp", true, true, "Failed to load project."},
                          {"pipe.qpp", true, false, "Error importing project."},
                          {"folder.BWP", false, true, "Failed to load project."},
                          {"folder.qpp", false, false, "Error importing project."}};
    const std::string before = dump();
    for (const Case& c : cases) {
        const fs::path path = dir / c.name;
        if (c.pipe)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            fs::create_directory(path);
        for (const int way : {0, 1, 2}) {
            const char* const ways[] = {" opened", " imported", " read by its reader"};
            SCOPED_TRACE(std::string(c.name) + ways[way]);
            if (way == 0) {
                manager->openProject(path);
            } else if (way == 1) {
                manager->importProject(path);
            } else if (c.archive) {
                tree->startOpen(path, true, "Opening project", {});
                ASSERT_TRUE(eventually([&] {
                    tree->update();
                    return !tree->isOpening();
                }));
            } else {
                EXPECT_FALSE(legacy->openProject(path, true, [] { ADD_FAILURE() << "applied"; }));
            }
            EXPECT_FALSE(manager->isOpening());
            EXPECT_EQ(takeMessages(), (std::vector<std::string>{c.text}));
            EXPECT_TRUE(questions.empty());
            EXPECT_EQ(resets, 0);
            EXPECT_EQ(dump(), before);
            EXPECT_FALSE(globSaved.load());
            EXPECT_FALSE(globUntitled.load());
            EXPECT_EQ(globProjectPath, dir / "current.bwp");
            EXPECT_TRUE(settings->getRecentProjects().empty());
        }
    }
}

TEST_F(ProjectManagerTest, FileDialogResultsAreCheckedAndCancelsReported) {
    // Each dialog answers in the frame after it was asked.
    manager->openProjectDialog();
    kit::pollDialog();
    manager->importProjectDialog();
    kit::pollDialog();
    manager->saveAs();
    kit::pollDialog();
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"Invalid file path.", "Cancelled", "Canceled"}));
    manager->openProject(dir / "missing.bwp");
    manager->importProject(dir / "missing.bwp");
    EXPECT_TRUE(takeMessages().empty());

    for (const char* chosen : {"plain", "other.txt"}) {
        SCOPED_TRACE(chosen);
        dialogAnswer = dir / chosen;
        manager->saveAs();
        kit::pollDialog();
        tree->joinSaveThreads();
        const fs::path expected = (dir / chosen).replace_extension("bwp");
        EXPECT_TRUE(fs::exists(expected));
        EXPECT_EQ(globProjectPath, expected);
        EXPECT_EQ(globSaveProjectDir, dir.path());
    }
    EXPECT_FALSE(globUntitled.load());
    // A titled project saves to its file without a dialog.
    dialogAnswer.clear();
    fs::remove(globProjectPath);
    manager->save();
    tree->joinSaveThreads();
    EXPECT_TRUE(fs::exists(globProjectPath));
}

TEST_F(ProjectManagerTest, ImportNeverAsksAndMarksTheProjectUnsaved) {
    const fs::path path = savedProject("Imported", dir / "other.bwp");
    addGroup("Own");
    manager->importProject(path);
    finishOpen();
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Own", "Imported"}));
    EXPECT_FALSE(globSaved.load());
    EXPECT_EQ(globImportProjectDir, dir.path());
    EXPECT_TRUE(posted(takeMessages(), "Imported other.bwp"));
}

TEST_F(ProjectManagerTest, AnUnsavedProjectIsAutosavedAtExitAndCanBeRestored) {
    // Nothing to keep: no autosave.
    manager->onExit();
    EXPECT_FALSE(fs::exists(globAppDataDir / AUTOSAVE_NAME));

    // The autosave of a project that has its file binds to that file again when the settings still
    // name it.
    const fs::path wasOpen = savedProject("On disk", dir / "was-open.bwp");
    globProjectPath = wasOpen;
    globUntitled = false;
    addGroup("Unsaved work");
    globShowEnd = 4000;
    recordEdit();
    manager->onExit();
    ASSERT_TRUE(fs::exists(globAppDataDir / AUTOSAVE_NAME));

    resetModel();
    globShowEnd = 0;
    globProjectPath.clear();
    globUntitled = true;
    globRestoreProjectPath = wasOpen;
    manager->restoreAutosave();  // cancelled
    EXPECT_EQ(resets, 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Showcraft was closed without saving.\n\nRestore autosaved project?");
    answer = "Restore";
    takeMessages();
    manager->restoreAutosave();
    finishOpen();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Unsaved work"}));
    EXPECT_EQ(globShowEnd.load(), 4000);
    EXPECT_EQ(globProjectPath, dir / "was-open.bwp");
    EXPECT_FALSE(globUntitled.load());
    EXPECT_FALSE(globSaved.load());
    EXPECT_GE(globLastAutosaveTime, 0);
    EXPECT_TRUE(posted(takeMessages(), "Autosave loaded"));
}

// What the autosave lacked is told as after an open: here the music its document names.
TEST_F(ProjectManagerTest, ARestoredAutosaveTellsWhatItLacks) {
    writeArchive(globAppDataDir / AUTOSAVE_NAME,
                 {{PROJECT_JSON_NAME,
                   R"({"tracks":null,"images":null,"markers":null,"music":{"filename":)"
                   R"("song.wav"},"solution":{"start":0,"end":900,"repeat":false},"formatVersion":4})"}});
    answer = "Restore";
    manager->restoreAutosave();
    finishOpen();
    const auto messages = takeMessages();
    EXPECT_TRUE(posted(messages, "Autosave loaded"));
    EXPECT_TRUE(posted(messages, statustext::musicNotInProject("song.wav").whole()));
}

// A crash after New: the settings named the project opened before, but the autosave is of the new,
// untitled one. Restored, it stays untitled, and its first save asks where instead of writing over
// the earlier project.
TEST_F(ProjectManagerTest, ARestoredAutosaveNeverOverwritesAProjectItWasNotTakenFrom) {
    const fs::path earlier = savedProject("Earlier", dir / "a.bwp");
    const std::string earlierBytes = kit::readFile(earlier);
    manager->openProject(earlier);
    finishOpen();
    ASSERT_FALSE(globUntitled.load());
    answer = "Create";
    manager->newProject();
    addGroup("New work");
    addGroup("More new work");
    globShowEnd = 5000;
    recordEdit();
    tree->autosave();
    tree->joinSaveThreads();

    // The crash: nothing more is written. The next start reads the settings the run left.
    resetModel();
    resetGlobals();
    auto nextSettings = std::make_shared<Settings>();
    nextSettings->setup(previewSettings, trackList);
    EXPECT_TRUE(globRestoreProjectPath.empty()) << globRestoreProjectPath;
    manager = std::make_shared<ProjectManager>(tree, legacy, history, nextSettings, trackList,
                                               [this] { resetModel(); });
    answer = "Restore";
    manager->restoreAutosave();
    finishOpen();
    ASSERT_EQ(groupNames(), (std::vector<std::string>{"New work", "More new work"}));
    EXPECT_TRUE(globUntitled.load());
    EXPECT_FALSE(globSaved.load());

    dialogAnswer.clear();  // the save asks where; the user cancels
    manager->save();
    kit::pollDialog();  // the dialog answers in the next frame
    tree->joinSaveThreads();
    EXPECT_EQ(kit::readFile(earlier), earlierBytes);
    dialogAnswer = dir / "b.bwp";
    manager->save();
    kit::pollDialog();
    tree->joinSaveThreads();
    EXPECT_EQ(kit::readFile(earlier), earlierBytes);
    EXPECT_TRUE(fs::exists(dir / "b.bwp"));
    EXPECT_EQ(globProjectPath, dir / "b.bwp");
}

// Questions are answered later, by callback: the guarded step waits for the answer, runs only for the
// confirming button, and never after the manager is gone. Without an answerer nothing is chosen.
TEST_F(ProjectManagerTest, GuardedStepsRunWhenTheAnswerComes) {
    holdQuestions();
    auto& pending = held;
    auto answerWith = [this](const std::string& text) { answerHeld(text); };

    const fs::path path = savedProject("On disk", dir / "disk.bwp");
    addGroup("Unsaved");
    recordEdit();
    manager->newProject();
    ASSERT_EQ(pending.size(), 1u);
    const Question& q = pending.back().first;
    ASSERT_EQ(q.buttons.size(), 2u);
    EXPECT_EQ(q.buttons[0].text, "Cancel");
    EXPECT_TRUE(q.buttons[0].quiet);
    EXPECT_EQ(q.buttons[1].text, "Create");
    EXPECT_EQ(q.enterButton, 1);
    EXPECT_EQ(resets, 0) << "nothing happens before the answer";
    answerWith("Cancel");
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Unsaved"}));

    manager->openProject(path);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Unsaved"}));
    answerWith("Open");
    finishOpen();
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"On disk"}));
    EXPECT_EQ(globProjectPath, path);

    addGroup("Unsaved");
    recordEdit();
    manager->newProject();
    manager.reset();
    answerWith("Create");  // the program is ending: nothing to do, and nothing breaks
    EXPECT_EQ(resets, 1);

    setQuestionHandler(nullptr);
    manager =
        std::make_shared<ProjectManager>(tree, legacy, history, settings, trackList, [this] { ++resets; });
    takeMessages();
    manager->newProject();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"Any unsaved changes will be lost."}));
}

// An open reads in the background while frames go on: until the whole file is read the current
// project stays as it was (model, flags, file), the status line counts the progress, and every other
// project command is refused with a word to the user; then the project changes in one step.
TEST_F(ProjectManagerTest, AnOpenInTheBackgroundChangesNothingUntilTheFileIsReadAndHoldsOffOtherCommands) {
    const fs::path path = savedProject("Saved group", dir / "Show.bwp");
    const fs::path other = savedProject("Other group", dir / "Other.bwp");
    ReadGate gate;
    hold(gate);
    addGroup("Current work");
    globUntitled = false;
    globProjectPath = dir / "current.bwp";
    tree->fileHoldsShown(globProjectPath, std::nullopt);  // as if it was opened from there
    const std::string before = dump();

    manager->openProject(path);
    ASSERT_TRUE(eventually([&] { return gate.held.load(); }));
    for (int frame = 0; frame < 3; ++frame) tree->update();
    const auto shown = takeMessages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "Opening project... 10%");

    answer = "Create";
    dialogAnswer = other;
    const std::vector<std::function<void()>> commands = {[&] { manager->newProject(); },
                                                         [&] { manager->openProject(other); },
                                                         [&] { manager->importProject(other); },
                                                         [&] { manager->openProjectDialog(); },
                                                         [&] { manager->save(); },
                                                         [&] { manager->saveAs(); },
                                                         [&] { manager->restoreAutosave(); }};
    for (size_t i = 0; i < commands.size(); ++i) {
        SCOPED_TRACE(i);
        commands[i]();
        kit::pollDialog();
        tree->update();
        EXPECT_EQ(takeMessages(), std::vector<std::string>{ProjectManager::WAIT_FOR_OPEN_TEXT});
    }
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(globProjectPath, dir / "current.bwp");
    EXPECT_TRUE(settings->getRecentProjects().empty());
    EXPECT_TRUE(manager->isOpening());

    gate.release.set_value();
    finishOpen();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Saved group"}));
    EXPECT_EQ(globProjectPath, path);
    EXPECT_TRUE(globSaved.load());
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"Opened Show.bwp"}));
    // Once opened, the commands work again.
    manager->importProject(other);
    finishOpen();
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Saved group", "Other group"}));
}

// The program ends while a file is still being read: the reading stops and its thread is joined, the
// unpacked files go, the unsaved project the user still has is autosaved, and nothing of the file
// reaches the model, then or later.
TEST_F(ProjectManagerTest, QuittingWhileAProjectOpensKeepsTheCurrentWorkAndLeavesNoFiles) {
    const fs::path path = savedProject("Saved group", dir / "Show.bwp");
    ReadGate gate;
    hold(gate);
    addGroup("Unsaved work");
    globShowEnd = 2000;
    recordEdit();
    answer = "Open";
    manager->openProject(path);
    ASSERT_TRUE(eventually([&] { return gate.held.load(); }));
    EXPECT_TRUE(fs::exists(gate.staging / PROJECT_JSON_NAME));

    gate.release.set_value();
    manager->onExit();
    EXPECT_FALSE(manager->isOpening());
    EXPECT_FALSE(fs::exists(gate.staging));
    tree->update();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Unsaved work"}));
    EXPECT_EQ(globProjectPath, fs::path());
    EXPECT_EQ(readArchiveEntry(globAppDataDir / AUTOSAVE_NAME, PROJECT_JSON_NAME).find("Saved group"),
              std::string::npos);
    EXPECT_NE(readArchiveEntry(globAppDataDir / AUTOSAVE_NAME, PROJECT_JSON_NAME).find("Unsaved work"),
              std::string::npos);
}

// The manager with the real music player, on an output without a device, its loads passing a gate.
class ProjectManagerMusicTest : public ProjectManagerFixture {
protected:
    std::shared_ptr<Waveform> makePlayer() override {
        auto music = realPlayer(8000);
        music->setLoadHook(gate.hook());
        return music;
    }
    void TearDown() override {
        gate.openAll();
        player->joinLoads();
        ProjectManagerFixture::TearDown();
    }

    LoadGate gate;
};

// The quit never waits for a user's music load, whatever its file is (a pipe no one writes into,
// gigabytes to read): it gives the load up, which then reads no more of its file and tells nothing;
// the file never became the project's music, so the work is kept with the music the load set aside,
// and the next start offers it. The load is held at its start until the quit waits for it, so that the
// quit comes first whatever the machine's speed.
TEST_F(ProjectManagerMusicTest, TheQuitKeepsTheWorkWhateverAMusicLoadIsReading) {
    const fs::path song = dir / "song.wav";
    writeSine(song, 8000, 1.0);
    const std::string played = kit::readFile(song);
    const fs::path pipe = dir / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path huge = dir / "huge.wav";
    std::ofstream(huge).close();
    fs::resize_file(huge, uint64_t(3) << 30);  // sparse: zeros to read

    for (const fs::path& loading : {pipe, huge}) {
        SCOPED_TRACE(loading.filename().string());
        restart();
        fs::remove(globAppDataDir / AUTOSAVE_NAME);
        player->loadMusic(song, false);
        player->joinLoads();
        addGroup("Unsaved work");
        recordEdit();
        takeMessages();
        gate.close(loading, Waveform::LoadStage::Started);
        player->loadMusic(loading, false);
        gate.waitFor(loading, Waveform::LoadStage::Started);
        {
            kit::PauseHook letGo("joining music loads",
                                 [&] { gate.open(loading, Waveform::LoadStage::Started); });
            manager->onExit();
        }
        EXPECT_EQ(gate.reached(loading, Waveform::LoadStage::Ended), 1) << "the quit joined the load";
        const std::optional<uint64_t> read = gate.bytesRead(loading);
        ASSERT_TRUE(read) << "the kernel does not count the bytes a thread reads";
        EXPECT_LT(*read, uint64_t(64) << 20) << "the load read on after the quit";
        EXPECT_FALSE(posted(takeMessages(), "Music not loaded: " + loading.filename().string()));
        EXPECT_FALSE(player->isLoading());
        EXPECT_EQ(player->projectMusicFile(), song);
        EXPECT_NE(readArchiveEntry(globAppDataDir / AUTOSAVE_NAME, PROJECT_JSON_NAME).find("Unsaved work"),
                  std::string::npos);
        EXPECT_EQ(readArchiveEntry(globAppDataDir / AUTOSAVE_NAME, MusicIdentity::entryName(song)), played);

        restart();
        questions.clear();
        manager->restoreAutosave();
        EXPECT_EQ(questions, std::vector<std::string>{
                                 "Showcraft was closed without saving.\n\nRestore autosaved project?"});
    }
}

// Two copies of the program with one home folder: copy 1 (a forked process, killed with SIGKILL) and
// copy 2 (this one). Copy 2 is offered nothing of the live copy 1, its autosaves and its clean exit
// leave copy 1's work alone, and the next start offers that work and binds it to copy 1's file again,
// unless another running copy has that file open.
TEST_F(ProjectManagerTest, TwoCopiesInOneHomeNeverTakeEachOthersWork) {
    const fs::path a = savedProject("A on disk", dir / "a.bwp");
    const fs::path c = savedProject("C on disk", dir / "c.bwp");
    const std::string aBytes = kit::readFile(a);

    addGroup("Copy one's import");
    globShowEnd = 7000;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t copyOne = fork();
    if (copyOne == 0) {
        close(fds[0]);
        auto slot = std::make_shared<RunSlot>(globAppDataDir);
        manager->setRunSlot(slot);
        globProjectPath = a;
        globUntitled = false;
        slot->setProjectPath(a);
        tree->autosave();
        tree->joinSaveThreads();
        const char done = 1;
        if (write(fds[1], &done, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    close(fds[1]);
    char done = 0;
    ASSERT_EQ(read(fds[0], &done, 1), 1);
    close(fds[0]);

    // Copy 2 starts beside it.
    resetModel();
    globShowEnd = 0;
    auto slot = std::make_shared<RunSlot>(globAppDataDir);
    manager->setRunSlot(slot);
    manager->restoreAutosave();
    EXPECT_TRUE(questions.empty()) << "a running copy's autosave is not on offer";
    manager->openProject(c);
    finishOpen();
    addGroup("Copy two's import");
    recordEdit();
    tree->autosave();
    tree->joinSaveThreads();
    kill(copyOne, SIGKILL);
    waitpid(copyOne, nullptr, 0);
    manager->save();
    tree->joinSaveThreads();
    tree->update();
    manager->onExit();
    EXPECT_EQ(kit::readFile(a), aBytes);

    // The next start binds copy 1's work to its file again.
    restartAndRestore();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Copy one's import"}));
    EXPECT_EQ(globShowEnd.load(), 7000);
    EXPECT_EQ(globProjectPath, a);
    EXPECT_FALSE(globUntitled.load());

    // That start crashes after an autosave; at the next, another running copy has a.bwp open: the work
    // comes back untitled.
    tree->autosave();
    tree->joinSaveThreads();
    manager->setRunSlot(nullptr);
    resetModel();
    resetGlobals();
    manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
    auto other = std::make_shared<RunSlot>(globAppDataDir);
    other->setProjectPath(a);
    takeMessages();
    manager->restoreAutosave();
    finishOpen();
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Copy one's import"}));
    EXPECT_TRUE(globUntitled.load());
    EXPECT_EQ(questions[2], "Restored as untitled: a.bwp is open in another Showcraft window.");
    EXPECT_TRUE(posted(takeMessages(), "Autosave loaded"));
}

// A Save As that fails (here: the chosen folder cannot exist) keeps the file the project had, in the
// title, the settings and the next Ctrl+S.
TEST_F(ProjectManagerTest, ASaveAsThatFailsKeepsTheEarlierFile) {
    const fs::path a = savedProject("On disk", dir / "a.bwp");
    manager->openProject(a);
    finishOpen();
    addGroup("More work");
    recordEdit();
    kit::writeFile(dir / "file", "x");
    dialogAnswer = dir / "file" / "b.bwp";
    manager->saveAs();
    kit::pollDialog();
    tree->joinSaveThreads();
    tree->update();
    EXPECT_EQ(globProjectPath, a);
    EXPECT_FALSE(globUntitled.load());
    EXPECT_FALSE(globSaved.load());
    EXPECT_NE(wantedWindowTitle().find("- a.bwp (unsaved)"), std::string::npos) << wantedWindowTitle();
    EXPECT_EQ(kit::Json::parse(readText(Settings::filePath()))["projectPath"].as<std::string>(), a.string());
    EXPECT_EQ(settings->getRecentProjects(), std::vector<fs::path>{a});

    manager->save();
    tree->joinSaveThreads();
    tree->update();
    EXPECT_NE(readArchiveEntry(a, PROJECT_JSON_NAME).find("More work"), std::string::npos);
    EXPECT_TRUE(globSaved.load());
}

// What the read had to change is told when the project opens, not only logged: the next save keeps
// the project as shown.
TEST_F(ProjectManagerTest, WhatTheReadChangedIsToldWhenTheProjectOpens) {
    const std::string doc =
        R"({"tracks":[{"name":"Kept","device":136,"newGroup":true,"elements":[)"
        R"({"type":2,"startTime":0,"endTime":500,"color":{"r":1,"g":0,"b":0}},)"
        R"({"type":2,"startTime":0,"endTime":800,"color":{"r":0,"g":1,"b":0}},)"
        R"({"type":12,"startTime":900,"endTime":950}]}],)"
        R"("images":null,"music":null,"formatVersion":4,"solution":{"start":0,"end":900,"repeat":false},)"
        R"("markers":null})";
    writeArchive(dir / "covered.bwp", {{PROJECT_JSON_NAME, doc}});
    manager->openProject(dir / "covered.bwp");
    finishOpen();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("covered.bwp"), std::string::npos) << questions[0];
    EXPECT_NE(questions[0].find("track 1 \"Kept\": 1 element covered by a later element, dropped"),
              std::string::npos)
        << questions[0];
    EXPECT_NE(questions[0].find("track 1 \"Kept\": element of unknown kind 12 left out"), std::string::npos)
        << questions[0];
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"Opened covered.bwp", "2 changes in covered.bwp"}));

    // The status line counts the elements left out, not the lines that name them: two of one unknown
    // kind share a line.
    const std::string leftOut =
        R"({"tracks":[{"name":"Left","device":136,"newGroup":true,"elements":[)"
        R"({"type":9,"startTime":0,"endTime":100},{"type":9,"startTime":200,"endTime":300},)"
        R"({"type":1,"startTime":400,"endTime":500,"id":7,"scale":1,"spacing":0,"lockSizing":false}]}],)"
        R"("images":null,"music":null,"formatVersion":4,"solution":{"start":0,"end":900,"repeat":false},)"
        R"("markers":null})";
    writeArchive(dir / "e2.bwp", {{PROJECT_JSON_NAME, leftOut}});
    questions.clear();
    manager->openProject(dir / "e2.bwp");
    finishOpen();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("element of unknown kind 9 left out (2 times)"), std::string::npos)
        << questions[0];
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{"Opened e2.bwp", "3 changes in e2.bwp"}));

    questions.clear();
    manager->openProject(savedProject("Whole", dir / "whole.bwp"));
    finishOpen();
    EXPECT_TRUE(questions.empty()) << "a file read as it is asks nothing";
}

// Edits made while a file opens in the background are never dropped unasked when it replaces them:
// declined, the edits stay and the file is not opened.
TEST_F(ProjectManagerTest, EditsMadeWhileAProjectOpensAreKeptUnlessTheUserLetsThemGo) {
    const fs::path path = savedProject("Saved group", dir / "Show.bwp");
    for (const std::string choice : {"", "Open"}) {
        SCOPED_TRACE(choice);
        ReadGate gate;
        hold(gate);
        answer = "Create";
        manager->newProject();  // nothing unsaved before the open
        manager->openProject(path);
        ASSERT_TRUE(eventually([&] { return gate.held.load(); }));
        addGroup("Edit while opening");
        recordEdit();
        answer = choice;
        questions.clear();
        takeMessages();
        gate.release.set_value();
        finishOpen();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0],
                  "The project was changed while the file was being read.\n\nOpen it anyway and lose those "
                  "changes?");
        if (choice.empty()) {
            EXPECT_EQ(groupNames(), std::vector<std::string>{"Edit while opening"});
            EXPECT_FALSE(globSaved.load());
            EXPECT_TRUE(posted(takeMessages(), "Not opened: Show.bwp"));
            resetModel();
        } else {
            EXPECT_EQ(groupNames(), std::vector<std::string>{"Saved group"});
            EXPECT_TRUE(globSaved.load());
        }
        tree->setUnpackedHook({});
    }
}

// Two copies with one file open, as two processes in one home: copy A (this one) and copy B (a forked
// process that opens the file, then saves when told and answers as told). Neither copy's save replaces
// the file unasked while the other has it open, and a save of the other copy in between is asked
// about as a change on disk; a save declined or dismissed writes nothing and leaves the work unsaved.
TEST_F(ProjectManagerTest, TwoCopiesWithOneFileOpenAskBeforeEitherReplacesTheOthersSave) {
    const fs::path a = savedProject("On disk", dir / "a.bwp");
    manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
    manager->openProject(a);
    finishOpen();

    int toB[2], fromB[2];
    ASSERT_EQ(pipe(toB), 0);
    ASSERT_EQ(pipe(fromB), 0);
    const pid_t copyB = fork();
    if (copyB == 0) {
        close(toB[1]);
        close(fromB[0]);
        manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
        manager->openProject(a);
        while (manager->isOpening()) tree->update();
        addGroup("B's work");
        recordEdit();
        // 'a': save, and save anyway when asked; 'c': save, and cancel when asked. Reports 'q' when asked.
        for (char command; read(toB[0], &command, 1) == 1;) {
            answer = command == 'a' ? ProjectManager::SAVE_ANYWAY_TEXT : "Cancel";
            const size_t asked = questions.size();
            saveNow();
            const char report = questions.size() > asked ? 'q' : 's';
            if (write(fromB[1], &report, 1) != 1) _exit(1);
        }
        _exit(0);
    }
    close(toB[0]);
    close(fromB[1]);
    auto copyBSaves = [&](char how) {
        char report = 0;
        if (write(toB[1], &how, 1) != 1 || read(fromB[0], &report, 1) != 1) return '!';
        return report;
    };

    EXPECT_EQ(copyBSaves('a'), 'q') << "B is asked: A has the file open";
    const std::string bSaved = kit::readFile(a);
    ASSERT_TRUE(holds(savedDocument(a), "B's work"));

    addGroup("A's work");
    recordEdit();
    for (const std::string choice : {"", "Cancel"}) {
        SCOPED_TRACE(choice);
        answer = choice;
        questions.clear();
        asked.clear();
        takeMessages();
        saveNow();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0],
                  "a.bwp was changed on disk since this window opened or last saved it.\n"
                  "It is open in another Showcraft window.\n\nReplace it with this project anyway?");
        std::vector<std::string> buttons;
        for (const QuestionButton& b : asked[0].buttons) buttons.push_back(b.text);
        EXPECT_EQ(buttons, (std::vector<std::string>{"Cancel", ProjectManager::SAVE_AS_TEXT,
                                                     ProjectManager::SAVE_ANYWAY_TEXT}));
        EXPECT_EQ(asked[0].buttons[size_t(asked[0].enterButton)].text, ProjectManager::SAVE_AS_TEXT)
            << "Return replaces nothing";
        EXPECT_EQ(kit::readFile(a), bSaved);
        EXPECT_FALSE(globSaved.load());
        EXPECT_TRUE(posted(takeMessages(), "Not saved: a.bwp"));
    }

    answer = ProjectManager::SAVE_ANYWAY_TEXT;
    saveNow();
    EXPECT_TRUE(globSaved.load());
    EXPECT_TRUE(holds(savedDocument(a), "A's work"));
    EXPECT_FALSE(holds(savedDocument(a), "B's work"));
    const std::string aSaved = kit::readFile(a);

    EXPECT_EQ(copyBSaves('c'), 'q') << "B's next save is asked too";
    EXPECT_EQ(kit::readFile(a), aSaved);
    close(toB[1]);
    int status = -1;
    waitpid(copyB, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(fromB[0]);
}

// A project file another program changed since this copy opened or last saved it (in place, by a new
// file in its place, or only its time) is not replaced unasked; this copy's own saves, one right
// after the other too, ask nothing. Save As onto a file another running copy has open asks as well,
// and "Save As..." in the question lets the user choose another file.
TEST_F(ProjectManagerTest, AFileChangedByAnotherProgramOrOpenInAnotherCopyIsNotReplacedUnasked) {
    const fs::path a = savedProject("On disk", dir / "a.bwp");
    manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
    manager->openProject(a);
    finishOpen();
    addGroup("Mine");
    recordEdit();
    manager->save();
    manager->save();
    saveNow();
    EXPECT_TRUE(questions.empty());

    struct Change {
        const char* how;
        std::function<void()> change;
    };
    const Change changes[] = {
        {"written in place", [&] { std::ofstream(a, std::ios::binary | std::ios::trunc) << "other bytes"; }},
        {"replaced by a copy", [&] { replaceByCopy(a); }},
        {"touched", [&] { fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(1)); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.how);
        c.change();
        const std::string theirs = kit::readFile(a);
        addGroup(std::string("Edit after ") + c.how);
        recordEdit();
        answer = "Cancel";
        questions.clear();
        saveNow();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0],
                  "a.bwp was changed on disk since this window opened or last saved it.\n\n"
                  "Replace it with this project anyway?");
        EXPECT_EQ(kit::readFile(a), theirs);
        EXPECT_FALSE(globSaved.load());
        answer = ProjectManager::SAVE_ANYWAY_TEXT;
        saveNow();
        EXPECT_TRUE(holds(savedDocument(a), std::string("Edit after ") + c.how));
        EXPECT_TRUE(globSaved.load());
    }

    const fs::path c = savedProject("Another copy's", dir / "c.bwp");
    addGroup("Mine");
    auto other = std::make_shared<RunSlot>(globAppDataDir);
    other->setProjectPath(c);
    holdQuestions();
    dialogAnswer = c;
    manager->saveAs();
    kit::pollDialog();
    tree->joinSaveThreads();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].first.message,
              "c.bwp is also open in another Showcraft window.\n\nReplace it with this project anyway?");
    dialogAnswer = dir / "d.bwp";
    answerHeld(ProjectManager::SAVE_AS_TEXT);
    kit::pollDialog();
    tree->joinSaveThreads();
    EXPECT_TRUE(holds(savedDocument(c), "Another copy's"));
    EXPECT_TRUE(holds(savedDocument(dir / "d.bwp"), "Mine"));
    EXPECT_EQ(globProjectPath, dir / "d.bwp");
}

// Work restored into the file its run had open keeps what that run knew of the file: unchanged since,
// the first save asks nothing; changed since (another copy saved it after the crash), it asks.
TEST_F(ProjectManagerTest, WorkRestoredIntoItsFileAsksOnlyWhenTheFileChangedSinceTheCrash) {
    const fs::path a = savedProject("On disk", dir / "a.bwp");
    for (const bool changedSince : {false, true}) {
        SCOPED_TRACE(changedSince);
        const std::string work =
            changedSince ? "Unsaved, the file changed since" : "Unsaved, the file as it was";
        auto crashing = std::make_shared<RunSlot>(globAppDataDir);
        manager->setRunSlot(crashing);
        manager->openProject(a);
        finishOpen();
        addGroup(work);
        recordEdit();
        tree->autosave();
        tree->joinSaveThreads();
        manager->setRunSlot(nullptr);
        crashing.reset();  // killed: its mark stays
        if (changedSince) replaceByCopy(a);
        restartAndRestore();
        ASSERT_EQ(globProjectPath, a);
        ASSERT_FALSE(globUntitled.load());
        questions.clear();
        answer.clear();
        saveNow();
        EXPECT_EQ(questions.size(), changedSince ? 1u : 0u);
        EXPECT_EQ(holds(savedDocument(a), work), !changedSince);
        manager->setRunSlot(nullptr);
        restart();
        fs::remove_all(globAppDataDir / "runs");
    }
}

// The window knows what its file held when it last read or wrote it; another program may delete the
// file, put a folder in its place or write it since. Before the quit, New or an open decides, the file
// is looked at: the work then counts as unsaved, so the question comes and the quit keeps the work for
// the next start. The window shows the file's own state throughout (here the opened state, "saved").
TEST_F(ProjectManagerTest, AFileGoneOrWrittenBehindTheWindowIsAskedAboutBeforeTheWorkCouldGo) {
    const fs::path a = dir / "a.bwp";
    const fs::path other = savedProject("Other", dir / "other.bwp");
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"deleted", [&] { fs::remove(a); }},
        {"a folder in its place",
         [&] {
             fs::remove(a);
             fs::create_directory(a);
         }},
        {"written by another program", [&] { replaceByCopy(a); }},
    };
    const std::pair<const char*, std::function<void()>> decisions[] = {
        {"New", [&] { manager->newProject(); }},
        {"open", [&] { manager->openProject(other); }},
        {"quit", [&] { manager->onExit(); }},
    };
    for (const auto& [change, makeChange] : changes) {
        for (const auto& [decision, decide] : decisions) {
            SCOPED_TRACE(std::string(change) + ", then " + decision);
            fs::remove_all(a);
            savedProject("On disk", a);
            manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
            manager->openProject(a);
            finishOpen();
            addGroup("Imported");
            recordEdit();
            history->requestUndo();
            history->update();
            ASSERT_TRUE(tree->refreshSaved()) << "back at the opened state";
            makeChange();
            EXPECT_TRUE(globSaved.load()) << "nothing looks at the disk unasked";
            questions.clear();
            answer.clear();  // every question dismissed
            clock += 1;      // the decision comes later than the open
            decide();
            finishOpen();
            EXPECT_FALSE(globSaved.load());
            if (std::string(decision) != "quit") {
                ASSERT_EQ(questions.size(), 1u);
                EXPECT_EQ(questions[0].rfind("Any unsaved changes will be lost.", 0), 0u) << questions[0];
                EXPECT_EQ(globProjectPath, a) << "nothing was dropped";
                manager->onExit();
            }
            restartAndRestore();
            EXPECT_EQ(groupNames(), (std::vector<std::string>{"On disk"})) << "the work was offered";
            manager->setRunSlot(nullptr);
            restart();
            fs::remove_all(globAppDataDir / "runs");
        }
    }
}

}  // namespace
}  // namespace bw::test
