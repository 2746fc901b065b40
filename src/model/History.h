#pragma once
// Undo and redo of the show. Steps are not operations but snapshots of the whole model (every row
// with clones of its elements, the views, the image store's entries, the markers and the show
// range) kept in a ring of 200 slots; undo and redo rebuild the model from the neighbouring slot.
// A step is recorded when the track list's change check reports a change after an edit.
//
// Each slot also carries what a save would write of it (its content): a number that a new step gets
// when it changes what the document holds, and that a minor step (a selection) keeps. The project file
// is known to hold one content, so the project counts as saved whenever the step shown holds that
// content (the project tree derives it; the history never decides it).
//
// Cloning every element of a large show holds the main thread, so a caller that already has copies of
// the model's elements (the open makes them on its reading thread) may offer them for the next step;
// the history is then their only user, on the main thread (see AbstractElement's hand-over).
//
// The application makes one history (make_shared), binds it to the track list with setup, calls
// update once per frame and restarts it with reset for every new or opened project, after the
// track list was reset, so that an undo can never bring back the previous project. Once the new project
// is set up or the file read into the model, recordSetUp starts the history again from that state.
//
// Main thread only, every member checked by the debug build. A save's snapshot shares the elements of
// the current step, which nothing changes any more, with a save thread that reads them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "kit/ThreadCheck.h"
#include "model/AbstractElement.h"
#include "model/DeviceType.h"
#include "model/ImageStore.h"

namespace bw {

class Track;
class TrackList;

struct HistoryTrackState {
    bool current = false;
    std::vector<std::shared_ptr<AbstractElement>> elements;  // clones owned by the snapshot
};

struct HistoryGroupState {
    std::string name;
    DeviceType deviceType;
    bool sharedHeight = true;
    bool current = false;
    bool selected = false;
    std::vector<HistoryTrackState> tracks;  // channel A first
};

struct HistoryViewState {
    std::string name;
    std::vector<int32_t> groupIndices;  // positions in the list's row vector
};

struct HistoryEntry {
    // What a save would write of this state: a new number for every significant step, the previous
    // slot's for a minor one (a selection) and for the first significant step after a reset. Numbers
    // are never handed out twice in a run. 0: an empty slot.
    uint64_t content = 0;
    int32_t showStart = 0;  // ms
    int32_t showEnd = 0;    // ms
    int32_t playhead = 0;   // ms
    std::vector<ImageStoreEntry> images;
    std::vector<Marker> markers;
    std::vector<HistoryGroupState> groups;  // every row, in list order, whatever the view
    std::vector<HistoryViewState> views;
    int32_t activeView = -1;  // position of the active view, -1 all rows
};

class History {
public:
    static constexpr int32_t CAPACITY = 200;

    // Registers discardLastStep in historyDropListeners and pushNow in editCommittedListeners.
    History();
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // Keeps the track list and records its current state into the current slot (not a step).
    void setup(std::shared_ptr<TrackList> trackList);
    // An empty ring of CAPACITY slots at index 0, nothing to undo or redo, counters 0.
    void clear();
    // New or opened project: clear, then the current model into slot 0.
    void reset();
    // Per frame: records a pending step, then carries out a requested undo, then a redo.
    void update();
    // Records a step when one is pending.
    void push();
    // Records a step at once, without the track list's change check.
    void pushNow();
    // Records now, as one step, what the track list's change check finds changed since the step shown,
    // as the release of a key or button does, for a change that comes without one (music that gave
    // the show its end, a save asked for before the release). Nothing while a gesture holds elements
    // out of their rows: the check would see them gone, and the gesture's end records the change.
    void recordChanges();
    // Forgets the newest step without restoring anything (after a project import); empties redo.
    void discardLastStep();
    // The loading of a project or the set-up of a new one has ended: the model as it stands now is the
    // project's first state. The ring starts again from it, so that no undo goes back past it (to the
    // empty model from before the read), and it counts as the first significant step, so that the
    // user's first edit is the one that makes the project unsaved. For each track listed, the copies
    // offered are kept instead of cloning its elements: they must be equal to the track's elements, in
    // order, and used by nothing else; a list of another length is ignored and the track cloned.
    // Nothing stays pending, and the model's change check starts from here.
    void recordSetUp(std::map<const Track*, std::vector<std::shared_ptr<AbstractElement>>> copies = {});

    // What a save would write of the step shown now (HistoryEntry::content).
    uint64_t currentContent() const;

    // Called at the end of every undo or redo restore (the timeline brings the restored selection
    // into view). Empty by default.
    void setAfterRestore(std::function<void()> callback) {
        BW_ASSERT_MAIN_THREAD();
        afterRestore = std::move(callback);
    }

    void requestUndo() {
        BW_ASSERT_MAIN_THREAD();
        undoRequested = true;
    }
    void requestRedo() {
        BW_ASSERT_MAIN_THREAD();
        redoRequested = true;
    }
    void setPending() {
        BW_ASSERT_MAIN_THREAD();
        pending = true;
    }

    int32_t getUndoCount() const {
        BW_ASSERT_MAIN_THREAD();
        return undoCount;
    }
    int32_t getRedoCount() const {
        BW_ASSERT_MAIN_THREAD();
        return redoCount;
    }
    int32_t getIndex() const {
        BW_ASSERT_MAIN_THREAD();
        return index;
    }
    bool isPending() const {
        BW_ASSERT_MAIN_THREAD();
        return pending;
    }
    const HistoryEntry& getEntry(int32_t slot) const {
        BW_ASSERT_MAIN_THREAD();
        return ring.at(static_cast<size_t>(slot));
    }

    // Significant steps recorded since the project tree last set it to 0 (autosave trigger).
    int32_t autosaveStepCount = 0;
    // Significant steps recorded since the last clear.
    int32_t stepCount = 0;

private:
    // Into the current slot, holding the given content (HistoryEntry::content).
    void takeSnapshot(uint64_t content);
    void restoreSnapshot();

    std::shared_ptr<TrackList> trackList;
    std::vector<HistoryEntry> ring;
    int32_t capacity = CAPACITY;
    int32_t index = 0;
    int32_t undoCount = 0;  // at most CAPACITY - 1
    int32_t redoCount = 0;  // at most CAPACITY - 1
    bool pending = false;
    bool redoRequested = false;
    bool undoRequested = false;
    std::function<void()> afterRestore;
    uint64_t lastContent = 0;  // the newest HistoryEntry::content handed out
    // Copies offered for the step being recorded; empty otherwise.
    std::map<const Track*, std::vector<std::shared_ptr<AbstractElement>>> offeredCopies;
    // The program-wide lists keep the history's callbacks for the whole run; they reach it through
    // this token, which dies with the history.
    std::shared_ptr<History*> selfToken;
};

}  // namespace bw
