#include "model/History.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/ActionQueue.h"
#include "core/EventLists.h"
#include "core/Globals.h"
#include "support/TrackListFixture.h"

namespace bw {
namespace {

class HistoryTest : public test::TrackListFixture {
protected:
    void SetUp() override {
        TrackListFixture::SetUp();
        history = std::make_shared<History>();
        history->setup(list);
    }
    void TearDown() override {
        history.reset();
        TrackListFixture::TearDown();
    }

    // One edit followed by the frame in which the history records it.
    void step(const std::function<void()>& edit) {
        edit();
        list->setModified(true);
        history->update();
    }
    // A step that adds an element tagged `tag` to the first row (made when missing).
    void addElementStep(int tag) {
        step([&] {
            if (list->isEmpty()) addRow(1, "row");
            put(list->getTracks()[0], tag * 100, tag * 100 + 50, tag);
        });
    }
    void undo() {
        history->requestUndo();
        history->update();
    }
    void redo() {
        history->requestRedo();
        history->update();
    }

    std::shared_ptr<History> history;
};

TEST_F(HistoryTest, RequestsWithNothingToUndoOrRedoAreForgotten) {
    const std::string start = dump();
    undo();
    redo();
    EXPECT_EQ(dump(), start);
    addElementStep(1);
    history->update();  // the earlier requests do not come back
    EXPECT_EQ(history->getUndoCount(), 1);
    EXPECT_NE(dump(), start);
}

TEST_F(HistoryTest, TwoHundredFiftyStepsGiveOneHundredNinetyNineUndos) {
    std::vector<std::string> states{dump()};
    for (int i = 1; i <= 250; ++i) {
        addElementStep(i);
        states.push_back(dump());
    }
    int undos = 0;
    while (history->getUndoCount() > 0) {
        undo();
        ++undos;
        ASSERT_EQ(dump(), states[states.size() - 1 - static_cast<size_t>(undos)]) << "after undo " << undos;
    }
    EXPECT_EQ(undos, 199);
    undo();  // nothing left
    EXPECT_EQ(dump(), states[250 - 199]);
    EXPECT_EQ(history->getRedoCount(), 199);
}

TEST_F(HistoryTest, ANewStepClearsRedo) {
    addElementStep(1);
    addElementStep(2);
    undo();
    EXPECT_EQ(history->getRedoCount(), 1);
    addElementStep(3);
    EXPECT_EQ(history->getRedoCount(), 0);
    const std::string now = dump();
    redo();
    EXPECT_EQ(dump(), now);
}

// What a save would write of each step: a minor step, and the first significant one after a reset (the
// loading of a project), keep the content of the step before; every later significant step gets one
// never handed out before, in this project or an earlier one. Undo and redo show a step's own content,
// so that the project tree can tell whether the step shown is the one its file holds.
TEST_F(HistoryTest, EachStepCarriesWhatASaveWouldWriteOfIt) {
    const uint64_t start = history->currentContent();
    list->setModified(false);  // a minor step
    history->update();
    EXPECT_EQ(history->currentContent(), start);
    addElementStep(1);
    EXPECT_EQ(history->currentContent(), start);
    EXPECT_EQ(history->stepCount, 1);
    addElementStep(2);
    const uint64_t second = history->currentContent();
    addElementStep(3);
    const uint64_t third = history->currentContent();
    EXPECT_EQ(std::set<uint64_t>({start, second, third}).size(), 3u);
    EXPECT_EQ(history->stepCount, 3);
    EXPECT_EQ(history->autosaveStepCount, 3);
    EXPECT_EQ(history->getUndoCount(), 4);

    undo();
    EXPECT_EQ(history->currentContent(), second);
    undo();
    undo();
    EXPECT_EQ(history->currentContent(), start);
    redo();
    redo();
    redo();
    EXPECT_EQ(history->currentContent(), third);

    history->reset();
    EXPECT_EQ(std::set<uint64_t>({start, second, third, history->currentContent()}).size(), 4u);
}

TEST_F(HistoryTest, DroppingTheLastStep) {
    addElementStep(1);
    const int32_t slot = history->getIndex();
    historyDropListeners.raise();
    EXPECT_EQ(history->getUndoCount(), 0);
    const std::string imported = dump();
    undo();  // the model keeps its state
    EXPECT_EQ(dump(), imported);
    addElementStep(2);
    EXPECT_EQ(history->getIndex(), slot);  // the next step takes the forgotten slot

    undo();
    EXPECT_EQ(history->getRedoCount(), 1);
    historyDropListeners.raise();  // nothing to undo: only redo is emptied
    EXPECT_EQ(history->getRedoCount(), 0);
    EXPECT_EQ(history->getUndoCount(), 0);
}

TEST_F(HistoryTest, UndoAndRedoInOneFrameBringTheModelBack) {
    addElementStep(1);
    addElementStep(2);
    const std::string now = dump();
    history->requestUndo();
    history->requestRedo();
    history->update();
    EXPECT_EQ(dump(), now);
    EXPECT_EQ(history->getUndoCount(), 2);
}

TEST_F(HistoryTest, EditCommitsRecordAtOnce) {
    put(addRow(1)->getTrackA(), 0, 100);
    editCommittedListeners.raise();
    EXPECT_EQ(history->getUndoCount(), 1);
    EXPECT_FALSE(history->isPending());
}

TEST_F(HistoryTest, RestoringKeepsViewsSelectionAndTheShowRange) {
    addRow(1, "A");
    addRow(1, "B");
    addRow(2, "C");
    globMarkers.push_back({500, 500, true, true});
    TrackFilter& view = list->addView(TrackFilter("odd"));
    view.groups = {list->getGroup(2), list->getGroup(0)};
    list->setActiveView(&view);
    step([&] {
        list->getGroup(0)->activate();
        put(list->getGroup(0)->getTrackB(), 0, 700, 5)->selected = true;
        globShowStart = 100;
        globShowEnd = 9000;
        globPlayhead = 4000;
    });
    const std::string recorded = dump();
    step([&] {
        list->setActiveView(nullptr);
        list->deselectGroups();
        globMarkers.clear();
        globShowEnd = 100000;
    });
    undo();
    EXPECT_EQ(dump(), recorded);
    ASSERT_TRUE(list->hasActiveView());
    EXPECT_EQ(list->getActiveView()->name, "odd");
    EXPECT_FALSE(list->checkModified());  // the restored state is the new baseline
}

// After New or Open the application resets the list and then the history: the first slot is then
// the new project's empty model, and no undo reaches the previous project.
TEST_F(HistoryTest, TheRestartedHistoryBeginsWithTheEmptyModel) {
    const int32_t picture = addPicture("old.png", 5);
    step([&] { addRow(1, "old")->getTrackA()->insertElement(imageElement(picture, 0, 1000)); });
    addElementStep(3);

    list->reset();
    history->reset();
    const std::string empty = dump();
    step([&] { addRow(48); });
    undo();
    EXPECT_EQ(dump(), empty);
    EXPECT_TRUE(list->getGroups(true).empty());
    EXPECT_TRUE(list->getImageStore().getEntries().empty());
    undo();
    EXPECT_EQ(dump(), empty);
    EXPECT_EQ(history->getUndoCount(), 0);
}

TEST_F(HistoryTest, ImagesHeldOutsideTheRowsSurviveUndo) {
    // A tool (the clipboard, say) holds a copy of an image element.
    auto clipboard = std::make_shared<std::vector<std::shared_ptr<AbstractElement>>>();
    list->addImageIdsProvider([clipboard](std::set<int32_t> ids) {
        for (const auto& e : *clipboard) ids.insert(e->getImageId());
        return ids;
    });
    addRow(48, "row");
    step([] {});
    int32_t picture = -1;
    step([&] {
        picture = addPicture("copied.png", 40);
        list->getTracks()[0]->insertElement(imageElement(picture, 0, 1000));
    });
    clipboard->push_back(list->getTracks()[0]->getElement(0)->clone());

    undo();  // back to before the picture existed
    EXPECT_TRUE(storeHas(picture));
    list->getTracks()[0]->insertElement(clipboard->front()->clone());  // paste
    EXPECT_TRUE(noDanglingImages());
}

TEST_F(HistoryTest, ReplacingAndRemovingImagesNeverLeavesAnElementWithoutItsPicture) {
    const int32_t first = addPicture("first.png", 1);
    const auto row = addRow(48, "row");
    step([&] { row->getTrackA()->insertElement(imageElement(first, 0, 1000)); });
    const int32_t second = addPicture("second.png", 2);
    step([&] { list->replaceSelectedWithImage(imageElement(second, 0, 1)); });
    EXPECT_TRUE(storeHas(first));  // unused now, but kept until the next clean-up
    step([&] {
        addRow(1, "other");
        list->deselectGroups();
        list->getGroup(1)->setSelected(true);
        list->deleteSelectedGroups();  // drops the pictures no element uses
    });
    EXPECT_FALSE(storeHas(first));
    // A new picture takes the freed id; older states must still find their own picture under it.
    const int32_t third = addPicture("third.png", 3);
    EXPECT_EQ(third, first);
    step([&] { put(row->getTrackA(), 2000, 3000); });

    for (int i = 0; i < 3; ++i) {
        undo();
        EXPECT_TRUE(noDanglingImages()) << "undo " << i;
    }
    const auto& entries = list->getImageStore().getEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path.filename(), "first.png");
    for (int i = 0; i < 3; ++i) {
        redo();
        EXPECT_TRUE(noDanglingImages()) << "redo " << i;
    }
}

}  // namespace
}  // namespace bw
