#pragma once
// A headless project setting for the project tests: scratch working folders, a track list with its
// rectangles, a history, a music player that only remembers what it was given, and helpers that build
// show content and archives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/ActionQueue.h"
#include "core/Constants.h"
#include "core/Globals.h"
#include "core/StatusMessageQueue.h"
#include "kit/Image.h"
#include "kit/Surface.h"
#include "model/History.h"
#include "model/KxSolidElement.h"
#include "model/TrackList.h"
#include "project/PreviewSettings.h"
#include "project/ProjectTree.h"
#include "project/UserQuestion.h"
#include "project/ZipWriter.h"
#include "support/Actions.h"
#include "support/ShowState.h"
#include "support/StatusTexts.h"
#include "support/TempDir.h"
#include "timeline/MusicTestSupport.h"
#include "timeline/Waveform.h"
#include "utils/ZipReader.h"

namespace bw::test {

namespace fs = std::filesystem;

// A music player that only remembers the file it was given and what that file held then, which is what
// a real player plays and shows until the next load. Every file counts as audio.
class FakeWaveform : public Waveform {
public:
    void loadMusic(const fs::path& file, bool) override {
        std::error_code ec;
        if (file.empty() || !fs::exists(file, ec)) return;
        take(file);
    }
    void openMusic(const fs::path& file) override {
        showEndAtOpen = globShowEnd.load();
        loadMusic(file, false);
    }
    void keepMusicFile(const fs::path& file) override { take(file); }
    void reset() override {
        path.clear();
        bytes.clear();
        ++changes;
    }
    fs::path musicPath() const override { return path; }
    Current current() const override {
        if (path.empty()) return {path, changes, MusicIdentity::none(), 0};
        if (!bytesRead) return {path, changes, std::nullopt, 0};
        return {path, changes, MusicIdentity::ofBytes(path, bytes), 0,
                std::make_shared<const std::string>(bytes)};
    }

    fs::path path;
    std::string bytes;      // what the file held when it was given
    bool bytesRead = true;  // false: as a project's own music before its load has read the file
    // The show's end when a project's music was asked for: what a load that ends at once would find.
    int32_t showEndAtOpen = -1;
    uint64_t changes = 0;

private:
    void take(const fs::path& file) {
        path = file;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        bytes = out.str();
        ++changes;
    }
};

class ProjectFixture : public ::testing::Test {
protected:
    ProjectFixture() = default;
    // The scratch folder in `base` when that is a folder (see TempDir).
    explicit ProjectFixture(const fs::path& base) : dir(base) {}

    void SetUp() override {
        clearActions();
        globStatusMessageQueue.drain();
        globTmpDir = dir / "tmp";
        globAppDataDir = dir / "appdata";
        fs::create_directories(globTmpDir / "images");
        fs::create_directories(globAppDataDir);
        resetGlobals();
        trackList = std::make_shared<TrackList>();
        trackList->setup(&area, &viewport);
        history = std::make_shared<History>();
        history->setup(trackList);
        // As a start does: the empty show is the first step, so the first edit is a step of its own.
        history->recordSetUp();
        waveform = std::make_shared<FakeWaveform>();
        player = makePlayer();
        previewSettings = std::make_shared<PreviewSettings>();
        makeTree();
        setQuestionHandler([this](const Question& question, AnswerCallback onAnswer) {
            questions.push_back(question.message);
            asked.push_back(question);
            onQuestion(question);
            for (size_t i = 0; i < question.buttons.size(); ++i) {
                if (question.buttons[i].text == answer) {
                    onAnswer(static_cast<int>(i));
                    return;
                }
            }
            // No such button: the user dismisses the question.
        });
    }

    void TearDown() override {
        tree.reset();
        setQuestionHandler(nullptr);
        clearActions();
        globStatusMessageQueue.drain();
        resetGlobals();
        globTmpDir.clear();
        globAppDataDir.clear();
    }

    static void resetGlobals() {
        resetShowState();
        globLibraryId = 0;
        globLastAutosaveTime = -1;
        globProjectPath.clear();
        globRestoreProjectPath.clear();
        globLibraryDir.clear();
    }

    // Each question, as it is asked, before the answer.
    virtual void onQuestion(const Question&) {}

    // The music player the project's code is given.
    virtual std::shared_ptr<Waveform> makePlayer() { return waveform; }
    // The real music player (or one derived from it) on an output without a device, at the rate.
    template <class Player = Waveform>
    static std::shared_ptr<Waveform> realPlayer(int rate) {
        auto output = std::make_shared<TestOutput>(rate);
        return std::make_shared<Player>([output] { return output; });
    }

    // A new project tree on the fixture's model; it takes the project as it stands for its start.
    void makeTree() {
        tree = std::make_shared<ProjectTree>(trackList, player, previewSettings, history);
        tree->setClock([this] { return clock; });
    }

    // The frame in which the history records the edits just made to the model, and the project tree
    // derives the saved mark from it.
    void recordEdit() {
        trackList->setModified(true);
        history->update();
        tree->refreshSaved();
    }

    // Empties the model as a new project does.
    void resetModel() {
        trackList->reset();
        player->reset();
        globMarkers.clear();
    }

    // The status texts posted since the last call.
    static std::vector<std::string> takeMessages() { return test::takeStatusTexts(); }

    static bool posted(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    std::shared_ptr<TrackGroup> addGroup(const std::string& name, int32_t code = 136) {
        auto group = trackList->addGroup();
        trackList->addTrack();
        group->setName(name);
        group->setDeviceType(DeviceType(code));
        return group;
    }

    static void addSolid(const std::shared_ptr<Track>& track, int32_t start, int32_t end, kit::Color c) {
        auto e = std::make_shared<KxSolidElement>(c);
        e->setTimes(start, end);
        track->insertElement(e);
    }

    // A picture file of the given shade.
    fs::path writePicture(const fs::path& file, uint8_t shade) {
        fs::create_directories(file.parent_path());
        kit::Surface surface(4, 6, false);
        surface.fill({shade, 20, uint8_t(255 - shade), 255});
        kit::writeImage(file, surface);
        return file;
    }

    // The model as the project document states it.
    std::string dump() { return ProjectTree::toJson(tree->getProjectData()).write(); }

    // An archive with the given entries.
    static void writeArchive(const fs::path& path,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
        ZipWriter zip;
        ASSERT_TRUE(zip.open(path));
        for (const auto& [name, data] : entries) {
            ASSERT_TRUE(zip.openEntry(name));
            std::istringstream in(data);
            zip.writeEntry(in);
        }
        zip.close();
    }

    static std::string readArchiveEntry(const fs::path& path, const std::string& name) {
        ZipReader zip;
        if (!zip.open(path) || !zip.openEntry(name)) return "<missing>";
        std::ostringstream out;
        zip.readEntry(out);
        return out.str();
    }

    static std::string readText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    TempDir dir;
    kit::Rect area{0, 0, 1000, 600};
    kit::Rect viewport{0, 0, 1000, 600};
    std::shared_ptr<TrackList> trackList;
    std::shared_ptr<History> history;
    std::shared_ptr<FakeWaveform> waveform;
    std::shared_ptr<Waveform> player;  // the project's music player: the fake one unless makePlayer says
    std::shared_ptr<PreviewSettings> previewSettings;
    std::shared_ptr<ProjectTree> tree;
    double clock = 0;
    std::string answer;  // the text of the button the user picks; none: the question is dismissed
    std::vector<std::string> questions;
    std::vector<Question> asked;
};

}  // namespace bw::test
