// Random edits through the track list's operations and actions, with undo and redo interleaved:
// every undo and redo must bring back exactly the model recorded at that point.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/ActionQueue.h"
#include "core/Globals.h"
#include "model/History.h"
#include "support/TrackListFixture.h"

namespace bw {
namespace {

// Drives the list with random edits from a fixed seed, so a failing run repeats the same sequence.
class TrackListRandomTest : public test::TrackListFixture {
protected:
    // Both bounds are inclusive, because uniform_int_distribution draws from the closed range.
    int32_t any(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng); }
    // chance(40) is true for 40 of the 100 values from 1 to 100.
    bool chance(int percent) { return any(1, 100) <= percent; }

    // Returns nullptr for an empty list, which also avoids asking for a draw from 0 to -1.
    std::shared_ptr<Track> anyTrack() {
        const auto tracks = list->getTracks();
        return tracks.empty() ? nullptr : tracks[static_cast<size_t>(any(0, int32_t(tracks.size()) - 1))];
    }
    // Each row is selected on its own 40 percent draw.
    void selectSomeRows() {
        for (const auto& g : list->getGroups()) g->setSelected(chance(40));
    }
    // The list's update handles the queued action at once, as a frame would.
    void action(int32_t id) {
        pushAction(id);
        list->update();
    }

    // Picks one of 18 kinds of edit. The edits that add rows run only while there are fewer than 8
    // rows.
    void randomEdit() {
        const int32_t rows = int32_t(list->getGroupCount(true));
        switch (any(0, 17)) {
            case 0:
                if (rows < 8)
                    list->newTrack(DeviceType(std::vector<int32_t>{1, 2, 48, 4}[size_t(any(0, 3))]));
                break;
            case 1:
            case 2:
                if (auto t = anyTrack()) {
                    // Starts lie on a 250 ms grid from 0 to 5000, and lengths run from 250 to 3000
                    // ms.
                    const int32_t start = any(0, 20) * 250;
                    auto e = test::FakeElement::make(start, start + any(1, 12) * 250, ++nextTag);
                    t->insertElement(e);
                    e->selected = chance(50);
                }
                break;
            case 3:
                list->deselectAllElements();
                // Track indices from -1 to 6 include some outside the list, and the time bounds
                // may come in either order.
                list->selectElementsInRange(any(-1, 6), any(-1, 6), any(0, 6000), any(0, 6000));
                list->updateActiveElement();
                break;
            case 4:
                action(ACTION_DELETE);
                break;
            case 5:
                list->moveSelectionTo(any(0, 5000));
                break;
            case 6:
                // Half of the playheads fall on the 250 ms grid of element edges and half fall
                // midway between grid points.
                globPlayhead = any(0, 24) * 250 + (chance(50) ? 125 : 0);
                action(ACTION_SPLIT_AT_PLAYHEAD);
                break;
            case 7:
                if (rows < 8) {
                    selectSomeRows();
                    action(ACTION_DUPLICATE_TRACKS);
                }
                break;
            case 8:
                selectSomeRows();
                action(ACTION_DELETE_TRACKS);
                break;
            case 9:
                selectSomeRows();
                action(chance(50) ? ACTION_CONVERT_TO_AB : ACTION_SPLIT_AB);
                break;
            case 10:
                action(ACTION_SELECT_ALL);
                break;
            case 11:
                selectSomeRows();
                list->setDeviceTypeOfSelected(DeviceType(std::vector<int32_t>{1, 2, 48}[size_t(any(0, 2))]));
                break;
            case 12: {
                const int32_t choice = any(0, 3);
                // There are at most four views, and a new view takes each row with even odds.
                if (choice == 0 && list->getViews().size() < 4) {
                    TrackFilter view("view " + std::to_string(++nextTag));
                    for (const auto& g : list->getGroups(true)) {
                        if (chance(50)) view.groups.push_back(g);
                    }
                    list->addView(view);
                    // Indices are rebuilt after the view's rows have been set.
                    list->rebuildViewIndices();
                } else if (choice == 1 && !list->getViews().empty()) {
                    auto it = list->getViews().begin();
                    std::advance(it, any(0, int32_t(list->getViews().size()) - 1));
                    list->setActiveView(&*it);
                } else if (choice == 2) {
                    list->setActiveView(nullptr);
                } else {
                    list->removeEmptyViews();
                }
                break;
            }
            case 13:
                if (chance(50)) {
                    globMarkers.push_back({any(0, 6000), 0, chance(50), true});
                } else {
                    globShowEnd = any(0, 8000);
                }
                break;
            case 14:
                list->selectGroupRange(any(-1, 6), any(-1, 6));
                break;
            case 15:
                list->setSelectionDuration(any(1, 8) * 125);
                break;
            case 16:
                list->activateSelectedNear(any(-1, 6), any(0, 4));
                break;
            case 17:
                // There are at most 12 pictures, each with its own byte value up to 12 * 20 = 240,
                // which fits in uint8_t.
                if (auto t = anyTrack(); t && pictures < 12) {
                    ++pictures;
                    const int32_t id =
                        addPicture("p" + std::to_string(pictures) + ".png", uint8_t(pictures * 20));
                    if (chance(50)) {
                        const int32_t start = any(0, 20) * 250;
                        t->insertElement(imageElement(id, start, start + 500));
                    } else {
                        // Only the template's picture matters here, because replacement keeps each
                        // selected element's own span.
                        list->replaceSelectedWithImage(imageElement(id, 0, 1));
                    }
                }
                break;
        }
    }

    std::mt19937 rng{20240613};
    int nextTag = 0;
    int pictures = 0;
};

// states mirrors the history: states[pos] is what the list shows now, and any later entries are
// the redo states.
TEST_F(TrackListRandomTest, UndoAndRedoBringBackEveryRecordedState) {
    auto history = std::make_shared<History>();
    history->setup(list);
    std::vector<std::string> states{dump()};  // states[pos] is the state shown now
    size_t pos = 0;
    int undos = 0;
    int redos = 0;

    for (int i = 0; i < 3000; ++i) {
        const int32_t choice = any(0, 9);
        // Undo is tried on choices 0 and 1. Redo is tried on choices 0 to 3 when no undo ran. All
        // other choices edit.
        if (choice <= 1 && history->getUndoCount() > 0) {
            history->requestUndo();
            history->update();
            --pos;
            ++undos;
            ASSERT_EQ(dump(), states[pos]) << "undo at operation " << i;
            ASSERT_TRUE(noDanglingImages()) << "undo at operation " << i;
            continue;
        }
        if (choice <= 3 && history->getRedoCount() > 0) {
            history->requestRedo();
            history->update();
            ++pos;
            ++redos;
            ASSERT_EQ(dump(), states[pos]) << "redo at operation " << i;
            ASSERT_TRUE(noDanglingImages()) << "redo at operation " << i;
            continue;
        }
        randomEdit();
        list->setModified(false);  // as the editing tools do after every gesture
        // The history records a step here.
        history->update();
        ASSERT_TRUE(noDanglingImages()) << "edit at operation " << i;
        // A new edit drops every redo state beyond pos, as the history does.
        states.resize(pos + 1);
        states.push_back(dump());
        ++pos;
        if (states.size() > size_t(History::CAPACITY)) {  // the ring forgets its oldest state
            states.erase(states.begin());
            --pos;
        }
        // The undo count must equal pos after every edit.
        ASSERT_EQ(size_t(history->getUndoCount()), pos);
    }
    // These floors show that the undo and redo paths ran often enough to count.
    EXPECT_GT(undos, 300);
    EXPECT_GT(redos, 100);
    EXPECT_GT(list->countElements(), 0u);
}

}  // namespace
}  // namespace bw
