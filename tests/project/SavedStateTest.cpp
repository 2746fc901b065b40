#include "project/SavedState.h"

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/Clock.h"
#include "kit/Files.h"
#include "project/FileStamp.h"
#include "project/MusicIdentity.h"
#include "project/ProjectManagerFixture.h"

namespace bw::test {
namespace {

// The saved mark against the file itself: after every step of the user (and of other programs), the
// mark says "saved" exactly when the project's file, read back from disk, holds the document and the
// music the window shows. It runs through the real project manager, history, project tree, saves, run
// slot and restore; only the music player and the editing gestures are stand-ins.
//
// The mark may say "unsaved" over a file that is equal only where that is meant: while what the file
// holds is not known to this window (work restored from an autosave; a file another program wrote,
// even with the same bytes). The walk names each such case as it makes it.
class SavedStateTest : public ProjectManagerFixture {
protected:
    // Thousands of saves: in memory where the machine has a memory-backed folder.
    SavedStateTest() : ProjectManagerFixture("/dev/shm") {}

    void SetUp() override {
        ProjectManagerFixture::SetUp();
        // A drag's stand-in: what it holds out of the rows, the way the timeline's tools report it.
        trackList->addHeldElementsProvider([this] {
            std::vector<TrackElements> copies;
            for (const TrackElements& held : dragged)
                copies.push_back({held.track, cloneElementVector(held.elements)});
            return copies;
        });
        installSaveHold();
    }
    void TearDown() override {
        releaseAll();
        ProjectManagerFixture::TearDown();
    }

    // ---- saves held on their thread until released
    struct Gate {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        fs::path target;
    };
    // Every save started while holdSaves is set waits before it takes its file.
    void installSaveHold() {
        tree->setSaveHook([this](const fs::path& target) {
            if (!holdSaves.load()) return;
            auto gate = std::make_shared<Gate>();
            gate->target = target;
            std::shared_future<void> released = gate->released;
            {
                std::lock_guard lock(gatesMutex);
                gates.push_back(std::move(gate));
            }
            released.wait();
        });
    }
    size_t heldCount() {
        std::lock_guard lock(gatesMutex);
        return gates.size();
    }
    // Polls the condition until it holds, as eventually does, but closely: the walk waits for some
    // ten thousand saves and opens, each of which ends within a millisecond or two.
    template <class F>
    static bool soon(F condition) {
        const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
    // Until every save running is one held at its gate: the others have ended.
    void waitForUnheldSaves() {
        ASSERT_TRUE(soon([&] { return static_cast<size_t>(tree->getRunningSaves()) == heldCount(); }));
    }
    // The frames of the main loop until the open in the background has ended.
    void openEnds() {
        ASSERT_TRUE(soon([&] {
            tree->update();
            return !manager->isOpening();
        }));
    }
    // Releases the held save at the position, or every one when none is given, in the order given.
    void release(std::optional<size_t> which = std::nullopt) {
        std::vector<std::shared_ptr<Gate>> released;
        {
            std::lock_guard lock(gatesMutex);
            if (which) {
                released.push_back(gates[*which]);
                gates.erase(gates.begin() + static_cast<std::ptrdiff_t>(*which));
            } else {
                released = std::move(gates);
                gates.clear();
            }
        }
        for (auto& gate : released) gate->release.set_value();
    }
    void releaseAll() { release(); }
    bool holdsSaveOf(const fs::path& file) {
        std::lock_guard lock(gatesMutex);
        return std::any_of(gates.begin(), gates.end(), [&](const auto& g) { return g->target == file; });
    }

    // ---- the user's frames and steps
    // One frame of the main loop, a second long, once the saves not held have ended: the history
    // records the edits, the tree settles the saves, and what the music holds is known.
    void frame() {
        waitForUnheldSaves();
        clock += 1;
        history->update();
        tree->update();
        tree->waitForMusic();
    }
    // A step just recorded whose document was shown before: the history gives it a content of its
    // own, so the mark says "unsaved" even when the file holds that document.
    void noteRepeatedStep() {
        if (seenDocuments.count(dump())) repeatedSteps.insert(history->currentContent());
    }
    void edit() {
        const std::string name = "Edit " + std::to_string(++edits);
        trackList->newTrack(DeviceType(TrackList::NO_GROUP_DEVICE_CODE));
        trackList->getGroups(true).back()->setName(name);
        addSolid(trackList->getTracks().back(), 1000 * (edits % 7), 1000 * (edits % 7) + 800, {1, 0, 0});
        frame();
    }
    void undo() {
        history->requestUndo();
        frame();
    }
    void redo() {
        history->requestRedo();
        frame();
    }
    // Ctrl+S; the file dialog, when one comes, is answered with the file.
    void save(const fs::path& asked = {}) {
        dialogAnswer = asked;
        manager->save();
        kit::pollDialog();
        frame();
    }
    void saveAs(const fs::path& file) {
        dialogAnswer = file;
        manager->saveAs();
        kit::pollDialog();
        frame();
    }
    void open(const fs::path& file, bool asOpen) {
        answer = "Open";
        if (asOpen)
            manager->openProject(file);
        else
            manager->importProject(file);
        openEnds();
        frame();
        if (!asOpen) noteRepeatedStep();
    }
    void newProject() {
        answer = "Create";
        manager->newProject();
        frame();
        newShow = dump();
    }
    // Another program writes new sound into the file, or makes it.
    void writeMusic(const fs::path& file) { kit::writeFile(file, "sound " + std::to_string(++sounds)); }
    void loadMusic(const fs::path& file) {
        waveform->loadMusic(file, true);
        frame();
    }
    void removeMusic() {
        waveform->reset();
        frame();
    }
    // A drag takes the elements of a row with elements out of it (nothing when none has any).
    bool beginDrag(std::mt19937& random) {
        std::vector<std::shared_ptr<Track>> withElements;
        for (const auto& t : trackList->getTracks())
            if (!t->getElements().empty()) withElements.push_back(t);
        if (withElements.empty()) return false;
        const auto track = withElements[random() % withElements.size()];
        // A press on one of its elements selects the row's elements alone.
        for (const auto& t : trackList->getTracks())
            for (const auto& e : t->getElements()) e->selected = t == track;
        dragged = {{track, track->cloneSelectedElements()}};
        trackList->deleteSelectedElements(true);
        frame();
        return true;
    }
    // The drop: the dragged elements enter their row again 100 s later, one step.
    void drop() {
        for (TrackElements& held : dragged)
            for (const auto& e : held.elements) {
                e->setTimes(e->startTime + 100000, e->endTime + 100000);
                held.track->insertElement(e);
            }
        dragged.clear();
        trackList->setModified(true);
        frame();
        noteRepeatedStep();
    }
    // Quits, starts again and restores the work on offer. The work comes back whenever the project
    // was unsaved at the quit.
    void quitAndRestart() {
        releaseAll();
        const std::string work = dump();
        const std::string music = waveform->bytes;
        const bool hadMusic = !waveform->path.empty();
        manager->onExit();
        const bool savedAtQuit = globSaved.load();
        check("the quit");
        const bool empty = trackList->isEmpty() && globShowEnd.load() == 0 && !hadMusic;
        restart();
        installSaveHold();
        newShow = dump();
        manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
        answer = "Restore";
        questions.clear();
        manager->restoreAutosave();
        openEnds();
        frame();
        if (savedAtQuit || empty) {
            EXPECT_TRUE(questions.empty()) << "nothing unsaved was left to offer";
            return;
        }
        EXPECT_EQ(dump(), work) << "the work came back";
        EXPECT_EQ(waveform->bytes, music) << "the music came back";
        excuse(bound(), "the work was restored");
    }

    void runTable();
    void runWalk(uint32_t seed);

    // ---- the truth
    fs::path bound() const { return globUntitled.load() ? fs::path() : globProjectPath; }
    // The project's file, read back, holds what the window shows (its document): the document and
    // the music.
    bool fileHoldsTheShow(const std::string& shown) {
        if (globUntitled.load()) return shown == newShow && waveform->path.empty();
        const std::optional<FileStamp> stamp = FileStamp::of(globProjectPath);
        if (!stamp) return false;
        const std::string music =
            waveform->path.empty() ? std::string() : MusicIdentity::entryName(waveform->path);
        // Read again only when the file or the entry asked for changed since the last look.
        ReadBack& back = readBack[globProjectPath];
        if (back.stamp != stamp || back.musicName != music) {
            back = {stamp, music, savedDocument(globProjectPath),
                    music.empty() ? std::string() : readArchiveEntry(globProjectPath, music)};
        }
        return shown == back.document && (music.empty() || back.music == waveform->bytes);
    }
    // What the file holds is not known to the window from here on, until it writes or reads the file
    // again: the mark may say "unsaved" over an equal file meanwhile.
    void excuse(const fs::path& file, const std::string& why) { excused[file] = {FileStamp::of(file), why}; }
    std::string excuseFor(const fs::path& file) {
        const auto found = excused.find(file);
        if (found == excused.end()) return {};
        // The window wrote the file since (its own save landed there): no excuse any more.
        if (!file.empty() && FileStamp::of(file) != found->second.first) {
            excused.erase(found);
            return {};
        }
        return found->second.second;
    }
    // The mark against the file, after a step. A failure names the step and prints the show.
    void check(const std::string& what) {
        const bool saved = globSaved.load();
        const std::string shown = dump();
        const bool equal = fileHoldsTheShow(shown);
        const bool titleUnsaved = wantedWindowTitle().find(" (unsaved)") != std::string::npos;
        EXPECT_EQ(titleUnsaved, !saved) << "the title after " << what;
        if (saved) {
            EXPECT_TRUE(equal) << "\"saved\" over a file that lacks the work, after " << what << "\n"
                               << shown;
        } else if (equal) {
            std::string why = excuseFor(bound());
            if (why.empty() && repeatedSteps.count(history->currentContent()))
                why = "a new step that equals an earlier one";
            EXPECT_FALSE(why.empty()) << "\"unsaved\" over a file that holds the work, after " << what;
            if (!why.empty()) ++excusedChecks[why];
        }
        seenDocuments.insert(shown);
        ++checks;
    }

    std::atomic<bool> holdSaves{false};
    std::mutex gatesMutex;
    std::vector<std::shared_ptr<Gate>> gates;  // held saves, oldest first
    std::vector<TrackElements> dragged;        // what the drag holds out of the rows
    std::string newShow;                       // the document of the untitled project's empty show
    std::map<fs::path, std::pair<std::optional<FileStamp>, std::string>> excused;
    std::map<std::string, int> excusedChecks;
    std::set<std::string> seenDocuments;  // every document shown at a check
    struct ReadBack {
        std::optional<FileStamp> stamp;
        std::string musicName;
        std::string document;
        std::string music;
    };
    std::map<fs::path, ReadBack> readBack;  // the files as last read back, by their stamps
    std::set<uint64_t> repeatedSteps;       // history contents of steps that repeat an earlier document
    static constexpr uint32_t SEQUENCES = 200;
    int steps = 0;
    int edits = 0;
    int sounds = 0;
    int checks = 0;
};

// The steps of a table, each checked against the file read back; the last rows are sequences that
// once left the mark "saved" over a file that lacked the work.
void SavedStateTest::runTable() {
    const fs::path a = dir / "a.bwp";
    const fs::path b = savedProject("Imported", dir / "b.bwp");
    const fs::path theirs = savedProject("Theirs", dir / "theirs.bwp");
    const fs::path song = dir / "song.wav";
    writeMusic(song);
    kit::writeFile(dir / "file", "x");  // a folder of this name cannot be made: saves into it fail
    manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));

    // An edit, Ctrl+S held on its thread, an edit, the second save held, Ctrl+Z; then the first save
    // lands, and the second after it.
    const auto twoSavesInFlight = [&](const std::function<void()>& secondSave) {
        edit();
        holdSaves = true;
        save();
        edit();
        secondSave();
        holdSaves = false;
        undo();
        release(0);
        frame();
        check("the first save landed");
        release(0);
        frame();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"a fresh start", [&] { newProject(); }},
        {"an edit", [&] { edit(); }},
        {"undo", [&] { undo(); }},
        {"undo past the start", [&] { undo(); }},
        {"redo", [&] { redo(); }},
        {"Save As a.bwp", [&] { saveAs(a); }},
        {"an edit", [&] { edit(); }},
        {"New, confirmed", [&] { newProject(); }},
        {"a key release after New",
         [&] {
             if (!history->isPending() && trackList->checkModified()) history->setPending();
             frame();
         }},
        {"open a.bwp", [&] { open(a, true); }},
        {"undo past the open", [&] { undo(); }},
        {"an edit", [&] { edit(); }},
        {"undo", [&] { undo(); }},
        {"undo past the open", [&] { undo(); }},
        {"redo", [&] { redo(); }},
        {"undo", [&] { undo(); }},
        {"import b.bwp", [&] { open(b, false); }},
        {"undo the import", [&] { undo(); }},
        {"undo past the open", [&] { undo(); }},
        {"load music", [&] { loadMusic(song); }},
        {"an edit", [&] { edit(); }},
        {"undo the edit: the music still differs", [&] { undo(); }},
        {"remove the music", [&] { removeMusic(); }},
        {"load music and save",
         [&] {
             loadMusic(song);
             save();
         }},
        {"remove the music", [&] { removeMusic(); }},
        {"the same music again", [&] { loadMusic(song); }},
        {"an edit while the save runs",
         [&] {
             manager->save();
             trackList->newTrack(DeviceType(TrackList::NO_GROUP_DEVICE_CODE));
             frame();
         }},
        {"undo the edit made while saving", [&] { undo(); }},
        {"an edit, then a save that fails",
         [&] {
             edit();
             saveAs(dir / "file" / "b.bwp");
         }},
        {"undo after the failed save", [&] { undo(); }},
        {"a.bwp replaced by another program; Ctrl+S, Cancel",
         [&] {
             kit::writeFile(a, kit::readFile(theirs));
             answer = "Cancel";
             save();
         }},
        {"redo", [&] { redo(); }},
        {"undo", [&] { undo(); }},
        {"quit, start again and restore the work", [&] { quitAndRestart(); }},
        {"undo past the restore", [&] { undo(); }},
        {"Ctrl+S, Save anyway",
         [&] {
             answer = ProjectManager::SAVE_ANYWAY_TEXT;
             save();
         }},
        {"New, then load music",
         [&] {
             newProject();
             loadMusic(song);
         }},
        {"quit, start again and restore the music", [&] { quitAndRestart(); }},

        // Two saves in flight: the first lands with its step shown, the second, of a later step, after
        // it; the mark then follows the second.
        {"Save As a.bwp; open it; edit One, Ctrl+S held, edit Two, Ctrl+S held, Ctrl+Z; first lands, then "
         "second",
         [&] {
             saveAs(a);
             open(a, true);
             twoSavesInFlight([&] { save(); });
         }},
        {"the same with the second a Save As to another name",
         [&] { twoSavesInFlight([&] { saveAs(dir / "c.bwp"); }); }},
        // Ctrl+S in the middle of a drag, the drop, two Ctrl+Z: the file holds the dragged element.
        {"open a.bwp, an edit, Ctrl+S during a drag, the drop, undo, undo",
         [&] {
             open(a, true);
             edit();
             std::mt19937 random(1);
             ASSERT_TRUE(beginDrag(random));
             save();
             check("the save during the drag");
             drop();
             check("the drop");
             undo();
             check("one undo");
             undo();
         }},
        // A failed save whose file has become a folder: its file no longer holds what it did.
        {"import, a.bwp replaced by a folder, Ctrl+S fails, Ctrl+Z",
         [&] {
             open(a, true);
             open(b, false);
             fs::remove(a);
             fs::create_directory(a);
             save();
             check("the failed save");
             undo();
         }},
        {"quit: the work is offered", [&] { quitAndRestart(); }},
        // Music of the same name with other sound loaded again.
        {"Save As d.bwp with music, song.wav rewritten and loaded again",
         [&] {
             loadMusic(song);
             saveAs(dir / "d.bwp");
             writeMusic(song);
             loadMusic(song);
         }},
        {"an edit and its undo with that music",
         [&] {
             edit();
             check("the edit");
             undo();
         }},
        {"quit: the music is offered", [&] { quitAndRestart(); }},
        // A quit settles the saves still running whole before it decides what to keep.
        {"an edit, Save As e.bwp held, an edit, quit: the restore keeps the new name",
         [&] {
             edit();
             holdSaves = true;
             saveAs(dir / "e.bwp");
             holdSaves = false;
             edit();
             quitAndRestart();
             EXPECT_EQ(globProjectPath, dir / "e.bwp");
             EXPECT_FALSE(globUntitled.load());
             ASSERT_FALSE(settings->getRecentProjects().empty());
             EXPECT_EQ(settings->getRecentProjects().back(), dir / "e.bwp") << "among the recent projects";
         }},
        {"an edit, Ctrl+S held, an edit, quit, restore, Ctrl+S: nothing asked",
         [&] {
             edit();
             holdSaves = true;
             save();
             holdSaves = false;
             edit();
             quitAndRestart();
             questions.clear();
             answer.clear();
             save();
             EXPECT_TRUE(questions.empty()) << "nothing else wrote e.bwp";
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        check(step.what);
        if (HasFailure()) break;
    }
}

void SavedStateTest::runWalk(uint32_t seed) {
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    const fs::path folder = dir / ("walk-" + std::to_string(seed));
    fs::create_directories(folder);
    const fs::path impossible = folder / "file";  // a folder of this name cannot be made
    kit::writeFile(impossible, "x");
    const fs::path song = folder / "song.wav";
    const fs::path otherSong = folder / "other.wav";
    writeMusic(song);
    writeMusic(otherSong);
    const fs::path imported = folder / "imported.bwp";
    const fs::path theirs = folder / "theirs.bwp";
    // Projects of other origins: one to import, one another program writes over ours.
    savedProject("Imported " + std::to_string(seed), imported);
    savedProject("Theirs " + std::to_string(seed), theirs);
    newProject();
    const std::vector<fs::path> names = {folder / "x0.bwp", folder / "x1.bwp", folder / "x2.bwp",
                                         folder / "x3.bwp"};
    const auto existing = [&] {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const fs::path& f : names)
            if (fs::is_regular_file(f, ec)) files.push_back(f);
        return files;
    };
    const auto pick = [&](const std::vector<fs::path>& from) { return from[random() % from.size()]; };
    const auto newName = [&]() -> fs::path {
        std::vector<fs::path> free;
        std::error_code ec;
        for (const fs::path& f : names)
            if (!fs::exists(f, ec)) free.push_back(f);
        return free.empty() ? fs::path() : pick(free);
    };
    const auto answerQuestions = [&] {
        answer = chance(50) ? std::string(ProjectManager::SAVE_ANYWAY_TEXT) : std::string("Cancel");
    };
    // A file of the window's that another program is about to change: a save of ours to it still
    // held lands first (over the other program's file, whatever it wrote meanwhile).
    const auto letSavesOfLand = [&](const fs::path& file) {
        std::vector<size_t> positions;
        {
            std::lock_guard lock(gatesMutex);
            for (size_t i = gates.size(); i-- > 0;)
                if (gates[i]->target == file) positions.push_back(i);
        }
        for (size_t i : positions) release(i);
        frame();
    };
    // The project's file, for another program to change; none while the project has none on disk.
    const auto fileToChange = [&]() -> fs::path {
        const fs::path file = bound();
        std::error_code ec;
        if (file.empty() || !fs::is_regular_file(file, ec)) return {};
        letSavesOfLand(file);
        return file;
    };

    struct Kind {
        const char* what;
        int weight;
        std::function<bool()> act;  // false: not possible now, nothing done
    };
    const std::vector<Kind> kinds = {
        {"an edit", 6, [&] { return edit(), true; }},
        {"undo", 4, [&] { return undo(), true; }},
        {"redo", 3, [&] { return redo(), true; }},
        {"Ctrl+S", 4,
         [&] {
             answerQuestions();
             save(globUntitled.load() ? newName() : fs::path());
             return true;
         }},
        {"Save As to a new name", 2,
         [&] {
             const fs::path file = newName();
             if (file.empty()) return false;
             saveAs(file);
             return true;
         }},
        {"Save As over an existing file", 2,
         [&] {
             const auto files = existing();
             if (files.empty()) return false;
             answerQuestions();
             saveAs(pick(files));
             return true;
         }},
        {"a save held on its thread", 3,
         [&] {
             const fs::path before = bound();
             holdSaves = true;
             answerQuestions();
             if (chance(60) || globUntitled.load())
                 save(newName());
             else
                 saveAs(chance(50) || existing().empty() ? newName() : pick(existing()));
             holdSaves = false;
             // Until it lands, the window knows no more of the file than it did before.
             if (bound() != before && holdsSaveOf(bound()))
                 excuse(bound(), "a Save As to it is still running");
             return true;
         }},
        {"a held save lands", 4,
         [&] {
             const size_t count = heldCount();
             if (count == 0) return false;
             release(random() % count);
             frame();
             return true;
         }},
        {"a save into a folder that cannot be made", 1,
         [&] {
             saveAs(impossible / "x.bwp");
             return true;
         }},
        {"the project's file replaced by a folder, then Ctrl+S", 1,
         [&] {
             const fs::path file = fileToChange();
             if (file.empty()) return false;
             fs::remove(file);
             fs::create_directory(file);
             save();
             return true;
         }},
        {"that folder removed by another program", 1,
         [&] {
             for (const fs::path& f : names) {
                 std::error_code ec;
                 if (fs::is_directory(f, ec)) {
                     letSavesOfLand(f);
                     fs::remove_all(f);
                     return true;
                 }
             }
             return false;
         }},
        {"the project's file replaced by another program, then Ctrl+S answered", 2,
         [&] {
             const fs::path file = fileToChange();
             if (file.empty()) return false;
             if (chance(30)) {
                 // A copy of the same bytes, as a sync tool writes it.
                 replaceByCopy(file);
             } else {
                 kit::writeFile(folder / "copy", kit::readFile(theirs));
                 fs::rename(folder / "copy", file);
             }
             excuse(file, "another program wrote the file");
             answerQuestions();
             save();
             return true;
         }},
        {"music of the same name with new sound", 2,
         [&] {
             writeMusic(song);
             loadMusic(song);
             return true;
         }},
        {"another music file", 1,
         [&] {
             loadMusic(otherSong);
             return true;
         }},
        {"the music removed", 1,
         [&] {
             removeMusic();
             return true;
         }},
        {"a drag, Ctrl+S, the drop", 2,
         [&] {
             if (!beginDrag(random)) return false;
             check("the drag begun");
             answerQuestions();
             save(globUntitled.load() ? newName() : fs::path());
             check("Ctrl+S during the drag");
             drop();
             return true;
         }},
        {"import", 1,
         [&] {
             open(imported, false);
             return true;
         }},
        {"New", 1,
         [&] {
             releaseAll();
             newProject();
             return true;
         }},
        {"open", 2,
         [&] {
             const auto files = existing();
             if (files.empty()) return false;
             releaseAll();
             open(pick(files), true);
             return true;
         }},
        {"quit, start again and restore", 1,
         [&] {
             quitAndRestart();
             return true;
         }},
    };
    int total = 0;
    for (const Kind& k : kinds) total += k.weight;

    const int length = 20 + static_cast<int>(random() % 21);
    std::string done;  // the steps so far, for the failure's message
    for (int step = 0; step < length && !HasFailure();) {
        int roll = static_cast<int>(random() % static_cast<uint32_t>(total));
        const Kind* kind = &kinds.front();
        for (const Kind& k : kinds) {
            if (roll < k.weight) {
                kind = &k;
                break;
            }
            roll -= k.weight;
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step + 1) + ": " +
                     kind->what + "\nafter:" + done);
        if (!kind->act()) continue;
        check(kind->what);
        done += std::string("\n  ") + kind->what;
        ++step;
        ++steps;
    }
}

// Several hundred seeded sequences of 20 to 40 steps, drawn from what users and other programs do to
// a project and its file, each step checked against the file read back. A failure names its seed and
// the steps that led there.
TEST_F(SavedStateTest, TheMarkFollowsTheFileOverATableAndSeededRandomSequences) {
    // BW_WALK_SEED=n runs that sequence alone, to look at a failure again.
    const char* only = std::getenv("BW_WALK_SEED");
    const uint32_t first = only ? static_cast<uint32_t>(std::strtoul(only, nullptr, 10)) : 1;
    const uint32_t last = only ? first : SEQUENCES;
    if (!only) runTable();
    if (HasFailure()) return;
    const auto started = kit::elapsedSeconds();
    for (uint32_t seed = first; seed <= last && !HasFailure(); ++seed) {
        releaseAll();
        restart();
        fs::remove_all(globAppDataDir / "runs");
        manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
        installSaveHold();
        excused.clear();
        seenDocuments.clear();
        runWalk(seed);
    }
    std::ostringstream excuses;
    for (const auto& [why, count] : excusedChecks)
        excuses << "; " << count << " \"unsaved\" over an equal file: " << why;
    std::cout << last - first + 1 << " sequences, " << steps << " steps, " << checks << " checks in "
              << kit::elapsedSeconds() - started << " s" << excuses.str() << std::endl;
}

}  // namespace
}  // namespace bw::test
