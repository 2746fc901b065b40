#pragma once
// The project manager's test setting: the headless project setting (ProjectFixture) with the manager,
// its settings and older-format reader, scripted answers to its questions and file dialogs, holds on
// reads in the background, and the next start of the program.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/Dialogs.h"
#include "kit/Files.h"
#include "project/LegacyProjectTree.h"
#include "project/ProjectFixture.h"
#include "project/ProjectManager.h"
#include "project/RunSlot.h"
#include "project/Settings.h"
#include "support/Eventually.h"

namespace bw::test {

class ProjectManagerFixture : public ProjectFixture {
protected:
    using ProjectFixture::ProjectFixture;

    void SetUp() override {
        ProjectFixture::SetUp();
        legacy = std::make_shared<LegacyProjectTree>(trackList, player);
        settings = std::make_shared<Settings>();
        settings->setup(previewSettings, trackList);
        clearActions();
        makeManager();
        previousRunner = kit::setDialogRunner([this](const std::vector<std::string>&) {
            kit::process::Output out;
            out.started = true;
            out.exitCode = dialogAnswer.empty() ? 1 : 0;
            out.out = dialogAnswer.empty() ? "" : dialogAnswer.string() + "\n";
            return out;
        });
    }
    void TearDown() override {
        kit::setDialogRunner(previousRunner);
        tree->setUnpackedHook({});
        manager.reset();
        ProjectFixture::TearDown();
    }

    void makeManager() {
        manager = std::make_shared<ProjectManager>(tree, legacy, history, settings, trackList, [this] {
            ++resets;
            resetModel();
            resetAppState();
        });
    }

    // The next start of the program, as a new process: the running saves land, then a fresh model and
    // state, history, project tree and manager, with the empty show a start sets up.
    void restart() {
        manager.reset();
        tree.reset();
        resetModel();
        resetGlobals();
        history->reset();
        history->recordSetUp();
        makeTree();
        makeManager();
    }

    // A saved archive holding one group of the name, ending at 3 s, and the music file when one is
    // given, written as another copy of the program would: the window's model, history and saved
    // state stay as they are.
    fs::path savedProject(const std::string& name, const fs::path& path, const fs::path& music = {}) {
        kit::Rect otherArea = area, otherViewport = viewport;
        auto list = std::make_shared<TrackList>();
        list->setup(&otherArea, &otherViewport);
        auto group = list->addGroup();
        list->addTrack();
        group->setName(name);
        group->setDeviceType(DeviceType(136));
        const int32_t showEnd = globShowEnd;
        const fs::path bound = globProjectPath;
        const bool untitled = globUntitled;
        globShowEnd = 3000;
        {
            auto otherMusic = std::make_shared<FakeWaveform>();
            if (!music.empty()) otherMusic->loadMusic(music, false);
            ProjectTree other(list, otherMusic, previewSettings, nullptr);
            other.saveProject(path);
            other.joinSaveThreads();
        }
        globShowEnd = showEnd;
        globProjectPath = bound;
        globUntitled = untitled;
        tree->refreshSaved();
        takeMessages();
        return path;
    }

    // The frames of the main loop until the open in the background has ended.
    void finishOpen() {
        ASSERT_TRUE(eventually([&] {
            tree->update();
            return !manager->isOpening();
        }));
    }

    // Holds the next read in the background once its archive is unpacked, until released.
    struct ReadGate {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> held{false};
        fs::path staging;  // the read's unpacked files
    };
    void hold(ReadGate& gate) {
        tree->setUnpackedHook([&gate](const fs::path& folder) {
            gate.staging = folder;
            gate.held = true;
            gate.released.wait();
        });
    }

    std::vector<std::string> groupNames() const {
        std::vector<std::string> names;
        for (const auto& g : trackList->getGroups(true)) names.push_back(g->getName());
        return names;
    }

    // Questions wait for answerHeld instead of being answered at once.
    void holdQuestions() {
        setQuestionHandler(
            [this](const Question& q, AnswerCallback onAnswer) { held.emplace_back(q, onAnswer); });
    }
    // Answers the newest question held with the button of the text.
    void answerHeld(const std::string& text) {
        ASSERT_FALSE(held.empty());
        auto [question, onAnswer] = held.back();
        held.pop_back();
        for (size_t i = 0; i < question.buttons.size(); ++i)
            if (question.buttons[i].text == text) onAnswer(static_cast<int>(i));
    }

    // Saves as Ctrl+S does and lets the frames report its end.
    void saveNow() {
        manager->save();
        tree->joinSaveThreads();
        tree->update();
    }

    std::string savedDocument(const fs::path& file) { return readArchiveEntry(file, PROJECT_JSON_NAME); }

    // The next start of the program: a fresh model and state, a run slot of its own, and the
    // autosave on offer restored.
    void restartAndRestore() {
        restart();
        manager->setRunSlot(std::make_shared<RunSlot>(globAppDataDir));
        answer = "Restore";
        manager->restoreAutosave();
        finishOpen();
    }

    // Another program puts a copy of the file in its place, as editors and sync tools do.
    void replaceByCopy(const fs::path& file) {
        kit::writeFile(dir / "copy", kit::readFile(file));
        fs::rename(dir / "copy", file);
    }
    static bool holds(const std::string& document, const std::string& text) {
        return document.find(text) != std::string::npos;
    }

    std::shared_ptr<LegacyProjectTree> legacy;
    std::shared_ptr<Settings> settings;
    std::shared_ptr<ProjectManager> manager;
    kit::DialogRunner previousRunner;
    fs::path dialogAnswer;  // empty: the user cancels the file dialog
    int resets = 0;
    std::vector<std::pair<Question, AnswerCallback>> held;
};

}  // namespace bw::test
