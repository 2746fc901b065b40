#include "project/SavedState.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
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

#include "kit/Files.h"
#include "kit/Json.h"
#include "model/ImageStore.h"
#include "model/ImgElement.h"
#include "project/FileStamp.h"
#include "project/ProjectManagerFixture.h"
#include "timeline/MusicTestSupport.h"

namespace bw::test {
namespace {

// ---------------------------------------------------------------- the show in words
// What a project holds, as text: its rows and their elements, its pictures, its markers and its show
// range. It is made from the window's live model, and from a project file by a reader of its own (the
// archive's entries and the document's keys), never through the code that writes the file, so that
// something that code drops from the file and from its own snapshot alike is still seen.

std::string colorWords(double r, double g, double b) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g,%.6g,%.6g", float(r), float(g), float(b));
    return text;
}

std::string elementWords(int32_t type, int32_t start, int32_t end, const std::string& detail) {
    return "    element " + std::to_string(type) + " " + std::to_string(start) + "-" + std::to_string(end) +
           " " + detail + "\n";
}

// A file's bytes, told apart by their length and CRC-32.
std::string bytesWords(const std::string& bytes) {
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return std::to_string(bytes.size()) + " bytes, crc " + std::to_string(crc);
}

// Each row's elements in time order, whatever order they were listed in.
std::string sortedLines(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        const auto startOf = [](const std::string& line) {
            return std::stol(line.substr(line.find(' ', 12) + 1));
        };
        return std::pair(startOf(a), a) < std::pair(startOf(b), b);
    });
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// The window's show: every row with its elements, and those a gesture holds out of a row where they
// were, since the window still shows them there.
std::string windowWords(TrackList& list, const std::vector<TrackElements>& held) {
    const ImageStore& store = list.getImageStore();
    std::string text;
    for (const auto& group : list.getGroups(true)) {
        text +=
            "group \"" + group->getName() + "\" device " + std::to_string(group->getDeviceType().type) + "\n";
        for (const auto& track : group->getTracks()) {
            std::vector<std::string> lines;
            const auto add = [&](const AbstractElement& e) {
                std::string detail;
                if (e.type == ElementType::Image)
                    detail = "picture " + store.getPath(e.getImageId());
                else
                    detail = colorWords(e.getColor().r, e.getColor().g, e.getColor().b);
                lines.push_back(elementWords(static_cast<int32_t>(e.type), e.startTime, e.endTime, detail));
            };
            for (const auto& e : track->getElements()) add(*e);
            for (const TrackElements& taken : held)
                if (taken.track == track)
                    for (const auto& e : taken.elements) add(*e);
            text += "  track\n" + sortedLines(lines);
        }
    }
    for (const ImageStoreEntry& image : store.getEntries())
        text +=
            "picture " + image.path.filename().string() + " " + bytesWords(kit::readFile(image.path)) + "\n";
    for (const Marker& marker : globMarkers) text += "marker " + std::to_string(marker.time) + "\n";
    text += "show " + std::to_string(globShowStart.load()) + "-" + std::to_string(globShowEnd.load()) + "\n";
    return text;
}

// A project file as read back: its show in words and its music's bytes (none without music).
struct FileWords {
    std::string show;
    std::optional<std::string> music;
};

// An entry of an open archive; none when it has no such entry.
std::optional<std::string> entryOf(ZipReader& zip, const std::string& name) {
    if (!zip.openEntry(name)) return std::nullopt;
    std::ostringstream out;
    zip.readEntry(out);
    return out.str();
}

std::optional<std::string> archiveEntry(const fs::path& archive, const std::string& name) {
    ZipReader zip;
    if (!zip.open(archive)) return std::nullopt;
    return entryOf(zip, name);
}

// None when the file is no project archive (gone, a folder, damaged).
std::optional<FileWords> fileWords(const fs::path& file) {
    ZipReader zip;
    if (!zip.open(file)) return std::nullopt;
    const std::optional<std::string> documentText = entryOf(zip, PROJECT_JSON_NAME);
    if (!documentText) return std::nullopt;
    const kit::Json document = kit::Json::parse(*documentText);
    std::map<int32_t, std::string> pictures;
    std::string picturesText;
    for (const kit::Json& image : document["images"]) {
        const std::string name = image["name"].as<std::string>();
        pictures[image["id"].as<int32_t>()] = name;
        const auto bytes = entryOf(zip, "images/" + name);
        picturesText += "picture " + name + " " + (bytes ? bytesWords(*bytes) : "missing") + "\n";
    }
    std::string text;
    for (const kit::Json& track : document["tracks"]) {
        if (track["newGroup"].as<bool>())
            text += "group \"" + track["name"].as<std::string>() + "\" device " +
                    std::to_string(track["device"].as<int32_t>()) + "\n";
        std::vector<std::string> lines;
        for (const kit::Json& e : track["elements"]) {
            const auto type = e["type"].as<int32_t>();
            std::string detail;
            if (type == static_cast<int32_t>(ElementType::Image)) {
                detail = "picture " + pictures[e["id"].as<int32_t>()];
            } else if (e.has("color")) {
                const kit::Json c = e["color"];
                detail = colorWords(c["r"].as<double>(), c["g"].as<double>(), c["b"].as<double>());
            } else {
                detail = colorWords(0, 0, 0);
            }
            lines.push_back(
                elementWords(type, e["startTime"].as<int32_t>(), e["endTime"].as<int32_t>(), detail));
        }
        text += "  track\n" + sortedLines(lines);
    }
    text += picturesText;
    for (const kit::Json& marker : document["markers"]) text += "marker " + marker["time"].text() + "\n";
    const kit::Json solution = document["solution"];
    text += "show " + solution["start"].text() + "-" + solution["end"].text() + "\n";
    FileWords words{text, std::nullopt};
    const kit::Json music = document["music"];
    if (music.has("filename")) words.music = entryOf(zip, music["filename"].as<std::string>());
    return words;
}

// FileStamp has no order of its own; the walk keeps sets of them.
struct StampOrder {
    bool operator()(const FileStamp& a, const FileStamp& b) const {
        return std::tie(a.device, a.inode, a.size, a.modifiedNanos) <
               std::tie(b.device, b.inode, b.size, b.modifiedNanos);
    }
};

// ---------------------------------------------------------------- the fixture

// The saved mark against the file itself: after every step of the user (and of other programs), the
// mark says "saved" only when the project's file, read back from disk on its own, holds the show and
// the music the window shows; New and an open never drop unasked work that is in no file, the quit
// keeps it, and a save asks about a file changed on disk only when another program changed it. It
// runs through the real project manager, history, project tree, saves, run slot, restore and music
// player; only the output the music plays into and the editing gestures are stand-ins.
//
// The mark may say "unsaved" over a file that is equal only where that is meant: while what the file
// holds is not known to this window (work restored from an autosave; a file another program wrote,
// even with the same bytes). The walk names each such case as it makes it.
class SavedStateTest : public ProjectManagerFixture {
protected:
    static constexpr int MUSIC_RATE = 8000;  // Hz: the music is read at the output's own rate

    // Thousands of saves: in memory where the machine has a memory-backed folder.
    SavedStateTest() : ProjectManagerFixture("/dev/shm") {}

    std::shared_ptr<Waveform> makePlayer() override { return realPlayer(MUSIC_RATE); }

    void SetUp() override {
        ProjectManagerFixture::SetUp();
        // A drag's stand-in: what it holds out of the rows, the way the timeline's tools report it.
        trackList->addHeldElementsProvider([this] {
            std::vector<TrackElements> copies;
            for (const TrackElements& held : dragged)
                copies.push_back({held.track, cloneElementVector(held.elements)});
            return copies;
        });
        installHooks();
        newShow = windowWords(*trackList, {});
    }
    void TearDown() override {
        for (auto& gate : gates) gate->release.set_value();
        gates.clear();
        player->joinLoads();
        ProjectManagerFixture::TearDown();
    }

    // ---- saves held on their thread until released
    struct Gate {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        fs::path target;
    };
    // The save the next request starts is held before it takes its file, when holdNext is set. The
    // choice is made on the main thread as the save starts, so no autosave is ever caught by it. Every
    // save's thread and every open's reading thread tells as it ends: the walk waits for some ten
    // thousand saves, each of which ends within a millisecond or two, and sleeps until it is told.
    void installHooks() {
        tree->setSaveHook([this](const fs::path& target) -> std::function<void()> {
            if (!holdNext) return {};
            auto gate = std::make_shared<Gate>();
            gate->target = target;
            gates.push_back(gate);
            return [released = gate->released] { released.wait(); };
        });
        tree->setThreadEndHook([this] {
            {
                std::lock_guard lock(endsMutex);
                ++threadEnds;
            }
            threadEnded.notify_all();
        });
    }
    // Until every save running is one held at its gate: the others have ended. A save ends after the
    // count has fallen, so the count is looked at again each time one has ended.
    void waitForUnheldSaves() {
        std::unique_lock lock(endsMutex);
        ASSERT_TRUE(threadEnded.wait_for(
            lock, WAIT_LIMIT, [&] { return static_cast<size_t>(tree->getRunningSaves()) == gates.size(); }))
            << tree->getRunningSaves() << " saves running, " << gates.size() << " held";
    }
    // Lets the held save at the position go on and waits until it has ended.
    void release(size_t which) {
        const auto gate = gates[which];
        gates.erase(gates.begin() + static_cast<std::ptrdiff_t>(which));
        gate->release.set_value();
        waitForUnheldSaves();
    }
    // Every held save lands, one after the other in an order drawn from the seed (oldest first in the
    // table), a frame after each.
    void settleHeld() {
        while (!gates.empty()) {
            release(random ? (*random)() % gates.size() : 0);
            plainFrame();
        }
    }
    bool holdsSaveOf(const fs::path& file) const {
        return std::any_of(gates.begin(), gates.end(), [&](const auto& g) { return g->target == file; });
    }

    // ---- the user's frames and steps
    // One frame of the main loop, a second long, once the saves not held and the music's loads have
    // ended: the history records the edits, the tree settles the saves and derives the mark.
    void plainFrame() {
        waitForUnheldSaves();
        player->joinLoads();
        clock += 1;
        history->update();
        tree->update();
    }
    // In the walk, held saves may land before a frame, in an order drawn from the seed, newer before
    // older too, with frames between.
    void frame() {
        while (random && !gates.empty() && (*random)() % 100 < 30) {
            release((*random)() % gates.size());
            plainFrame();
        }
        plainFrame();
    }
    // A step just recorded whose show was shown before: the history gives it a content of its own,
    // so the mark says "unsaved" even when the file holds that show.
    void noteRepeatedStep() {
        if (seenShows.count(shown())) repeatedSteps.insert(history->currentContent());
    }
    // What a user's edit changes, without the frame that records it.
    void change() {
        const std::string name = "Edit " + std::to_string(++edits);
        trackList->newTrack(DeviceType(TrackList::NO_GROUP_DEVICE_CODE));
        trackList->getGroups(true).back()->setName(name);
        addSolid(trackList->getTracks().back(), 1000 * (edits % 7), 1000 * (edits % 7) + 800,
                 {0.125f * float(edits % 8), 0, 1});
    }
    void edit() {
        change();
        frame();
    }
    // The key or button let go after an edit that records no step by itself: the change check.
    void letGo() {
        if (!history->isPending() && trackList->checkModified()) history->setPending();
    }
    void addMarker() {
        globMarkers.push_back(Marker{500 * (++edits % 9), 500 * (edits % 9), false, true});
        letGo();
        frame();
    }
    // A picture placed on a row: its file goes into the project's pictures.
    void addPicture() {
        const auto shade = uint8_t(40 * (edits % 5));
        ++edits;
        const fs::path file = writePicture(folder / ("picture-" + std::to_string(edits % 3) + ".png"), shade);
        auto surface = std::make_shared<kit::Surface>(kit::loadImage(file));
        ImageStore& store = trackList->getImageStore();
        const int32_t id = store.addImage(file, kit::readImageFile(file), ImageFingerprint::compute(*surface),
                                          surface, nullptr);
        if (trackList->getTracks().empty()) trackList->newTrack(DeviceType(TrackList::NO_GROUP_DEVICE_CODE));
        auto image = std::make_shared<ImgElement>(id, 1.0f, 0.0f, false, &store);
        image->setTimes(20000 + 1000 * (edits % 5), 20500 + 1000 * (edits % 5));
        trackList->getTracks().front()->insertElement(image);
        letGo();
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
    // Ctrl+S; the file dialog, when one comes, is answered with the file. A held save waits on its
    // thread until the walk lets it land.
    void save(const fs::path& asked = {}, bool hold = false) {
        request(asked, hold, [&] { manager->save(); });
    }
    void saveAs(const fs::path& file, bool hold = false) {
        request(file, hold, [&] { manager->saveAs(); });
    }
    void request(const fs::path& asked, bool hold, const std::function<void()>& ask) {
        dialogAnswer = asked;
        holdNext = hold;
        ask();
        kit::pollDialog();
        holdNext = false;
        frame();
    }
    // A save asks whether to replace a file changed on disk only when another program changed it:
    // the file on disk, as the question is asked, is one another program wrote.
    void onQuestion(const Question& question) override {
        if (const auto told = std::exchange(whenAsked, nullptr)) told();
        if (question.message.find("was changed on disk") == std::string::npos) return;
        const std::optional<FileStamp> onDisk = FileStamp::of(globProjectPath);
        EXPECT_TRUE(onDisk && othersWrote[globProjectPath].count(*onDisk))
            << "asked about a change on disk that no other program made: " << question.message;
    }
    // Another program writes the file (a copy of `from`, the same bytes when from is the file).
    void othersWrite(const fs::path& file, const fs::path& from) {
        kit::writeFile(folder / "copy", kit::readFile(from));
        fs::rename(folder / "copy", file);
        othersWrote[file].insert(*FileStamp::of(file));
        excuse(file, "another program wrote the file");
    }
    // New or an open, answered as given: work that is in no file is never dropped unasked.
    void dropping(const std::string& what, const std::function<void()>& act) {
        settleHeld();
        const bool inFile = fileHoldsTheShow();
        const size_t before = questions.size();
        act();
        if (!inFile) {
            EXPECT_GT(questions.size(), before) << what << " dropped work that is in no file, unasked";
        }
    }
    void open(const fs::path& file, bool asOpen, const std::string& confirm = "Open") {
        const int resetsBefore = resets;
        std::optional<FileWords> read;
        if (asOpen) {
            dropping("an open", [&] {
                read = fileWords(file);
                answer = confirm;
                manager->openProject(file);
            });
        } else {
            read = fileWords(file);
            manager->importProject(file);
        }
        openEnds();
        frame();
        if (asOpen && resets > resetsBefore) {
            music = read ? read->music : std::nullopt;
            newShow.clear();
        }
        if (!asOpen && !music && read) music = read->music;
        if (!asOpen) noteRepeatedStep();
    }
    // The frames of the main loop until the open in the background has ended: a frame once its
    // reading thread has ended (the read is applied then) and after each other thread's end.
    void openEnds() {
        const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
        std::unique_lock lock(endsMutex);
        for (;;) {
            const uint64_t seen = threadEnds;
            lock.unlock();
            tree->update();
            if (!manager->isOpening()) return;
            lock.lock();
            ASSERT_TRUE(threadEnded.wait_until(lock, deadline, [&] { return threadEnds != seen; }))
                << "the open's read never ended";
        }
    }
    void newProject(const std::string& confirm = "Create") {
        const int resetsBefore = resets;
        dropping("New", [&] {
            answer = confirm;
            manager->newProject();
        });
        frame();
        if (resets > resetsBefore) {
            newShow = windowWords(*trackList, {});
            music.reset();
        }
    }
    // Writes a song of the sound's number: a length and samples of its own.
    void writeSong(const fs::path& file, double seconds) {
        const int sound = ++sounds;
        writeWav(file, MUSIC_RATE, seconds, [sound](size_t i) { return float((i * sound) % 97) / 200.0f; });
    }
    // Load Music of the file; what the file holds becomes the project's music once it is read as
    // audio, which the walk knows of every file it writes.
    void loadMusic(const fs::path& file, bool audio) {
        const std::string bytes = kit::readFile(file);
        player->loadMusic(file, true);
        player->joinLoads();
        if (audio) music = bytes;
    }
    void removeMusic() {
        player->reset();
        music.reset();
        frame();
    }
    // A drag takes the elements of a row with elements out of it (nothing when none has any).
    bool beginDrag() {
        std::vector<std::shared_ptr<Track>> withElements;
        for (const auto& t : trackList->getTracks())
            if (!t->getElements().empty()) withElements.push_back(t);
        if (withElements.empty()) return false;
        const auto track = withElements[(*random)() % withElements.size()];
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
    // Quits, starts again and restores the work on offer. Work that is in no file at the quit is
    // offered and comes back whole; nothing is offered of work that is in its file.
    void quitAndRestart() {
        settleHeld();
        const std::string work = shown();
        const std::optional<std::string> musicAtQuit = music;
        // A show without an end takes the length of its music when the music is read again.
        const bool endFromMusic = globShowEnd.load() == 0 && music;
        const bool inFile = fileHoldsTheShow();
        const bool empty = trackList->isEmpty() && globShowEnd.load() == 0 && !music && globMarkers.empty();
        manager->onExit();
        check("the quit");
        restart();
        installHooks();
        player->joinLoads();
        newShow = windowWords(*trackList, {});
        music.reset();
        manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
        answer = "Restore";
        questions.clear();
        manager->restoreAutosave();
        openEnds();
        frame();
        if (questions.empty()) {
            EXPECT_TRUE(inFile || empty) << "the quit dropped work that is in no file";
            return;
        }
        music = musicAtQuit;
        const auto withoutEnd = [&](std::string show) {
            if (!endFromMusic) return show;
            const size_t at = show.rfind("show ");
            return show.erase(at, show.find('\n', at) - at);
        };
        EXPECT_EQ(withoutEnd(shown()), withoutEnd(work)) << "the work came back";
        excuse(bound(), "the work was restored");
    }

    // What both tables start from: a project file of their own, a project to import, another copy's
    // saved project, 20 s of music, a text file named as a song, and the run slot.
    struct TableFiles {
        fs::path a, b, theirs, longSong, badSong;
    };
    TableFiles startTable() {
        folder = dir.path();
        TableFiles f{dir / "a.bwp", savedProject("Imported", dir / "b.bwp"),
                     savedProject("Theirs", dir / "theirs.bwp"), dir / "long.wav", dir / "badsong.wav"};
        writeWav(f.longSong, MUSIC_RATE, 20, sine(0.5, 441, MUSIC_RATE));
        kit::writeFile(f.badSong, "forty-eight bytes of text, named as if a song..");
        manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
        return f;
    }
    // Load Music of a file the user picked, and the frame after it.
    void loadSong(const fs::path& file) {
        loadMusic(file, true);
        frame();
    }
    void runTable();
    void runBehindTheWindowTable();
    void runWalk(uint32_t seed);

    // ---- the truth
    fs::path bound() const { return globUntitled.load() ? fs::path() : globProjectPath; }
    // The window's show in words, with its music.
    std::string shown() {
        return windowWords(*trackList, dragged) + "music " + (music ? std::to_string(music->size()) : "none");
    }
    // The project's file, read back, holds what the window shows: the show and the music. The
    // untitled project's "file" is the empty show a start or New set up.
    bool fileHoldsTheShow() {
        const std::string show = windowWords(*trackList, dragged);
        if (globUntitled.load()) return show == newShow && !music;
        const std::optional<FileStamp> stamp = FileStamp::of(globProjectPath);
        if (!stamp) return false;
        // Read again only when the file changed since the last look.
        ReadBack& back = readBack[globProjectPath];
        if (back.stamp != stamp) back = {stamp, fileWords(globProjectPath)};
        return back.words && back.words->show == show && back.words->music == music;
    }
    // The file as last read back, for a failure's message.
    std::string fileText(const fs::path& file) {
        const auto found = readBack.find(file);
        if (found == readBack.end() || !found->second.words) return "(nothing read)";
        const FileWords& words = *found->second.words;
        return words.show + "music " + (words.music ? std::to_string(words.music->size()) : "none");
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
        const bool equal = fileHoldsTheShow();
        const bool titleUnsaved = wantedWindowTitle().find(" (unsaved)") != std::string::npos;
        EXPECT_EQ(titleUnsaved, !saved) << "the title after " << what;
        // The music shown is the project's, and plays: a load that failed gave it back whole.
        EXPECT_EQ(!player->projectMusicFile().empty(), music.has_value())
            << "the project's music after " << what;
        if (music) {
            EXPECT_TRUE(player->isLoaded()) << "the music plays after " << what;
        }
        const std::string show = shown();
        if (saved) {
            EXPECT_TRUE(equal) << "\"saved\" over a file that lacks the work, after " << what << "\n"
                               << show << "\nthe file " << bound() << " holds:\n"
                               << fileText(bound());
        } else if (equal) {
            std::string why = excuseFor(bound());
            if (why.empty() && repeatedSteps.count(history->currentContent()))
                why = "a new step that equals an earlier one";
            EXPECT_FALSE(why.empty()) << "\"unsaved\" over a file that holds the work, after " << what;
            if (!why.empty()) ++excusedChecks[why];
        }
        seenShows.insert(show);
        ++checks;
        // The path the walk took, to tell that a seed run alone takes the same one as among the others.
        trace = trace * 1000003 ^ std::hash<std::string>()(what + (saved ? " saved " : " unsaved ") + show);
    }

    std::mt19937* random = nullptr;  // the walk's; none in the table
    fs::path folder;                 // where the steps keep their files
    bool holdNext = false;
    std::function<void()> whenAsked;           // run once, as the next question is asked
    std::vector<std::shared_ptr<Gate>> gates;  // held saves, oldest first; main thread
    std::vector<TrackElements> dragged;        // what the drag holds out of the rows
    std::string newShow;                       // the untitled project's empty show, in words
    std::optional<std::string> music;          // the bytes of the music the window plays; none without
    std::map<fs::path, std::pair<std::optional<FileStamp>, std::string>> excused;
    std::map<fs::path, std::set<FileStamp, StampOrder>> othersWrote;  // the files other programs put in place
    std::map<std::string, int> excusedChecks;
    std::set<std::string> seenShows;  // every show shown at a check
    struct ReadBack {
        std::optional<FileStamp> stamp;
        std::optional<FileWords> words;
    };
    std::map<fs::path, ReadBack> readBack;  // the files as last read back, by their stamps
    std::set<uint64_t> repeatedSteps;       // history contents of steps that repeat an earlier show
    int steps = 0;
    int edits = 0;
    int sounds = 0;
    int checks = 0;
    size_t trace = 0;
    // The save and reading threads that have ended, counted as they end.
    std::mutex endsMutex;  // guards threadEnds
    std::condition_variable threadEnded;
    uint64_t threadEnds = 0;
};

// ---------------------------------------------------------------- the table

// The steps of a table, each checked against the file read back; the later rows are sequences that
// once left the mark "saved" over a file that lacked the work, or asked a needless question.
void SavedStateTest::runTable() {
    const auto [a, b, theirs, longSong, badSong] = startTable();
    const fs::path song = dir / "song.wav";
    writeSong(song, 1.5);
    kit::writeFile(dir / "file", "x");  // a folder of this name cannot be made: saves into it fail

    // An edit, Ctrl+S held on its thread, an edit, the second save held, Ctrl+Z; then the first save
    // lands, and the second after it.
    const auto twoSavesInFlight = [&](const std::function<void()>& secondSave) {
        edit();
        save({}, true);
        edit();
        secondSave();
        undo();
        release(0);
        plainFrame();
        check("the first save landed");
        release(0);
        plainFrame();
    };
    // The project's file deleted or replaced by a folder, as another program does.
    const auto removeFile = [&](bool byFolder) {
        fs::remove_all(a);
        if (byFolder) fs::create_directory(a);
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
             letGo();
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
        {"load music", [&] { loadSong(song); }},
        {"an edit", [&] { edit(); }},
        {"undo the edit: the music still differs", [&] { undo(); }},
        {"remove the music", [&] { removeMusic(); }},
        {"load music and save",
         [&] {
             loadSong(song);
             save();
         }},
        {"remove the music", [&] { removeMusic(); }},
        {"the same music again", [&] { loadSong(song); }},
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
             othersWrite(a, theirs);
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
             loadSong(song);
         }},
        {"quit, start again and restore the music", [&] { quitAndRestart(); }},

        // Two saves in flight: the first lands with its step shown, the second, of a later step, after
        // it; the mark then follows the second.
        {"Save As a.bwp; open it; edit One, Ctrl+S held, edit Two, Ctrl+S held, Ctrl+Z; first lands, then "
         "second",
         [&] {
             saveAs(a);
             open(a, true);
             twoSavesInFlight([&] { save({}, true); });
         }},
        {"the same with the second a Save As to another name",
         [&] { twoSavesInFlight([&] { saveAs(dir / "c.bwp", true); }); }},
        // Ctrl+S in the middle of a drag, the drop, two Ctrl+Z: the file holds the dragged element.
        {"open a.bwp, an edit, Ctrl+S during a drag, the drop, undo, undo",
         [&] {
             open(a, true);
             edit();
             std::mt19937 generator(1);
             random = &generator;
             const bool dragging = beginDrag();
             random = nullptr;
             ASSERT_TRUE(dragging);
             save();
             check("the save during the drag");
             EXPECT_TRUE(globSaved.load()) << "the file holds the dragged elements where they were";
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
             removeFile(true);
             save();
             check("the failed save");
             undo();
         }},
        {"quit: the work is offered", [&] { quitAndRestart(); }},
        // Music of the same name with other sound loaded again.
        {"Save As d.bwp with music, song.wav rewritten and loaded again",
         [&] {
             loadSong(song);
             saveAs(dir / "d.bwp");
             writeSong(song, 1.0);
             loadSong(song);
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
             saveAs(dir / "e.bwp", true);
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
             save({}, true);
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

// Sequences in which the window's record of its file went stale behind its back (the file deleted,
// replaced or written by another copy), a music load failed, or music gave the show its end; each row
// starts from a state of its own. The rows once dropped work, packed a file that is no audio, left a
// saved project "unsaved", or asked a needless question.
void SavedStateTest::runBehindTheWindowTable() {
    const auto [a, b, theirs, longSong, badSong] = startTable();
    const fs::path m = dir / "m.bwp";
    const fs::path otherSong = dir / "other.wav";
    writeSong(otherSong, 1.0);
    // The project's file deleted or replaced by a folder, as another program does.
    const auto removeFile = [&](bool byFolder) {
        fs::remove_all(a);
        if (byFolder) fs::create_directory(a);
    };
    // A fresh a.bwp with a row opened, a project imported into it and undone: the window shows the
    // file's state.
    const auto openImportUndo = [&] {
        newProject();
        edit();
        fs::remove_all(a);
        saveAs(a);
        open(a, true);
        open(b, false);
        undo();
    };
    // m.bwp saved with a row, and another row added.
    const auto savedAndEdited = [&] {
        newProject();
        edit();
        fs::remove_all(m);
        saveAs(m);
        edit();
    };
    // An edit, a quit and the restore, then Ctrl+S: only another program's change would be asked about.
    const auto editQuitRestoreSave = [&] {
        edit();
        quitAndRestart();
        questions.clear();
        answer.clear();
        save();
        EXPECT_TRUE(questions.empty()) << "nothing else wrote m.bwp";
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        // 1. The file is gone behind the window, and the work is in no file.
        {"open a.bwp, import, Ctrl+Z; a.bwp deleted; quit: the work is offered",
         [&] {
             openImportUndo();
             removeFile(false);
             quitAndRestart();
             EXPECT_FALSE(questions.empty()) << "the work was offered";
         }},
        {"open a.bwp, import, Ctrl+Z; a folder in its place; quit: the work is offered",
         [&] {
             openImportUndo();
             removeFile(true);
             quitAndRestart();
             EXPECT_FALSE(questions.empty()) << "the work was offered";
         }},
        {"open a.bwp, import, a folder in its place, Ctrl+S held, Ctrl+Z during it, Ctrl+N: asked",
         [&] {
             openImportUndo();
             redo();
             removeFile(true);
             save({}, true);
             undo();
             check("Ctrl+Z during the save");
             questions.clear();
             answer = "Cancel";
             {
                 // Were New not to ask, it would wait for the held save: let it go then, so that the
                 // row fails instead of waiting for ever.
                 std::promise<void> returned;
                 bool letGo = false;
                 std::thread unblock([&letGo, gate = gates.front(), done = returned.get_future()] {
                     if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return;
                     letGo = true;
                     gate->release.set_value();
                 });
                 manager->newProject();
                 returned.set_value();
                 unblock.join();
                 if (letGo) gates.erase(gates.begin());
             }
             EXPECT_EQ(questions.size(), 1u) << "New asked";
             EXPECT_EQ(globProjectPath, a);
             settleHeld();
             check("the failed save");
             quitAndRestart();
             EXPECT_FALSE(questions.empty()) << "the work was offered";
         }},
        // 2. Another copy answers "Save anyway" over this window's saved work.
        {"open a.bwp, import, Ctrl+S; another copy saves anyway over it; quit: the work is offered",
         [&] {
             openImportUndo();
             redo();
             save();
             othersWrite(a, theirs);
             quitAndRestart();
             EXPECT_FALSE(questions.empty()) << "the work was offered";
         }},
        // 3. A failed Load Music keeps the music, and the next save keeps it in the file.
        {"a saved project with 20 s of music; Load Music of a text file named .wav; Ctrl+S",
         [&] {
             newProject();
             loadSong(longSong);
             fs::remove_all(a);
             saveAs(a);
             loadMusic(badSong, false);
             save();
             EXPECT_EQ(archiveEntry(a, "long.wav"), kit::readFile(longSong)) << "the music, byte for byte";
             EXPECT_FALSE(archiveEntry(a, "badsong.wav"));
             EXPECT_TRUE(globSaved.load());
             EXPECT_TRUE(player->isLoaded()) << "the waveform is back";
             EXPECT_FALSE(player->getWaveLine()->empty());
         }},
        // What the file holds of its music is learnt from the bytes the open read: the same music
        // loaded again is the file's.
        {"Save As a.bwp with music, open it, other music, the first music again: saved",
         [&] {
             newProject();
             loadSong(longSong);
             fs::remove_all(a);
             saveAs(a);
             open(a, true);
             loadSong(otherSong);
             loadSong(longSong);
             EXPECT_TRUE(globSaved.load());
         }},
        // A save that fails after another program replaced the file while it ran: the file no longer
        // holds what it did.
        {"open a.bwp, import, Ctrl+S held, a folder in its place, the save fails, Ctrl+Z: unsaved",
         [&] {
             openImportUndo();
             redo();
             save({}, true);
             removeFile(true);
             settleHeld();
             undo();
             EXPECT_FALSE(globSaved.load());
             fs::remove_all(a);
         }},
        // A save during a gesture writes what the window shows; where that is no step the history holds,
        // the file holds no step, and nothing the history shows later counts as saved in it.
        {"a gesture holds an element the step lacks, Ctrl+S, the gesture cancelled: unsaved",
         [&] {
             openImportUndo();
             auto extra = std::make_shared<KxSolidElement>(kit::Color{0, 1, 0});
             extra->setTimes(50000, 51000);
             dragged = {{trackList->getTracks().front(), {extra}}};
             save();
             dragged.clear();
             frame();
             EXPECT_FALSE(globSaved.load());
         }},
        // 4. Music that gives the show its end, saved at once.
        {"a fresh start, Load Music of 4 s, at once Ctrl+S and Save As m.bwp: saved once in place",
         [&] {
             newProject();
             writeWav(dir / "four.wav", MUSIC_RATE, 4, sine(0.5, 441, MUSIC_RATE));
             loadMusic(dir / "four.wav", true);
             fs::remove_all(m);
             save(m);
             EXPECT_EQ(globShowEnd.load(), 4000);
             EXPECT_TRUE(globSaved.load()) << "the file holds the show as shown";
         }},
        // 5. No needless question: a Ctrl+S dropped during a save leaves the binding and the stamp the
        // next start needs to that save; an open waits for a running save of its file before it takes
        // the file's stamp.
        {"two Ctrl+S during one save, an edit, quit, restore, Ctrl+S: nothing asked",
         [&] {
             savedAndEdited();
             save({}, true);
             save({}, true);
             settleHeld();
             editQuitRestoreSave();
         }},
        {"an edit, Ctrl+S held, open m.bwp, an edit, quit, restore, Ctrl+S: nothing asked",
         [&] {
             savedAndEdited();
             save({}, true);
             answer = "Open";
             // The save is let go only once the open has begun, as it asks to drop the unsaved work:
             // the open waits for it, and takes the file's stamp once it has landed. (Let go earlier,
             // the open would still wait for it.) Were the open not to ask, it would wait for the held
             // save: let it go then, so that the row fails instead of waiting for ever.
             const auto gate = gates.front();
             gates.clear();
             std::promise<void> asked;
             whenAsked = [&asked] { asked.set_value(); };
             std::thread letGo([gate, begun = asked.get_future()] {
                 EXPECT_EQ(begun.wait_for(WAIT_LIMIT), std::future_status::ready) << "the open asked";
                 gate->release.set_value();
             });
             manager->openProject(m);
             letGo.join();
             whenAsked = nullptr;
             openEnds();
             frame();
             editQuitRestoreSave();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        check(step.what);
        if (HasFailure()) break;
    }
}

// ---------------------------------------------------------------- the walk

// One seeded sequence of 20 to 40 steps, drawn from what users and other programs do to a project and
// its file, each step checked against the file read back. Everything it draws comes from the seed,
// and it starts from a fresh program, so a seed runs alone exactly as it runs among the others.
void SavedStateTest::runWalk(uint32_t seed) {
    std::mt19937 generator(seed);
    random = &generator;
    const auto chance = [&](int percent) { return static_cast<int>(generator() % 100) < percent; };
    folder = dir / ("walk-" + std::to_string(seed));
    fs::create_directories(folder);
    const fs::path impossible = folder / "file";  // a folder of this name cannot be made
    kit::writeFile(impossible, "x");
    const fs::path song = folder / "song.wav";
    const fs::path otherSong = folder / "other.wav";
    const fs::path longSong = folder / "long.wav";
    const fs::path notAudio = folder / "badsong.wav";
    writeSong(song, 1.0);
    writeSong(otherSong, 0.5);
    writeSong(longSong, 3.0);
    kit::writeFile(notAudio, "forty-eight bytes of text, named as if a song..");
    // Projects of other origins: one to import (with music of its own), one another program writes
    // over ours.
    const fs::path imported = folder / "imported.bwp";
    const fs::path theirs = folder / "theirs.bwp";
    savedProject("Imported " + std::to_string(seed), imported, otherSong);
    savedProject("Theirs " + std::to_string(seed), theirs);
    manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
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
    const auto pick = [&](const std::vector<fs::path>& from) { return from[generator() % from.size()]; };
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
    // Ctrl+S, the Save As dialog answered with a new name where the project is untitled; held or not.
    const auto ctrlS = [&] {
        answerQuestions();
        const bool hold = chance(35);
        save(globUntitled.load() ? newName() : fs::path(), hold);
    };
    // A file of the window's that another program is about to change: the saves of ours to it still
    // held land first, in an order drawn from the seed (over the other program's file, they would
    // make it ours again).
    const auto letSavesOfLand = [&](const fs::path& file) {
        while (holdsSaveOf(file)) {
            std::vector<size_t> positions;
            for (size_t i = 0; i < gates.size(); ++i)
                if (gates[i]->target == file) positions.push_back(i);
            release(positions[generator() % positions.size()]);
            plainFrame();
        }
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
        {"a marker", 1, [&] { return addMarker(), true; }},
        {"a picture", 1, [&] { return addPicture(), true; }},
        {"Ctrl+S", 4, [&] { return ctrlS(), true; }},
        {"an edit and Ctrl+S before the key is let go", 1,
         [&] {
             change();
             ctrlS();
             return true;
         }},
        {"two Ctrl+S during one save", 1,
         [&] {
             if (globUntitled.load()) return false;
             answerQuestions();
             save({}, true);
             save({}, chance(50));
             return true;
         }},
        {"Save As to a new name", 2,
         [&] {
             const fs::path file = newName();
             if (file.empty()) return false;
             saveAs(file, chance(35));
             // Until it lands, the window knows no more of the file than it did before.
             if (holdsSaveOf(file)) excuse(file, "a Save As to it is still running");
             return true;
         }},
        {"Save As over an existing file", 2,
         [&] {
             const auto files = existing();
             if (files.empty()) return false;
             answerQuestions();
             const fs::path file = pick(files);
             saveAs(file, chance(35));
             if (holdsSaveOf(file)) excuse(file, "a Save As to it is still running");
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
             ctrlS();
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
             // The same bytes again, as a sync tool writes them, or another copy's project.
             othersWrite(file, chance(30) ? file : theirs);
             ctrlS();
             return true;
         }},
        {"the project's file deleted, replaced by a folder or by another copy's save, then a quit, New or "
         "open",
         2,
         [&] {
             const fs::path file = fileToChange();
             if (file.empty()) return false;
             switch (generator() % 3) {
                 case 0:
                     fs::remove(file);
                     break;
                 case 1:
                     fs::remove(file);
                     fs::create_directory(file);
                     break;
                 default:
                     othersWrite(file, theirs);
             }
             const std::string confirm = chance(70) ? "yes" : "Cancel";
             switch (generator() % 3) {
                 case 0:
                     quitAndRestart();
                     break;
                 case 1:
                     newProject(confirm == "yes" ? "Create" : confirm);
                     break;
                 default: {
                     const auto files = existing();
                     open(files.empty() ? imported : pick(files), true, confirm == "yes" ? "Open" : confirm);
                 }
             }
             return true;
         }},
        {"music of the same name with new sound", 2,
         [&] {
             writeSong(song, 0.5 + 0.25 * double(generator() % 4));
             loadMusic(song, true);
             frame();
             return true;
         }},
        {"another music file", 1,
         [&] {
             loadMusic(otherSong, true);
             frame();
             return true;
         }},
        {"the music removed", 1, [&] { return removeMusic(), true; }},
        {"Load Music of a file that is not audio, at once Ctrl+S", 1,
         [&] {
             loadMusic(notAudio, false);
             ctrlS();
             return true;
         }},
        {"music longer than the show, at once Ctrl+S", 1,
         [&] {
             loadMusic(longSong, true);
             ctrlS();
             return true;
         }},
        {"a drag, Ctrl+S, the drop", 2,
         [&] {
             if (!beginDrag()) return false;
             check("the drag begun");
             ctrlS();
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
             newProject(chance(70) ? "Create" : "Cancel");
             return true;
         }},
        {"open", 2,
         [&] {
             const auto files = existing();
             if (files.empty()) return false;
             open(pick(files), true, chance(70) ? "Open" : "Cancel");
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

    const int length = 20 + static_cast<int>(generator() % 21);
    std::string done;  // the steps so far, for the failure's message
    for (int step = 0; step < length && !HasFailure();) {
        int roll = static_cast<int>(generator() % static_cast<uint32_t>(total));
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
    settleHeld();
    random = nullptr;
}

// The record itself, where no sequence of the window reaches: a save older than the one that landed
// last changes nothing, and what is not known never counts as equal.
TEST(SavedStateRecord, KeepsTheNewestSaveAndTakesNothingUnknownForTheShow) {
    SavedState record;
    const fs::path file = "/projects/a.bwp";
    const FileStamp newer{1, 2, 300, 4}, older{1, 3, 200, 5};
    record.landed(file, newer, 7, MusicIdentity::none(), 2);
    record.landed(file, older, 6, MusicIdentity::none(), 1);
    EXPECT_EQ(record.stamp(file), newer);
    EXPECT_TRUE(record.holds(file, {7, 0, MusicIdentity::none()}));
    EXPECT_FALSE(record.holds(file, {6, 0, MusicIdentity::none()}));

    // A save that wrote no recorded step, or a file whose content is not known, holds no step.
    record.landed(file, newer, 0, MusicIdentity::none(), 3);
    EXPECT_FALSE(record.holds(file, {0, 0, MusicIdentity::none()}));
    record.forget(file, newer);
    EXPECT_FALSE(record.holds(file, {0, 0, MusicIdentity::none()}));
    EXPECT_FALSE(record.holds("/projects/never-seen.bwp", {0, 0, MusicIdentity::none()}));
}

TEST_F(SavedStateTest, TheMarkFollowsTheFileOverATable) {
    runTable();
}

TEST_F(SavedStateTest, TheWorkIsNeverDroppedOnAStaleMarkAndAFailedMusicLoadKeepsTheMusic) {
    runBehindTheWindowTable();
}

class SavedStateWalk : public SavedStateTest, public ::testing::WithParamInterface<uint32_t> {};

// Each seed is a test of its own on a fresh program: run one alone with
// --gtest_filter='*SavedStateWalk*/seed17'. A failure names its seed and the steps that led there.
TEST_P(SavedStateWalk, TheMarkFollowsTheFileReadBackOnItsOwn) {
    runWalk(GetParam());
    std::ostringstream excuses;
    for (const auto& [why, count] : excusedChecks)
        excuses << "; " << count << " \"unsaved\" over an equal file: " << why;
    std::cout << "seed " << GetParam() << ": " << steps << " steps, " << checks << " checks, path "
              << std::hex << trace << std::dec << excuses.str() << std::endl;
}

// The seeds in suites of their own, which a parallel run spreads over the cores.
const auto seedName = [](const ::testing::TestParamInfo<uint32_t>& info) {
    return "seed" + std::to_string(info.param);
};
INSTANTIATE_TEST_SUITE_P(Seeds1To30, SavedStateWalk, ::testing::Range(1u, 31u), seedName);
INSTANTIATE_TEST_SUITE_P(Seeds31To60, SavedStateWalk, ::testing::Range(31u, 61u), seedName);
INSTANTIATE_TEST_SUITE_P(Seeds61To90, SavedStateWalk, ::testing::Range(61u, 91u), seedName);
INSTANTIATE_TEST_SUITE_P(Seeds91To120, SavedStateWalk, ::testing::Range(91u, 121u), seedName);
INSTANTIATE_TEST_SUITE_P(Seeds121To150, SavedStateWalk, ::testing::Range(121u, 151u), seedName);

}  // namespace
}  // namespace bw::test
